/*
 * Decides when an onboarding tour may start and keeps a single one going in the whole process. A
 * trigger from maybeTours leads through a delay to showTourIfNeeded, where claim takes the
 * process-wide place; openWhenClear then polls, lets the window settle, filters the steps and
 * creates the overlay. The place is given back by release when the overlay closes, when nothing
 * can be pointed at or when the workspace goes away. A path that claims must therefore end in
 * release, or no other tour can start.
 */
#include "ui/onboarding/tour_controller.h"

#include "ui/kit/dialogs.h"

#include "ui/services/setup_gate.h"
#include "ui/onboarding/splash.h"
#include "ui/onboarding/tour_overlay.h"

namespace {

// Shared by all controllers of the process, so two workspaces cannot run tours at once. A
// controller clears it only while its own ownsActive is set.
QString &activeId()
{
    static QString id;
    return id;
}

// Both prefKey and resetTours build on this prefix: the chat tab's tour is stored as
// tour_shown_tab_chat, and a reset removes every preference that starts this way.
const QString prefPrefix = QStringLiteral("tour_shown_");

} // namespace

TourController::TourController(QWidget *shellWidget, TourShell &s, PreferencesStore &p, Clock &c, NotifyingFlag &splash,
                               NotifyingFlag &setup, QObject *parent)
    : QObject(parent), shellView(shellWidget), shell(s), prefs(p), clock(c), splashFinished(splash), setupOpenFlag(setup)
{
    // With a null widget mounted() stays false, so the deferred steps end without opening
    // anything.
    if (shellWidget)
        shellWidget->installEventFilter(this);
}

TourController::TourController(QWidget *shellWidget, TourShell &s, PreferencesStore &p, QObject *parent)
    : TourController(shellWidget, s, p, Clock::system(), LaunchSplash::finished(), ::setupOpen(), parent)
{
}

TourController::~TourController()
{
    // A tour that was still waiting when its shell went away must not block later ones.
    dropOverlay();
    if (ownsActive)
        activeId().clear();
}

bool TourController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != shellView)
        return QObject::eventFilter(watched, event);
    // Hidden by hand (not with its window): the workspace has left the screen, and whatever
    // tour it runs or waits for stops as if it were gone, so the next workspace's can come.
    if (event->type() == QEvent::Hide && shellView->isHidden()) {
        // While this is set mounted() is false, which also makes polls and delays already under
        // way give up.
        shownAway = true;
        dropOverlay();
        // Still owning the place after dropOverlay means the tour was only waiting and had no
        // overlay yet.
        if (ownsActive)
            release(activeId());
    } else if (event->type() == QEvent::Show) {
        shownAway = false;
    }
    return QObject::eventFilter(watched, event);
}

void TourController::dropOverlay()
{
    if (!openOverlay)
        return;
    TourOverlay *overlay = openOverlay;
    openOverlay = nullptr;
    // The connection is cut before closeTour emits closed, because the handler in openWhenClear
    // would store the tour as shown and run its follow-up.
    overlay->disconnect(this);
    overlay->closeTour();
    release(openId);
    Q_EMIT tourClosed(openId);
}

QString TourController::activeTourId()
{
    return activeId();
}

QString TourController::prefKey(const QString &id)
{
    return prefPrefix + id;
}

void TourController::after(qint64 ms, std::function<void()> fn)
{
    clock.after(ms, this, std::move(fn));
}

// Tests the condition at once and then every pollMs, with no time limit. If it already holds, then
// runs before waitUntil returns; otherwise both functions move on into the next round.
void TourController::waitUntil(std::function<bool()> condition, std::function<void()> then)
{
    if (condition()) {
        then();
        return;
    }
    after(pollMs, [this, condition = std::move(condition), then = std::move(then)]() mutable {
        waitUntil(std::move(condition), std::move(then));
    });
}

void TourController::release(const QString &id)
{
    // Without ownership the id may belong to another controller's tour, which must stay.
    if (ownsActive && activeId() == id)
        activeId().clear();
    ownsActive = false;
}

bool TourController::claim(const QString &id, const QList<TourStep> &steps)
{
    // A missing preference counts as not shown. An occupied place refuses even the same id, so a
    // tour asked for twice is not opened twice.
    if (steps.isEmpty() || !activeId().isEmpty() || prefs.flag(prefKey(id)).value_or(false))
        return false;
    activeId() = id;
    ownsActive = true;
    return true;
}

void TourController::showTourIfNeeded(const QString &id, const QList<TourStep> &steps, std::function<void()> done)
{
    auto finish = [done] {
        if (done)
            done();
    };
    // done also runs when the claim is refused, which lets a caller chain tours: the tab's tour
    // gets its turn even if the session tour was shown before.
    if (!claim(id, steps)) {
        finish();
        return;
    }
    openWhenClear(id, steps, finish);
}

bool TourController::clearToStart() const
{
    return splashFinished.value() && !setupOpenFlag.value() && !anyDialogOpen();
}

void TourController::openWhenClear(const QString &id, const QList<TourStep> &steps, std::function<void()> finish)
{
    // A workspace built ahead of its first state waits off screen; its controls are not there to
    // point at until it shows, so its tours wait for that too (a gone one ends below).
    waitUntil([this] { return !mounted() || (clearToStart() && shellView->isVisible()); },
              [this, id, steps, finish] {
                  // During settleMs the workspace can go or a dialog can open, so both are tested
                  // again afterwards.
                  after(settleMs, [this, id, steps, finish] {
                      if (!mounted()) {
                          release(id);
                          finish();
                          return;
                      }
                      // A dialog opened while the window settled: wait for it to close.
                      if (!clearToStart() || !shellView->isVisible()) {
                          // The claim is kept during this new wait, so other tours stay refused
                          // meanwhile.
                          openWhenClear(id, steps, finish);
                          return;
                      }
                      // Steps are filtered only now that the controls can be on screen: of five
                      // steps with two hidden controls, the overlay gets three.
                      QList<TourStep> kept;
                      for (const TourStep &s : steps) {
                          if (s.target && TourOverlay::pointable(s.target->widget(), shellView->window()))
                              kept.append(s);
                      }
                      if (kept.isEmpty()) {
                          // Not marked: a later trigger may find its controls.
                          release(id);
                          finish();
                          return;
                      }
                      // The overlay is a child of the window's overlay layer, not of this
                      // controller, so openOverlay is a guarded pointer and the destructor has to
                      // close it.
                      auto *overlay = new TourOverlay(kept, shellView, clock);
                      openOverlay = overlay;
                      openId = id;
                      // Release comes before finish because finish may claim the place for the
                      // next tour, as the session tour does for the tab's; in the other order that
                      // claim would be refused.
                      connect(overlay, &TourOverlay::closed, this, [this, id, finish] {
                          prefs.setFlag(prefKey(id), true);
                          release(id);
                          Q_EMIT tourClosed(id);
                          finish();
                      });
                      Q_EMIT tourOpened(id);
                  });
              });
}

void TourController::maybeTours()
{
    if (shell.takeToursReset()) {
        homeTourQueued = false;
        sessionTourQueued = false;
        tourTab.reset();
    }
    // Each call queues at most one sequence: first home, then the session's once there is one, and
    // only calls after that look at tab changes.
    if (!homeTourQueued) {
        homeTourQueued = true;
        after(0, [this] { homeSequence(); });
        return;
    }
    if (!sessionTourQueued) {
        if (shell.hasSession()) {
            sessionTourQueued = true;
            // Storing the current tab keeps the next call from taking it for a change, as
            // sessionSequence asks for that tab's tour itself. With chat stored, only a call that
            // finds another tab queues a tab tour.
            tourTab = shell.currentTab();
            after(0, [this] { sessionSequence(); });
        }
        return;
    }
    if (shell.hasSession()) {
        const QString tab = shell.currentTab();
        if (tab != tourTab) {
            tourTab = tab;
            after(0, [this, tab] { tabSequence(tab); });
        }
    }
}

void TourController::homeSequence()
{
    auto startHome = [this] {
        if (mounted())
            showTourIfNeeded(QStringLiteral("home"), Tours::home());
    };
    if (shell.isLocalMode() && !setupSeen(prefs)) {
        // The home tour waits behind the wizard from now on, so that a tour asked for meanwhile
        // (the session's) is dropped rather than coming first.
        const bool claimed = claim(QStringLiteral("home"), Tours::home());
        const QString home = QStringLiteral("home");
        waitUntil([this] { return splashFinished.value(); },
                  [this, startHome, claimed, home] {
                      if (!mounted()) {
                          if (claimed)
                              release(home);
                          return;
                      }
                      // The wizard may close after this controller is gone, so its callback tests
                      // a guarded pointer before using anything else it captured.
                      QPointer<TourController> self(this);
                      shell.showSetupWizard([self, startHome, claimed, home] {
                          if (!self)
                              return;
                          // With the place already claimed, the tour goes straight to
                          // openWhenClear, since showTourIfNeeded would be refused by that very
                          // claim. Without a claim, startHome tries for one again.
                          if (!claimed)
                              return startHome();
                          if (!self->mounted())
                              return self->release(home);
                          // Its texts in the language the wizard may have chosen.
                          self->openWhenClear(home, Tours::home(), [] {});
                      });
                  });
        return;
    }
    startHome();
}

void TourController::sessionSequence()
{
    after(sessionDelayMs, [this] {
        if (!mounted())
            return;
        showTourIfNeeded(QStringLiteral("session"), Tours::session(), [this] {
            if (!mounted())
                return;
            // Read only now, as another tab may have been selected while the session tour ran.
            const QString tab = shell.currentTab();
            showTourIfNeeded(QStringLiteral("tab_") + tab, Tours::tab(tab));
        });
    });
}

void TourController::tabSequence(const QString &tab)
{
    // A tab left within tabDelayMs gets no tour: going from chat to activity and on to a third tab
    // 300 ms later drops the activity tour here.
    after(tabDelayMs, [this, tab] {
        if (mounted() && shell.currentTab() == tab)
            showTourIfNeeded(QStringLiteral("tab_") + tab, Tours::tab(tab));
    });
}

void resetTours(PreferencesStore &prefs)
{
    // Walks a copy of the key list, since the loop removes entries. The queued flags of a live
    // controller are not touched here; maybeTours resets them when the shell reports a tours
    // reset.
    const QStringList keys = prefs.keys();
    for (const QString &k : keys)
        if (k.startsWith(prefPrefix))
            prefs.remove(k);
}

TourOverlay *TourController::overlay() const
{
    return openOverlay.data();
}
