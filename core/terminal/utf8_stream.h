#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Decodes UTF-8 that arrives in pieces (socket frames, pipe reads): a character cut at the
// end of one piece is kept back and completed by the next; invalid bytes become U+FFFD and
// never swallow the bytes that follow them. (Qt 6.4's stateful QStringDecoder drops the byte
// after an unfinished sequence, so it cannot be used here.)
class Utf8Stream {
public:
    QString decode(QByteArrayView bytes);
    // Whatever is still held back, as replacement characters; the stream starts afresh.
    QString flush();

private:
    QByteArray pending_;
};
