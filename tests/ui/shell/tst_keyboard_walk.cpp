// The main jobs by keys alone, in the real workspace against the test backend: pick a session
// (Ctrl+K), send a message, approve a step, open a file's preview and open the settings. And
// the desktop's keys each on its own: Ctrl+Tab and Ctrl+PgDown/PgUp walk the tabs, F6 walks the
// panes, Ctrl+, opens the settings; a focused terminal keeps the plain keys and yields the
// Ctrl+Shift forms.
#include "centre_harness.h"
#include "shell_harness.h"
#include "tests/support/workspace_shell.h"

#include "core/terminal/term_session.h"
#include "core/text/i18n.h"
#include "ui/kit/anim.h"
#include "ui/kit/scroll_row.h"
#include "ui/kit/widgets.h"
#include "ui/project/files/explorer.h"
#include "ui/setup/settings/settings_window.h"
#include "ui/shell/left_pane.h"
#include "ui/shell/session_centre.h"
#include "ui/shell/session_list.h"
#include "ui/shell/session_picker.h"
#include "ui/shell/shell.h"
#include "ui/shell/tab_strip.h"
#include "ui/shell/top_bar.h"
#include "ui/terminal/terminal_view.h"
#include "ui/work/activity/activity_panel.h"
#include "ui/work/activity/approval_cards.h"

#include <QApplication>
#include <QJsonArray>
#include <QLineEdit>
#include <QListView>

using centre_test::editedModel;
using centre_test::loadAndWait;

namespace {

void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QWidget *target = QApplication::focusWidget();
    QVERIFY(target);
    QTest::keyClick(target, Qt::Key(k), mods);
}

void flush()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

QWidget *focused() { return QApplication::focusWidget(); }

bool focusIn(const QWidget *w)
{
    const QWidget *f = QApplication::focusWidget();
    return f && (f == w || w->isAncestorOf(f));
}

QString focusName()
{
    const QWidget *f = QApplication::focusWidget();
    return f ? f->objectName() + QLatin1Char(' ') + QString::fromLatin1(f->metaObject()->className()) : QStringLiteral("none");
}

QJsonObject bodyOfLast(TestBackend &backend, const QString &path)
{
    const QJsonArray log = backend.requestLog(path);
    return log.isEmpty() ? QJsonObject() : log.last().toObject().value(QStringLiteral("body")).toObject();
}

} // namespace

class TestKeyboardWalk : public QObject {
    Q_OBJECT

    TestBackend m_backend;

    std::unique_ptr<Shell> showShell(AppController *app)
    {
        return workspace_test::showShell(app, 1440, 900, workspace_test::Wait::Active);
    }

private Q_SLOTS:
    void initTestCase()
    {
        I18n::load();
        QVERIFY2(m_backend.start(), qPrintable(m_backend.errorString()));
    }

    void init()
    {
        QVERIFY(m_backend.reset());
        setAppLang(QStringLiteral("en"));
    }

    void cleanup()
    {
        if (SettingsWindow *w = SettingsWindow::current())
            w->close();
        QTRY_VERIFY(!SettingsWindow::current());
    }

    void mainJobsByKeysAlone()
    {
        ShellHarness h(m_backend.url().toString());
        h.connect();
        // The research session waits for one approval and has a file to preview.
        QVERIFY(!m_backend.control("POST", QStringLiteral("files/put"),
                                   QJsonObject{{"session", "demo-paper"}, {"path", "notes.md"}, {"text", "# Notes\n"}})
                     .isUndefined());
        QJsonObject model = m_backend.model();
        QJsonArray sessions = model.value(QStringLiteral("sessions")).toArray();
        for (qsizetype i = 0; i < sessions.size(); ++i) {
            QJsonObject s = sessions.at(i).toObject();
            if (s.value(QStringLiteral("session")).toObject().value(QStringLiteral("id")).toString() != QLatin1String("demo-paper"))
                continue;
            const qint64 slot = s.value(QStringLiteral("slots")).toArray().at(0).toObject().value(QStringLiteral("id")).toInteger();
            s.insert(QStringLiteral("approvals"), QJsonArray{QJsonObject{{"id", 71}, {"slot_id", slot}, {"tool", "Bash"}, {"title", "Run the checks"},
                                                                          {"input", QJsonObject{{"command", "make check"}}}}});
            sessions.replace(i, s);
        }
        model.insert(QStringLiteral("sessions"), sessions);
        QVERIFY(loadAndWait(m_backend, *h.app, model));
        QVERIFY(h.app->sid() != QStringLiteral("demo-paper"));
        auto shell = showShell(h.app.get());
        QVERIFY(shell);
        shell->topBar()->leftToggle()->setFocus(Qt::TabFocusReason);

        // Pick a session: the picker, a few letters, Enter; its composer takes the keyboard.
        key(Qt::Key_K, Qt::ControlModifier);
        QVERIFY(shell->window()->findChild<SessionPicker *>());
        QTest::keyClicks(focused(), QStringLiteral("paper"));
        key(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(h.app->sid(), std::optional<QString>(QStringLiteral("demo-paper")), shellWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(focusName(), QStringLiteral("composerInput ComposerInput"), shellWaitMs);

        // Send a message.
        QTest::keyClicks(focused(), QStringLiteral("Where do we stand?"));
        key(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(bodyOfLast(m_backend, QStringLiteral("/api/messages/send")).value(QStringLiteral("text")).toString(),
                                  QStringLiteral("Where do we stand?"), shellWaitMs);

        // Approve the step: the next tab is the activity tab, whose first approval takes the
        // keyboard; its answers follow the note.
        key(Qt::Key_PageDown, Qt::ControlModifier);
        QCOMPARE(h.app->tab(), QStringLiteral("activity"));
        auto *centre = static_cast<SessionCentre *>(shell->centre());
        auto *activity = qobject_cast<ActivityPanel *>(centre->tabView());
        QVERIFY(activity);
        QCOMPARE(activity->approvals()->cards().size(), 1);
        ApprovalCard *card = activity->approvals()->cards().first();
        QCOMPARE(focused(), static_cast<QWidget *>(card->noteField()));
        for (int i = 0; i < 3; ++i)
            key(Qt::Key_Tab);
        QCOMPARE(focused(), static_cast<QWidget *>(card->allowButton()));
        key(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(bodyOfLast(m_backend, QStringLiteral("/api/approvals/decide")).value(QStringLiteral("decision")).toString(),
                                  QStringLiteral("allow"), shellWaitMs);
        QCOMPARE(bodyOfLast(m_backend, QStringLiteral("/api/approvals/decide")).value(QStringLiteral("always")).toBool(), false);

        // Open a file's preview: Shift+F6 to the sessions pane, Tab to the files, Enter.
        key(Qt::Key_F6, Qt::ShiftModifier);
        QCOMPARE(focused(), static_cast<QWidget *>(shell->leftPane()->sessionList()));
        QListView *files = shell->leftPane()->explorer()->list();
        QTRY_VERIFY_WITH_TIMEOUT(files->model()->rowCount() > 0, shellWaitMs);
        for (int i = 0; i < 10 && focused() != files; ++i)
            key(Qt::Key_Tab);
        QCOMPARE(focused(), static_cast<QWidget *>(files));
        int row = -1;
        for (int i = 0; i < files->model()->rowCount(); ++i)
            if (files->model()->index(i, 0).data().toString() == QLatin1String("notes.md"))
                row = i;
        QVERIFY(row >= 0);
        key(Qt::Key_Home);
        for (int i = 0; i < row; ++i)
            key(Qt::Key_Down);
        key(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(h.app->previewPath(), std::optional<QString>(QStringLiteral("notes.md")), shellWaitMs);

        // Open the settings; Escape closes them and the keyboard is back where it was.
        QWidget *before = focused();
        key(Qt::Key_Comma, Qt::ControlModifier);
        QVERIFY(SettingsWindow::current());
        QVERIFY(SettingsWindow::current()->isVisible());
        QTRY_VERIFY(SettingsWindow::current()->isAncestorOf(focused()) || focused() == SettingsWindow::current());
        key(Qt::Key_Escape);
        QTRY_VERIFY(!SettingsWindow::current());
        flush();
        QCOMPARE(focused(), before);
    }

    // Ctrl+PgDown and Ctrl+Tab go to the next tab, Ctrl+PgUp and Ctrl+Shift+Tab to the
    // previous one, wrapping at either end; the keyboard follows into the new tab's work.
    void keysWalkTheTabs_data()
    {
        QTest::addColumn<int>("k");
        QTest::addColumn<int>("mods");
        QTest::addColumn<int>("step");
        QTest::newRow("Ctrl+PgDown") << int(Qt::Key_PageDown) << int(Qt::ControlModifier) << 1;
        QTest::newRow("Ctrl+Tab") << int(Qt::Key_Tab) << int(Qt::ControlModifier) << 1;
        QTest::newRow("Ctrl+PgUp") << int(Qt::Key_PageUp) << int(Qt::ControlModifier) << -1;
        QTest::newRow("Ctrl+Shift+Tab") << int(Qt::Key_Backtab) << int(Qt::ControlModifier | Qt::ShiftModifier) << -1;
        QTest::newRow("Ctrl+Shift+PgDown") << int(Qt::Key_PageDown) << int(Qt::ControlModifier | Qt::ShiftModifier) << 1;
    }
    void keysWalkTheTabs()
    {
        QFETCH(int, k);
        QFETCH(int, mods);
        QFETCH(int, step);
        ShellHarness h(m_backend.url().toString());
        h.connect();
        h.app->setTab(QStringLiteral("chat"));
        auto shell = showShell(h.app.get());
        QVERIFY(shell);
        auto *centre = static_cast<SessionCentre *>(shell->centre());
        centre->focusWork();
        QCOMPARE(focusName(), QStringLiteral("composerInput ComposerInput"));
        const QStringList ids = {"chat", "activity", "changes", "terminal", "agents", "plan", "reviews", "knowledge", "files", "stats"};
        int at = 0;
        for (int i = 0; i < 12; ++i) {
            key(k, Qt::KeyboardModifiers(mods));
            at = ((at + step) % int(ids.size()) + int(ids.size())) % int(ids.size());
            QCOMPARE(h.app->tab(), ids.at(at));
            QCOMPARE(centre->viewTab(), ids.at(at));
            // The keyboard stays in the centre: the new tab's work, or its strip.
            QVERIFY2(focusIn(centre), qPrintable(focusName()));
            flush();
        }
        // The selected tab stands inside the strip's visible part.
        TabStrip *strip = centre->tabStrip();
        const QRect tab = strip->row()->tabRect(strip->row()->selectedIndex());
        const QRect shown(strip->row()->mapTo(strip->scroller()->viewport(), tab.topLeft()), tab.size());
        QVERIFY(strip->scroller()->viewport()->rect().contains(shown));
    }

    // F6 walks the sessions pane, the centre and the preview pane (Shift+F6 back), skipping a
    // hidden pane.
    void f6WalksThePanes()
    {
        ShellHarness h(m_backend.url().toString());
        h.connect();
        h.app->setTab(QStringLiteral("chat"));
        auto shell = showShell(h.app.get());
        QVERIFY(shell);
        shell->topBar()->leftToggle()->setFocus(Qt::TabFocusReason);
        key(Qt::Key_F6);
        QVERIFY2(focusIn(shell->centre()), qPrintable(focusName()));
        QCOMPARE(focusName(), QStringLiteral("composerInput ComposerInput"));
        key(Qt::Key_F6);
        QVERIFY2(focusIn(shell->rightPane()), qPrintable(focusName()));
        key(Qt::Key_F6);
        QCOMPARE(focused(), static_cast<QWidget *>(shell->leftPane()->sessionList()));
        key(Qt::Key_F6);
        QVERIFY(focusIn(shell->centre()));
        key(Qt::Key_F6, Qt::ShiftModifier);
        QCOMPARE(focused(), static_cast<QWidget *>(shell->leftPane()->sessionList()));
        // With the right pane hidden the walk is sessions, centre, sessions.
        key(Qt::Key_J, Qt::ControlModifier);
        QVERIFY(!shell->rightOpen());
        key(Qt::Key_F6);
        QVERIFY(focusIn(shell->centre()));
        key(Qt::Key_F6);
        QCOMPARE(focused(), static_cast<QWidget *>(shell->leftPane()->sessionList()));
    }

    // A focused terminal keeps Ctrl+Tab, Ctrl+PgDown and F6 for its program; the Ctrl+Shift
    // forms still reach the window, and so does Ctrl+, (which a terminal has no use for).
    void terminalKeepsThePlainKeys()
    {
        ShellHarness h(m_backend.url().toString());
        h.connect();
        h.app->setTab(QStringLiteral("chat"));
        auto shell = showShell(h.app.get());
        QVERIFY(shell);
        TermSession session(std::nullopt, QStringLiteral("t"));
        auto *term = new TerminalView(&session, shell->centre());
        term->setGeometry(10, 10, 300, 200);
        term->show();
        term->setFocus();
        QTRY_VERIFY(term->hasFocus());
        for (const auto &[k, mods] : {std::pair{Qt::Key_Tab, Qt::ControlModifier}, std::pair{Qt::Key_PageDown, Qt::ControlModifier},
                                      std::pair{Qt::Key_F6, Qt::NoModifier}}) {
            QTest::keyClick(term, k, mods);
            QCOMPARE(h.app->tab(), QStringLiteral("chat"));
            QVERIFY(term->hasFocus());
        }
        QTest::keyClick(term, Qt::Key_PageDown, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(h.app->tab(), QStringLiteral("activity"));
        QTest::keyClick(term, Qt::Key_Comma, Qt::ControlModifier);
        QVERIFY(SettingsWindow::current());
        delete term;
    }
};

QTEST_MAIN(TestKeyboardWalk)
#include "tst_keyboard_walk.moc"
