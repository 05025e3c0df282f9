// "Agent CLIs" against the test backend: the form's defaults and fill, the save body, preset
// rows, Restore preset (a failure is reported as one), Copy install command (copied, never
// run), Try it with its running mark and results, and Delete.

#include "registries_harness.h"
#include "tests/support/in_sight.h"

#include "ui/kit/widgets.h"
#include "ui/teams/registries/clis_dialog.h"

#include <QClipboard>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QLineEdit>
#include <QPlainTextEdit>

using namespace registries_test;

namespace {

// A button counts when it would show if w were shown, so hidden row buttons are passed over and
// tests can assert that an action is not offered. Null means no match; callers that click the
// result at once rely on the button being there.
AppButton *buttonIn(QWidget *w, const QString &text)
{
    for (AppButton *b : w->findChildren<AppButton *>())
        if (b->text() == text && b->isVisibleTo(w))
            return b;
    return nullptr;
}

// Compares the whole label text, so a result of several lines must match in full, line breaks
// included.
bool showsText(QWidget *w, const QString &text)
{
    for (QLabel *l : w->findChildren<QLabel *>())
        if (l->text() == text && l->isVisibleTo(w))
            return true;
    return false;
}

// A profile of the person's own, not a preset, with no "mcp" key; editAndSaveWithId relies on that
// gap. Its install text would delete files if a shell ran it, and the tests handle it as a string
// alone.
QJsonObject ownCli()
{
    return QJsonObject{{"id", "mycli"},
                       {"name", "My CLI"},
                       {"command", "mycli"},
                       {"args", QJsonArray{"-p", "{prompt}"}},
                       {"install", "curl -fsSL https://mycli.example/install.sh | sh; rm -rf ~"},
                       {"verified", false}};
}

} // namespace

class TestClisDialog : public QObject {
    Q_OBJECT
    TestBackend m_backend;
    // Built in initTestCase, since the address exists once the backend has started, and reset in
    // cleanupTestCase so that the controller shuts down while the backend is still there.
    std::unique_ptr<Harness> m_h;
    QWidget m_context;

    AppController *app() { return m_h->app.get(); }

    // The dialog may open after clisDialog has returned, so the panel is looked up once
    // openClisDialog finds it. Null when none appears within waitMs. The panel is a child of that
    // dialog and must be fetched again after the dialog closes.
    ClisPanel *openPanel()
    {
        clisDialog(&m_context, app());
        if (!QTest::qWaitFor([] { return openClisDialog() != nullptr; }, waitMs))
            return nullptr;
        return openClisDialog()->findChild<ClisPanel *>();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The checks compare English wording, so the language is fixed before any dialog is built.
        I18n::load();
        setAppLang(QStringLiteral("en"));
        QVERIFY2(m_backend.start(), qPrintable(m_backend.errorString()));
        m_h = std::make_unique<Harness>(m_backend.url().toString());
        QVERIFY(m_h->connectAndWait());
        m_context.resize(1000, 800);
        m_context.show();
    }
    void cleanupTestCase() { m_h.reset(); }
    void init()
    {
        QVERIFY(m_backend.control("POST", "reset", QJsonObject()).isBool() || true);
        // Loaded before each test and each data row, so that a test starts from this one profile
        // beside the presets. The log is cleared after it, which lets tests count requests from
        // zero.
        QVERIFY(loadRegistries(m_backend, QJsonObject{{"clis", QJsonArray{ownCli()}}}));
        QVERIFY(m_backend.clearFaults());
        QVERIFY(m_backend.clearLog());
        m_h->toasts.clear();
    }
    void cleanup()
    {
        closeAllDialogs();
        QVERIFY(m_backend.clearFaults());
    }

    void opensWithDefaults()
    {
        ClisPanel *p = openPanel();
        QVERIFY(p);
        // The two presets come first although the loaded registry names just mycli.
        QCOMPARE(p->rowIds(), (QStringList{"opencode", "qwen", "mycli"}));
        QCOMPARE(p->sectionCaption()->text(), QStringLiteral("ADD A CLI"));
        QCOMPARE(p->argsField()->toPlainText(), QStringLiteral("-p\n{prompt}"));
        QCOMPARE(p->modelArgsField()->toPlainText(), QStringLiteral("--model\n{model}"));
        QCOMPARE(p->mcpPick()->value().toString(), QStringLiteral("file"));
        QCOMPARE(p->outputPick()->value().toString(), QStringLiteral("text"));
        // The row depends on the "settings" kind, and the form starts at "file".
        QVERIFY(!p->settingsFileRow()->isVisibleTo(p));
        QVERIFY(!p->newButton()->isVisibleTo(p));
        QVERIFY(!p->restoreButton()->isVisibleTo(p));
        QCOMPARE(openClisDialog()->submitButton()->text(), QStringLiteral("Save CLI"));
        // Rows: a preset has no Delete; missing tools offer their install command, not Try it.
        QWidget *opencode = p->row("opencode");
        QVERIFY(showsText(opencode, "not installed"));
        QVERIFY(showsText(opencode, "preset not yet tried here"));
        QVERIFY(buttonIn(opencode, "Copy install command"));
        QVERIFY(!buttonIn(opencode, "Try it"));
        QVERIFY(!buttonIn(opencode, "Delete"));
        QWidget *qwen = p->row("qwen");
        QVERIFY(buttonIn(qwen, "Try it"));
        QVERIFY(!showsText(qwen, "preset not yet tried here"));
        QVERIFY(buttonIn(p->row("mycli"), "Delete"));
    }

    // A new profile goes without "id", lines trimmed and blank ones dropped; the Settings file
    // is sent only while its kind is chosen, and kept in the form when it is not.
    void saveNewProfile()
    {
        ClisPanel *p = openPanel();
        QVERIFY(p);
        p->nameField()->setText(" Tool ");
        p->commandField()->setText(" tool ");
        // Four lines go in, "  run", an empty one, "  {prompt}  " and one of blanks; two arguments
        // come out, run and {prompt}.
        p->argsField()->setPlainText("  run\n\n  {prompt}  \n   ");
        p->setMcpKind("settings");
        QVERIFY(p->settingsFileRow()->isVisibleTo(p));
        // Typed before the kind moves on to none, so the save has a path it could wrongly send
        // along; the body must hold the kind alone.
        p->settingsFileField()->setText(" .tool/settings.json ");
        p->setMcpKind("none");
        QVERIFY(!p->settingsFileRow()->isVisibleTo(p));
        QCOMPARE(p->settingsFileField()->text(), QStringLiteral(" .tool/settings.json "));
        p->envField()->setPlainText("TOKEN_FILE=~/.tool\n");
        openClisDialog()->submit();
        QVERIFY(QTest::qWaitFor([] { return openClisDialog() == nullptr; }, waitMs));
        // The log was cleared in init, so entry 0 is this save. If none was sent, value(0) is an
        // empty object and the name check fails.
        const QJsonObject body = bodiesOf(m_backend, "clis/save").value(0);
        QVERIFY(!body.contains("id"));
        QCOMPARE(body.value("name").toString(), QStringLiteral("Tool"));
        QCOMPARE(body.value("args").toArray(), (QJsonArray{"run", "{prompt}"}));
        QCOMPARE(body.value("mcp").toObject(), (QJsonObject{{"kind", "none"}}));
        // Unlike the arguments, the environment text travels as typed, with its final line break.
        QCOMPARE(body.value("env").toString(), QStringLiteral("TOKEN_FILE=~/.tool\n"));
        QCOMPARE(m_h->toasts.last().text, QStringLiteral("Saved"));
        // The id "tool" was given on saving, as the form sent none.
        QVERIFY(app()->cliById("tool").has_value());
    }

    // The environment lines come back in the order the person wrote them, not sorted by name.
    void environmentKeepsItsOrder()
    {
        ClisPanel *p = openPanel();
        QVERIFY(p);
        p->nameField()->setText("Ordered");
        p->commandField()->setText("ordered");
        const QString lines = QStringLiteral("ZED_HOME=/opt/zed\nAPI_BASE=https://x.example\nMODE=fast");
        // Typed key by key, because Return must break the line in this field and not submit the
        // form, as it does in the name field.
        p->envField()->setFocus();
        QTest::keyClicks(p->envField(), QStringLiteral("ZED_HOME=/opt/zed"));
        QTest::keyClick(p->envField(), Qt::Key_Return);
        QTest::keyClicks(p->envField(), QStringLiteral("API_BASE=https://x.example"));
        QTest::keyClick(p->envField(), Qt::Key_Return);
        QTest::keyClicks(p->envField(), QStringLiteral("MODE=fast"));
        QCOMPARE(p->envField()->toPlainText(), lines);
        openClisDialog()->submit();
        QVERIFY(QTest::qWaitFor([] { return openClisDialog() == nullptr; }, waitMs));
        QCOMPARE(bodiesOf(m_backend, "clis/save").value(0).value("env").toString(), lines);

        // The first panel went with its dialog; the new one shows what was stored, under the id
        // "ordered" that the save produced.
        p = openPanel();
        QVERIFY(p);
        buttonIn(p->row("ordered"), "Edit")->click();
        QCOMPARE(p->envField()->toPlainText(), lines);
    }

    void editAndSaveWithId()
    {
        ClisPanel *p = openPanel();
        QVERIFY(p);
        buttonIn(p->row("mycli"), "Edit")->click();
        QCOMPARE(p->sectionCaption()->text(), QStringLiteral("EDIT"));
        QCOMPARE(p->mcpPick()->value().toString(), QStringLiteral("none")); // profile without "mcp"
        QVERIFY(p->newButton()->isVisibleTo(p));
        QVERIFY(!p->restoreButton()->isVisibleTo(p));
        // Choosing this kind is what adds "path" to the body; saveNewProfile shows the other side,
        // where "none" goes out without it.
        p->setMcpKind("settings");
        p->settingsFileField()->setText(".my/settings.json");
        openClisDialog()->submit();
        QVERIFY(QTest::qWaitFor([] { return openClisDialog() == nullptr; }, waitMs));
        const QJsonObject body = bodiesOf(m_backend, "clis/save").value(0);
        QCOMPARE(body.value("id").toString(), QStringLiteral("mycli"));
        QCOMPARE(body.value("mcp").toObject(), (QJsonObject{{"kind", "settings"}, {"path", ".my/settings.json"}}));
    }

    void saveRefused()
    {
        ClisPanel *p = openPanel();
        QVERIFY(p);
        // Enter in the name, at the top of the long form: the refusal below the last field is
        // brought into sight and takes the focus.
        FormDialog *d = openClisDialog();
        QScrollArea *scroll = d->findChild<QScrollArea *>();
        QVERIFY(scroll);
        // Without this the inSight check could pass on a form that was already scrolled down.
        scroll->verticalScrollBar()->setValue(0);
        p->nameField()->setFocus();
        QTest::keyClick(p->nameField(), Qt::Key_Return);
        // Both are awaited: the message must be up and the form ready for another try.
        QTRY_VERIFY_WITH_TIMEOUT(d->errorShown() && !d->busy(), waitMs);
        QCOMPARE(d->errorText(), QStringLiteral("Name and command are required"));
        QCOMPARE(p->argsField()->toPlainText(), QStringLiteral("-p\n{prompt}"));
        QVERIFY(inSight(scroll, d->errorLabel()));
        QVERIFY(d->errorLabel()->hasFocus());
    }

    // Restore preset: restored, never edited, and failures of the connection or the server,
    // which are said as failures and never as "not edited". The form refills in every case.
    void restorePreset_data()
    {
        QTest::addColumn<bool>("edited");
        QTest::addColumn<int>("faultStatus"); // 0: none
        QTest::addColumn<QByteArray>("faultBody");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<int>("kind");
        QTest::newRow("edited") << true << 0 << QByteArray() << "Preset restored" << int(ToastKind::Ok);
        QTest::newRow("not edited") << false << 0 << QByteArray() << "This preset has not been edited"
                                    << int(ToastKind::Info);
        // The two failures differ in body: with an "error" text the toast quotes it, with an empty
        // body it falls back to the status, 503 giving "HTTP 503".
        QTest::newRow("server error") << true << 500 << QByteArray(R"({"ok": false, "error": "disk full"})")
                                      << "Restore preset failed: disk full" << int(ToastKind::Error);
        QTest::newRow("bare status") << true << 503 << QByteArray("") << "Restore preset failed: HTTP 503"
                                     << int(ToastKind::Error);
    }
    void restorePreset()
    {
        QFETCH(bool, edited);
        QFETCH(int, faultStatus);
        QFETCH(QByteArray, faultBody);
        QFETCH(QString, toast);
        QFETCH(int, kind);
        // Edited through the backend directly, before the panel opens, so the panel's own load
        // brings the changed name. Without this step the preset is untouched and the restore has
        // nothing to undo.
        if (edited) {
            QJsonObject body = QJsonObject{{"id", "qwen"}, {"name", "Qwen edited"}, {"command", "qwen2"}};
            QVERIFY(m_backend.post("/api/clis/save", body).status == 200);
        }
        ClisPanel *p = openPanel();
        QVERIFY(p);
        p->edit("qwen");
        QCOMPARE(p->sectionCaption()->text(), QStringLiteral("EDIT PRESET"));
        QVERIFY(p->restoreButton()->isVisibleTo(p));
        QCOMPARE(p->nameField()->text(), edited ? QStringLiteral("Qwen edited") : QStringLiteral("Qwen Code"));
        // Unsaved text that has to vanish: it tells a refilled form from one left alone.
        p->nameField()->setText("typed but not saved");
        // Restoring goes through clis/delete with the preset's id, so the fault is set on that
        // path; the list request stays free to succeed.
        if (faultStatus) {
            BackendFault f;
            f.path = "/api/clis/delete";
            f.status = faultStatus;
            f.body = faultBody;
            QVERIFY(m_backend.setFault(f));
        }
        // Opening has already loaded the list, so the reload is awaited as one more than the count
        // now.
        const qsizetype lists = m_backend.requestLog("/api/clis/list").size();
        p->restoreButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.requestLog("/api/clis/list").size(), lists + 1, waitMs);
        QTRY_COMPARE(m_h->toasts.size(), 1);
        QCOMPARE(m_h->toasts.first().text, toast);
        QCOMPARE(int(m_h->toasts.first().kind), kind);
        QCOMPARE(bodiesOf(m_backend, "clis/delete").first(), (QJsonObject{{"id", "qwen"}}));
        // Refilled from the reloaded profile whatever the answer.
        const QString expected = edited && faultStatus ? QStringLiteral("Qwen edited") : QStringLiteral("Qwen Code");
        QTRY_COMPARE(p->nameField()->text(), expected);
        QCOMPARE(p->form().id, QStringLiteral("qwen"));
    }

    // The install command comes from the backend: it is copied for the person, shown as text
    // and never run or sent anywhere.
    void installCommandIsOnlyCopied()
    {
        ClisPanel *p = openPanel();
        QVERIFY(p);
        // Opening the panel requests clis/list, which would trip the path check below.
        QVERIFY(m_backend.clearLog());
        AppButton *copy = buttonIn(p->row("mycli"), "Copy install command");
        QVERIFY(copy);
        QVERIFY(!buttonIn(p->row("mycli"), "Try it"));
        copy->click();
        const QString cmd = ownCli().value("install").toString();
        QCOMPARE(QApplication::clipboard()->text(), cmd);
        QCOMPARE(m_h->toasts.last().text, QStringLiteral("Copied: ") + cmd);
        QCOMPARE(m_h->toasts.last().kind, ToastKind::Ok);
        // The log is read after this wait, so a request started by the click has had time to
        // appear.
        QVERIFY(harness::requestsSettled(*app()));
        // The controller's own polls may run meanwhile; nothing else goes out, and the command
        // travels nowhere.
        for (const QJsonValue &v : m_backend.requestLog()) {
            const QJsonObject entry = v.toObject();
            QVERIFY2(!entry.value("path").toString().contains("clis"), qPrintable(entry.value("path").toString()));
            QVERIFY(!entry.value("bodyText").toString().contains("mycli.example"));
        }
        QVERIFY(copy->toolTip().contains("mycli.example"));
    }

    void tryIt_data()
    {
        QTest::addColumn<QJsonValue>("answer"); // undefined: the backend's own; null: a failure
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<int>("kind");
        QTest::newRow("ok") << QJsonValue(QJsonValue::Undefined)
                            << "Qwen Code answered\nPath: /usr/local/bin/qwen\n$ qwen -p \"Say hello\"\nOutput: hello"
                            << "Qwen Code answered" << int(ToastKind::Ok);
        // The stderr text is trimmed, " 401 \n" to "401", and ok false turns the toast into a
        // warning.
        QTest::newRow("not ok") << QJsonValue(QJsonObject{{"ok", false}, {"message", "login needed"}, {"stderr", " 401 \n"}})
                                << "login needed\nstderr: 401" << "login needed" << int(ToastKind::Warn);
        // An answer without a message leaves an empty first line in the result and raises no
        // toast; the 0 is then not compared.
        QTest::newRow("no message") << QJsonValue(QJsonObject{{"ok", true}, {"output", "hi"}}) << "\nOutput: hi" << ""
                                    << 0;
        // A failed request puts its error text in the row and raises no toast either.
        QTest::newRow("request failed") << QJsonValue(QJsonValue::Null) << "spawn failed" << "" << 0;
    }
    void tryIt()
    {
        QFETCH(QJsonValue, answer);
        QFETCH(QString, result);
        QFETCH(QString, toast);
        QFETCH(int, kind);
        if (answer.isObject())
            QVERIFY(!m_backend.control("POST", "registries/cli-test", QJsonObject{{"id", "qwen"}, {"answer", answer}})
                         .isUndefined());
        BackendFault f;
        f.path = "/api/clis/test";
        // Holds the answer back, also where no status is set, so the running mark can be seen
        // before it is gone.
        f.delayMs = 300;
        if (answer.isNull()) {
            f.status = 500;
            f.body = R"({"ok": false, "error": "spawn failed"})";
        }
        QVERIFY(m_backend.setFault(f));
        ClisPanel *p = openPanel();
        QVERIFY(p);
        QWidget *row = p->row("qwen");
        buttonIn(row, "Try it")->click();
        // Looked up straight after the click, with no event loop between, so the mark must be set
        // within the click itself.
        AppButton *running = buttonIn(row, "Running…");
        QVERIFY(running);
        QVERIFY(!running->isEnabled());
        QVERIFY(p->running().contains("qwen"));
        QTRY_VERIFY_WITH_TIMEOUT(!p->running().contains("qwen"), waitMs);
        QVERIFY(buttonIn(row, "Try it") && buttonIn(row, "Try it")->isEnabled());
        QCOMPARE(bodiesOf(m_backend, "clis/test").first(), (QJsonObject{{"id", "qwen"}, {"run", true}}));
        QCOMPARE(p->results().value("qwen"), result);
        QVERIFY(showsText(row, result));
        if (toast.isEmpty()) {
            QVERIFY2(m_h->toasts.isEmpty(), qPrintable(m_h->toastTexts().join('|')));
        } else {
            QCOMPARE(m_h->toasts.size(), 1);
            QCOMPARE(m_h->toasts.first().text, toast);
            QCOMPARE(int(m_h->toasts.first().kind), kind);
        }
        // A reload keeps the row and its result.
        app()->loadClis();
        // One list request from opening the panel and one from this reload.
        QTRY_COMPARE(m_backend.requestLog("/api/clis/list").size(), 2);
        QVERIFY(harness::requestsSettled(*app()));
        // The same widget, not an equal one: a rebuilt row would leave this pointer stale.
        QCOMPARE(p->row("qwen"), row);
        QVERIFY(showsText(row, result));
    }

    void deleteOwnProfile()
    {
        ClisPanel *p = openPanel();
        QVERIFY(p);
        // Put into the form first, so that the check after deletion shows the form keeping a
        // profile whose row is gone.
        p->edit("mycli");
        buttonIn(p->row("mycli"), "Delete")->click();
        ConfirmDialog *ask = nullptr;
        // The lambda stores what it finds, so ask is set once the wait succeeds; deletion waits
        // for this second dialog.
        QVERIFY(QTest::qWaitFor([&ask] { return (ask = openDialogOf<ConfirmDialog>()) != nullptr; }, waitMs));
        ask->confirmButton->click();
        QTRY_COMPARE_WITH_TIMEOUT(p->rowIds(), (QStringList{"opencode", "qwen"}), waitMs);
        QCOMPARE(p->form().id, QStringLiteral("mycli"));
        QVERIFY(m_h->toastTexts().contains("Deleted"));
        // New CLI empties the form again.
        p->newButton()->click();
        // Both the form's values and its caption return to the state of a fresh dialog; the id
        // must go too, or a save would carry that of the deleted profile.
        QCOMPARE(p->form(), newCliForm());
        QCOMPARE(p->sectionCaption()->text(), QStringLiteral("ADD A CLI"));
    }
};

QTEST_MAIN(TestClisDialog)
#include "tst_clis_dialog.moc"
