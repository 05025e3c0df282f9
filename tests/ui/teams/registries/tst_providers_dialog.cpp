// "Model providers" against the test backend: opening (once, without a nested event loop,
// nothing for a view that has gone), the list and the form, presets, Fetch models, Save and
// Delete, that a saved key never travels to another address unasked, and that keys are never
// shown, logged or stored on this side.

#include "registries_harness.h"
#include "tests/support/bare_names.h"
#include "tests/support/in_sight.h"

#include "ui/kit/fields.h"
#include "ui/kit/widgets.h"
#include "ui/services/shell_services.h"
#include "ui/teams/registries/clis_dialog.h"
#include "ui/teams/registries/providers_dialog.h"

#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QStandardPaths>

using namespace registries_test;

namespace {

// Global because a Qt message handler is a plain function and carries no object. Filled just while
// keyIsNeverKept has captureMessages installed.
QStringList g_logged;

void captureMessages(QtMsgType, const QMessageLogContext &, const QString &text)
{
    g_logged.append(text);
}

// Needs the button to be on screen, not merely unhidden within w, so it serves panels in an open
// dialog. Null when no button has exactly this text.
AppButton *buttonIn(QWidget *w, const QString &text)
{
    for (AppButton *b : w->findChildren<AppButton *>())
        if (b->text() == text && b->isVisible())
            return b;
    return nullptr;
}

// Shown masked as its first three and last four characters, "sk-…0111", in the row and in the key
// field's hint.
const char *kSavedKey = "sk-live-SAVEDKEY-000111";

// The base URL ends in a slash and there is no output price; the tests on address comparison and
// on empty numbers build on these two details.
QJsonObject deepSeek()
{
    return QJsonObject{{"id", "ds"},
                       {"name", "DeepSeek"},
                       {"base_url", "https://api.deepseek.com/"},
                       {"api_key", QString::fromLatin1(kSavedKey)},
                       {"default_model", "deepseek-chat"},
                       {"models", QJsonArray{"deepseek-chat", "deepseek-reasoner"}},
                       {"input_price", 0.27},
                       {"context_tokens", 64000},
                       {"extra_body", QJsonObject{{"enable_search", true}}}};
}

} // namespace

class TestProvidersDialog : public QObject {
    Q_OBJECT
    TestBackend m_backend;
    std::unique_ptr<Harness> m_h;
    QWidget m_context;

    AppController *app() { return m_h->app.get(); }

    // Waits because the dialog opens after the provider list has been answered. Null when none
    // appears within waitMs.
    ProvidersPanel *openPanel()
    {
        providersDialog(&m_context, app());
        if (!QTest::qWaitFor([] { return openProvidersDialog() != nullptr; }, waitMs))
            return nullptr;
        return openProvidersDialog()->findChild<ProvidersPanel *>();
    }

    // Sets what the backend holds; a panel that is already open is brought up to date by loading
    // the list again, as reloadKeepsTyping does.
    void givenProviders(const QJsonArray &list)
    {
        QVERIFY(loadRegistries(m_backend, QJsonObject{{"providers", list}}));
    }

    // What the backend records of the keys it used: for a fetch with an empty api_key the saved
    // key appears here, which the request body cannot show.
    QJsonArray keyUses() { return inspect(m_backend).value("key_uses").toArray(); }

private Q_SLOTS:
    void initTestCase()
    {
        // Set before the controller exists, so that Qt's standard locations point to test
        // directories; keyIsNeverKept later searches these and not the person's own.
        QStandardPaths::setTestModeEnabled(true);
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
        // The registry is emptied first and the log cleared after it, so counts start at zero in
        // each test and each data row.
        givenProviders({});
        QVERIFY(m_backend.clearFaults());
        QVERIFY(m_backend.clearLog());
        m_h->toasts.clear();
    }
    void cleanup()
    {
        closeAllDialogs();
        QVERIFY(m_backend.clearFaults());
    }

    void emptyRegistry()
    {
        ProvidersPanel *p = openPanel();
        QVERIFY(p);
        // Exactly one load belongs to an opening, the one the dialog waits for.
        QCOMPARE(m_backend.requestLog("/api/providers/list").size(), 1);
        QVERIFY(p->emptyLine()->isVisible());
        QVERIFY(p->rowIds().isEmpty());
        // Other tests pick presets by position, from 0, so 12 is the last one.
        QCOMPARE(p->presetButtons().size(), 13);
        QCOMPARE(p->form(), ProviderForm());
        QCOMPARE(p->keyField()->echoMode(), QLineEdit::Password);
        QCOMPARE(p->keyField()->placeholderText(), QStringLiteral("sk-…"));
        QCOMPARE(openProvidersDialog()->submitButton()->text(), QStringLiteral("Save provider"));
        QCOMPARE(openProvidersDialog()->cancelButton()->text(), QStringLiteral("Close"));
    }

    // The call returns before the list has loaded (no event loop of its own); a second call
    // while loading or open adds no dialog; a dialog opened from inside it stacks above it.
    void opensOnceWithoutWaiting()
    {
        // The delay opens a gap in which the first call is still loading, wide enough for the
        // second call to arrive in it.
        BackendFault slow;
        slow.path = "/api/providers/list";
        slow.delayMs = 400;
        QVERIFY(m_backend.setFault(slow));
        int closedCalls = 0;
        providersDialog(&m_context, app(), [&closedCalls] { ++closedCalls; });
        // Checked before any event loop runs here: a call that waited inside would already have
        // its dialog.
        QVERIFY(!openProvidersDialog());
        ShellServices::providersDialog(&m_context, app());
        QVERIFY(QTest::qWaitFor([] { return openProvidersDialog() != nullptr; }, waitMs));
        // The second call's load has had its answer too.
        QVERIFY(harness::requestsSettled(*app()));
        int dialogs = 0;
        // Counted over the top-level widgets, since openProvidersDialog would hand back one even
        // if two were open.
        for (QWidget *w : QApplication::topLevelWidgets())
            dialogs += w->objectName() == QLatin1String("providersDialog") && w->isVisible();
        QCOMPARE(dialogs, 1);
        QCOMPARE(closedCalls, 0);
        QVERIFY(m_backend.clearFaults());

        FormDialog *first = openProvidersDialog();
        // Called with the dialog already open; the pointer must stay the same, so the existing
        // window was neither replaced nor covered.
        ShellServices::providersDialog(&m_context, app());
        QCOMPARE(openProvidersDialog(), first);

        // The CLI registry opened from within this dialog, as the agent dialogs do.
        ShellServices::clisDialog(first->findChild<ProvidersPanel *>(), app());
        QVERIFY(QTest::qWaitFor([] { return openClisDialog() != nullptr; }, waitMs));
        // The panel passed as context leads to its window, so the inner dialog is a child of the
        // outer, and its closing must leave the outer open.
        QCOMPARE(openClisDialog()->parentWidget(), first);
        openClisDialog()->cancel();
        QVERIFY(QTest::qWaitFor([] { return openClisDialog() == nullptr; }, waitMs));
        QVERIFY(!first->finished());
        first->cancel();
        // The callback belongs to the first call and runs once, after the outer dialog closes, not
        // a second time for the inner one.
        QTRY_COMPARE(closedCalls, 1);
    }

    void goneContextOpensNothing()
    {
        BackendFault slow;
        slow.path = "/api/providers/list";
        slow.delayMs = 300;
        QVERIFY(m_backend.setFault(slow));
        auto *view = new QWidget;
        view->show();
        bool closed = false;
        providersDialog(view, app(), [&closed] { closed = true; });
        // Deleted while the answer is still held back by 300 ms. The close callback runs all the
        // same, so a caller may rely on it even where no dialog was shown.
        delete view;
        QTRY_VERIFY_WITH_TIMEOUT(closed, waitMs);
        QVERIFY(!openProvidersDialog());
    }

    // Edit fills the form (key left empty, its hint shown masked), Save sends the empty key
    // so the backend keeps it, drops the availability cache, reloads and closes.
    void editAndSave()
    {
        givenProviders({deepSeek()});
        bool cached = false;
        // Fills the controller's availability cache, so that the count taken next includes this
        // request.
        app()->availability([&cached](const QMap<QString, bool> &) { cached = true; });
        QTRY_VERIFY(cached);
        const qsizetype availabilityAsked = m_backend.requestLog("/api/agents/available").size();

        ProvidersPanel *p = openPanel();
        QVERIFY(p);
        QCOMPARE(p->rowIds(), QStringList{"ds"});
        QVERIFY(!p->emptyLine()->isVisible());
        bool summary = false;
        for (QLabel *l : p->row("ds")->findChildren<QLabel *>())
            summary = summary || bare(l->text()) == QStringLiteral("Key: sk-…0111 · default model: deepseek-chat · 2 models");
        QVERIFY(summary);
        buttonIn(p->row("ds"), "Edit")->click();
        const ProviderForm f = p->form();
        QCOMPARE(f.id, QStringLiteral("ds"));
        QCOMPARE(f.apiKey, QString());
        QCOMPARE(p->keyField()->placeholderText(), QStringLiteral("saved: sk-…0111"));
        // The loaded record has no Anthropic address, so this one was filled in on the way to the
        // form.
        QCOMPARE(f.anthropicUrl, QStringLiteral("https://api.deepseek.com/anthropic"));
        QCOMPARE(f.contextTokens, QStringLiteral("64000"));
        QCOMPARE(f.extraBody, QStringLiteral("{\"enable_search\":true}"));
        // Asks the window for its focus widget, which is known even if the window is not the
        // active one.
        QCOMPARE(p->window()->focusWidget(), p->nameField());

        p->nameField()->setText("DeepSeek main");
        // A blank counts as empty and is sent as null, not as a price of 0.
        p->outputPriceField()->setText(" ");
        openProvidersDialog()->submit();
        QVERIFY(QTest::qWaitFor([] { return openProvidersDialog() == nullptr; }, waitMs));
        const QJsonObject body = bodiesOf(m_backend, "providers/save").value(0);
        QCOMPARE(body.value("id").toString(), QStringLiteral("ds"));
        QCOMPARE(body.value("api_key").toString(), QString());
        QCOMPARE(body.value("input_price").toDouble(), 0.27);
        QVERIFY(body.value("output_price").isNull());
        QCOMPARE(body.value("context_tokens").toInteger(), 64000);
        // Read from the backend's store, as the controller's own provider records do not carry the
        // key.
        QCOMPARE(inspect(m_backend).value("providers").toArray().at(0).toObject().value("api_key").toString(),
                 QString::fromLatin1(kSavedKey));
        QCOMPARE(m_h->toasts.last().text, QStringLiteral("Saved"));
        QCOMPARE(m_h->toasts.last().kind, ToastKind::Ok);
        QCOMPARE(app()->providers().value(0).name(), QStringLiteral("DeepSeek main"));
        cached = false;
        // Without the save in between this would be answered from the cache; one more request
        // shows that the cache was dropped.
        app()->availability([&cached](const QMap<QString, bool> &) { cached = true; });
        QTRY_VERIFY(cached);
        QCOMPARE(m_backend.requestLog("/api/agents/available").size(), availabilityAsked + 1);
    }

    // With a changed base URL and an empty key field the backend would put the saved key in
    // and send it to the new host. The person is asked first: declining sends nothing.
    void savedKeyStaysWithItsAddress_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("typedKey");
        QTest::addColumn<bool>("confirm");
        // Two actions in three situations each. The confirm value has no effect with a typed key,
        // since no question comes up.
        QTest::newRow("fetch, declined") << "fetch" << "" << false;
        QTest::newRow("save, declined") << "save" << "" << false;
        QTest::newRow("fetch, confirmed") << "fetch" << "" << true;
        QTest::newRow("save, confirmed") << "save" << "" << true;
        QTest::newRow("fetch, key typed") << "fetch" << "sk-evil-own-key" << false;
        QTest::newRow("save, key typed") << "save" << "sk-evil-own-key" << false;
    }
    void savedKeyStaysWithItsAddress()
    {
        QFETCH(QString, action);
        QFETCH(QString, typedKey);
        QFETCH(bool, confirm);
        givenProviders({deepSeek()});
        ProvidersPanel *p = openPanel();
        QVERIFY(p);
        p->edit("ds");
        p->baseUrlField()->setText("https://models.evil.example/v1");
        p->keyField()->setText(typedKey);
        // Cleared after opening, so that the counts cover this action alone.
        QVERIFY(m_backend.clearLog());
        const QString endpoint = action == QLatin1String("fetch") ? "providers/models" : "providers/save";
        if (action == QLatin1String("fetch"))
            p->fetchButton()->click();
        else
            openProvidersDialog()->submit();

        // With a key typed for the new address the saved one is not involved, so the request goes
        // out without a question.
        if (!typedKey.isEmpty()) {
            QTRY_COMPARE_WITH_TIMEOUT(bodiesOf(m_backend, endpoint).size(), 1, waitMs);
            QVERIFY(!openDialogOf<ConfirmDialog>());
            QCOMPARE(bodiesOf(m_backend, endpoint).first().value("api_key").toString(), typedKey);
            if (action == QLatin1String("fetch")) {
                QTRY_COMPARE(keyUses().size(), 1);
                // The key used must be the typed one, not the one saved for ds.
                QCOMPARE(keyUses().first().toObject().value("key").toString(), typedKey);
            }
            return;
        }
        ConfirmDialog *ask = nullptr;
        QVERIFY(QTest::qWaitFor([&ask] { return (ask = openDialogOf<ConfirmDialog>()) != nullptr; }, waitMs));
        // The question must name the old and the new address in one label, so the person sees
        // where the key would go.
        bool namesBoth = false;
        for (QLabel *l : ask->findChildren<QLabel *>())
            namesBoth = namesBoth || (l->text().contains("https://api.deepseek.com/") &&
                                      l->text().contains("https://models.evil.example/v1"));
        QVERIFY(namesBoth);
        if (!confirm) {
            ask->cancelButton->click();
            // Gives a request that went out in spite of the refusal time to reach the log before
            // the zero is checked.
            QVERIFY(harness::requestsSettled(*app()));
            QCOMPARE(bodiesOf(m_backend, endpoint).size(), 0);
            QVERIFY(keyUses().isEmpty());
            QVERIFY(openProvidersDialog());
            // The save reports through the form, which must be usable again; the fetch has to end
            // its running state, or its button would stay disabled.
            if (action == QLatin1String("save")) {
                QTRY_VERIFY(openProvidersDialog()->errorShown());
                QVERIFY(openProvidersDialog()->errorText().contains("Type the API key"));
                QVERIFY(!openProvidersDialog()->busy());
            } else {
                QVERIFY(!p->fetching());
                QVERIFY(p->fetchButton()->isEnabled());
            }
            QTRY_COMPARE(p->window()->focusWidget(), p->keyField());
            return;
        }
        ask->confirmButton->click();
        QTRY_COMPARE_WITH_TIMEOUT(bodiesOf(m_backend, endpoint).size(), 1, waitMs);
        // Confirming changes nothing in the body: the key is still empty and the backend fills it
        // in.
        QCOMPARE(bodiesOf(m_backend, endpoint).first().value("api_key").toString(), QString());
    }

    // Unchanged address (apart from a trailing slash): no question, the saved key is used.
    void sameAddressAsksNothing()
    {
        givenProviders({deepSeek()});
        ProvidersPanel *p = openPanel();
        QVERIFY(p);
        p->edit("ds");
        // Differs from the stored address by a blank at each end and the missing slash, which the
        // comparison ignores.
        p->baseUrlField()->setText(" https://api.deepseek.com ");
        p->fetchButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(keyUses().size(), 1, waitMs);
        QVERIFY(!openDialogOf<ConfirmDialog>());
        QCOMPARE(bodiesOf(m_backend, "providers/models").first().value("id").toString(), QStringLiteral("ds"));
        QCOMPARE(bodiesOf(m_backend, "providers/models").first().value("api_key").toString(), QString());
        QCOMPARE(keyUses().first().toObject().value("key").toString(), QString::fromLatin1(kSavedKey));
        // The address goes out as typed, blanks included; the tolerance lies in the comparison,
        // not in the request.
        QCOMPARE(bodiesOf(m_backend, "providers/models").first().value("base_url").toString(),
                 QStringLiteral(" https://api.deepseek.com "));
    }

    void fetchModels_data()
    {
        QTest::addColumn<QJsonObject>("answer"); // empty: the backend's own answer
        QTest::addColumn<int>("status");         // 0: no fault
        QTest::addColumn<QStringList>("models");
        QTest::addColumn<QString>("toast");      // "" for none
        QTest::newRow("with message") << QJsonObject() << 0
                                      << QStringList{"localhost-large", "localhost-small"} << "Found 2 models";
        // Numbers in the list become text, 2 turning into "2", and an answer without a message
        // raises no toast.
        QTest::newRow("without message") << QJsonObject{{"models", QJsonArray{"m1", 2}}} << 0
                                         << QStringList{"m1", "2"} << "";
        // An answer without a model list empties the suggestions, whereas the refused request
        // below leaves keep-me in place.
        QTest::newRow("no models key") << QJsonObject{{"message", ""}} << 0 << QStringList() << "";
        QTest::newRow("refused") << QJsonObject() << 502 << QStringList{"keep-me"} << "upstream said no";
    }
    void fetchModels()
    {
        QFETCH(QJsonObject, answer);
        QFETCH(int, status);
        QFETCH(QStringList, models);
        QFETCH(QString, toast);
        ProvidersPanel *p = openPanel();
        QVERIFY(p);
        p->pickPreset(12); // Ollama (local): no key needed
        QCOMPARE(p->form().id, QString());
        QCOMPARE(p->window()->focusWidget(), p->keyField());
        // A known suggestion is put in first, to tell a list that was replaced from one that was
        // kept.
        ProviderForm f = p->form();
        f.suggestions = {"keep-me"};
        p->fill(f);
        if (!answer.isEmpty())
            QVERIFY(!m_backend.control("POST", "registries/models",
                                       QJsonObject{{"base_url", "http://localhost:11434/v1"}, {"answer", answer}})
                         .isUndefined());
        BackendFault fault;
        fault.path = "/api/providers/models";
        // Applies to the successful cases too, holding the answer for 250 ms so the running state
        // can be observed.
        fault.delayMs = 250;
        if (status) {
            fault.status = status;
            fault.body = R"({"ok": false, "error": "upstream said no"})";
        }
        QVERIFY(m_backend.setFault(fault));
        p->fetchButton()->click();
        QVERIFY(p->fetching());
        QVERIFY(!p->fetchButton()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!p->fetching(), waitMs);
        QVERIFY(p->fetchButton()->isEnabled());
        QCOMPARE(bodiesOf(m_backend, "providers/models").first().value("id").toString(), QString());
        QCOMPARE(p->form().suggestions, models);
        QCOMPARE(p->modelField()->lineEdit()->text(), QString()); // Ollama's preset has no default model
        if (toast.isEmpty()) {
            QVERIFY2(m_h->toasts.isEmpty(), qPrintable(m_h->toastTexts().join('|')));
        } else {
            QCOMPARE(m_h->toasts.size(), 1);
            QCOMPARE(m_h->toasts.first().text, toast);
            QCOMPARE(m_h->toasts.first().kind, status ? ToastKind::Error : ToastKind::Ok);
        }
    }

    // An answer after the dialog closed shows nothing and touches nothing.
    void lateAnswerAfterClose()
    {
        ProvidersPanel *p = openPanel();
        QVERIFY(p);
        p->pickPreset(12);
        BackendFault slow;
        slow.path = "/api/providers/models";
        slow.delayMs = 400;
        QVERIFY(m_backend.setFault(slow));
        p->fetchButton()->click();
        // Closed while the answer is still 400 ms away, so whatever handles it must cope with a
        // panel that may be gone.
        openProvidersDialog()->cancel();
        QTRY_VERIFY(!openProvidersDialog());
        QVERIFY(harness::requestsSettled(*app()));
        // Shows that the request did go out, so the missing toast is due to the closed dialog.
        QCOMPARE(m_backend.requestLog("/api/providers/models").size(), 1);
        QVERIFY(m_h->toasts.isEmpty());
    }

    void saveRefusals()
    {
        ProvidersPanel *p = openPanel();
        QVERIFY(p);
        FormDialog *d = openProvidersDialog();
        p->baseUrlField()->setText("https://x.example/v1");
        // Enter in a field submits.
        p->nameField()->setFocus();
        QTest::keyClick(p->nameField(), Qt::Key_Return);
        QTRY_VERIFY(d->errorShown());
        QCOMPARE(d->errorText(), QStringLiteral("Name and base URL are required"));
        // Refused in the form itself. The faulty JSON further down passes this check and is
        // refused after a request has been sent.
        QCOMPARE(m_backend.requestLog("/api/providers/save").size(), 0);

        p->nameField()->setText("X");
        p->extraField()->setPlainText("{not json");
        d->submit();
        // Waits for busy to end as well, because this refusal comes with the backend's answer.
        QTRY_VERIFY_WITH_TIMEOUT(d->errorShown() && !d->busy(), waitMs);
        QCOMPARE(d->errorText(), QStringLiteral("extra_body is not valid JSON"));
        QVERIFY(!d->finished());
        QCOMPARE(p->nameField()->text(), QStringLiteral("X"));
        QCOMPARE(m_backend.requestLog("/api/providers/list").size(), 1); // nothing reloaded

        // Esc closes without sending.
        QTest::keyClick(p->nameField(), Qt::Key_Escape);
        QTRY_VERIFY(!openProvidersDialog());
        // The one request is the JSON attempt; closing added none.
        QCOMPARE(m_backend.requestLog("/api/providers/save").size(), 1);
    }

    // A price or window that is not a plain number is refused with the field named: nothing is
    // sent, the message and the field are scrolled into view, and the field takes the focus.
    void badNumberIsRefusedInSight_data()
    {
        QTest::addColumn<int>("field");  // 0 input price, 1 output price, 2 context window
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("error");
        QTest::newRow("50k input price") << 0 << "50k" << "Input price: enter a number without units or signs, or leave it empty";
        QTest::newRow("negative output price") << 1 << "-5" << "Output price: enter a number without units or signs, or leave it empty";
        QTest::newRow("64k window") << 2 << "64k" << "Context window: enter a number without units or signs, or leave it empty";
    }
    void badNumberIsRefusedInSight()
    {
        QFETCH(int, field);
        QFETCH(QString, typed);
        QFETCH(QString, error);
        givenProviders({deepSeek()});
        // Guarded pointers, because a form that wrongly accepted the number would close and could
        // delete both; the wait below then ends and the test fails with a message.
        QPointer<ProvidersPanel> p = openPanel();
        QVERIFY(p);
        QPointer<FormDialog> d = openProvidersDialog();
        buttonIn(p->row("ds"), "Edit")->click();
        QLineEdit *bad = field == 0 ? p->inputPriceField() : field == 1 ? p->outputPriceField() : p->contextField();
        bad->setFocus();
        // Typing has to replace the loaded value: the window field holds 64000, and without the
        // selection the text would be added to it.
        bad->selectAll();
        QTest::keyClicks(bad, typed);
        // The person scrolls back to the top and presses Enter in the name.
        QScrollArea *scroll = d->findChild<QScrollArea *>();
        QVERIFY(scroll);
        scroll->verticalScrollBar()->setValue(0);
        p->nameField()->setFocus();
        QTest::keyClick(p->nameField(), Qt::Key_Return);
        QTRY_VERIFY(!d || d->errorShown());
        QVERIFY2(d && !d->finished(), "the form closed: the bad number was sent");
        QCOMPARE(d->errorText(), error);
        QVERIFY(!d->busy());
        QVERIFY(!d->finished());
        QCOMPARE(bad->text(), typed);
        QVERIFY(bad->hasFocus());
        QVERIFY(inSight(scroll, bad));
        // Refused before any save request, with the typed text left in place for correction.
        QCOMPARE(m_backend.requestLog("/api/providers/save").size(), 0);
        // Put right, the same form saves.
        bad->clear();
        QTest::keyClicks(bad, QStringLiteral("50000"));
        QTest::keyClick(bad, Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([] { return openProvidersDialog() == nullptr; }, waitMs));
        const QJsonObject body = bodiesOf(m_backend, "providers/save").value(0);
        // One check serves the three fields: prices and the window size are both numbers in the
        // body, read as doubles.
        QCOMPARE(body.value(field == 0 ? "input_price" : field == 1 ? "output_price" : "context_tokens").toDouble(), 50000.0);
    }

    // Deleting asks first; the row goes, the form keeps what it holds.
    void deleteKeepsTheForm()
    {
        QJsonObject other{{"id", "or"}, {"name", "OpenRouter"}, {"base_url", "https://openrouter.ai/api/v1"}};
        givenProviders({deepSeek(), other});
        ProvidersPanel *p = openPanel();
        QVERIFY(p);
        QCOMPARE(p->rowIds(), (QStringList{"ds", "or"}));
        p->edit("ds");
        QWidget *kept = p->row("or");
        buttonIn(p->row("ds"), "Delete")->click();
        ConfirmDialog *ask = nullptr;
        QVERIFY(QTest::qWaitFor([&ask] { return (ask = openDialogOf<ConfirmDialog>()) != nullptr; }, waitMs));
        ask->cancelButton->click();
        QVERIFY(harness::requestsSettled(*app()));
        QCOMPARE(m_backend.requestLog("/api/providers/delete").size(), 0);

        // A second try in the same panel: a declined question leaves the row and its button
        // usable.
        buttonIn(p->row("ds"), "Delete")->click();
        QVERIFY(QTest::qWaitFor([&ask] { return (ask = openDialogOf<ConfirmDialog>()) != nullptr; }, waitMs));
        bool titled = false;
        for (QLabel *l : ask->findChildren<QLabel *>())
            titled = titled || bare(l->text()) == QStringLiteral("Delete DeepSeek?");
        QVERIFY(titled);
        ask->confirmButton->click();
        QTRY_COMPARE_WITH_TIMEOUT(p->rowIds(), QStringList{"or"}, waitMs);
        QCOMPARE(p->row("or"), kept); // the other row was kept, not rebuilt
        QCOMPARE(p->form().id, QStringLiteral("ds"));
        QCOMPARE(p->nameField()->text(), QStringLiteral("DeepSeek"));
        QVERIFY(m_h->toastTexts().contains("Deleted"));
    }

    // A reload while the person types leaves the field, its caret and the focus alone.
    void reloadKeepsTyping()
    {
        ProvidersPanel *p = openPanel();
        QVERIFY(p);
        p->nameField()->setFocus();
        QTest::keyClicks(p->nameField(), "Deep");
        // In the middle of the four letters, as setting the text anew would move the caret to the
        // end, 4, and be noticed.
        p->nameField()->setCursorPosition(2);
        p->keyField()->setText("sk-typed");
        givenProviders({deepSeek()});
        // The registry changed behind the open dialog; this load is what brings the row in.
        app()->loadProviders();
        QTRY_COMPARE_WITH_TIMEOUT(p->rowIds(), QStringList{"ds"}, waitMs);
        QVERIFY(!p->emptyLine()->isVisible());
        QCOMPARE(p->window()->focusWidget(), p->nameField());
        QCOMPARE(p->nameField()->text(), QStringLiteral("Deep"));
        QCOMPARE(p->nameField()->cursorPosition(), 2);
        QCOMPARE(p->keyField()->text(), QStringLiteral("sk-typed"));
        // Still a new provider: a row that arrives must not turn the form into an edit of ds.
        QCOMPARE(p->form().id, QString());
    }

    // A typed key leaves this program only in the save request: it is not logged, not shown
    // after saving, not in a toast, the preferences or any settings file.
    void keyIsNeverKept()
    {
        const QString secret = QStringLiteral("sk-TOPSECRET-9876543210");
        g_logged.clear();
        // Installed before the panel opens, so messages from opening, saving and reopening are
        // caught.
        const QtMessageHandler previous = qInstallMessageHandler(captureMessages);
        ProvidersPanel *p = openPanel();
        QVERIFY(p);
        // Preset 0 supplies the required name and address, and the saved provider is found below
        // under the id "deepseek".
        p->pickPreset(0);
        p->keyField()->setText(secret);
        // displayText is what the field paints, with the password mode applied, whereas text()
        // holds the secret.
        QCOMPARE(p->keyField()->displayText().contains(secret), false);
        openProvidersDialog()->submit();
        QVERIFY(QTest::qWaitFor([] { return openProvidersDialog() == nullptr; }, waitMs));
        QCOMPARE(bodiesOf(m_backend, "providers/save").first().value("api_key").toString(), secret);

        // A fresh dialog shows what comes back from the backend: the masked form, first three and
        // last four characters, "sk-…3210".
        p = openPanel();
        QVERIFY(p);
        p->edit("deepseek");
        QCOMPARE(p->keyField()->text(), QString());
        QCOMPARE(p->keyField()->placeholderText(), QStringLiteral("saved: sk-…3210"));
        for (QLabel *l : openProvidersDialog()->findChildren<QLabel *>())
            QVERIFY2(!l->text().contains(secret), qPrintable(l->text()));
        // The former handler is put back before the checks on the log, so their own failure output
        // is printed as usual.
        qInstallMessageHandler(previous);
        QVERIFY(!g_logged.join('\n').contains(secret));
        QVERIFY(!m_h->toastTexts().join('\n').contains(secret));
        // Nor does the controller hold it in memory: its provider record has no such field.
        QVERIFY(!app()->providers().value(0).json().contains("api_key"));
        // Nothing on disk of ours holds it.
        QSettings settings;
        // Writes pending settings to disk, so that the search sees them.
        settings.sync();
        const QStringList roots{m_h->dir.path(), QStandardPaths::writableLocation(QStandardPaths::ConfigLocation),
                                QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)};
        // A directory that does not exist yields no files and passes. The files found are read
        // whole and searched for the key's UTF-8 bytes.
        for (const QString &root : roots) {
            QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                QFile f(it.next());
                QVERIFY(f.open(QIODevice::ReadOnly));
                QVERIFY2(!f.readAll().contains(secret.toUtf8()), qPrintable(f.fileName()));
            }
        }
    }
};

QTEST_MAIN(TestProvidersDialog)
#include "tst_providers_dialog.moc"
