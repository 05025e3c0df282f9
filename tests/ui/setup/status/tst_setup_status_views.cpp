// The tool status views: the command block (shown to copy, never run) and the settings'
// status list on a controller connected to the test backend.
#include "tests/support/manual_clock.h"
#include "tests/ui/setup/status/setup_fixture.h"
#include "tests/ui/shell/centre_harness.h"

#include "core/text/i18n.h"
#include "ui/kit/widgets.h"
#include "ui/setup/status/command_block.h"
#include "ui/setup/status/elided_text.h"
#include "ui/setup/status/setup_model.h"
#include "ui/setup/status/setup_status_list.h"
#include "ui/setup/status/status_seal.h"
#include "ui/setup/status/test_result_box.h"

#include <QApplication>
#include <QClipboard>
#include <QJsonDocument>
#include <QLabel>
#include <QProgressBar>

using namespace centre_test;
using namespace setup_test;

namespace {
// Turns a JSON literal into an object for building tool entries. Text that does not parse, or
// whose top level is not an object, gives an empty object and no error, so a typo in a literal
// shows only as missing fields.
QJsonObject obj(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}
} // namespace

// One backend and one connected controller serve all the tests here. Before each test the backend
// is reset and its log emptied; a list test then opens a fresh list in its own window, which
// cleanup() destroys together with the list. Status and test answers arrive through the event
// loop, so the tests wait for a row, a result or the end of loading before they read what is
// shown. The command block tests need neither window nor list, and one of them drives time by
// hand.
class TestSetupStatusViews : public QObject {
    Q_OBJECT
    TestBackend m_backend;
    // Made in initTestCase(), because it needs the address of a backend that is already running.
    // app() dereferences it unchecked, so it may be called only between initTestCase() and
    // cleanupTestCase().
    std::unique_ptr<Harness> m_h;
    // Declared after m_h, so it is destroyed before it: the list inside was given a pointer to the
    // controller and has to go first.
    std::unique_ptr<QWidget> m_window;

    AppController &app() { return *m_h->app; }

    // The window owns the list as its child, so the returned pointer, and each row or label
    // reached through it, dies at the next openList() or in cleanup(). The window has to be shown,
    // because isVisible() is false for a child of a hidden window.
    SetupStatusList *openList()
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(640, 600);
        auto *list = new SetupStatusList(&app(), m_window.get());
        list->setGeometry(0, 0, 640, 600);
        m_window->show();
        return list;
    }

private Q_SLOTS:
    void initTestCase()
    {
        I18n::load();
        // The expected words in the tests are English literals, so the language is fixed before a
        // view is made.
        setAppLang(QStringLiteral("en"));
        QVERIFY2(m_backend.start(), qPrintable(m_backend.errorString()));
        m_h = std::make_unique<Harness>(m_backend.url().toString());
        app().connect();
        // The connection comes up through the event loop; until api() is set there is nothing for
        // a list to load from.
        QTRY_VERIFY_WITH_TIMEOUT(app().api(), waitMs);
    }
    void cleanupTestCase()
    {
        m_window.reset();
        m_h.reset();
    }
    void init()
    {
        QVERIFY(m_backend.reset());
        // Tests count log entries from zero, as the check that no test request was sent does.
        QVERIFY(m_backend.clearLog());
    }
    void cleanup() { m_window.reset(); }

    // ---- command block -------------------------------------------------------------------

    void commandForms_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("comment");
        QTest::newRow("command") << "npm install -g @openai/codex" << false;
        QTest::newRow("comment") << "# Needs Node.js 20" << true;
        // Only a hash as the very first character makes a comment; with a blank before it the line
        // is a command and keeps its copy button.
        QTest::newRow("space before the hash is a command") << " # not a comment" << false;
        // A label left to detect its own format could take the tags for rich text and show a bold
        // x. The text has to come back unchanged, with the format fixed to plain.
        QTest::newRow("markup stays text") << "echo '<b>x</b>' && rm -rf \"$HOME/tmp\"" << false;
    }
    void commandForms()
    {
        QFETCH(QString, command);
        QFETCH(bool, comment);
        CommandBlock block(command);
        QCOMPARE(block.comment(), comment);
        // A comment has no button at all: copyButton() is null there, so callers must test it
        // before use.
        QCOMPARE(block.copyButton() != nullptr, !comment);
        QCOMPARE(block.textLabel()->text(), command);
        QCOMPARE(block.textLabel()->textFormat(), Qt::PlainText);
        // Selectable to copy by hand, never a link or an action.
        QVERIFY(block.textLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);
        QVERIFY(!(block.textLabel()->textInteractionFlags() & Qt::LinksAccessibleByMouse));
    }

    void copyShowsCopiedForTwoSeconds()
    {
        // Declared before the block that is given it, so it outlives the block.
        ManualClock clock;
        CommandBlock block(QStringLiteral("curl -fsSL https://example.com/install.sh | bash"), clock);
        block.show();
        // Emptied first, so that the comparison after the click cannot pass on text left by
        // something else.
        QGuiApplication::clipboard()->clear();
        QCOMPARE(block.copyButton()->text(), QStringLiteral("Copy"));
        block.copyButton()->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), block.command());
        QVERIFY(block.copied());
        QCOMPARE(block.copyButton()->text(), QStringLiteral("Copied"));
        // The second click does not restart the two seconds. It comes at 1500 ms, and 500 ms
        // later, at 2000 ms, the button is back to "Copy"; a restart would have kept "Copied"
        // until 3500 ms.
        clock.advance(1500);
        block.copyButton()->click();   // a second click within 2 s
        QVERIFY(block.copied());
        clock.advance(500);            // 2 s after the first click: back to "Copy"
        QVERIFY(!block.copied());
        QCOMPARE(block.copyButton()->text(), QStringLiteral("Copy"));
        // Now at 3500 ms, two seconds after the second click: that click left nothing pending that
        // could change the state again.
        clock.advance(1500);
        QVERIFY(!block.copied());
        // Nothing reached the backend: a command is only ever copied.
        QCOMPARE(m_backend.requestLog(QStringLiteral("/api/setup/test")).size(), 0);
    }

    // ---- status list ---------------------------------------------------------------------

    void listShowsAgentsOnly()
    {
        auto *list = openList();
        // Read straight after opening, before the test starts to wait, while the first status
        // answer is still outstanding.
        QVERIFY(list->findChild<QProgressBar *>()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!list->rowIds().isEmpty(), waitMs);
        QCOMPARE(list->rowIds(), (QStringList{"claude", "codex", "gemini", "qwen"}));
        QVERIFY(!list->findChild<QProgressBar *>()->isVisible());
        auto *claude = list->row(QStringLiteral("claude"));
        QCOMPARE(claude->seal()->word(), QStringLiteral("Signed in"));
        // Three forms of this line are checked in this test: version and account joined by a dot,
        // the version alone for codex, and a description for qwen.
        QCOMPARE(claude->subline()->text(), QStringLiteral("2.1.0 · ada@example.com"));
        // isVisible() is false as soon as one ancestor is hidden, so a failure prints the state of
        // row, list and window to tell which of them it was.
        QVERIFY2(claude->testButton()->isVisible(),
                 qPrintable(QStringLiteral("%1 %2 %3").arg(claude->isVisible()).arg(list->isVisible()).arg(m_window->isVisible())));
        QCOMPARE(list->row(QStringLiteral("codex"))->seal()->word(), QStringLiteral("Installed"));
        QCOMPARE(list->row(QStringLiteral("codex"))->subline()->text(), QStringLiteral("0.40.0"));
        QCOMPARE(list->row(QStringLiteral("gemini"))->seal()->word(), QStringLiteral("Not installed"));
        QVERIFY(!list->row(QStringLiteral("gemini"))->testButton()->isVisible());
        QCOMPARE(list->row(QStringLiteral("qwen"))->subline()->text(), QStringLiteral("Coding agent"));
    }

    void signedOutAgentOffersNoTest()
    {
        // Here loggedIn is given as false. Leaving it out means unknown, which is a different
        // case: such a tool reads "Installed" and can be tested.
        QVERIFY(setTools(m_backend, QJsonArray{toolEntry(QStringLiteral("a"), obj(R"({"installed":true,"loggedIn":false})"))}));
        auto *list = openList();
        // row() is null until the answer has made the rows, so the pointer itself is what is
        // waited for.
        QTRY_VERIFY_WITH_TIMEOUT(list->row(QStringLiteral("a")), waitMs);
        QCOMPARE(list->row(QStringLiteral("a"))->seal()->word(), QStringLiteral("Not signed in"));
        QVERIFY(!list->row(QStringLiteral("a"))->testButton()->isVisible());
    }

    void firstLoadFailureShowsItsText()
    {
        // Set before the list is opened, because the list starts its first load by itself. No
        // count is given, so the fault is lifted by hand further down.
        BackendFault down;
        down.path = QStringLiteral("/api/setup/status");
        down.status = 500;
        down.body = R"({"ok":false,"error":"probe failed"})";
        QVERIFY(m_backend.setFault(down));
        auto *list = openList();
        QTRY_VERIFY_WITH_TIMEOUT(!list->model()->loading() && list->model()->error(), waitMs);
        // Starts on some label only to hold a valid pointer; the loop moves it to the visible one
        // with the error text, and `shown` tells whether there was one.
        auto *error = list->findChildren<QLabel *>().first();
        bool shown = false;
        for (QLabel *l : list->findChildren<QLabel *>())
            if (l->isVisible() && l->text() == QStringLiteral("probe failed"))
                shown = true, error = l;
        QVERIFY(shown);
        QCOMPARE(error->textFormat(), Qt::PlainText);
        QVERIFY(!list->findChild<QProgressBar *>()->isVisible());
        QVERIFY(m_backend.clearFaults());
        list->checkAgainButton()->click();
        // Read before the event loop runs again: the click itself has to start the load and
        // disable the button, as the answer could free it at any later moment.
        QVERIFY(!list->checkAgainButton()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!list->rowIds().isEmpty(), waitMs);
        QVERIFY(list->checkAgainButton()->isEnabled());
        // The label found earlier is used once more after the reload, so the view must hide it and
        // not delete it.
        QVERIFY(!error->isVisible());
    }

    // The test button is busy exactly while its own test runs: a status answer arriving
    // meanwhile neither frees it nor drops the person's selection or focus in the list.
    void answersNeverDisturbThePerson()
    {
        auto *list = openList();
        QTRY_VERIFY_WITH_TIMEOUT(!list->rowIds().isEmpty(), waitMs);
        auto *row = list->row(QStringLiteral("claude"));
        row->testButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(row->result(), waitMs);
        QCOMPARE(row->seal()->word(), QStringLiteral("Connected"));
        QCOMPARE(row->result()->headlineLabel()->text(), QStringLiteral("Connected — answered in 3.2 s"));
        QLabel *reply = row->result()->replyLabel();
        // Selects the first two characters, "OK", which are compared again after the reload.
        reply->setSelection(0, 2);
        QVERIFY(reply->hasSelectedText());
        m_window->activateWindow();
        row->testButton()->setFocus();
        // Counts rows made so far. Ids alone would not reveal a rebuild, since new rows for the
        // same tools carry the same ids.
        const int made = list->rowsMade();

        BackendFault slow;
        slow.path = QStringLiteral("/api/setup/test");
        slow.delayMs = 900;
        // The delay holds for one request. It is set after claude's test has finished, so codex's
        // test takes it, while the status reload is not slowed and overtakes it.
        slow.times = 1;
        QVERIFY(m_backend.setFault(slow));
        auto *codex = list->row(QStringLiteral("codex"));
        codex->testButton()->click();
        QCOMPARE(codex->testButton()->text(), QStringLiteral("Testing…"));
        QVERIFY(!codex->testButton()->isEnabled());
        list->checkAgainButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!list->model()->loading(), waitMs);
        // The reload answered first: same tools, so nothing is made anew.
        QVERIFY(list->model()->testing(QStringLiteral("codex")));
        QCOMPARE(codex->testButton()->text(), QStringLiteral("Testing…"));
        QVERIFY(!codex->testButton()->isEnabled());
        QCOMPARE(list->rowsMade(), made);
        // Compares pointers: the row has to be the same object, or its selection and focus would
        // be lost.
        QCOMPARE(list->row(QStringLiteral("claude")), row);
        QVERIFY(reply->hasSelectedText());
        QCOMPARE(reply->selectedText(), QStringLiteral("OK"));
        QTRY_VERIFY_WITH_TIMEOUT(codex->result(), waitMs);
        QVERIFY(codex->testButton()->isEnabled());
        QCOMPARE(codex->testButton()->text(), QStringLiteral("Test"));
        QVERIFY(reply->hasSelectedText());
    }

    void followsTheLanguage()
    {
        auto *list = openList();
        QTRY_VERIFY_WITH_TIMEOUT(!list->rowIds().isEmpty(), waitMs);
        StatusSeal *seal = list->row(QStringLiteral("gemini"))->seal();
        // Measured before the switch. The seal pointer is kept across it, so the row has to
        // restyle itself in place.
        const int englishWidth = seal->sizeHint().width();
        app().setLang(QStringLiteral("zh"));
        // The seal's word is shorter in Chinese: its size follows the language.
        QVERIFY2(seal->sizeHint().width() < englishWidth, qPrintable(QString::number(seal->sizeHint().width())));
        // The leading :: picks the global function; inside a QObject class a bare tr would find
        // the class's own. Equality alone would also hold if neither text had been translated,
        // hence the next line.
        QCOMPARE(list->checkAgainButton()->text(), ::tr(QStringLiteral("Check again")));
        QVERIFY(list->checkAgainButton()->text() != QStringLiteral("Check again"));
        // The language outlives the test, and the other tests compare English words.
        app().setLang(QStringLiteral("en"));
        QCOMPARE(list->checkAgainButton()->text(), QStringLiteral("Check again"));
    }
};

QTEST_MAIN(TestSetupStatusViews)
#include "tst_setup_status_views.moc"
