#include "core/terminal/vterm_input_fixes.h"

#include <QList>

#include <algorithm>

namespace {
constexpr char esc = '\x1b';
// Longer control sequences are passed on as they are.
constexpr qsizetype maxSequence = 256;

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

// "2" (faint) becomes "19" (font 9); "22" (normal intensity) also selects the primary font.
// Colour arguments (38/48/58 followed by 5;n or 2;r;g;b) are skipped, so that a colour index
// or a channel of 2 or 22 is left alone.
QByteArray rewriteSgr(const QByteArray &params)
{
    const QList<QByteArray> args = params.split(';');
    QList<QByteArray> out;
    bool changed = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QByteArray &a = args[i];
        if ((a == "38" || a == "48" || a == "58") && i + 1 < args.size()) {
            const qsizetype extra = args[i + 1] == "5" ? 2 : args[i + 1] == "2" ? 4 : 1;
            for (qsizetype k = 0; k <= extra && i + k < args.size(); ++k)
                out.append(args[i + k]);
            i += extra;
            continue;
        }
        if (a == "2" || a == "02") {
            out.append("19");
            changed = true;
        } else if (a == "22") {
            out.append("22");
            out.append("10");
            changed = true;
        } else {
            out.append(a);
        }
    }
    return changed ? out.join(';') : params;
}
} // namespace

QByteArray VtermInputFixes::process(QByteArrayView bytes)
{
    // Most output holds no control sequence to look at.
    if (state_ == State::Text && !bytes.contains(esc))
        return bytes.toByteArray();
    QByteArray out;
    out.reserve(bytes.size() + pending_.size());
    for (const char c : bytes) {
        switch (state_) {
        case State::Text:
            if (c == esc) {
                pending_ = QByteArray(1, c);
                state_ = State::Escape;
            } else {
                out.append(c);
            }
            break;
        case State::Escape:
            if (c == '[') {
                pending_.append(c);
                state_ = State::Csi;
            } else {
                out.append(pending_);
                pending_.clear();
                state_ = State::Text;
                if (c == esc) {
                    pending_ = QByteArray(1, c);
                    state_ = State::Escape;
                } else {
                    out.append(c);
                }
            }
            break;
        case State::Csi:
            if (isParameter(c) || isIntermediate(c)) {
                pending_.append(c);
                if (pending_.size() > maxSequence) {
                    out.append(pending_);
                    pending_.clear();
                    state_ = State::Text;
                }
            } else if (isFinal(c)) {
                pending_.append(c);
                finishCsi(out);
            } else {
                // Anything else ends the sequence unchanged; the library sees the same bytes.
                out.append(pending_);
                pending_.clear();
                state_ = State::Text;
                if (c == esc) {
                    pending_ = QByteArray(1, c);
                    state_ = State::Escape;
                } else {
                    out.append(c);
                }
            }
            break;
        }
    }
    return out;
}

void VtermInputFixes::finishCsi(QByteArray &out)
{
    const QByteArray seq = pending_;
    pending_.clear();
    state_ = State::Text;
    const char final = seq.back();
    QByteArray body = seq.mid(2, seq.size() - 3); // between "ESC [" and the final byte
    const bool plain = !body.isEmpty() && std::all_of(body.cbegin(), body.cend(), isParameter);
    if ((final == 'h' || final == 'l') && body.startsWith('?') && body.contains(';') && plain) {
        for (const QByteArray &mode : body.mid(1).split(';')) {
            if (!mode.isEmpty())
                out.append("\x1b[?" + mode + final);
        }
        return;
    }
    const bool sgr = final == 'm' && (body.isEmpty() || (isParameter(body.front()) && body.front() < 0x3c));
    if (sgr && !body.isEmpty() && plain) {
        out.append("\x1b[" + rewriteSgr(body) + 'm');
        return;
    }
    out.append(seq);
}
