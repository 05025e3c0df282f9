#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <functional>

// Rewrites the shell's output, as a stream, before the terminal library we build on (libvterm
// 0.1.4) reads it. Output is written by agents and the programs they run, so it is hostile input:
// - a control sequence with more than 16 arguments writes past the library's argument array (a
//   heap overwrite): such a sequence is dropped, except for text attributes (SGR), which are
//   split into sequences of at most 16 arguments that do the same;
// - sequences longer than a terminal ever needs (control sequences over 256 bytes, strings such as
//   titles over 4096 bytes) are dropped whole, never passed on unread;
// - a private mode sequence that sets or resets several modes at once ("CSI ? 1006 ; 1000 h",
//   as ncurses programs enable the mouse) acts on its first mode only; it is split into one
//   sequence per mode;
// - faint (SGR 2) and hidden (SGR 8) text are not kept at all; they are carried as alternate
//   fonts, which the library keeps per cell and nothing else uses: 9 faint, 8 hidden, 7 both.
//   "Normal intensity" (22), "revealed" (28) and a reset end them; a program's own font
//   choices (10-19) are left out, the font being ours.
// The library only ever sees an escape sequence this filter read whole and let through, so
// nothing the shell prints can make it parse more than the filter checked. A sequence cut
// between two chunks is held back until the rest arrives.
class VtermInputFixes
{
public:
    static constexpr int dimFont = 9;
    static constexpr int hiddenFont = 8;
    static constexpr int dimHiddenFont = 7;
    static constexpr int maxArguments = 16;
    static constexpr qsizetype maxControlSequence = 256;
    static constexpr qsizetype maxString = 4096;

    static bool isDim(int font) { return font == dimFont || font == dimHiddenFont; }
    static bool isHidden(int font) { return font == hiddenFont || font == dimHiddenFont; }

    // The terminal's current font (0-9) at this point of the stream, asked only after everything
    // given to the sink so far has reached the terminal.
    using PenFont = std::function<int()>;
    using Sink = std::function<void(QByteArrayView)>;

    explicit VtermInputFixes(PenFont penFont = {});

    // Hands the rewritten bytes to `sink`, in order, in one or more pieces.
    void process(QByteArrayView bytes, const Sink &sink);

private:
    enum class State {
        Text,
        Escape,            // after ESC
        EscapeIntermediate, // ESC and intermediate bytes, before the final byte
        Csi,               // ESC [ and its parameters
        String,            // OSC, DCS, APC, PM or SOS, before its end
        StringEscape,      // an ESC inside a string: "\" ends it, anything else too
    };

    void step(char c);
    void put(QByteArrayView bytes);
    void flush();
    void toText();
    // Reads a control sequence that lies whole at the start of `bytes` (which begin with ESC)
    // as the byte-wise reading would, without copying it; answers the bytes read, 0 for none.
    qsizetype wholeCsi(QByteArrayView bytes);
    void finishCsi();
    void putSgr(const QByteArray &params);
    void putPieces(const QList<QByteArray> &groups, char final, const QByteArray &prefix, int perSequence);
    int penFont();

    PenFont penFont_;
    const Sink *sink_ = nullptr;
    QByteArray out_;      // rewritten bytes not handed to the sink yet
    State state_ = State::Text;
    QByteArray pending_;  // the sequence read so far
    bool skipping_ = false; // the sequence under way is too long and is being dropped
};
