/*
 * Each piece is joined to the bytes held back before it, decoded up to the last whole character,
 * and the remainder is kept for the next call.
 */
#include "core/terminal/utf8_stream.h"

namespace {
// Where an unfinished character starts at the end of the bytes; their size when none does.
qsizetype unfinishedTail(const QByteArray &bytes)
{
    const qsizetype size = bytes.size();
    // Three bytes back is enough, as a lead byte four back has its whole character. With E2 82 at
    // the end, E2 needs 3 but has 2, so the cut falls before it.
    for (qsizetype back = 1; back <= 3 && back <= size; ++back) {
        const auto c = uchar(bytes.at(size - back));
        if ((c & 0xC0) == 0x80)
            continue;
        const qsizetype need = (c >= 0xF0 && c <= 0xF4) ? 4 : (c >= 0xE0 && c <= 0xEF) ? 3 : (c >= 0xC2 && c <= 0xDF) ? 2 : 1;
        return need > back ? size - back : size;
    }
    return size;
}
} // namespace

QString Utf8Stream::decode(QByteArrayView bytes)
{
    pending_.append(bytes.data(), bytes.size());
    const qsizetype complete = unfinishedTail(pending_);
    const QString text = QString::fromUtf8(QByteArrayView(pending_).first(complete));
    pending_.remove(0, complete);
    return text;
}

QString Utf8Stream::flush()
{
    const QString text = QString::fromUtf8(pending_);
    pending_.clear();
    return text;
}
