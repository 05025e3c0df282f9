#include "tests/ui/onboarding/tour_harness.h"

#include "ui/kit/dialogs.h"

#include <QSignalSpy>

class TestTourController : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { QCOMPARE(TourController::activeTourId(), QString()); }

    // First launch in local mode without a finished setup: splash, then the wizard, then
    // 450 ms after the wizard closes the home tour.
    void firstLocalLaunch_splashThenWizardThenHome()
    {
        TourHarness h;
        h.splash.set(false);
        h.ws.local = true;
        h.ws.session = false;
        h.ws.newTeam->show();
        h.ws.onWizardOpened = [&] { h.setup.set(true); };
        h.tours.maybeTours();
        h.clock.advance(30000);
        QCOMPARE(h.ws.wizardOpened, 0);
        QVERIFY(!h.tours.overlay());
        h.splash.set(true);
        h.clock.advance(200);
        QCOMPARE(h.ws.wizardOpened, 1);
        h.clock.advance(60000);
        QVERIFY(h.opened.isEmpty());
        // The wizard stores its flag and closes.
        h.prefs.setFlag(QStringLiteral("setup_done_v1"), true);
        h.setup.set(false);
        h.ws.closeWizard();
        h.clock.advance(449);
        QVERIFY(h.opened.isEmpty());
        h.clock.advance(1);
        QCOMPARE(h.opened, QStringList{QStringLiteral("home")});
        QCOMPARE(h.tours.overlay()->card()->titleText(), QStringLiteral("Start with a team"));
    }

    // The same with a session open from the start: the session sequence begins while the wizard
    // is open, and still the home tour follows the wizard; the session tour and its tab tour
    // are dropped unmarked for this run, and later tab changes bring their tours.
    void firstLocalLaunchWithASession_wizardThenHome()
    {
        TourHarness h;
        h.splash.set(false);
        h.ws.local = true;
        h.ws.onWizardOpened = [&] { h.setup.set(true); };
        h.tours.maybeTours();
        h.clock.advance(16);
        h.tours.maybeTours();
        h.clock.advance(3000);
        h.splash.set(true);
        h.clock.advance(200);
        QCOMPARE(h.ws.wizardOpened, 1);
        h.clock.advance(60000);
        QVERIFY(h.opened.isEmpty());
        h.prefs.setFlag(QStringLiteral("setup_done_v1"), true);
        h.setup.set(false);
        h.ws.closeWizard();
        h.clock.advance(450);
        QCOMPARE(h.opened, QStringList{QStringLiteral("home")});
        h.clock.advance(5000);
        QCOMPARE(h.opened, QStringList{QStringLiteral("home")});
        h.press(Qt::Key_Escape);
        QVERIFY(h.shown(QStringLiteral("home")));
        QVERIFY(!h.shown(QStringLiteral("session")));
        QVERIFY(!h.shown(QStringLiteral("tab_chat")));

        h.ws.selectTab(QStringLiteral("plan"));
        h.tours.maybeTours();
        h.clock.advance(500 + 450);
        QCOMPARE(h.opened, (QStringList{QStringLiteral("home"), QStringLiteral("tab_plan")}));
    }

    // A shell that goes while the wizard is open lets go of the home tour's place.
    void shellGoneBehindTheWizardFreesTheGuard()
    {
        auto h = std::make_unique<TourHarness>();
        h->ws.local = true;
        h->ws.onWizardOpened = [&] { h->setup.set(true); };
        h->tours.maybeTours();
        h->clock.advance(200);
        QCOMPARE(h->ws.wizardOpened, 1);
        QCOMPARE(TourController::activeTourId(), QStringLiteral("home"));
        h.reset();
        QCOMPARE(TourController::activeTourId(), QString());
    }

    // The home tour comes 450 to 650 ms after the splash has finished (the 200 ms poll, then
    // 450 ms): in remote mode, and in local mode once the setup was done.
    void homeTourAfterTheSplash_data()
    {
        QTest::addColumn<bool>("local");
        QTest::addColumn<qint64>("finishOffset"); // after a poll
        QTest::addColumn<qint64>("expectedDelay");
        QTest::newRow("remote, right after a poll") << false << qint64(0) << qint64(650);
        QTest::newRow("remote, 1 ms after a poll") << false << qint64(1) << qint64(649);
        QTest::newRow("remote, mid-way") << false << qint64(100) << qint64(550);
        QTest::newRow("remote, just before a poll") << false << qint64(199) << qint64(451);
        QTest::newRow("local, setup already done") << true << qint64(100) << qint64(550);
    }
    void homeTourAfterTheSplash()
    {
        QFETCH(bool, local);
        QFETCH(qint64, finishOffset);
        QFETCH(qint64, expectedDelay);
        TourHarness h;
        h.splash.set(false);
        h.ws.local = local;
        if (local)
            h.prefs.setFlag(QStringLiteral("setup_done_v1"), true);
        const qint64 t0 = h.clock.now();
        h.tours.maybeTours();
        h.clock.advanceTo(t0 + 3000 + finishOffset);
        h.splash.set(true);
        const qint64 finishedAt = h.clock.now();
        h.clock.advanceTo(finishedAt + expectedDelay - 1);
        QVERIFY(h.opened.isEmpty());
        h.clock.advanceTo(finishedAt + expectedDelay);
        QCOMPARE(h.opened, QStringList{QStringLiteral("home")});
        QCOMPARE(h.ws.wizardOpened, 0);
    }

    // No tour starts while the setup wizard is open, whoever opened it.
    void toursWaitWhileTheWizardIsOpen()
    {
        TourHarness h;
        h.setup.set(true);
        h.tours.showTourIfNeeded(QStringLiteral("tab_plan"), Tours::session());
        h.clock.advance(10000);
        QVERIFY(!h.tours.overlay());
        QCOMPARE(TourController::activeTourId(), QStringLiteral("tab_plan"));
        h.setup.set(false);
        h.clock.advance(200 + 450);
        QVERIFY(h.tours.overlay());
        h.press(Qt::Key_Escape);
        QVERIFY(h.shown(QStringLiteral("tab_plan")));
    }

    // No tour opens under an open dialog: it waits until the dialog has closed, also when the
    // dialog opens while the window settles before the tour.
    void toursWaitWhileADialogIsOpen_data()
    {
        QTest::addColumn<qint64>("openAfter");
        QTest::newRow("open before") << qint64(-1);
        QTest::newRow("opens while settling") << qint64(200 + 100);
    }
    void toursWaitWhileADialogIsOpen()
    {
        QFETCH(qint64, openAfter);
        TourHarness h;
        ConfirmDialog *dialog = nullptr;
        auto open = [&] {
            dialog = confirmDialog(&h.ws, QStringLiteral("OK"), QStringLiteral("body"), QStringLiteral("A question"));
            QVERIFY(QTest::qWaitForWindowExposed(dialog));
        };
        if (openAfter < 0)
            open();
        h.tours.showTourIfNeeded(QStringLiteral("tab_plan"), Tours::session());
        if (openAfter >= 0) {
            h.clock.advance(openAfter);
            open();
        }
        h.clock.advance(10000);
        QVERIFY(!h.tours.overlay());
        dialog->cancelButton->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        h.clock.advance(200 + 450);
        QVERIFY(h.tours.overlay());
        h.press(Qt::Key_Escape);
        QVERIFY(h.shown(QStringLiteral("tab_plan")));
    }

    // A session is open from the start while the home tour is showing: the session tour and
    // the tab tour after it are dropped unmarked; later tab changes bring their tours.
    void busyGuardDropsTheSessionTour()
    {
        TourHarness h;
        h.tours.maybeTours();
        h.clock.advance(16);
        h.tours.maybeTours();
        h.clock.advance(450);
        QCOMPARE(h.opened, QStringList{QStringLiteral("home")});
        h.clock.advance(5000);
        QCOMPARE(h.opened, QStringList{QStringLiteral("home")});
        h.press(Qt::Key_Escape);
        QVERIFY(h.shown(QStringLiteral("home")));
        QVERIFY(!h.shown(QStringLiteral("session")));
        QVERIFY(!h.shown(QStringLiteral("tab_chat")));

        h.ws.selectTab(QStringLiteral("plan"));
        h.tours.maybeTours();
        h.clock.advance(500 + 450);
        QCOMPARE(h.opened, (QStringList{QStringLiteral("home"), QStringLiteral("tab_plan")}));
    }

    // The session sequence: 600 ms after the build that first sees a session, the session
    // tour, then the tour of the tab current at that moment.
    void sessionThenItsTab()
    {
        TourHarness h;
        h.mark(QStringLiteral("home"));
        h.tours.maybeTours();
        h.clock.advance(100);
        h.tours.maybeTours();
        h.clock.advance(600 + 450 - 1);
        QVERIFY(h.opened.isEmpty());
        h.clock.advance(1);
        QCOMPARE(h.opened, QStringList{QStringLiteral("session")});
        h.ws.selectTab(QStringLiteral("knowledge"));
        h.press(Qt::Key_Escape);
        h.clock.advance(450);
        QCOMPARE(h.opened, (QStringList{QStringLiteral("session"), QStringLiteral("tab_knowledge")}));
    }

    // Switching tabs twice within 500 ms: only the tab finally selected gets its tour.
    void lastOfTwoQuickTabSwitches()
    {
        TourHarness h;
        for (const char *id : {"home", "session", "tab_chat"})
            h.mark(QString::fromLatin1(id));
        h.tours.maybeTours();
        h.tours.maybeTours();
        h.clock.advance(3000);
        QVERIFY(h.opened.isEmpty());
        h.ws.selectTab(QStringLiteral("plan"));
        h.tours.maybeTours();
        h.clock.advance(200);
        h.ws.selectTab(QStringLiteral("knowledge"));
        h.tours.maybeTours();
        h.clock.advance(3000);
        QCOMPARE(h.opened, QStringList{QStringLiteral("tab_knowledge")});
        QVERIFY(!h.shown(QStringLiteral("tab_plan")));
    }

    // Steps whose control is not on screen are left out; the counter counts the rest.
    void missingTargetsAreLeftOut()
    {
        TourHarness h;
        h.ws.newTeam->hide();
        h.tours.showTourIfNeeded(QStringLiteral("home"), Tours::home());
        h.clock.advance(450);
        TourOverlay *o = h.tours.overlay();
        QVERIFY(o);
        QCOMPARE(o->stepCount(), 4);
        QCOMPARE(o->card()->counterText(), QStringLiteral("1 / 4"));
        QCOMPARE(o->card()->titleText(), QStringLiteral("Sessions and project files"));
    }

    // A control that is shown but has no area to point at (a placeholder, a row not laid out
    // yet) is left out like a hidden one, instead of a step whose hole sits in mid-window.
    void controlsWithoutAreaAreLeftOut_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("steps");
        // The stand-in shows an open session, so "New Team" is hidden and home has 4 steps.
        QTest::newRow("no area") << QSize(0, 0) << 3;
        QTest::newRow("one pixel high") << QSize(120, 1) << 3;
        QTest::newRow("one pixel wide") << QSize(1, 20) << 3;
        QTest::newRow("two by two") << QSize(2, 2) << 4;
    }

    void controlsWithoutAreaAreLeftOut()
    {
        QFETCH(QSize, size);
        QFETCH(int, steps);
        TourHarness h;
        h.ws.planMeter->setFixedSize(size);
        QTRY_COMPARE(h.ws.planMeter->size(), size);
        QVERIFY(h.ws.planMeter->isVisible());
        h.tours.showTourIfNeeded(QStringLiteral("home"), Tours::home());
        h.clock.advance(450);
        TourOverlay *o = h.tours.overlay();
        QVERIFY(o);
        QCOMPARE(o->stepCount(), steps);
        bool hasPlan = false;
        for (const TourStep &s : o->tourSteps())
            hasPlan = hasPlan || s.target == &TourKeys::planMeter;
        QCOMPARE(hasPlan, steps == 4);
        for (int i = 0; i < o->stepCount(); ++i) {
            o->go(i);
            h.clock.advance(TourOverlay::revealMs);
            h.clock.advance(TourOverlay::moveMs);
            QCOMPARE(o->index(), i);
            QVERIFY(o->rectOf(o->tourSteps().at(i).target).has_value());
        }
    }

    // A tour none of whose controls is on screen shows nothing, stays unmarked and is tried
    // again the next time its tab is selected.
    void tourWithoutTargetsIsRetried()
    {
        TourHarness h;
        for (const char *id : {"home", "session", "tab_chat"})
            h.mark(QString::fromLatin1(id));
        h.tours.maybeTours();
        h.tours.maybeTours();
        h.ws.planList->hide();
        h.ws.planAdd->hide();
        h.ws.selectTab(QStringLiteral("plan"));
        h.tours.maybeTours();
        h.clock.advance(2000);
        QVERIFY(h.opened.isEmpty());
        QVERIFY(!h.shown(QStringLiteral("tab_plan")));
        h.ws.selectTab(QStringLiteral("chat"));
        h.tours.maybeTours();
        h.clock.advance(2000);
        h.ws.planList->show();
        h.ws.selectTab(QStringLiteral("plan"));
        h.tours.maybeTours();
        h.clock.advance(2000);
        QCOMPARE(h.opened, QStringList{QStringLiteral("tab_plan")});
        QCOMPARE(h.tours.overlay()->stepCount(), 1);
    }

    // The agents tour on a team whose first agent is online and not paused: the steps of
    // "Take offline" and "Pause" show, those of "Bring online" and "Resume" do not.
    void agentsTourFollowsTheButtonsOnScreen()
    {
        TourHarness h;
        auto *card = new QWidget;
        auto *lay = new QVBoxLayout(card);
        auto *head = new QLabel(QStringLiteral("Analyst · analysis · Claude Code"));
        lay->addWidget(head);
        TourKeys::agentHead.attach(head);
        QList<QPushButton *> buttons;
        for (const char *action : {"take-offline", "bring-online", "pause", "resume", "message"}) {
            auto *b = new QPushButton(QString::fromLatin1(action));
            lay->addWidget(b);
            TourKeys::agentButton(QString::fromLatin1(action)).attach(b);
            buttons << b;
        }
        buttons.at(1)->hide(); // bring online: the agent is online
        buttons.at(3)->hide(); // resume: the agent is not paused
        h.ws.pages->addWidget(card);
        h.ws.pages->setCurrentWidget(card);
        h.tours.showTourIfNeeded(QStringLiteral("tab_agents"), Tours::tab(QStringLiteral("agents")));
        h.clock.advance(450);
        TourOverlay *o = h.tours.overlay();
        QVERIFY(o);
        QStringList titles;
        for (const TourStep &step : o->tourSteps())
            titles << step.title;
        QCOMPARE(titles, (QStringList{QStringLiteral("Who this agent is"), QStringLiteral("Take offline"),
                                      QStringLiteral("Message"), QStringLiteral("Pause")}));
        QCOMPARE(o->card()->counterText(), QStringLiteral("1 / 4"));
    }

    void alreadyShownAndEmptyToursAreSkipped()
    {
        TourHarness h;
        bool doneShown = false;
        bool doneEmpty = false;
        h.mark(QStringLiteral("session"));
        h.tours.showTourIfNeeded(QStringLiteral("session"), Tours::session(), [&] { doneShown = true; });
        h.tours.showTourIfNeeded(QStringLiteral("tab_x"), Tours::tab(QStringLiteral("x")), [&] { doneEmpty = true; });
        QVERIFY(doneShown);
        QVERIFY(doneEmpty);
        QCOMPARE(TourController::activeTourId(), QString());
        h.clock.advance(2000);
        QVERIFY(h.opened.isEmpty());
    }

    // However the tour ends, it is marked shown and the guard is free again.
    void everyWayOutMarks_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("Escape") << "escape";
        QTest::newRow("Skip") << "skip";
        QTest::newRow("close control") << "close";
        QTest::newRow("Enter through the last step") << "enter";
        QTest::newRow("right arrow through the last step") << "right";
        QTest::newRow("Next and Got it") << "next";
    }
    void everyWayOutMarks()
    {
        QFETCH(QString, way);
        TourHarness h;
        QSignalSpy closed(&h.tours, &TourController::tourClosed);
        h.tours.showTourIfNeeded(QStringLiteral("session"), Tours::session());
        h.clock.advance(450);
        TourOverlay *o = h.tours.overlay();
        QVERIFY(o);
        QCOMPARE(TourController::activeTourId(), QStringLiteral("session"));
        if (way == QLatin1String("escape")) {
            h.press(Qt::Key_Escape);
        } else if (way == QLatin1String("skip")) {
            o->card()->skipButton()->click();
        } else if (way == QLatin1String("close")) {
            o->card()->closeButton()->click();
        } else {
            for (int i = 0; i < 3; ++i) {
                QVERIFY(!h.shown(QStringLiteral("session")));
                if (way == QLatin1String("next"))
                    o->card()->nextButton()->click();
                else
                    h.press(way == QLatin1String("enter") ? Qt::Key_Return : Qt::Key_Right);
                h.clock.advance(400);
            }
        }
        h.settle();
        QVERIFY(h.shown(QStringLiteral("session")));
        QCOMPARE(closed.count(), 1);
        QCOMPARE(TourController::activeTourId(), QString());
        QVERIFY(!h.tours.overlay());
    }

    // "Replay the tutorial": the tour flags go (and only they), and the next build starts over
    // with the home tour.
    void resetReplaysFromHome()
    {
        TourHarness h;
        for (const char *id : {"home", "session", "tab_chat", "tab_stats"})
            h.mark(QString::fromLatin1(id));
        h.prefs.setFlag(QStringLiteral("leftOpen"), false);
        h.tours.maybeTours();
        h.tours.maybeTours();
        h.clock.advance(3000);
        QVERIFY(h.opened.isEmpty());

        resetTours(h.prefs);
        QCOMPARE(h.prefs.keys(), QStringList{QStringLiteral("leftOpen")});
        h.ws.resetRequested = true;
        h.tours.maybeTours();
        QVERIFY(!h.ws.resetRequested);
        h.clock.advance(450);
        QCOMPARE(h.opened, QStringList{QStringLiteral("home")});
        h.press(Qt::Key_Escape);
        // The next build sees the session again and replays its tours too.
        h.tours.maybeTours();
        h.clock.advance(600 + 450);
        QCOMPARE(h.opened, (QStringList{QStringLiteral("home"), QStringLiteral("session")}));
    }

    // A shell that goes away while its tour waits frees the guard for the next one.
    void shellGoneFreesTheGuard()
    {
        auto h = std::make_unique<TourHarness>();
        h->splash.set(false);
        h->tours.showTourIfNeeded(QStringLiteral("home"), Tours::home());
        QCOMPARE(TourController::activeTourId(), QStringLiteral("home"));
        h.reset();
        QCOMPARE(TourController::activeTourId(), QString());
    }
};

QTEST_MAIN(TestTourController)
#include "tst_tour_controller.moc"
