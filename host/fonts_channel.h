#pragma once

#include <memory>

class BinaryMessenger;
class MethodChannel;

// "velquora/fonts": answers "families" with the installed font families in the font database's
// order; every other method is not implemented.
std::unique_ptr<MethodChannel> attachFontsChannel(BinaryMessenger *messenger);
