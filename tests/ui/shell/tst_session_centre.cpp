// The session centre on a real controller connected to the test backend: pages, the bar's
// compact rule and buttons, the strip, the banners, the actions it posts and the calls into
// work that is not built yet.
#include "tests/support/press_clock.h"
#include "tests/ui/shell/centre_harness.h"

#include "core/text/i18n.h"
#include "tests/support/bare_names.h"
#include "ui/shell/banners.h"
#include "ui/shell/centre_logic.h"
#include "ui/shell/connect_screen.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/dropdown.h"
#include "ui/shell/session_bar.h"
#include "ui/shell/session_centre.h"
#include "ui/work/activity/activity_panel.h"
#include "ui/shell/session_list.h"
#include "ui/shell/tab_strip.h"
#include "ui/shell/top_bar.h"
#include "ui/terminal/terminal.h"
#include "ui/work/chat/chat_panel.h"
#include "ui/work/changes/changes_panel.h"
#include "ui/project/panels/knowledge_panel.h"
#include "ui/project/panels/locks_panel.h"
#include "ui/project/panels/reviews_panel.h"
#include "ui/project/panels/usage_panel.h"
#include "ui/project/panels/plan_panel.h"
#include "ui/work/team/agents_panel.h"
#include "ui/kit/icons.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/scroll_row.h"
#include "ui/kit/tour_icons.h"
#include "ui/kit/tour_keys.h"
#include "ui/shell/session_menu.h"

#include <QRawFont>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QJsonDocument>
#include <QLabel>
#include <QWheelEvent>

using namespace centre_test;

namespace {

// Scans the whole application, so the dialog is found whatever its parent is. One that is hidden
// or already finished does not count as open, even while its widget still exists. With several
// open the order of allWidgets() decides, so callers should have at most one.
FormDialog *openFormDialog()
{
    for (QWidget *w : QApplication::allWidgets())
        if (auto *d = qobject_cast<FormDialog *>(w); d && d->isVisible() && !d->finished())
            return d;
    return nullptr;
}

// The same search for confirmations. cleanup() loops on it, which ends only because a dialog
// counts as gone as soon as finished() is true, not when its widget is deleted.
ConfirmDialog *openConfirm()
{
    for (QWidget *w : QApplication::allWidgets())
        if (auto *d = qobject_cast<ConfirmDialog *>(w); d && d->isVisible() && !d->finished())
            return d;
    return nullptr;
}

// The bodies the backend received on one /api/ path, in order.
QList<QJsonObject> bodiesOf(TestBackend &backend, const QString &path)
{
    // A log entry without an object as its body adds an empty object here, so the size of the list
    // counts requests and not just those that carried something.
    QList<QJsonObject> out;
    for (const QJsonValue &v : backend.requestLog(path))
        out.append(v.toObject().value(QStringLiteral("body")).toObject());
    return out;
}

// Presses the tab with the mouse as a person would, where app().setTab() would skip the strip. The
// position in centre::tabIds() serves as the index in the row, so both must have the same order,
// and the id must be a known one: indexOf() gives -1 for others.
void clickTab(SessionCentre &centre, const QString &id)
{
    TabStripRow *row = centre.tabStrip()->row();
    const int i = int(centre::tabIds().indexOf(id));
    QTest::mouseClick(row, Qt::LeftButton, {}, row->tabRect(i).center());
}

// Counts widgets shown as windows of their own (a widget shown before it has a parent is one:
// on a desktop it flashes up beside the main window).
class WindowShowCounter : public QObject
{
public:
    // A filter on the application sees the events of widgets that do not exist yet, so the counter
    // has to be made before the widgets it watches.
    WindowShowCounter() { qApp->installEventFilter(this); }
    ~WindowShowCounter() override { qApp->removeEventFilter(this); }
    QStringList shown;

protected:
    // Whether the widget is a window is asked at the moment of its show event, so one that gets
    // its parent right afterwards is still recorded. Returning false lets the event go on to its
    // receiver.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            if (auto *w = qobject_cast<QWidget *>(watched); w && w->isWindow())
                shown.append(QString::fromLatin1(w->metaObject()->className()));
        return false;
    }
};

} // namespace

// The tests share one backend and one connected controller, because connecting is slow compared
// with a push. What a test changes in them is put back by init() before the next one; the centre
// itself is a local of each test that needs one, so its views start fresh.
class TestSessionCentre : public QObject
{
    Q_OBJECT
    TestBackend m_backend;
    // Declared after m_backend and released in cleanupTestCase(), so the controller goes while the
    // server it talks to is still there.
    std::unique_ptr<Harness> m_h;

    // Valid only between initTestCase() and cleanupTestCase(), while m_h holds the harness.
    AppController &app() { return *m_h->app; }

private Q_SLOTS:
    void initTestCase()
    {
        // A failure here makes Qt Test skip all the test functions, so none of them has to check
        // that m_h is set.
        QVERIFY2(startConnected(m_backend, m_h), qPrintable(m_backend.errorString()));
    }
    void cleanupTestCase() { m_h.reset(); }

    void init()
    {
        // The language outlives a test: if followsLanguage() stops at a failed check it leaves
        // Chinese behind, and the English texts compared in the other tests would fail with it.
        setAppLang(QStringLiteral("en"));
        // The demo model back (which also clears the faults and the log) ...
        QVERIFY(resetAndPush(m_backend, app()));
        // ... and every session action answering like the real backend; the log keeps what was sent.
        for (const char *path : {"/api/session/human-gate", "/api/session/confine", "/api/session/qa",
                                 "/api/session/control", "/api/broker/restart"}) {
            // These answers have to be set after the reset, which clears them. The path
            // /api/agents/release-all is not in the list, so approveReleaseStaysOffUntilItsPush()
            // does not get this fixed answer for it.
            BackendFault ok;
            ok.path = QString::fromLatin1(path);
            ok.status = 200;
            ok.body = R"({"ok":true,"result":{"message":"done"}})";
            QVERIFY(m_backend.setFault(ok));
        }
        // The chosen tab lives in the controller and not in the centre, so without this a test
        // would start on the tab the last one left. The approvals banner, for one, is gone once
        // the activity tab is opened.
        app().setTab(QStringLiteral("chat"));
        // Cleared last, so that toasts raised during the steps above are not counted as the test's
        // own.
        m_h->toasts.clear();
    }
    void cleanup()
    {
        // A failed check returns from the test before it closes its dialog, and a confirmation
        // left open would be found by the next test's openConfirm(). Form dialogs are not closed
        // here; a test that opens one has to finish it itself.
        while (ConfirmDialog *d = openConfirm())
            d->finish(0);
    }

    // An empty model means that the demo state from init() is kept. The other two rows both have
    // no selected session and differ only in brokerAlive, which decides between the welcome page
    // and the note about the broker.
    void pageFollowsState_data()
    {
        QTest::addColumn<QByteArray>("model");
        QTest::addColumn<int>("page");
        QTest::newRow("session") << QByteArray() << int(SessionCentre::Page::Session);
        QTest::newRow("no session, broker alive")
            << QByteArray(R"({"selected":null,"brokerAlive":true,"sessions":[]})") << int(SessionCentre::Page::Welcome);
        QTest::newRow("no session, broker down")
            << QByteArray(R"({"selected":null,"brokerAlive":false,"sessions":[]})")
            << int(SessionCentre::Page::BrokerDown);
    }
    void pageFollowsState()
    {
        QFETCH(QByteArray, model);
        QFETCH(int, page);
        // The model is loaded before the centre is made, so this checks the page the constructor
        // picks and not a later change of page.
        if (!model.isEmpty())
            QVERIFY(loadAndWait(m_backend, app(), QJsonDocument::fromJson(model).object()));
        SessionCentre centre(&app());
        QCOMPARE(int(centre.page()), page);
        if (page == int(SessionCentre::Page::Welcome)) {
            WelcomeView *welcome = centre.findChild<WelcomeView *>();
            QVERIFY(welcome);
            // The centre is never shown here, so isVisible() would be false for all its children.
            // isVisibleTo() asks whether the view would be seen if the centre were.
            QVERIFY(welcome->isVisibleTo(&centre));
        }
        if (page == int(SessionCentre::Page::BrokerDown)) {
            // The centre can hold more than one note, on pages that are not current, so finding
            // the text is not enough: it must stand on a note that would be seen.
            const auto notes = centre.findChildren<EmptyNote *>();
            bool found = false;
            for (EmptyNote *n : notes)
                found = found || (n->isVisibleTo(&centre) && n->label()->text() == QLatin1String("Broker is not running."));
            QVERIFY(found);
        }
    }

    // The first two rows stand right at the boundary: 1049 is the widest compact bar and 1050 the
    // narrowest full one. The other two lie well to either side.
    void compactByOwnWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("compact");
        QTest::newRow("1049") << 1049 << true;
        QTest::newRow("1050") << 1050 << false;
        QTest::newRow("1400") << 1400 << false;
        QTest::newRow("700") << 700 << true;
    }
    void compactByOwnWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, compact);
        SessionCentre centre(&app());
        centre.resize(width, 700);
        centre.show();
        QVERIFY(QTest::qWaitForWindowExposed(&centre));
        SessionBar *bar = centre.bar();
        // Checked first because a minimum width could keep the bar wider than asked, and the rows
        // would then test another width than they name.
        QCOMPARE(bar->width(), width);
        QCOMPARE(bar->isCompact(), compact);
        QCOMPARE(bar->releaseFace()->compact(), compact);
        for (auto b : {SessionBar::Pause, SessionBar::Resume, SessionBar::Qa, SessionBar::AddAgent}) {
            // Text and tool tip take turns: at 1049 the button has no text and its tool tip
            // carries the name, at 1050 it has the text and no tool tip. So the name can be read
            // in both forms.
            QCOMPARE(bar->button(b)->text().isEmpty(), compact);
            QCOMPARE(bar->button(b)->toolTip().isEmpty(), !compact);
        }
        QCOMPARE(bar->button(SessionBar::Pause)->toolTip(), compact ? QStringLiteral("Pause") : QString());
        QCOMPARE(bar->button(SessionBar::Pause)->text(), compact ? QString() : QStringLiteral("Pause"));
        // Unlike the four buttons above, the release menu keeps its tool tip at both widths.
        QCOMPARE(bar->releaseMenu()->toolTip(), QStringLiteral("Release"));
        // The 60 pixels only tell the two faces apart: the compact one must be narrower, the full
        // one at least that wide.
        QCOMPARE(bar->releaseFace()->sizeHint().width() < 60, compact);
        // The bar follows its width as it changes, across the boundary and back.
        centre.resize(compact ? 1050 : 1049, 700);
        // Polled, since the new width may reach the bar only with a later layout event. The row
        // 1049 goes to 1050 and back, the row 1400 to 1049 and back, so both directions across the
        // boundary are covered.
        QTRY_COMPARE(bar->isCompact(), !compact);
        QCOMPARE(bar->button(SessionBar::Pause)->text().isEmpty(), !compact);
        centre.resize(width, 700);
        QTRY_COMPARE(bar->isCompact(), compact);
    }

    void barShowsSession()
    {
        SessionCentre centre(&app());
        SessionBar *bar = centre.bar();
        QCOMPARE(bar->title()->text(), shownName(QStringLiteral("Web shop checkout")));
        QCOMPARE(bar->statusBadge()->text(), QStringLiteral("active"));
        QCOMPARE(bar->gateBadge()->text(), QStringLiteral("human gate on"));
        QCOMPARE(bar->sandboxBadge()->text(), QStringLiteral("project sandbox on"));
        QCOMPARE(bare(bar->hint()->text()), QStringLiteral("/home/demo/projects/shop · agents run under this dashboard"));
        QCOMPARE(bare(bar->hint()->toolTip()), QStringLiteral("demo-web · /home/demo/projects/shop"));
        QVERIFY(bar->button(SessionBar::Pause)->isEnabled());
        QVERIFY(!bar->button(SessionBar::Resume)->isEnabled());
        QVERIFY(bar->button(SessionBar::AddAgent)->isEnabled());
        // Building the centre is enough to register its bar and its strip under the tour's keys;
        // it need not be shown for that.
        QCOMPARE(TourKeys::sessionBar.widget(), bar);
        QCOMPARE(TourKeys::tabs.widget(), centre.tabStrip());
        // Two agents work, one idles, none is approved.
        const QList<GlassDropdownItem> &items = bar->releaseMenu()->items();
        QCOMPARE(items.size(), 2);
        QCOMPARE(items[0].label, QStringLiteral("Release all approved  (0)"));
        QVERIFY(!items[0].enabled);
        QVERIFY(items[1].enabled);
        // The "···" menu holds the session list's entries for this session.
        QStringList menu, expected;
        for (const GlassDropdownItem &i : bar->moreMenu()->items())
            menu.append(i.label);
        for (const GlassDropdownItem &i : sessionMenuItems(bar, &app(), *app().state()->session()))
            expected.append(i.label);
        // Two empty menus would compare equal, so the list must have entries before the comparison
        // says anything. The expected labels come from the function for the session list's
        // entries, so a new entry there needs no change here.
        QVERIFY(!menu.isEmpty());
        QCOMPARE(menu, expected);
        QCOMPARE(bar->moreMenu()->toolTip(), QStringLiteral("More"));
    }

    void archivedSession()
    {
        QVERIFY(loadAndWait(m_backend, app(), editedModel(m_backend, [](QJsonObject &e) {
            // QJsonObject is a value: the nested session is a copy, and the change is lost unless
            // it is inserted into the entry again.
            QJsonObject s = e.value(QStringLiteral("session")).toObject();
            s.insert(QStringLiteral("status"), QStringLiteral("archived"));
            e.insert(QStringLiteral("session"), s);
            e.insert(QStringLiteral("awaitingHuman"), true);
            e.insert(QStringLiteral("humanGate"), false);
            e.insert(QStringLiteral("confine"), false);
        })));
        SessionCentre centre(&app());
        SessionBar *bar = centre.bar();
        QCOMPARE(bar->statusBadge()->text(), QStringLiteral("archived"));
        QCOMPARE(bar->statusBadge()->color(), StatusColor::grey());
        QCOMPARE(bar->gateBadge()->text(), QStringLiteral("human gate off"));
        QCOMPARE(bar->gateBadge()->color(), StatusColor::grey());
        // Off does not look the same for both badges: the gate's turns grey, while the missing
        // sandbox is shown in red even in an archived session.
        QCOMPARE(bar->sandboxBadge()->color(), StatusColor::red());
        QVERIFY(!bar->button(SessionBar::Pause)->isEnabled());
        QVERIFY(!bar->button(SessionBar::Resume)->isEnabled());
        QVERIFY(!bar->button(SessionBar::AddAgent)->isEnabled());
        // Archiving blocks pausing, resuming and adding agents, but Q&A stays possible.
        QVERIFY(bar->button(SessionBar::Qa)->isEnabled());
        // Awaiting the person still raises its banner.
        QCOMPARE(centre.banners()->views().first()->kind(), centre::BannerKind::AwaitingHuman);
    }

    void stripFollowsStateAndTab()
    {
        SessionCentre centre(&app());
        centre.resize(1300, 760);
        centre.show();
        QVERIFY(QTest::qWaitForWindowExposed(&centre));
        TabStripRow *row = centre.tabStrip()->row();
        QCOMPARE(row->tabs().size(), 10);
        QCOMPARE(row->selectedIndex(), 0);
        // The changes count and the number of terminals are not part of the backend's state, so
        // tabBadge() has to be given them beside it. They are read here, before the comparison,
        // and must be the values the strip saw.
        const centre::BadgeInputs inputs{app().changesCount(), int(app().terminals().size())};
        for (const TabStripRow::Tab &t : row->tabs())
            QCOMPARE(t.badge, centre::tabBadge(t.id, *app().state(), inputs));
        // The loop above compares the strip with the same function the strip can use, so an error
        // in that function would pass it. These fixed values pin the result and the order of the
        // tabs.
        QCOMPARE(row->tabs()[1].badge, QStringLiteral("1!"));
        QCOMPARE(row->tabs()[8].label, QStringLiteral("Locks"));

        // An identical push changes nothing on screen and keeps the tab's view.
        const int layouts = row->layoutCount();
        const int builds = centre.viewBuilds();
        QWidget *view = centre.tabView();
        // The revision is noted before the push and must have grown afterwards. Without that wait
        // the counters below could be compared before the push had arrived, and the test would
        // pass without testing anything.
        const quint64 before = app().revisions().state;
        QVERIFY(m_backend.pushState());
        QTRY_VERIFY_WITH_TIMEOUT(app().revisions().state > before, waitMs);
        QCOMPARE(row->layoutCount(), layouts);
        QCOMPARE(centre.viewBuilds(), builds);
        QCOMPARE(centre.tabView(), view);

        // A tap selects the tab; its view is built afresh.
        clickTab(centre, QStringLiteral("knowledge"));
        QCOMPARE(app().tab(), QStringLiteral("knowledge"));
        QCOMPARE(row->selectedIndex(), 7);
        QCOMPARE(centre.viewTab(), QStringLiteral("knowledge"));
        // Exactly one more build: the click and the change it causes in the controller must not
        // build the view twice.
        QCOMPARE(centre.viewBuilds(), builds + 1);
        QVERIFY(qobject_cast<KnowledgePanel *>(centre.tabView()));
    }

    // Each pill is worked out again when what it reads changed: a push that only adds a
    // message moves the chat's count alone, one that only adds a review the reviews' pill.
    void pillsFollowWhatTheyRead()
    {
        SessionCentre centre(&app());
        TabStripRow *row = centre.tabStrip()->row();
        // A failed QCOMPARE in here returns from the lambda only. The failure is recorded, but the
        // calling test goes on with its next line.
        const auto pillsAsWorkedOut = [&] {
            const centre::BadgeInputs inputs{app().changesCount(), int(app().terminals().size())};
            for (const TabStripRow::Tab &t : row->tabs())
                QCOMPARE(t.badge, centre::tabBadge(t.id, *app().state(), inputs));
        };
        pillsAsWorkedOut();
        const qsizetype chat = centre::tabIndex(QStringLiteral("chat"));
        const qsizetype reviews = centre::tabIndex(QStringLiteral("reviews"));
        // Returns the edit as a function of its own, to be run later by editedModel(). The id is
        // captured by value because the parameter no longer exists by then.
        const auto addMessage = [](qint64 id) {
            return [id](QJsonObject &entry) {
                QJsonArray messages = entry.value(QStringLiteral("messages")).toArray();
                messages.append(QJsonObject{{QStringLiteral("id"), id},
                                            {QStringLiteral("from_id"), QStringLiteral("human")},
                                            {QStringLiteral("to_id"), QStringLiteral("all")},
                                            {QStringLiteral("msg_type"), QStringLiteral("chat")},
                                            {QStringLiteral("text"), QStringLiteral("one more")}});
                entry.insert(QStringLiteral("messages"), messages);
            };
        };
        // The first model loaded since the reset comes as a new state altogether.
        QVERIFY(loadAndWait(m_backend, app(), editedModel(m_backend, addMessage(990001))));
        pillsAsWorkedOut();
        // A copy of the tabs, not a reference, so it keeps the old badges while the row moves on.
        const QList<TabStripRow::Tab> before = row->tabs();

        Revisions seen = app().revisions();
        QVERIFY(loadAndWait(m_backend, app(), editedModel(m_backend, addMessage(990002))));
        // The mask drops changes outside the state. What is left must be the messages alone; if
        // the reviews were reported as changed too, the unchanged pill below would not show that
        // it was left out.
        QCOMPARE(app().revisions().since(seen) & Change::State, Changes(Change::Messages));
        QVERIFY(row->tabs()[chat].badge != before[chat].badge);
        QCOMPARE(row->tabs()[reviews].badge, before[reviews].badge);
        pillsAsWorkedOut();

        seen = app().revisions();
        QVERIFY(loadAndWait(m_backend, app(), editedModel(m_backend, [](QJsonObject &entry) {
            QJsonArray list = entry.value(QStringLiteral("reviews")).toArray();
            list.append(QJsonObject{{QStringLiteral("id"), 990003},
                                    {QStringLiteral("status"), QStringLiteral("disputed")},
                                    {QStringLiteral("title"), QStringLiteral("a disputed one")}});
            entry.insert(QStringLiteral("reviews"), list);
        })));
        QCOMPARE(app().revisions().since(seen) & Change::State, Changes(Change::Reviews));
        // A disputed review asks for attention, which the pill shows with an exclamation mark at
        // its end, as in "1!".
        QVERIFY(row->tabs()[reviews].badge.endsWith(u'!'));
        pillsAsWorkedOut();
    }

    // The project panels' tabs show their own views.
    void projectTabsShowTheirPanels()
    {
        SessionCentre centre(&app());
        // Set on the controller and not by a click. The centre has switched its view by the time
        // setTab() returns, so the checks need no waiting.
        app().setTab(QStringLiteral("reviews"));
        QCOMPARE(centre.tabStrip()->row()->selectedIndex(), centre::tabIndex(QStringLiteral("reviews")));
        QVERIFY(qobject_cast<ReviewsPanel *>(centre.tabView()));
        // The ids are not the names of the panels: "files" shows the locks and "stats" the usage.
        // Tabs have to be addressed by id.
        app().setTab(QStringLiteral("files"));
        QVERIFY(qobject_cast<LocksPanel *>(centre.tabView()));
        app().setTab(QStringLiteral("stats"));
        QVERIFY(qobject_cast<UsagePanel *>(centre.tabView()));
    }

    void activityTabShowsTheTimeline()
    {
        SessionCentre centre(&app());
        app().setTab(QStringLiteral("activity"));
        QVERIFY(qobject_cast<ActivityPanel *>(centre.tabView()));
    }

    void chatTabShowsTheChat_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::newRow("chat") << "chat";
        QTest::newRow("unknown id shows the chat") << "bogus";
    }
    void chatTabShowsTheChat()
    {
        QFETCH(QString, tab);
        SessionCentre centre(&app());
        app().setTab(tab);
        // viewTab() names the tab whose view is shown. For "bogus" it has to say "chat", so the
        // unknown id ends in a real view and not in an empty page.
        QCOMPARE(centre.viewTab(), QStringLiteral("chat"));
        QVERIFY(qobject_cast<ChatPanel *>(centre.tabView()));
    }

    void changesTabShowsThePanel()
    {
        SessionCentre centre(&app());
        app().setTab(QStringLiteral("changes"));
        QVERIFY(qobject_cast<ChangesPanel *>(centre.tabView()));
    }

    void planAndKnowledgeTabsShowTheirPanels()
    {
        SessionCentre centre(&app());
        app().setTab(QStringLiteral("plan"));
        QVERIFY(qobject_cast<PlanPanel *>(centre.tabView()));
        app().setTab(QStringLiteral("knowledge"));
        QVERIFY(qobject_cast<KnowledgePanel *>(centre.tabView()));
    }

    void agentsTabShowsTheBoard()
    {
        SessionCentre centre(&app());
        app().setTab(QStringLiteral("agents"));
        auto *panel = qobject_cast<AgentsPanel *>(centre.tabView());
        QVERIFY(panel);
        // The board shows a card for each slot of the state, whatever the slot's agent is doing.
        QCOMPARE(panel->cards().size(), app().state()->slots().size());
    }

    void terminalTabShowsTheTerminals()
    {
        SessionCentre centre(&app());
        app().setTab(QStringLiteral("terminal"));
        QVERIFY(qobject_cast<TerminalPanel *>(centre.tabView()));
        // The terminal count reaches the strip's pill.
        app().openTerminal();
        // Index 3 is the terminal tab's place in the strip. One terminal gives the badge "1"; with
        // none it is an empty string and not "0".
        QTRY_COMPARE(centre.tabStrip()->row()->tabs()[3].badge, QStringLiteral("1"));
        // This also puts the shared controller back to having no terminals.
        app().closeTerminal(0);
        QTRY_COMPARE(centre.tabStrip()->row()->tabs()[3].badge, QString());
    }

    // Once the person scrolls the strip, pushes (a new message changes the chat's count)
    // leave it where they put it; choosing another tab brings that tab into view.
    void tabStripKeepsThePersonsScroll()
    {
        SessionCentre centre(&app());
        // Narrow enough that the tabs do not fit in one view, otherwise there would be nothing to
        // scroll.
        centre.resize(360, 700);
        centre.show();
        QVERIFY(QTest::qWaitForWindowExposed(&centre));
        // Lets pending layout work finish, so that the offset of 0 is the settled one and a late
        // first layout is not mistaken for a scroll.
        QApplication::processEvents();
        ScrollRow *scroll = centre.tabStrip()->scroller();
        QCOMPARE(scroll->offset(), 0);
        const QPointF at(40, 10);
        // A turn of the wheel by -240 is two notches downwards, since Qt counts 120 for a notch.
        // The strip has to turn this vertical movement into a horizontal one. sendEvent() delivers
        // it at once, so the offset can be read right after.
        QWheelEvent wheel(at, scroll->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -240), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(scroll->viewport(), &wheel);
        const int scrolled = scroll->offset();
        // Without a real scroll the later comparison would be 0 with 0 and prove nothing.
        QVERIFY(scrolled > 0);
        const QString before = centre.tabStrip()->row()->tabs().first().badge;
        QJsonArray messages{QJsonObject{{"id", 900}, {"msg_type", "chat"}, {"from_id", "peer-ada"}, {"to_id", "human"},
                                        {"from_slot_id", 1}, {"text", "One more thing."},
                                        {"sent_at", QDateTime::currentDateTimeUtc().toString(Qt::ISODate)}}};
        QVERIFY(!m_backend.control("POST", QStringLiteral("chat/append"), QJsonObject{{"messages", messages}}).isUndefined());
        QTRY_VERIFY_WITH_TIMEOUT(centre.tabStrip()->row()->tabs().first().badge != before, waitMs);
        // The badge has changed by now; what is still queued gets a chance to move the strip
        // before its offset is compared.
        QApplication::processEvents();
        QCOMPARE(scroll->offset(), scrolled);
        // Another tab chosen: the strip shows it, whatever the person had scrolled to.
        app().setTab(QStringLiteral("stats"));
        // The tab lies to the right of what is visible, so the offset has to grow beyond where the
        // wheel had left it.
        QTRY_VERIFY(scroll->offset() > scrolled);
        const QRect tab = centre.tabStrip()->row()->tabRect(centre.tabStrip()->row()->selectedIndex());
        // The tab's rectangle is in the row's coordinates and is mapped into the viewport's first.
        // All of it must be inside, not just an edge.
        QVERIFY(scroll->viewport()->rect().contains(QRect(centre.tabStrip()->row()->mapTo(scroll->viewport(), tab.topLeft()), tab.size())));
    }

    void approvalsBannerLeavesOnActivity()
    {
        WindowShowCounter windows;
        SessionCentre centre(&app());
        // The banner (with its second line) is built inside the centre, never as a window.
        QCOMPARE(windows.shown, QStringList());
        QCOMPARE(centre.banners()->views().size(), 1);
        BannerView *b = centre.banners()->views().first();
        QCOMPARE(b->kind(), centre::BannerKind::Approvals);
        QCOMPARE(b->titleLabel()->text(), QStringLiteral("✋ 1 step waiting for your approval"));
        QCOMPARE(bare(b->textLabel()->text()), QStringLiteral("Linus: Run the database migration"));
        QCOMPARE(b->buttons().size(), 1);
        b->buttons().first()->click();
        QCOMPARE(app().tab(), QStringLiteral("activity"));
        // No push has come in between and the approval is still in the state: opening the activity
        // tab alone takes the banner away. With no banner left, their container hides too and
        // takes no room.
        QVERIFY(centre.banners()->views().isEmpty());
        QVERIFY(!centre.banners()->isVisibleTo(&centre));
    }

    // A kept state is never shown as live: while the socket is down the centre says so first
    // and what needs the backend is disabled; both undo themselves once it is back.
    void lostConnectionSaysSoAndDisablesTheSession()
    {
        SessionCentre centre(&app());
        centre.resize(1200, 800);
        TopBar top(&app());
        // The top bar is refreshed by this connection. The bar is also its context object, so the
        // connection ends with it; the controller is shared and goes on emitting after this test.
        QObject::connect(&app(), &AppController::changed, &top, [&top] { top.sync(); });
        QTRY_VERIFY_WITH_TIMEOUT(app().online(), waitMs);
        top.sync();
        QCOMPARE(top.liveText(), QStringLiteral("live"));
        QVERIFY(top.onlineShown());
        QVERIFY(centre.bar()->isEnabled());
        for (BannerView *v : centre.banners()->views())
            QVERIFY(v->kind() != centre::BannerKind::Disconnected);

        // Set before the sockets are closed. In the other order the controller could be connected
        // again at once, and the offline state would be over before it can be looked at.
        QVERIFY(m_backend.refuseUpgrades(2, 403, QStringLiteral("/ws")));
        QVERIFY(m_backend.closeSockets(QStringLiteral("ws"), 1001));
        QTRY_VERIFY_WITH_TIMEOUT(!app().online(), waitMs);
        // The last state stays while the connection is down, so the centre goes on showing the
        // session instead of falling back to an empty page.
        QVERIFY(app().state());
        QVERIFY(!centre.banners()->views().isEmpty());
        BannerView *first = centre.banners()->views().first();
        QCOMPARE(first->kind(), centre::BannerKind::Disconnected);
        QCOMPARE(first->titleLabel()->text(), QStringLiteral("⚠ Disconnected from the dashboard server"));
        QVERIFY(first->buttons().isEmpty()); // a remote server is not ours to restart
        QVERIFY(!centre.bar()->isEnabled());
        // The top bar claims nothing live: no "n online", no green broker dot.
        QCOMPARE(top.liveText(), QStringLiteral("disconnected · reconnecting…"));
        QVERIFY(!top.onlineShown());
        QCOMPARE(top.brokerColor(), StatusColor::grey());
        const QString shots = qEnvironmentVariable("VELQUORA_BINARY_DIR", QDir::tempPath()) + QStringLiteral("/screenshots");
        // save() does not create directories and would fail on the first run without this.
        QDir().mkpath(shots);
        QVERIFY(centre.grab().save(shots + QStringLiteral("/centre_disconnected.png")));

        // The wait is longer than waitMs because the two refused attempts have to pass first.
        // Getting back online also matters to the following tests, which use the same connection.
        QTRY_VERIFY_WITH_TIMEOUT(app().online(), 30000);
        QVERIFY(centre.bar()->isEnabled());
        QCOMPARE(top.liveText(), QStringLiteral("live"));
        for (BannerView *v : centre.banners()->views())
            QVERIFY(v->kind() != centre::BannerKind::Disconnected);
    }

    void bannersKeepTheirWidgets()
    {
        SessionCentre centre(&app());
        BannerView *approvals = centre.banners()->views().first();
        QVERIFY(loadAndWait(m_backend, app(), editedModel(m_backend, [](QJsonObject &e) {
            e.insert(QStringLiteral("qaMode"), true);
            e.insert(QStringLiteral("awaitingHuman"), true);
        })));
        const QList<BannerView *> views = centre.banners()->views();
        QCOMPARE(views.size(), 3);
        QCOMPARE(views[0]->kind(), centre::BannerKind::AwaitingHuman);
        QCOMPARE(views[1]->kind(), centre::BannerKind::QaMode);
        // The same pointer, so the approvals banner was kept and moved from first to third place
        // when two others came in above it. A rebuilt one would lose what it holds, such as a
        // press being answered.
        QCOMPARE(views[2], approvals);
        QCOMPARE(centre.bar()->statusBadge()->text(), QStringLiteral("waiting for you"));
        QCOMPARE(centre.bar()->button(SessionBar::Qa)->text(), QStringLiteral("End Q&A"));
    }

    void humanGateSendsOppositeWithoutAsking()
    {
        SessionCentre centre(&app());
        QTest::mouseClick(centre.bar()->gateBadge(), Qt::LeftButton);
        // The click is handled before mouseClick() returns, so a confirmation would be open by now
        // if there were one.
        QVERIFY(!openConfirm());
        QTRY_COMPARE_WITH_TIMEOUT(bodiesOf(m_backend, QStringLiteral("/api/session/human-gate")).size(), 1, waitMs);
        const QJsonObject body = bodiesOf(m_backend, QStringLiteral("/api/session/human-gate")).first();
        QCOMPARE(body.value(QStringLiteral("session_id")).toString(), QStringLiteral("demo-web"));
        // Compared as a JSON value because toBool() would turn a missing field into false, and a
        // body without "enabled" would pass.
        QCOMPARE(body.value(QStringLiteral("enabled")), QJsonValue(false));
    }

    void sandboxOffAsksFirst_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("confirmed") << true;
        QTest::newRow("declined") << false;
    }
    void sandboxOffAsksFirst()
    {
        QFETCH(bool, confirm);
        SessionCentre centre(&app());
        centre.show();
        QTest::mouseClick(centre.bar()->sandboxBadge(), Qt::LeftButton);
        ConfirmDialog *d = openConfirm();
        QVERIFY(d);
        // Asked while the dialog is still open: nothing may be sent before the answer.
        QVERIFY(bodiesOf(m_backend, QStringLiteral("/api/session/confine")).isEmpty());
        (confirm ? d->confirmButton : d->cancelButton)->click();
        if (confirm) {
            QTRY_COMPARE_WITH_TIMEOUT(bodiesOf(m_backend, QStringLiteral("/api/session/confine")).size(), 1, waitMs);
            const QJsonObject body = bodiesOf(m_backend, QStringLiteral("/api/session/confine")).first();
            QCOMPARE(body.value(QStringLiteral("enabled")), QJsonValue(false));
            QTRY_VERIFY_WITH_TIMEOUT(!m_h->toasts.isEmpty(), waitMs);
        } else {
            // That no request comes cannot be waited for directly. A push and the settling of open
            // requests give a wrongly sent one time to show up in the log.
            QVERIFY(m_backend.pushState());
            QVERIFY(harness::requestsSettled(app()));
            QVERIFY(bodiesOf(m_backend, QStringLiteral("/api/session/confine")).isEmpty());
        }
    }

    void sandboxOnSendsAtOnce()
    {
        QVERIFY(loadAndWait(m_backend, app(), editedModel(m_backend, [](QJsonObject &e) {
            e.insert(QStringLiteral("confine"), false);
        })));
        SessionCentre centre(&app());
        QCOMPARE(centre.bar()->sandboxBadge()->text(), QStringLiteral("project sandbox off"));
        QTest::mouseClick(centre.bar()->sandboxBadge(), Qt::LeftButton);
        // Only switching the sandbox off asks first; switching it on goes out with the click.
        QVERIFY(!openConfirm());
        QTRY_COMPARE_WITH_TIMEOUT(bodiesOf(m_backend, QStringLiteral("/api/session/confine")).size(), 1, waitMs);
        QCOMPARE(bodiesOf(m_backend, QStringLiteral("/api/session/confine")).first().value(QStringLiteral("enabled")),
                 QJsonValue(true));
    }

    void pauseAsksThenPosts()
    {
        SessionCentre centre(&app());
        centre.show();
        centre.bar()->button(SessionBar::Pause)->click();
        ConfirmDialog *d = openConfirm();
        QVERIFY(d);
        QCOMPARE(d->confirmButton->text(), QStringLiteral("Pause all"));
        d->confirmButton->click();
        QTRY_COMPARE_WITH_TIMEOUT(bodiesOf(m_backend, QStringLiteral("/api/session/control")).size(), 1, waitMs);
        // The whole body is compared, so an extra or missing field fails as well.
        QCOMPARE(bodiesOf(m_backend, QStringLiteral("/api/session/control")).first(),
                 (QJsonObject{{QStringLiteral("session_id"), QStringLiteral("demo-web")},
                              {QStringLiteral("action"), QStringLiteral("pause")}}));
    }

    void qaModeOnAsksOffDoesNot()
    {
        SessionCentre centre(&app());
        centre.show();
        centre.bar()->button(SessionBar::Qa)->click();
        ConfirmDialog *d = openConfirm();
        QVERIFY(d);
        QCOMPARE(d->confirmButton->text(), QStringLiteral("Start Q&A"));
        d->confirmButton->click();
        QTRY_COMPARE_WITH_TIMEOUT(bodiesOf(m_backend, QStringLiteral("/api/session/qa")).size(), 1, waitMs);
        QCOMPARE(bodiesOf(m_backend, QStringLiteral("/api/session/qa")).first().value(QStringLiteral("enabled")),
                 QJsonValue(true));

        // The mode comes from the loaded state and not from the fixed answer to the request above,
        // so it is switched on in the model before its banner can be used.
        QVERIFY(loadAndWait(m_backend, app(), editedModel(m_backend, [](QJsonObject &e) {
            e.insert(QStringLiteral("qaMode"), true);
        })));
        BannerView *qa = centre.banners()->views().first();
        QCOMPARE(qa->kind(), centre::BannerKind::QaMode);
        qa->buttons().first()->click();
        QVERIFY(!openConfirm());
        // The log goes on from the first half of the test: the start of Q&A was the first request,
        // so ending it is the second and stands last.
        QTRY_COMPARE_WITH_TIMEOUT(bodiesOf(m_backend, QStringLiteral("/api/session/qa")).size(), 2, waitMs);
        QCOMPARE(bodiesOf(m_backend, QStringLiteral("/api/session/qa")).last().value(QStringLiteral("enabled")),
                 QJsonValue(false));
    }

    void restartBrokerBanner()
    {
        // A single missing feature named by the broker is enough to raise the banner about an
        // outdated one.
        QVERIFY(loadAndWait(m_backend, app(), editedModel(m_backend, [](QJsonObject &e) {
            e.insert(QStringLiteral("brokerMissing"), QJsonArray{QStringLiteral("qa")});
        })));
        SessionCentre centre(&app());
        centre.show();
        BannerView *b = centre.banners()->views().first();
        QCOMPARE(b->kind(), centre::BannerKind::BrokerOutdated);
        b->buttons().first()->click();
        ConfirmDialog *d = openConfirm();
        QVERIFY(d);
        d->confirmButton->click();
        QTRY_COMPARE_WITH_TIMEOUT(bodiesOf(m_backend, QStringLiteral("/api/broker/restart")).size(), 1, waitMs);
    }

    // Approve & Release answered before its push: the banner's buttons stay off until the push
    // takes the banner away, and another press opens no second confirmation and sends nothing.
    void approveReleaseStaysOffUntilItsPush()
    {
        PressClock presses;
        QVERIFY(loadAndWait(m_backend, app(), editedModel(m_backend, [](QJsonObject &e) {
            // Awaiting the person raises the banner, and the emptied approvals keep a second one
            // away, so the list can be checked for being empty at the end. All slots are approved
            // so that there is something to release.
            e.insert(QStringLiteral("awaitingHuman"), true);
            e.insert(QStringLiteral("approvals"), QJsonArray());
            QJsonArray slots = e.value(QStringLiteral("slots")).toArray();
            for (qsizetype i = 0; i < slots.size(); ++i) {
                QJsonObject slot = slots.at(i).toObject();
                slot.insert(QStringLiteral("task_state"), QStringLiteral("approved"));
                slots.replace(i, slot);
            }
            e.insert(QStringLiteral("slots"), slots);
        })));
        SessionCentre centre(&app());
        centre.resize(1300, 760);
        centre.show();
        QVERIFY(QTest::qWaitForWindowExposed(&centre));
        BannerView *awaiting = centre.banners()->views().first();
        QCOMPARE(awaiting->kind(), centre::BannerKind::AwaitingHuman);
        // The banner's first button sends the work back, the second approves and releases.
        AppButton *release = awaiting->buttons().at(1);
        // Held before the press: a push arriving at once would take the banner away, and both it
        // and the release button are still used further down.
        QVERIFY(m_backend.holdPushes(true));
        presses.settle();
        QTest::mouseClick(release, Qt::LeftButton);
        ConfirmDialog *d = openConfirm();
        QVERIFY(d);
        d->confirmButton->click();
        // The request is answered but its push is held back, which is exactly the gap this test is
        // about.
        QVERIFY(requestsSettled(app()));
        QCOMPARE(bodiesOf(m_backend, QStringLiteral("/api/agents/release-all")).size(), 1);
        // Settled again, so that the second press is refused because the buttons are off and not
        // because it follows the first too closely.
        presses.settle();
        QTest::mouseClick(release, Qt::LeftButton);
        // The other button must be off as well: sending the work back while the release is under
        // way would open a form, which is looked for below.
        QTest::mouseClick(awaiting->buttons().at(0), Qt::LeftButton);
        QVERIFY(!openConfirm());
        QVERIFY(!openFormDialog());
        QVERIFY(awaiting->answering());
        QVERIFY(!release->isEnabled());
        // The push comes without the wait: the banner goes.
        QVERIFY(m_backend.holdPushes(false));
        QTRY_VERIFY_WITH_TIMEOUT(centre.banners()->views().isEmpty(), waitMs);
        QVERIFY(requestsSettled(app()));
        // Counted again after the push, since a second request might have been slow to reach the
        // log.
        QCOMPARE(bodiesOf(m_backend, QStringLiteral("/api/agents/release-all")).size(), 1);
    }

    // The Q&A banner above goes: the broker's banner moves up under the pointer and ignores a
    // press until it has stood still for the double-click interval.
    void bannerMovedUpIgnoresPresses()
    {
        PressClock presses;
        QVERIFY(loadAndWait(m_backend, app(), editedModel(m_backend, [](QJsonObject &e) {
            e.insert(QStringLiteral("qaMode"), true);
            e.insert(QStringLiteral("approvals"), QJsonArray());
            e.insert(QStringLiteral("brokerMissing"), QJsonArray{QStringLiteral("qa")});
        })));
        SessionCentre centre(&app());
        centre.resize(1300, 760);
        centre.show();
        QVERIFY(QTest::qWaitForWindowExposed(&centre));
        QCOMPARE(centre.banners()->views().size(), 2);
        BannerView *broker = centre.banners()->views().at(1);
        QCOMPARE(broker->kind(), centre::BannerKind::BrokerOutdated);
        // Measured in the centre's coordinates; within the banner itself the button's place would
        // not change when the banner moves up.
        const int before = broker->buttons().first()->mapTo(&centre, QPoint(0, 0)).y();
        // The banner counts as standing still before the model changes, so only the move can be
        // the reason for the refused press.
        presses.settle();
        QVERIFY(loadAndWait(m_backend, app(), editedModel(m_backend, [](QJsonObject &e) {
            e.insert(QStringLiteral("qaMode"), false);
        })));
        QCOMPARE(centre.banners()->views(), QList<BannerView *>{broker});
        // The layout moves the remaining banner only when its pending events are handled; before
        // that the button would still be at its old height.
        QApplication::processEvents();
        QVERIFY(broker->buttons().first()->mapTo(&centre, QPoint(0, 0)).y() < before);
        QTest::mouseClick(broker->buttons().first(), Qt::LeftButton);
        QVERIFY(!openConfirm());
        presses.settle();
        // The same button at the same place as the press before. Only the time since the move
        // differs, and now it opens the confirmation.
        QTest::mouseClick(broker->buttons().first(), Qt::LeftButton);
        ConfirmDialog *d = openConfirm();
        QVERIFY(d);
        d->finish(0);
    }

    // A row fills in either the toast or the form, never both, and that decides which half of the
    // checks runs.
    void barAndBannerCalls_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<QString>("form");
        QTest::newRow("add agent") << 0 << QString() << "Add agent";
        QTest::newRow("send back") << 2 << QString() << "Send back for revision";
        // The demo team has no approved agent: the gate says so and asks nothing.
        QTest::newRow("approve and release") << 3 << "Nothing to release" << QString();
    }
    void barAndBannerCalls()
    {
        QFETCH(int, which);
        QFETCH(QString, toast);
        QFETCH(QString, form);
        // The awaiting banner carries both buttons used below and stands first, above the
        // approvals banner of the demo model.
        QVERIFY(loadAndWait(m_backend, app(), editedModel(m_backend, [](QJsonObject &e) {
            e.insert(QStringLiteral("awaitingHuman"), true);
        })));
        SessionCentre centre(&app());
        centre.resize(1300, 760);
        centre.show();
        QVERIFY(QTest::qWaitForWindowExposed(&centre));
        BannerView *awaiting = centre.banners()->views().first();
        switch (which) {
        case 0:
            centre.bar()->button(SessionBar::AddAgent)->click();
            break;
        case 1: {
            DropdownMenu *menu = centre.bar()->releaseMenu()->showDropdown();
            QVERIFY(menu);
            // Two agents are busy: the second entry is enabled.
            const auto entries = menu->findChildren<GlassDropdownItemWidget *>();
            QCOMPARE(entries.size(), 2);
            QVERIFY(entries[1]->item().enabled);
            QTest::mouseClick(entries[1], Qt::LeftButton);
            break;
        }
        case 2:
            awaiting->buttons()[0]->click();
            break;
        case 3:
            awaiting->buttons()[1]->click();
            break;
        }
        if (!form.isEmpty()) {
            // The dialog opens for the session the bar or the banner showed.
            FormDialog *d = nullptr;
            // The dialog may open only after a while. The assignment inside the condition keeps
            // the pointer from the poll that found it.
            QTRY_VERIFY_WITH_TIMEOUT((d = openFormDialog()) != nullptr, waitMs);
            QStringList texts;
            for (QLabel *l : d->findChildren<QLabel *>())
                texts << l->text();
            QVERIFY(texts.contains(form));
            QVERIFY(texts.contains(QStringLiteral("demo-web")));
            QVERIFY(m_h->toasts.isEmpty());
            // Closed here because cleanup() closes only confirmations.
            d->finish(0);
            return;
        }
        // The list must hold this one toast and nothing else.
        QTRY_COMPARE_WITH_TIMEOUT(m_h->toasts, QStringList{toast}, waitMs);
        QVERIFY(!openConfirm());
    }

    void releaseMenuOpensTheGate()
    {
        SessionCentre centre(&app());
        centre.resize(1300, 760);
        centre.show();
        QVERIFY(QTest::qWaitForWindowExposed(&centre));
        DropdownMenu *menu = centre.bar()->releaseMenu()->showDropdown();
        QVERIFY(menu);
        const auto entries = menu->findChildren<GlassDropdownItemWidget *>();
        QCOMPARE(entries.size(), 2);
        QTest::mouseClick(entries[1], Qt::LeftButton);
        // Polled, unlike the confirmations in the other tests: the gate need not be open yet when
        // the click returns.
        QTRY_VERIFY_WITH_TIMEOUT(openConfirm(), waitMs);
        ConfirmDialog *d = openConfirm();
        QCOMPARE(d->confirmButton->text(), QStringLiteral("Release"));
        // Cancelled, so the agents of the demo team stay as they are; cancelling must not raise a
        // toast either.
        d->cancelButton->click();
        QVERIFY(m_h->toasts.isEmpty());
    }

    void iconsHaveTheirGlyphs_data()
    {
        QTest::addColumn<QString>("name");
        for (const char *n : {"pause", "play_arrow", "play_circle", "pan_tool", "person_add", "outbox", "expand_more",
                              "expand_less", "more"})
            QTest::newRow(n) << QString::fromLatin1(n);
    }
    void iconsHaveTheirGlyphs()
    {
        QFETCH(QString, name);
        QVERIFY(Icons::exists(name));
        const QChar glyph = TourIcons::glyph(name);
        // A null glyph means that the icon does not come from the tour's font, so there is nothing
        // to look up in it. Such an icon is still covered by the drawing check below.
        if (!glyph.isNull())
            QVERIFY(QRawFont::fromFont(TourIcons::font(24)).supportsCharacter(glyph));
        // Drawn, not blank.
        const QImage img = Icons::pixmap(name, StatusColor::blue(), 24).toImage();
        int inked = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                inked += qAlpha(img.pixel(x, y)) > 0 ? 1 : 0;
        // A blank image counts 0 pixels. The bound lies a little higher so that a few stray pixels
        // do not pass for an icon.
        QVERIFY(inked > 20);
    }

    void followsLanguage()
    {
        SessionCentre centre(&app());
        app().setTab(QStringLiteral("reviews"));
        app().setLang(QStringLiteral("zh"));
        // This comes first because a missing translation could give the English text back, and the
        // next comparison would then be true without any change of language. The global ::tr is
        // written out since plain tr would find QObject's own inside this class.
        QVERIFY(centre.tabStrip()->row()->tabs()[0].label != QLatin1String("Chat"));
        QCOMPARE(centre.tabStrip()->row()->tabs()[0].label, ::tr(QStringLiteral("Chat")));
        QCOMPARE(centre.bar()->gateBadge()->text(), ::tr(QStringLiteral("human gate on")));
        // The change of language keeps the chosen tab: the view is still the reviews' and does not
        // fall back to the chat.
        QVERIFY(qobject_cast<ReviewsPanel *>(centre.tabView()));
        app().setLang(QStringLiteral("en"));
        QCOMPARE(centre.tabStrip()->row()->tabs()[0].label, QStringLiteral("Chat"));
    }

};

QTEST_MAIN(TestSessionCentre)
#include "tst_session_centre.moc"
