#pragma once

#include <QPixmap>

// The application's logo (the window icon, the splash, the top bar, the connect screen). It is
// a large PNG whose decoding takes milliseconds: preload() decodes it on a worker thread as the
// start begins, and pixmap() then finds it ready.
namespace AppLogo {

// Starts decoding on a worker thread; later calls do nothing.
void preload();
// The logo at its full size, decoded once (here, when preload() was never called); null when
// the resource is missing. On the UI thread only.
QPixmap pixmap();

} // namespace AppLogo
