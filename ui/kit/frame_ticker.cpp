/*
 * Emits frame() from a pulse value animated for as long as an int allows; start leaves a running
 * pulse alone, stop jumps it to 0.
 */
#include "ui/kit/frame_ticker.h"

#include <limits>

FrameTicker::FrameTicker(QObject *parent) : QObject(parent)
{
    pulse.onStep = [this](double) {
        if (pulse.animating())
            Q_EMIT frame();
    };
}

void FrameTicker::start()
{
    if (pulse.animating())
        return;
    pulse.jumpTo(0);
    pulse.animateTo(1.0, std::numeric_limits<int>::max(), QEasingCurve::Linear);
}

void FrameTicker::stop()
{
    pulse.jumpTo(0);
}

bool FrameTicker::isRunning() const
{
    return pulse.animating();
}
