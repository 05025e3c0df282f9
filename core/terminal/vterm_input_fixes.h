#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Rewrites the shell's output, as a stream, where the terminal library we build on (libvterm
// 0.1.4) would get it wrong:
// - a private mode sequence that sets or resets several modes at once ("CSI ? 1006 ; 1000 h",
//   as ncurses programs enable the mouse) acts on its first mode only; it is split into one
//   sequence per mode;
// - faint text (SGR 2) is not kept at all; it is carried as the alternate font 9 (SGR 19),
//   which the library keeps per cell and nothing else uses, and "normal intensity" (SGR 22)
//   also selects the primary font again. A cell whose font is 9 is drawn dim.
// A sequence cut between two chunks is held back until the rest arrives.
class VtermInputFixes
{
public:
    static constexpr int dimFont = 9;

    QByteArray process(QByteArrayView bytes);

private:
    enum class State { Text, Escape, Csi };
    void finishCsi(QByteArray &out);

    State state_ = State::Text;
    QByteArray pending_; // an escape sequence not finished yet
};
