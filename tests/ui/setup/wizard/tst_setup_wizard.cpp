// The setup wizard on a controller connected to the test backend: when it opens (once, and
// never twice at a time), what closing stores, the 10 s refresh that runs only on the visible
// agents page, the agents page and the agent cards with their steps.
#include "tests/support/bare_names.h"
#include "tests/support/manual_clock.h"
#include "tests/support/tab_cycle.h"
#include "tests/ui/setup/status/setup_fixture.h"
#include "tests/ui/shell/centre_harness.h"

#include "core/text/i18n.h"
#include "ui/kit/anim.h"
#include "ui/kit/compositing.h"
#include "ui/kit/icons.h"
#include "ui/kit/style.h"
#include "ui/kit/widgets.h"
#include "ui/services/setup_gate.h"
#include "ui/setup/status/command_block.h"
#include "ui/setup/status/setup_agent_card.h"
#include "ui/setup/status/setup_model.h"
#include "ui/setup/status/setup_texts.h"
#include "ui/setup/status/status_seal.h"
#include "ui/setup/status/test_result_box.h"
#include "ui/setup/status/tool_steps.h"
#include "ui/setup/wizard/agents_page.h"
#include "ui/setup/wizard/setup_wizard.h"
#include "ui/setup/wizard/welcome_page.h"
#include "ui/setup/wizard/wizard_rules.h"
#include "ui/services/shell_services.h"

#include <QApplication>
#include <QImage>
#include <QJsonDocument>
#include <QLabel>
#include <QScrollBar>

using namespace centre_test;
using namespace setup_test;

namespace {
// Yields an empty object for text that is not a JSON object, without an error.
QJsonObject obj(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// Builds one tool the way the backend's answer would be read: a "claude" entry with `extra` laid
// over it goes through the decoder. If decoding fails, the error is dropped and a default tool
// comes back, so a bad literal surfaces as a wrong outline or text in the test that used it.
SetupTool toolFrom(const QJsonObject &extra)
{
    QString error;
    const auto tools = SetupDecode::tools(QJsonObject{{QStringLiteral("tools"), QJsonArray{toolEntry(QStringLiteral("claude"), extra)}}},
                                          &error);
    return tools ? tools->first() : SetupTool{};
}

// "1 Open a terminal", "✓ Installed", … as the card numbers and ticks them.
QStringList stepOutline(const QList<ToolStep> &steps)
{
    // The number is the place in the whole list, ticked steps included: with two done steps before
    // it, the third reads "3 Sign in" and not "1 Sign in".
    QStringList out;
    for (int i = 0; i < steps.size(); ++i)
        out.append((steps.at(i).done ? QStringLiteral("✓") : QString::number(i + 1)) + QLatin1Char(' ') +
                   steps.at(i).title);
    return out;
}

// Counts since the log was last cleared, which init() does before each test. The cast gives an
// int, so that QCOMPARE meets the same type on both sides.
int statusRequests(TestBackend &b)
{
    return int(b.requestLog(QStringLiteral("/api/setup/status")).size());
}

// Whether `a` comes before `b` as the page is read: a widget before what it holds; else, where
// their branches part, the upper one, or the left one of two side by side.
bool readsBefore(const QWidget *a, const QWidget *b)
{
    // Nested widgets are settled first; the climb below would not end at two siblings for them.
    if (a->isAncestorOf(b))
        return true;
    if (b->isAncestorOf(a))
        return false;
    // First `a` climbs until its parent also holds `b`, then `b` climbs until it has that same
    // parent. Both are then siblings, so their geometries share one coordinate system and can be
    // compared. The two widgets must belong to one window, or the climb would run into a null
    // parent.
    while (!a->parentWidget()->isAncestorOf(b))
        a = a->parentWidget();
    while (b->parentWidget() != a->parentWidget())
        b = b->parentWidget();
    const QRect ra = a->geometry(), rb = b->geometry();
    // Two widgets count as side by side when their vertical spans share at least one row of
    // pixels. Spans 10 to 40 and 30 to 60 do, so the left edge decides; spans 10 to 29 and 30 to
    // 60 do not, so the upper edge does.
    const bool sideBySide = ra.top() <= rb.bottom() && rb.top() <= ra.bottom();
    return sideBySide ? ra.left() < rb.left() : ra.top() < rb.top();
}

} // namespace

// All tests share one backend and one connected controller; init() resets the backend and removes
// the stored "done" mark, so each test starts as a first run. open() shows a wizard over a test
// window and returns the current one, and cleanup() closes whatever is still open before the
// window goes. The first tests check plain rules on decoded tools without a wizard; the later ones
// click through a real one. Time for the refresh moves only when a test advances m_clock, while
// backend answers arrive in real time and are waited for.
class TestSetupWizard : public QObject {
    Q_OBJECT
    TestBackend m_backend;
    std::unique_ptr<Harness> m_h;
    // Made by open() unless a test has already put its own there; destroyed after each test.
    std::unique_ptr<QWidget> m_window;
    // Shared by the wizards that open() makes and not set back between tests, so tests move it
    // only by amounts relative to where it stands.
    ManualClock m_clock;
    // A member and not a local, because cleanup() may close a wizard after its test function has
    // returned, and the completion still writes here.
    int m_closed = 0;   // completions of the wizard opened by a test

    AppController &app() { return *m_h->app; }

    // The status requests the backend has seen once nothing more is on its way.
    int settledStatusRequests()
    {
        // Gives -1 when the requests do not settle in time, a value no real request count can
        // have. Tests use this form to show that something was not requested: counting at once
        // could miss a request still on its way.
        if (!harness::requestsSettled(app()))
            return -1;
        return statusRequests(m_backend);
    }

    // Opens the wizard over a main window; closedCount counts the completions.
    SetupWizard *open(bool force, int *closedCount)
    {
        // A window made beforehand is kept, so a test can choose the size; a second call in the
        // same test also opens over the same window.
        if (!m_window) {
            m_window = std::make_unique<QWidget>();
            m_window->resize(1000, 760);
            m_window->show();
        }
        // The counter's address is copied into the callback, so the counter must live until the
        // wizard has closed. If the call opens nothing, the callback still runs at once; what is
        // returned is then the wizard already open, or null.
        showSetupWizard(m_window.get(), &app(), force, [closedCount] { ++*closedCount; }, m_clock);
        return SetupWizard::current();
    }

private Q_SLOTS:
    void initTestCase()
    {
        I18n::load();
        setAppLang(QStringLiteral("en"));
        // Fixes the non-Mac wording, which the tests on the terminal hint and the welcome texts
        // expect.
        SetupTexts::setMacForTests(false);
        QVERIFY2(m_backend.start(), qPrintable(m_backend.errorString()));
        m_h = std::make_unique<Harness>(m_backend.url().toString());
        app().connect();
        QTRY_VERIFY_WITH_TIMEOUT(app().api(), waitMs);
    }
    void cleanupTestCase()
    {
        // The window goes before the controller that the wizard over it works with.
        m_window.reset();
        m_h.reset();
    }
    void init()
    {
        QVERIFY(m_backend.reset());
        QVERIFY(m_backend.clearLog());
        // The mark is kept in the controller's preferences and outlasts the wizard that wrote it.
        // Left in place, each open(false) in a later test would return null.
        app().prefs()->remove(QStringLiteral("setup_done_v1"));
        m_closed = 0;
    }
    void cleanup()
    {
        // Tests may end with the wizard open, and many do; it is closed here, before its window is
        // destroyed.
        if (SetupWizard *w = SetupWizard::current())
            w->closeWizard();
        // Waited for, because a wizard still counted as open would turn the next test's call away.
        QTRY_VERIFY(!setupOpen().value());
        m_window.reset();
        // The guide test installs an opener that refers to a list on its own stack; taking it out
        // here keeps later tests from calling into it.
        SetupLinks::setDocsOpener({});
    }

    // ---- plain rules ---------------------------------------------------------------------

    void panelSize_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QSize>("panel");
        // The panel is the window less 40 px, held between 360 x 480 and 920 x 700. Here 390 - 40
        // = 350 is raised to 360 and 500 - 40 = 460 to 480; in the last row 2360 x 1360 is cut to
        // 920 x 700.
        QTest::newRow("small window keeps the minimum") << QSize(390, 500) << QSize(360, 480);
        QTest::newRow("40 px less each way") << QSize(800, 600) << QSize(760, 560);
        QTest::newRow("large window keeps the maximum") << QSize(2400, 1400) << QSize(920, 700);
    }
    void panelSize()
    {
        QFETCH(QSize, window);
        QTEST(WizardRules::panelSize(window), "panel");
    }

    void readyCount()
    {
        QString error;
        // Four cases: a is signed in, b and c leave their sign-in unknown, and d is signed in but
        // is a prerequisite and no agent. At first only a counts as ready.
        const QJsonArray list{
            obj(R"({"id":"a","name":"A","command":"a","installed":true,"loggedIn":true})"),
            obj(R"({"id":"b","name":"B","command":"b","installed":true})"),
            obj(R"({"id":"c","name":"C","command":"c","installed":true,"group":"other"})"),
            obj(R"({"id":"d","name":"D","command":"d","installed":true,"loggedIn":true,"kind":"tool","group":"prerequisite"})")};
        const auto tools = SetupDecode::tools(QJsonObject{{QStringLiteral("tools"), list}}, &error);
        QVERIFY2(tools, qPrintable(error));
        QHash<QString, SetupTest> tests;
        QCOMPARE(WizardRules::readyCount(*tools, tests), 1);   // unknown sign-in, untested: not counted
        tests.insert(QStringLiteral("c"), SetupTest{true, 1, {}});
        QCOMPARE(WizardRules::readyCount(*tools, tests), 2);   // any group counts once tested
        tests.insert(QStringLiteral("b"), SetupTest{false, 1, {}});
        // A failed test adds nothing: b stays out, and the two are still a and c.
        QCOMPARE(WizardRules::readyCount(*tools, tests), 2);
        // These are a and b, which name no group: a missing group is read as core.
        QCOMPARE(WizardRules::group(*tools, QStringLiteral("core")).size(), 2);
        QCOMPARE(WizardRules::group(*tools, QStringLiteral("prerequisite")).size(), 1);
    }

    void steps_data()
    {
        QTest::addColumn<QJsonObject>("tool");
        // An int, because a row needs three states; steps() turns -1 into an empty optional.
        QTest::addColumn<int>("test");   // -1 none, 0 failed, 1 passed
        QTest::addColumn<QStringList>("outline");
        QTest::newRow("not installed, with an installer")
            << obj(R"({"install":["curl x | sh"]})") << -1
            << QStringList{"1 Open a terminal", "2 Paste this command and press Enter"};
        QTest::newRow("not installed, no installer") << obj(R"({})") << -1
                                                     << QStringList{"1 Open a terminal", "2 Install it"};
        // Known to be signed out, so the list ends at the sign-in and offers no test step yet.
        QTest::newRow("signed out") << obj(R"({"installed":true,"loggedIn":false})") << -1
                                    << QStringList{"✓ Open a terminal", "✓ Installed", "3 Sign in"};
        QTest::newRow("unknown sign-in, untested") << obj(R"({"installed":true})") << -1
                                                   << QStringList{"✓ Open a terminal", "✓ Installed", "3 Sign in",
                                                                  "4 Test the connection"};
        // A passed test also proves the sign-in, so step 3 is ticked and retitled although the
        // tool itself still reports nothing about it.
        QTest::newRow("unknown sign-in, passed") << obj(R"({"installed":true})") << 1
                                                 << QStringList{"✓ Open a terminal", "✓ Installed", "✓ Signed in",
                                                                "✓ Test the connection"};
        QTest::newRow("signed in, untested numbers the test 4")
            << obj(R"({"installed":true,"loggedIn":true})") << -1
            << QStringList{"✓ Open a terminal", "✓ Installed", "✓ Signed in", "4 Test the connection"};
        QTest::newRow("signed in, failed test") << obj(R"({"installed":true,"loggedIn":true})") << 0
                                                << QStringList{"✓ Open a terminal", "✓ Installed", "✓ Signed in",
                                                               "4 Test the connection"};
        // A failed test proves nothing about the sign-in, so both steps stay open and keep the
        // numbers 3 and 4.
        QTest::newRow("unknown sign-in, failed test keeps the sign-in step")
            << obj(R"({"installed":true})") << 0
            << QStringList{"✓ Open a terminal", "✓ Installed", "3 Sign in", "4 Test the connection"};
        // Sign-in and installation are judged apart: the sign-in is ticked, but without an
        // installed tool there is no test step, and the terminal step stays open too.
        QTest::newRow("signed in though not installed") << obj(R"({"loggedIn":true})") << -1
                                                        << QStringList{"1 Open a terminal", "2 Install it", "✓ Signed in"};
        // For a tool of this kind the given sign-in state is ignored altogether.
        QTest::newRow("a prerequisite has no sign-in or test")
            << obj(R"({"installed":true,"kind":"tool","loggedIn":false})") << -1
            << QStringList{"✓ Open a terminal", "✓ Installed"};
    }
    void steps()
    {
        QFETCH(QJsonObject, tool);
        QFETCH(int, test);
        std::optional<SetupTest> t;
        // Leaves the optional empty for -1, which is how toolSteps() learns that no test has been
        // run; a failed test is a value of its own.
        if (test >= 0)
            t = SetupTest{test == 1, 2, QString()};
        QTEST(stepOutline(toolSteps(toolFrom(tool), t)), "outline");
    }

    void stepTexts()
    {
        // No version: an empty text in its place; no path: the command.
        const auto steps = toolSteps(toolFrom(obj(R"({"installed":true,"name":"Claude Code"})")), std::nullopt);
        QCOMPARE(bare(steps.at(1).body), QStringLiteral("Claude Code  is installed at claude."));
        QCOMPARE(steps.at(0).body, SetupTexts::terminalHint());
        // The Mac key sign must not appear, because initTestCase() chose the non-Mac wording.
        QVERIFY(!steps.at(0).body.contains(QStringLiteral("⌘")));
        const auto withPath = toolSteps(
            toolFrom(obj(R"({"installed":true,"name":"Claude Code","version":"2.1","path":"/opt/bin/claude"})")),
            std::nullopt);
        QCOMPARE(bare(withPath.at(1).body), QStringLiteral("Claude Code 2.1 is installed at /opt/bin/claude."));
        // Sign-in texts: "more" wins over the id.
        QVERIFY(signInText(toolFrom(obj(R"({"group":"more"})"))).startsWith(QStringLiteral("Run it once")));
        // toolFrom() builds its entry under the id "claude", so another id has to be set after
        // decoding.
        SetupTool gemini = toolFrom(obj(R"({"group":"more"})"));
        gemini.id = QStringLiteral("gemini");
        QVERIFY(signInText(gemini).startsWith(QStringLiteral("Run it once")));
        // With the group out of the way the id decides which text is shown.
        gemini.group = QStringLiteral("core");
        QVERIFY(signInText(gemini).contains(QStringLiteral("Sign in with Google")));
        SetupTool codex = gemini;
        codex.id = QStringLiteral("codex");
        QVERIFY(signInText(codex).contains(QStringLiteral("Sign in with ChatGPT")));
        // An id without a text of its own falls back to the one about a Claude account.
        codex.id = QStringLiteral("other");
        QVERIFY(signInText(codex).contains(QStringLiteral("Claude account")));
    }

    // ---- opening and closing -------------------------------------------------------------

    void opensOnceAndStoresDone()
    {
        SetupWizard *wizard = open(false, &m_closed);
        QVERIFY(wizard);
        QVERIFY(setupOpen().value());
        QVERIFY(wizard->isVisible());
        // A second call while it is open returns at once, also with force; the open one stays.
        int again = 0;
        // The second caller is told at once that it is finished, so `again` is 1, while the open
        // wizard's own completion has not run and m_closed stays 0.
        QCOMPARE(open(true, &again), wizard);
        QCOMPARE(again, 1);
        QCOMPARE(m_closed, 0);
        QCOMPARE(wizard->leaveButton()->text(), QStringLiteral("Skip setup for now"));
        // Turns null when the wizard is deleted. The completion runs within the click, but the
        // deletion may come later through the event loop, so it is waited for below.
        QPointer<SetupWizard> guard(wizard);
        wizard->leaveButton()->click();
        QCOMPARE(m_closed, 1);
        QVERIFY(!setupOpen().value());
        QVERIFY(setupSeen(*app().prefs()));
        QTRY_VERIFY(!guard);
        // Done once: the first-run call opens nothing, the settings' forced call still does.
        int later = 0;
        QVERIFY(!open(false, &later));
        // The refused call has already completed once; closing the forced wizard further down
        // brings the same counter to 2.
        QCOMPARE(later, 1);
        SetupWizard *forced = open(true, &later);
        QVERIFY(forced);
        forced->go(SetupWizard::Agents);
        QCOMPARE(forced->leaveButton()->text(), QStringLiteral("Close"));
        QCOMPARE(forced->primaryButton()->text(), QStringLiteral("Enter Velquora"));
        forced->primaryButton()->click();
        QCOMPARE(later, 2);
    }

    // On a desktop that composites windows the panel has rounded corners (radius 14) and a
    // shadow around it; without one it fills its window square and opaque. Either way the
    // panel keeps its size for the window.
    void panelIsRoundedAndRaised_data()
    {
        QTest::addColumn<bool>("composites");
        QTest::addColumn<bool>("dark");
        QTest::newRow("composited light") << true << false;
        QTest::newRow("composited dark") << true << true;
        QTest::newRow("no compositor") << false << false;
    }
    void panelIsRoundedAndRaised()
    {
        QFETCH(bool, composites);
        QFETCH(bool, dark);
        // Set before the wizard is made, so that it is built for the case under test and not for
        // the desktop the test happens to run on.
        Compositing::setOverride(composites);
        ThemeManager::instance().setDark(dark);
        SetupWizard *w = open(true, &m_closed);
        QVERIFY(w);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // Puts running animations at their end, because a picture taken halfway could show a panel
        // that is not yet opaque.
        AnimationClock::instance().finishAll();
        const QRect panel = w->panelRect();
        // The window of 1000 x 760 less 40 px would give 960 x 720, which the maximum cuts to 920
        // x 700, with and without a compositor.
        QCOMPARE(panel.size(), WizardRules::panelSize(m_window->size()));
        QCOMPARE(w->rect().contains(panel), true);
        const QImage img = w->grab().toImage();
        // Takes logical coordinates and reads the matching device pixel, so that the checks hold
        // on scaled screens as well.
        const auto at = [&img, w](int x, int y) {
            return img.pixelColor(QPointF(QPointF(x, y) * img.devicePixelRatio()).toPoint());
        };
        // One radius in from both edges is the centre of the corner's arc, which lies inside the
        // panel however the corner is drawn.
        const int inset = SetupWizard::radius;
        // Well inside the corner the panel is drawn; at the corner's very tip it is not.
        QCOMPARE(at(panel.left() + inset, panel.top() + inset).alpha(), 255);
        QCOMPARE(at(panel.right() - inset, panel.bottom() - inset).alpha(), 255);
        if (composites) {
            // The tip lies about 20 px from the arc's centre (14 x 1.41), outside the radius of
            // 14. The limit is 128 and not 0, because the shadow may tint the corner.
            for (const QPoint &tip : {panel.topLeft(), panel.topRight(), panel.bottomLeft(), panel.bottomRight()})
                QVERIFY2(at(tip.x(), tip.y()).alpha() < 128,
                         qPrintable(QStringLiteral("corner %1,%2: %3").arg(tip.x()).arg(tip.y()).arg(at(tip.x(), tip.y()).alpha())));
            // The shadow: under the panel's lower edge, fading out further away.
            const int below = at(panel.center().x(), panel.bottom() + 6).alpha();
            // Some shadow must show 6 px below the panel, and less of it in the window's last row;
            // equal values would mean a flat band with no fade.
            QVERIFY2(below > 0, qPrintable(QString::number(below)));
            QVERIFY(at(panel.center().x(), w->height() - 1).alpha() < below);
        } else {
            // Without a compositor there is no margin to draw a shadow in: the panel is the whole
            // window, and even its first pixel is opaque.
            QCOMPARE(panel, w->rect());
            QCOMPARE(at(0, 0).alpha(), 255);
        }
        w->closeWizard();
        // Compositing and theme are set for the whole process, so both are put back for the tests
        // that follow.
        Compositing::setOverride(std::nullopt);
        ThemeManager::instance().setDark(false);
    }

    void shellSeamOpensTheWizard()
    {
        m_window = std::make_unique<QWidget>();
        m_window->show();
        bool closed = false;
        // The same wizard reached through the shell's entry point, which is given no clock. The
        // completion must not run on opening, and must have run by the time closeWizard() returns.
        ShellServices::showSetupWizard(m_window.get(), &app(), false, [&closed] { closed = true; });
        QVERIFY(!closed);
        QVERIFY(SetupWizard::current());
        SetupWizard::current()->closeWizard();
        QVERIFY(closed);
    }

    void stepsMoveAndClamp()
    {
        SetupWizard *w = open(false, &m_closed);
        QCOMPARE(w->step(), 0);
        QVERIFY(!w->backButton()->isVisible());
        w->primaryButton()->click();
        QCOMPARE(w->step(), 1);
        QVERIFY(w->backButton()->isVisible());
        // Page numbers outside the range are pulled to its ends: 5 becomes 1, the last page, and
        // -3 becomes 0.
        w->go(5);
        QCOMPARE(w->step(), 1);
        w->backButton()->click();
        QCOMPARE(w->step(), 0);
        w->go(-3);
        QCOMPARE(w->step(), 0);
        // Escape does not close it; only its own buttons do.
        QTest::keyClick(w, Qt::Key_Escape);
        QVERIFY(SetupWizard::current());
    }

    // Enter moves on: "Begin" from the welcome page, wherever the focus is but on another
    // button; a focused "Back" goes back; "Enter Velquora" closes.
    void enterMovesOn()
    {
        SetupWizard *w = open(false, &m_closed);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        w->activateWindow();
        w->primaryButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(w->primaryButton(), Qt::Key_Return);
        QCOMPARE(w->step(), int(SetupWizard::Agents));
        w->backButton()->setFocus(Qt::TabFocusReason);
        // The keypad's Enter is a key code of its own, apart from Return, so both are tried in
        // this test. On a focused "Back" it must not trigger the primary action.
        QTest::keyClick(w->backButton(), Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(w->step(), int(SetupWizard::Welcome));
        // Focus on the page, on no button: Enter is the primary action's.
        w->welcomePage()->setFocusPolicy(Qt::StrongFocus);
        w->welcomePage()->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(w->welcomePage(), Qt::Key_Return);
        QCOMPARE(w->step(), int(SetupWizard::Agents));
        // Sent to the wizard itself, now on the last page, where the primary action closes it.
        QTest::keyClick(w, Qt::Key_Return);
        QCOMPARE(m_closed, 1);
    }

    // Every stop of the Tab cycle lies in view and shows that it holds the keyboard, on either
    // page, also in a window small enough that the page scrolls: from a freshly opened wizard,
    // Tab (or Shift+Tab) goes round until the focus is back on the first stop.
    void everyTabStopShowsItsFocus_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("forward");
        // The data column holds int, so the enumerators are converted here once.
        const int welcome = SetupWizard::Welcome, agents = SetupWizard::Agents;
        QTest::newRow("welcome") << welcome << QSize(1000, 760) << true;
        QTest::newRow("welcome, scrolling") << welcome << QSize(420, 520) << true;
        QTest::newRow("welcome, scrolling, backwards") << welcome << QSize(420, 520) << false;
        QTest::newRow("agents") << agents << QSize(1000, 760) << true;
        QTest::newRow("agents, backwards") << agents << QSize(1000, 760) << false;
    }
    void everyTabStopShowsItsFocus()
    {
        QFETCH(int, page);
        QFETCH(QSize, window);
        QFETCH(bool, forward);
        // Made before open(), which then keeps this window and its size and does not make its
        // default one.
        m_window = std::make_unique<QWidget>();
        m_window->resize(window);
        m_window->show();
        SetupWizard *w = open(false, &m_closed);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // Also waits for loading to end, so that no answer can change the cards while the focus is
        // walking round.
        QTRY_VERIFY_WITH_TIMEOUT(w->model()->tools() && !w->model()->loading(), waitMs);
        // One card open: its steps are made when it opens, after everything else on the page.
        QVERIFY(!w->agentsPage()->cardIds().isEmpty());
        w->agentsPage()->card(w->agentsPage()->cardIds().first())->setExpanded(true);
        w->go(page);
        // The page just shown lays out its cards, as it does before any key could reach it.
        QCoreApplication::sendPostedEvents();
        AnimationClock::instance().finishAll();
        const tab_cycle::Walk walk = tab_cycle::walk(w, forward, [] { AnimationClock::instance().finishAll(); });
        QVERIFY2(walk.fault.isEmpty(), walk.fault.constData());
        const QList<QWidget *> &stops = walk.stops;
        // With two stops exactly one of the two moves runs backwards, whatever their order, so the
        // check below says something only from three on.
        QVERIFY(stops.size() >= 3);
        // The cycle reads the wizard from top to bottom (or back up): it turns round only once.
        const qsizetype n = stops.size();
        QStringList turns;
        for (qsizetype i = 0; i < n; ++i) {
            // The remainder joins the last stop to the first, which closes the circle. With 4
            // stops the moves 0 to 1, 1 to 2 and 2 to 3 should follow the reading order, and 3 to
            // 0 is the one turn allowed.
            const QWidget *now = stops.at(i), *then = stops.at((i + 1) % n);
            // Going backwards the pair is swapped, so that moving up the page counts as in order.
            if (!readsBefore(forward ? now : then, forward ? then : now))
                turns.append(QString::fromUtf8(tab_cycle::describe(now) + " > " + tab_cycle::describe(then)));
        }
        // No turn at all would be as wrong as two. The failing moves are listed by name, so a
        // stray stop can be found.
        QVERIFY2(turns.size() == 1, qPrintable(turns.join(QStringLiteral("; "))));
    }

    // ---- the 10 s refresh ----------------------------------------------------------------

    void refreshRunsOnlyOnTheVisibleAgentsPage()
    {
        SetupWizard *w = open(false, &m_closed);
        QTRY_VERIFY_WITH_TIMEOUT(w->model()->tools(), waitMs);   // the first load, while the welcome page is read
        // The requests of the first load are counted in here, and the later figures are measured
        // from this one.
        const int base = settledStatusRequests();
        m_clock.advance(SetupWizard::refreshIntervalMs * 2);
        QCOMPARE(settledStatusRequests(), base);   // the welcome page does not reload
        w->go(SetupWizard::Agents);
        m_clock.advance(SetupWizard::refreshIntervalMs);
        // An expected request is waited for; the checks that nothing was sent use the settled
        // count instead.
        QTRY_COMPARE_WITH_TIMEOUT(statusRequests(m_backend), base + 1, waitMs);
        // Lets this reload finish before the page is hidden, so that none of its work runs into
        // the next phase.
        QTRY_VERIFY_WITH_TIMEOUT(!w->model()->loading(), waitMs);
        w->hide();   // not visible: no reload
        m_clock.advance(SetupWizard::refreshIntervalMs * 3);
        QCOMPARE(settledStatusRequests(), base + 1);
        w->show();
        m_clock.advance(SetupWizard::refreshIntervalMs);
        // One request and not four: the three intervals that passed while hidden are not made up
        // for.
        QTRY_COMPARE_WITH_TIMEOUT(statusRequests(m_backend), base + 2, waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!w->model()->loading(), waitMs);
        w->closeWizard();
        m_clock.advance(SetupWizard::refreshIntervalMs * 3);
        QCOMPARE(settledStatusRequests(), base + 2);   // closed: the timer is gone
    }

    void lateAnswerNeverTouchesAClosedWizard()
    {
        BackendFault slow;
        slow.path = QStringLiteral("/api/setup/status");
        // Long enough for the wizard to be closed while its first status request is still
        // unanswered. Only that one request is slowed.
        slow.delayMs = 700;
        slow.times = 1;
        QVERIFY(m_backend.setFault(slow));
        SetupWizard *w = open(false, &m_closed);
        QPointer<SetupWizard> guard(w);
        // Watched as well as the wizard, since the model must not live on alone and take the late
        // answer.
        QPointer<SetupModel> model(w->model());
        int notified = 0;
        // Counts changes from here to the end; the answer would cause one if it still reached the
        // model.
        QObject::connect(model, &SetupModel::changed, [&notified] { ++notified; });
        QVERIFY(model->loading());
        w->leaveButton()->click();
        QCOMPARE(m_closed, 1);
        // Without this wait the checks below would pass simply because the answer had not come
        // yet.
        QVERIFY(harness::requestsSettled(app()));   // the answer has come and gone
        QTRY_VERIFY(!guard);
        QVERIFY(!model);
        QCOMPARE(notified, 0);
        QVERIFY(!setupOpen().value());
    }

    // ---- pages ---------------------------------------------------------------------------

    void welcomeShowsTheBackendError()
    {
        BackendFault down;
        down.path = QStringLiteral("/api/setup/status");
        down.status = 500;
        down.body = R"({"ok":false,"error":"bun is missing"})";
        // Has to be in place before the wizard opens, because opening starts the first load.
        QVERIFY(m_backend.setFault(down));
        SetupWizard *w = open(false, &m_closed);
        QTRY_VERIFY_WITH_TIMEOUT(w->welcomePage()->errorLabel()->isVisible(), waitMs);
        QCOMPARE(w->welcomePage()->errorLabel()->text(), QStringLiteral("Cannot reach the local backend yet: bun is missing"));
        w->go(SetupWizard::Agents);
        // The agents page shows the failure where its cards would be, in the same words as the
        // welcome page.
        QVERIFY(w->agentsPage()->emptyNote()->isVisible());
        QCOMPARE(w->agentsPage()->emptyNote()->text(), QStringLiteral("Cannot reach the local backend yet: bun is missing"));
        // Welcome texts name the Linux way to a terminal here.
        QVERIFY(!w->welcomePage()->findChildren<QLabel *>().isEmpty());
        for (QLabel *l : w->welcomePage()->findChildren<QLabel *>())
            QVERIFY2(!l->text().contains(QStringLiteral("into Terminal")), qPrintable(l->text()));
        // The points' icons: a key for what is needed, a globe for the way without a subscription.
        QCOMPARE(w->welcomePage()->pointIcons(), (QStringList{"groups", "terminal", "vpn_key", "public"}));
        for (const QString &icon : w->welcomePage()->pointIcons())
            QVERIFY2(Icons::exists(icon), qPrintable(icon));
    }

    void agentsPageSectionsAndPrerequisites()
    {
        SetupWizard *w = open(false, &m_closed);
        w->go(SetupWizard::Agents);
        AgentsPage *page = w->agentsPage();
        QTRY_VERIFY_WITH_TIMEOUT(!page->cardIds().isEmpty(), waitMs);
        QCOMPARE(page->cardIds(), (QStringList{"claude", "codex", "gemini", "qwen"}));
        // Only claude is signed in. codex is installed but its sign-in is unknown, so it starts to
        // count after its passed test below.
        QCOMPARE(page->readyChip()->text(), QStringLiteral("1 ready"));
        QCOMPARE(page->addApiButton()->iconName(), QStringLiteral("vpn_key"));
        // Node is installed (no commands), Git is missing (its command shown to copy).
        const auto blocks = page->prerequisiteCommands()->findChildren<CommandBlock *>();
        QCOMPARE(blocks.size(), 1);
        QCOMPARE(blocks.first()->command(), QStringLiteral("sudo apt install git"));
        QStringList neededTexts;
        // Only direct children are read, in the order they were made, so that a label inside one
        // of the named items is not listed a second time. Labels give their text, other widgets
        // their accessible name.
        for (QWidget *child : page->neededLine()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            if (auto *l = qobject_cast<QLabel *>(child))
                neededTexts << l->text();
            else
                neededTexts << child->accessibleName();
        QCOMPARE(neededTexts, (QStringList{"Needed first:", "Node.js", "Git", SetupTexts::terminalHint()}));
        // A passed test counts the agent as ready.
        page->card(QStringLiteral("codex"))->headerTestButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(page->readyChip()->text(), QStringLiteral("2 ready"), waitMs);

        // Without prerequisites the line holds its label and the hint only.
        QVERIFY(setTools(m_backend, QJsonArray{toolEntry(QStringLiteral("a"), obj(R"({"group":"other","installed":true,"loggedIn":true})")),
                                               toolEntry(QStringLiteral("x"), obj(R"({"kind":"tool","group":"core"})"))}));
        w->agentsPage()->refreshButton()->click();
        // Neither new tool gets a card: one belongs to a group without a section here, the other
        // is no agent.
        QTRY_VERIFY_WITH_TIMEOUT(page->cardIds().isEmpty(), waitMs);
        // The label and the hint; the items for Node.js and Git are gone.
        QCOMPARE(page->neededLine()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly).size(), 2);
        QCOMPARE(page->readyChip()->text(), QStringLiteral("1 ready"));   // counted, though it gets no card
    }

    void cardResultMovesWithExpansion()
    {
        SetupWizard *w = open(false, &m_closed);
        w->go(SetupWizard::Agents);
        // The card exists only after the first answer, so its pointer is waited for before it is
        // used.
        QTRY_VERIFY_WITH_TIMEOUT(w->agentsPage()->card(QStringLiteral("codex")), waitMs);
        SetupAgentCard *card = w->agentsPage()->card(QStringLiteral("codex"));
        QCOMPARE(card->seal()->word(), QStringLiteral("Installed"));
        QVERIFY(!card->headerResult());
        card->headerTestButton()->click();
        QCOMPARE(card->headerTestButton()->text(), QStringLiteral("Testing…"));
        QVERIFY(!card->headerTestButton()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(card->headerResult(), waitMs);
        QCOMPARE(card->seal()->word(), QStringLiteral("Connected"));
        // One result, two places: folded, it stands under the header; opened, it moves into the
        // test step and the header gives it up.
        card->toggle();
        QVERIFY(card->expanded());
        QVERIFY(!card->headerResult());
        // For an installed agent whose sign-in is not known to be missing, the test is the last
        // step.
        ToolStepRow *testStep = card->stepRows().last();
        QCOMPARE(testStep->step().kind, ToolStep::Kind::Test);
        QVERIFY(testStep->result());
        QVERIFY(testStep->step().done);
        // Keyboard: Enter on the focused header folds it again.
        card->header()->setFocus();
        QTest::keyClick(card->header(), Qt::Key_Return);
        QVERIFY(!card->expanded());
        // Folding brings the result back to the header without a new test.
        QVERIFY(card->headerResult());
    }

    void signedOutCardTestFromHeader()
    {
        // Signed out by an explicit false. The settings' list hides its test button in this state,
        // while the card keeps it in the header.
        QVERIFY(setTools(m_backend, QJsonArray{toolEntry(QStringLiteral("a"), obj(R"({"installed":true,"loggedIn":false,"login":["a login"]})"))}));
        QVERIFY(setTestAnswer(m_backend, QStringLiteral("a"), obj(R"({"ok":true,"seconds":1,"reply":"OK"})")));
        SetupWizard *w = open(false, &m_closed);
        w->go(SetupWizard::Agents);
        QTRY_VERIFY_WITH_TIMEOUT(w->agentsPage()->card(QStringLiteral("a")), waitMs);
        SetupAgentCard *card = w->agentsPage()->card(QStringLiteral("a"));
        QVERIFY(card->headerTestButton()->isVisible());   // offered although signed out
        card->headerTestButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(card->headerResult(), waitMs);
        // Even a passed test does not overrule a tool that reports being signed out. It only fills
        // in when the sign-in is unknown, as for codex.
        QCOMPARE(card->seal()->word(), QStringLiteral("Not signed in"));
        card->setExpanded(true);
        // Not ready: no test step, so the result is not shown at all.
        for (ToolStepRow *row : card->stepRows())
            QVERIFY(!row->result());
        QVERIFY(!card->headerResult());
    }

    // A refresh answer with the same tools leaves the steps alone: a selection in a command
    // block survives it; a real change (installed) re-forms the steps.
    void refreshKeepsSelectionInCommands()
    {
        SetupWizard *w = open(false, &m_closed);
        w->go(SetupWizard::Agents);
        QTRY_VERIFY_WITH_TIMEOUT(w->agentsPage()->card(QStringLiteral("gemini")), waitMs);
        SetupAgentCard *card = w->agentsPage()->card(QStringLiteral("gemini"));
        card->setExpanded(true);
        // Held across the refresh below. It stays valid only because the steps are left alone; a
        // rebuild would replace the block and lose the selection.
        auto *block = card->findChild<CommandBlock *>();
        QVERIFY(block);
        QCOMPARE(block->command(), QStringLiteral("npm install -g @google/gemini-cli"));
        block->textLabel()->setSelection(0, 3);
        // Counts how often the card has formed its steps, which shows a rebuild even if the new
        // steps look the same.
        const int builds = card->stepBuilds();
        const int base = settledStatusRequests();
        m_clock.advance(SetupWizard::refreshIntervalMs);
        QTRY_COMPARE_WITH_TIMEOUT(statusRequests(m_backend), base + 1, waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!w->model()->loading(), waitMs);
        QCOMPARE(card->stepBuilds(), builds);
        QCOMPARE(block->textLabel()->selectedText(), QStringLiteral("npm"));
        // The page has to keep the card object itself, or its open state would be lost with each
        // refresh.
        QCOMPARE(w->agentsPage()->card(QStringLiteral("gemini")), card);
        QVERIFY(card->expanded());

        QVERIFY(setTools(m_backend, QJsonArray{toolEntry(QStringLiteral("gemini"),
                                                         obj(R"({"installed":true,"version":"0.9","login":["gemini"]})"))}));
        // The same id now comes back installed, so this time the steps are formed again, but
        // within the same card, which stays open.
        m_clock.advance(SetupWizard::refreshIntervalMs);
        QTRY_COMPARE_WITH_TIMEOUT(card->seal()->word(), QStringLiteral("Installed"), waitMs);
        QVERIFY(card->stepBuilds() > builds);
        // The entry says nothing about the sign-in, so both the sign-in and the test are still
        // open.
        QCOMPARE(stepOutline(card->steps()),
                 (QStringList{"✓ Open a terminal", "✓ Installed", "3 Sign in", "4 Test the connection"}));
        QVERIFY(card->expanded());
    }

    void guideOpensOnlyWebAddresses()
    {
        QVERIFY(setTools(m_backend, QJsonArray{
                                        toolEntry(QStringLiteral("web"), QJsonObject{{QStringLiteral("docs"), QStringLiteral("https://docs.example.com/web")}}),
                                        toolEntry(QStringLiteral("file"), QJsonObject{{QStringLiteral("docs"), QStringLiteral("file:///etc/passwd")}}),
                                        toolEntry(QStringLiteral("none"), obj(R"({"docs":""})")),
                                    }));
        QList<QUrl> opened;
        // Takes the place of the real opener, so that no browser starts and each address let
        // through can be checked.
        SetupLinks::setDocsOpener([&opened](const QUrl &u) { opened.append(u); });
        SetupWizard *w = open(false, &m_closed);
        w->go(SetupWizard::Agents);
        QTRY_COMPARE_WITH_TIMEOUT(w->agentsPage()->cardIds().size(), 3, waitMs);
        // Opened first, because a button in a folded card would be invisible anyway and the check
        // on "none" would show nothing.
        for (const QString &id : {QStringLiteral("web"), QStringLiteral("file"), QStringLiteral("none")})
            w->agentsPage()->card(id)->setExpanded(true);
        QVERIFY(!w->agentsPage()->card(QStringLiteral("none"))->guideButton()->isVisible());
        QCOMPARE(w->agentsPage()->card(QStringLiteral("web"))->guideButton()->iconName(), QStringLiteral("open_in_new"));
        // The click on a file address is swallowed: nothing reaches the opener, and the list must
        // still be empty before the web address is tried.
        w->agentsPage()->card(QStringLiteral("file"))->guideButton()->click();
        QVERIFY(opened.isEmpty());
        w->agentsPage()->card(QStringLiteral("web"))->guideButton()->click();
        QCOMPARE(opened, (QList<QUrl>{QUrl(QStringLiteral("https://docs.example.com/web"))}));
    }

    void followsTheLanguage()
    {
        SetupWizard *w = open(false, &m_closed);
        // The open wizard has to change its texts at once, within this call; the test neither
        // waits nor opens it again.
        app().setLang(QStringLiteral("zh"));
        QCOMPARE(w->primaryButton()->text(), QStringLiteral("开始"));
        QCOMPARE(w->leaveButton()->text(), QStringLiteral("暂时跳过设置"));
        // Set back for the other tests, which compare English texts; the switch back is checked as
        // well.
        app().setLang(QStringLiteral("en"));
        QCOMPARE(w->primaryButton()->text(), QStringLiteral("Begin"));
    }
};

QTEST_MAIN(TestSetupWizard)
#include "tst_setup_wizard.moc"
