#include "ui/frame_ticker.h"

FrameTicker::FrameTicker(QObject *parent) : QObject(parent)
{
    // Qt's animations share one unified timer, so every running ticker rides the same clock.
    anim.setStartValue(0.0);
    anim.setEndValue(1.0);
    anim.setDuration(1000);
    anim.setLoopCount(-1);
    connect(&anim, &QVariantAnimation::valueChanged, this, [this] { Q_EMIT frame(); });
}

void FrameTicker::start()
{
    if (anim.state() != QAbstractAnimation::Running)
        anim.start();
}

void FrameTicker::stop()
{
    anim.stop();
}

bool FrameTicker::isRunning() const
{
    return anim.state() == QAbstractAnimation::Running;
}
