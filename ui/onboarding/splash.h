#pragma once

#include "ui/kit/clock.h"
#include "ui/services/notifying_flag.h"
#include "ui/onboarding/splash_timeline.h"

#include <QPointer>
#include <QWidget>

class FrameTicker;
class SplashCard;

// The home view of the application: wraps the root's view (the workspace or the connect
// screen) and lays the animated title card over it while the application starts. The card
// always plays its intro, waits (with a circling arc) until the root says it is ready or the
// safety limit passes, then fades out and sets LaunchSplash::finished().
class LaunchSplash : public QWidget {
    Q_OBJECT
public:
    explicit LaunchSplash(QWidget *parent = nullptr, Clock &clock = Clock::system(),
                          NotifyingFlag &finishedFlag = LaunchSplash::finished(),
                          qint64 intro = SplashTimeline::defaultIntro,
                          qint64 outro = SplashTimeline::defaultOutro,
                          qint64 maxWait = SplashTimeline::defaultMaxWait);
    ~LaunchSplash() override;

    // True once any splash of this process has faded out; never set back.
    static NotifyingFlag &finished();

    // The view to reveal. The splash takes ownership and deletes a child it replaces.
    // It stays hidden until the root is ready (or the safety limit passed), so the root may
    // also hand it over only once it is ready.
    void setChild(QWidget *child);
    QWidget *child() const { return childView.data(); }

    // The root's ready flag, set again on every change of the controller.
    void setReady(bool ready);

    const SplashTimeline &timeline() const { return *line; }
    // Whether the animation clock is running (it stops for good once the fade is over).
    bool isAnimating() const;
    // The title card while it is shown; gone once the fade has completed.
    QWidget *card() const;
    // Whether the card still hides the child entirely: true until its fade begins.
    bool covers() const { return !uncovered; }

Q_SIGNALS:
    // The card begins to fade (or is gone at once): the child can be seen from now on.
    void uncovering();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void syncChild();
    void onPhase(SplashTimeline::Phase phase);

    SplashTimeline *line;
    FrameTicker *ticker;
    SplashCard *titleCard;
    QPointer<QWidget> childView;
    NotifyingFlag &finishedFlag;
    bool uncovered = false;
};
