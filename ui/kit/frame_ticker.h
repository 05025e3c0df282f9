#pragma once

#include "ui/kit/anim.h"

#include <QObject>

// Drives repaints while something animates: one frame signal per tick of the kit's animation
// clock, and no timer at all once stopped. Animated values are computed from a Clock by their
// owners; the ticker only says when to look again.
class FrameTicker : public QObject {
    Q_OBJECT
public:
    explicit FrameTicker(QObject *parent = nullptr);

    void start();
    void stop();
    bool isRunning() const;

Q_SIGNALS:
    void frame();

private:
    // An open-ended value on the shared clock; its steps are the frames.
    AnimatedValue pulse{nullptr};
};
