#pragma once

#include "ui/kit/clock.h"
#include "engine/plugins/preferences_store.h"
#include "ui/services/notifying_flag.h"
#include "ui/onboarding/tour_contents.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class TourOverlay;

// What the tours need to know of the workspace shell at the moment they ask.
class TourShell {
public:
    virtual ~TourShell() = default;
    virtual bool isLocalMode() const = 0;
    // Whether the dashboard state names a session.
    virtual bool hasSession() const = 0;
    // The selected main tab ("chat", "activity", …).
    virtual QString currentTab() const = 0;
    // Reads the controller's "tours reset" request and clears it.
    virtual bool takeToursReset() = 0;
    // Opens the first-run setup wizard (not forced) and calls closed once it has closed, or at
    // once when it does not open.
    virtual void showSetupWizard(std::function<void()> closed) = 0;
};

// Runs the onboarding tours of one workspace shell: the triggers the shell calls on every
// build, one tour at a time, each behind the splash and the setup wizard, each shown once.
class TourController : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 pollMs = 200;
    static constexpr qint64 settleMs = 450;
    static constexpr qint64 sessionDelayMs = 600;
    static constexpr qint64 tabDelayMs = 500;

    // shellWidget is the shell's view: tours open over its window and stop once it is gone.
    TourController(QWidget *shellWidget, TourShell &shell, PreferencesStore &prefs, Clock &clock,
                   NotifyingFlag &splashFinished, NotifyingFlag &setupOpen, QObject *parent = nullptr);
    // The same with the process-wide splash and setup flags and the real clock.
    TourController(QWidget *shellWidget, TourShell &shell, PreferencesStore &prefs, QObject *parent = nullptr);
    ~TourController() override;

    // The triggers; the shell calls this first thing in every build.
    void maybeTours();

    // Runs one tour unless it was shown already, another one is waiting or showing, or none of
    // its controls is on screen; done is called when it has closed or was dropped.
    void showTourIfNeeded(const QString &id, const QList<TourStep> &steps, std::function<void()> done = {});

    // The id of the one tour that is waiting or showing, empty when none.
    static QString activeTourId();
    // The preference that remembers that a tour was shown.
    static QString prefKey(const QString &id);

    // The overlay of the tour on screen, if any.
    TourOverlay *overlay() const;

Q_SIGNALS:
    void tourOpened(const QString &id);
    void tourClosed(const QString &id);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The workspace went (replaced or torn down): its tour goes with it, unmarked, so that it
    // plays again where the person can see it through.
    void dropOverlay();
    bool mounted() const { return !shellView.isNull() && !shownAway; }
    void waitUntil(std::function<bool()> condition, std::function<void()> then);
    // Splash gone, setup wizard closed and no dialog open: a tour may start.
    bool clearToStart() const;
    // Waits until clear, lets the window settle, and opens the tour if it is still clear.
    void openWhenClear(const QString &id, const QList<TourStep> &steps, std::function<void()> finish);
    void after(qint64 ms, std::function<void()> fn);
    // Takes the one place of a waiting or showing tour for this one, unless it has no steps, was
    // shown already or another tour holds the place.
    bool claim(const QString &id, const QList<TourStep> &steps);
    void release(const QString &id);
    void homeSequence();
    void sessionSequence();
    void tabSequence(const QString &tab);

    QPointer<QWidget> shellView;
    TourShell &shell;
    PreferencesStore &prefs;
    Clock &clock;
    NotifyingFlag &splashFinished;
    NotifyingFlag &setupOpenFlag;
    QPointer<TourOverlay> openOverlay;
    QString openId;
    bool shownAway = false;
    bool ownsActive = false;

    bool homeTourQueued = false;
    bool sessionTourQueued = false;
    std::optional<QString> tourTab;
};

// Forgets every tour that was shown, so all of them play again.
void resetTours(PreferencesStore &prefs);
