#include "core/terminal/vterm_input_fixes.h"

#include <QList>

#include <algorithm>
#include <cstring>

namespace {
constexpr char esc = '\x1b';
constexpr char bel = '\x07';
constexpr char can = '\x18';
constexpr char sub = '\x1a';
constexpr char del = '\x7f';
// Bytes of text handed to the sink as they are, without a copy into the output buffer.
constexpr qsizetype directRun = 4096;

bool isParameter(char c)
{
    return c >= 0x30 && c <= 0x3f;
}

bool isIntermediate(char c)
{
    return c >= 0x20 && c <= 0x2f;
}

bool isFinal(char c)
{
    return c >= 0x40 && c <= 0x7e;
}

bool isControl(char c)
{
    return uchar(c) < 0x20;
}

bool isStringStart(char c)
{
    return c == ']' || c == 'P' || c == '_' || c == '^' || c == 'X';
}

// The argument slots the library fills for a parameter text: one, and one more per separator.
int slotsOf(QByteArrayView params)
{
    const auto separator = [](char c) { return c == ';' || c == ':'; };
    return 1 + int(std::count_if(params.begin(), params.end(), separator));
}

// Whether text attributes pass through unchanged: no faint, hidden or font argument outside a
// colour group and no more argument slots than the library holds. The groups are read as
// putSgr reads them, so a sequence this lets through is one putSgr would write back unchanged.
bool sgrUnchanged(QByteArrayView params)
{
    if (slotsOf(params) > VtermInputFixes::maxArguments)
        return false;
    qsizetype skip = 0; // arguments still to go of a colour group
    bool colourKind = false; // the next argument says how many belong to the colour group
    qsizetype at = 0;
    for (bool more = true; more;) {
        const qsizetype end = params.indexOf(';', at);
        more = end >= 0;
        const QByteArrayView arg = params.sliced(at, (more ? end : params.size()) - at);
        at = end + 1;
        if (colourKind) {
            colourKind = false;
            skip = arg == "5" ? 1 : arg == "2" ? 3 : 0;
            continue;
        }
        if (skip > 0) {
            --skip;
            continue;
        }
        if ((arg == "38" || arg == "48" || arg == "58") && more) {
            colourKind = true;
            continue;
        }
        // A number as QByteArray::toInt reads it; anything else (sub-parameters) is kept as is.
        if (arg.isEmpty() || arg.size() > 9 || !std::all_of(arg.begin(), arg.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        int n = 0;
        for (char c : arg)
            n = n * 10 + (c - '0');
        if (n == 2 || n == 8 || n == 22 || n == 28 || (n >= 10 && n <= 19))
            return false;
    }
    return true;
}

int fontFor(bool dim, bool hidden)
{
    if (dim && hidden)
        return VtermInputFixes::dimHiddenFont;
    if (dim)
        return VtermInputFixes::dimFont;
    return hidden ? VtermInputFixes::hiddenFont : 0;
}
} // namespace

VtermInputFixes::VtermInputFixes(PenFont penFont) : penFont_(std::move(penFont)) {}

void VtermInputFixes::process(QByteArrayView bytes, const Sink &sink)
{
    sink_ = &sink;
    const char *data = bytes.data();
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i < size) {
        if (state_ == State::Text) {
            // Text runs up to the next escape as it is.
            const void *hit = std::memchr(data + i, esc, size_t(size - i));
            const qsizetype end = hit ? static_cast<const char *>(hit) - data : size;
            put(QByteArrayView(data + i, end - i));
            i = end;
            if (i == size)
                break;
            // Most sequences are short control sequences read whole from this piece.
            if (const qsizetype read = wholeCsi(QByteArrayView(data + i, size - i))) {
                i += read;
                continue;
            }
        }
        step(data[i]);
        ++i;
    }
    flush();
    sink_ = nullptr;
}

void VtermInputFixes::put(QByteArrayView bytes)
{
    if (bytes.size() >= directRun) {
        flush();
        (*sink_)(bytes);
        return;
    }
    out_.append(bytes);
}

void VtermInputFixes::flush()
{
    if (out_.isEmpty())
        return;
    (*sink_)(out_);
    out_.clear();
}

void VtermInputFixes::toText()
{
    pending_.clear();
    skipping_ = false;
    state_ = State::Text;
}

int VtermInputFixes::penFont()
{
    if (!penFont_)
        return 0;
    // The terminal has to have read everything before this sequence to know its pen.
    flush();
    return penFont_();
}

void VtermInputFixes::step(char c)
{
    // Bytes that mean the same inside every sequence: ESC starts a new one (an unfinished one is
    // dropped), CAN and SUB cancel it, other C0 controls act at once and the sequence goes on.
    const auto common = [this, c]() {
        if (c == esc) {
            pending_ = QByteArray(1, esc);
            skipping_ = false;
            state_ = State::Escape;
        } else if (c == can || c == sub) {
            toText();
            put(QByteArrayView(&c, 1));
        } else if (isControl(c)) {
            put(QByteArrayView(&c, 1));
        } else if (uchar(c) >= 0x80) {
            // Not part of any sequence: the sequence is dropped and the byte is text again.
            toText();
            put(QByteArrayView(&c, 1));
        }
        // DEL is ignored inside a sequence.
    };

    switch (state_) {
    case State::Text:
        if (c == esc) {
            pending_ = QByteArray(1, esc);
            state_ = State::Escape;
        } else {
            put(QByteArrayView(&c, 1));
        }
        return;
    case State::Escape:
        if (c == '[') {
            pending_.append(c);
            state_ = State::Csi;
        } else if (isStringStart(c)) {
            pending_.append(c);
            state_ = State::String;
        } else if (isIntermediate(c)) {
            pending_.append(c);
            state_ = State::EscapeIntermediate;
        } else if (c >= 0x30 && c <= 0x7e) {
            pending_.append(c);
            put(pending_);
            toText();
        } else {
            common();
        }
        return;
    case State::EscapeIntermediate:
        if (isIntermediate(c)) {
            if (!skipping_) {
                pending_.append(c);
                if (pending_.size() > maxControlSequence) {
                    skipping_ = true;
                    pending_.clear();
                }
            }
        } else if (c >= 0x30 && c <= 0x7e) {
            if (!skipping_) {
                pending_.append(c);
                put(pending_);
            }
            toText();
        } else {
            common();
        }
        return;
    case State::Csi:
        if (isParameter(c) || isIntermediate(c)) {
            if (!skipping_) {
                pending_.append(c);
                if (pending_.size() > maxControlSequence) {
                    skipping_ = true;
                    pending_.clear();
                }
            }
        } else if (isFinal(c)) {
            if (skipping_) {
                toText();
            } else {
                pending_.append(c);
                finishCsi();
            }
        } else {
            common();
        }
        return;
    case State::String:
        if (c == bel) {
            if (!skipping_) {
                pending_.append(c);
                put(pending_);
            }
            toText();
        } else if (c == esc) {
            state_ = State::StringEscape;
        } else if (c == can || c == sub) {
            toText();
            put(QByteArrayView(&c, 1));
        } else if (!skipping_) {
            pending_.append(c);
            if (pending_.size() > maxString) {
                skipping_ = true;
                pending_.clear();
            }
        }
        return;
    case State::StringEscape: {
        // "ESC \" ends the string; any other ESC ends it too and starts a sequence of its own.
        // The terminal is always given the string with a proper end.
        if (!skipping_)
            put(QByteArray(pending_ + "\x1b\\"));
        toText();
        if (c != '\\') {
            pending_ = QByteArray(1, esc);
            state_ = State::Escape;
            step(c);
        }
        return;
    }
    }
}

qsizetype VtermInputFixes::wholeCsi(QByteArrayView bytes)
{
    // Only a sequence that ends within this piece, has nothing but parameter and intermediate
    // bytes before its final byte and is well below the length limit; anything else goes
    // through the byte-wise reading, which knows every other case.
    constexpr qsizetype shortSequence = 64;
    if (bytes.size() < 3 || bytes[1] != '[')
        return 0;
    const qsizetype limit = std::min(bytes.size(), shortSequence);
    qsizetype end = 2;
    while (end < limit && (isParameter(bytes[end]) || isIntermediate(bytes[end])))
        ++end;
    if (end == limit || !isFinal(bytes[end]))
        return 0;
    const QByteArrayView seq = bytes.first(end + 1);
    const QByteArrayView body = seq.sliced(2, end - 2);
    const char final = bytes[end];
    const bool plain = std::all_of(body.begin(), body.end(), isParameter);
    const bool modes = (final == 'h' || final == 'l') && body.startsWith('?') && body.contains(';');
    const bool sgr = final == 'm' && (body.isEmpty() || (isParameter(body.front()) && body.front() < 0x3c));
    if (plain && (modes || (sgr && !body.isEmpty() && !sgrUnchanged(body)))) {
        pending_ = seq.toByteArray();
        finishCsi();
    } else if (slotsOf(body) <= maxArguments) {
        put(seq);
    }
    return seq.size();
}

void VtermInputFixes::finishCsi()
{
    const QByteArray seq = pending_;
    toText();
    const char final = seq.back();
    const QByteArray body = seq.mid(2, seq.size() - 3); // between "ESC [" and the final byte
    const bool plain = std::all_of(body.cbegin(), body.cend(), isParameter);
    if ((final == 'h' || final == 'l') && body.startsWith('?') && body.contains(';') && plain) {
        QList<QByteArray> modes = body.mid(1).split(';');
        modes.removeAll(QByteArray());
        putPieces(modes, final, QByteArrayLiteral("?"), 1);
        return;
    }
    const bool sgr = final == 'm' && (body.isEmpty() || (isParameter(body.front()) && body.front() < 0x3c));
    if (sgr && !body.isEmpty() && plain) {
        putSgr(body);
        return;
    }
    // Anything else with more arguments than the library holds has no use and is dropped.
    if (slotsOf(body) > maxArguments)
        return;
    put(seq);
}

// Text attributes, one argument group at a time: faint, hidden and fonts become our own font
// marks, and the arguments are cut into sequences the library can hold.
void VtermInputFixes::putSgr(const QByteArray &params)
{
    const QList<QByteArray> args = params.split(';');
    QList<QByteArray> groups;
    const auto keep = [&](const QByteArray &group) { groups.append(group); };
    // Faint and hidden as the pen has them at the start of the sequence, read only when needed.
    bool known = false, dim = false, hidden = false, marked = false;
    const auto readPen = [&]() {
        if (known)
            return;
        const int font = penFont();
        dim = isDim(font);
        hidden = isHidden(font);
        known = true;
    };
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QByteArray &a = args[i];
        // A colour given as 38/48/58 followed by 5;n or 2;r;g;b is one group, so that an index
        // or a channel of 2, 8 or 22 is left alone.
        if ((a == "38" || a == "48" || a == "58") && i + 1 < args.size()) {
            const qsizetype extra = args[i + 1] == "5" ? 2 : args[i + 1] == "2" ? 4 : 1;
            QList<QByteArray> colour;
            for (qsizetype k = 0; k <= extra && i + k < args.size(); ++k)
                colour.append(args[i + k]);
            keep(colour.join(';'));
            i += extra;
            continue;
        }
        if (a.contains(':')) {
            keep(a); // sub-parameters (a colour or an underline style)
            continue;
        }
        bool number = false;
        const int n = a.isEmpty() ? 0 : a.toInt(&number);
        if (!a.isEmpty() && !number) {
            keep(a);
            continue;
        }
        switch (n) {
        case 0:
            dim = hidden = false;
            known = true;
            keep(a);
            break;
        case 2:
            readPen();
            dim = true;
            marked = true;
            break;
        case 22:
            readPen();
            dim = false;
            marked = true;
            keep(a); // also ends bold
            break;
        case 8:
            readPen();
            hidden = true;
            marked = true;
            break;
        case 28:
            readPen();
            hidden = false;
            marked = true;
            break;
        default:
            if (n < 10 || n > 19)
                keep(a);
            break;
        }
    }
    if (marked)
        keep(QByteArray::number(10 + fontFor(dim, hidden)));
    putPieces(groups, 'm', QByteArray(), maxArguments);
}

// Writes the groups, in order, as few sequences as fit the library's argument slots, with at most
// `perSequence` groups each; a group that does not fit alone is dropped.
void VtermInputFixes::putPieces(const QList<QByteArray> &groups, char final, const QByteArray &prefix,
                                int perSequence)
{
    QByteArray piece;
    int used = 0, count = 0;
    const auto emitPiece = [&]() {
        if (count > 0)
            put(QByteArray("\x1b[" + prefix + piece + final));
        piece.clear();
        used = count = 0;
    };
    for (const QByteArray &group : groups) {
        const int need = slotsOf(group);
        if (need > maxArguments)
            continue;
        if (used + need > maxArguments || count == perSequence)
            emitPiece();
        if (count > 0)
            piece += ';';
        piece += group;
        used += need;
        ++count;
    }
    emitPiece();
}
