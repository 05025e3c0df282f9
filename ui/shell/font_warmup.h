#pragma once

class QObject;

// Loading a font costs milliseconds the first time (fontconfig's matching, opening the file,
// decompressing the icon font) and the workspace's first frame loads about fifteen. While the
// first state is decoded on its own thread this thread is idle: this loads the fonts the
// workspace paints with most, one per turn of the loop so that other events go between them.
// Stops early when `context` is destroyed or `stillWaiting` turns false.
namespace FontWarmup {
void start(QObject *context, bool (*stillWaiting)(QObject *context));
} // namespace FontWarmup
