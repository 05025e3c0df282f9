#include "ui/project/files/web_rules.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringList>

namespace WebRules {
namespace {
bool startsWithNoCase(const QByteArray &bytes, qsizetype at, const char *word)
{
    const QByteArrayView w(word);
    if (bytes.size() - at < w.size())
        return false;
    return QByteArrayView(bytes).sliced(at, w.size()).compare(w, Qt::CaseInsensitive) == 0;
}

bool isHtmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Where a comment that opens at `at` ends, as the HTML tokenizer ends it: at the first "-->"
// (also the "<!-->" and "<!--->" that close at once) or "--!>" after its opening; -1 when it
// does not end.
qsizetype commentEnd(const QByteArray &html, qsizetype at)
{
    const qsizetype plain = html.indexOf("-->", at + 2);
    const qsizetype bang = html.indexOf("--!>", at + 4);
    if (plain < 0 && bang < 0)
        return -1;
    if (bang < 0 || (plain >= 0 && plain < bang))
        return plain + 3;
    return bang + 4;
}

// Where the policy goes: after a doctype that only comments, processing instructions and blanks
// precede; else at the start (after a byte-order mark). Whatever is skipped is read the way the
// browser reads it, so that no markup can stand before the policy.
qsizetype policyPlace(const QByteArray &html, qsizetype start)
{
    qsizetype at = start;
    for (;;) {
        while (at < html.size() && isHtmlSpace(html[at]))
            ++at;
        if (startsWithNoCase(html, at, "<!--")) {
            const qsizetype end = commentEnd(html, at);
            if (end < 0)
                return start;
            at = end;
        } else if (startsWithNoCase(html, at, "<?")) {
            const qsizetype end = html.indexOf('>', at);
            if (end < 0)
                return start;
            at = end + 1;
        } else {
            break;
        }
    }
    if (!startsWithNoCase(html, at, "<!doctype"))
        return start;
    const qsizetype end = html.indexOf('>', at);
    return end < 0 ? start : end + 1;
}
} // namespace

QString schemeName() { return QStringLiteral("velquora-file"); }

QString projectHost() { return QStringLiteral("project"); }

QUrl urlFor(const QString &path)
{
    QUrl u;
    u.setScheme(schemeName());
    u.setHost(projectHost());
    u.setPath(QLatin1Char('/') + path);
    return u;
}

std::optional<QString> projectPathOf(const QUrl &url)
{
    if (url.scheme() != schemeName() || url.host() != projectHost())
        return std::nullopt;
    // Decoded once, as the backend will read it: "%2f" is a separator there, "%2e%2e" a step up.
    QString path = url.path(QUrl::FullyDecoded);
    if (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    if (path.startsWith(QLatin1Char('/')) || path.contains(QLatin1Char('\\')) || path.contains(QChar(0)) ||
        drive.match(path).hasMatch())
        return std::nullopt;
    QStringList kept;
    for (const QString &segment : path.split(QLatin1Char('/'))) {
        if (segment.isEmpty() || segment == QLatin1String("."))
            continue;
        if (segment == QLatin1String("..")) {
            if (kept.isEmpty())
                return std::nullopt;
            kept.removeLast();
            continue;
        }
        kept.append(segment);
    }
    return kept.join(QLatin1Char('/'));
}

bool mayRequest(const QUrl &url)
{
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("data") || scheme == QLatin1String("blob"))
        return true;
    return projectPathOf(url).has_value();
}

QByteArray contentPolicy()
{
    const QByteArray own = schemeName().toLatin1() + ": data: blob:";
    return "default-src " + own + "; script-src " + own + " 'unsafe-inline' 'unsafe-eval'; style-src " + own +
           " 'unsafe-inline'; form-action 'none'; base-uri " + schemeName().toLatin1() + ":";
}

QByteArray withContentPolicy(const QByteArray &html, QByteArray *charset)
{
    // The policy is ASCII; a UTF-16 document takes it as UTF-8, which it becomes.
    const QByteArray declared = charset ? charset->toLower() : QByteArray();
    const bool le = html.startsWith("\xFF\xFE"), be = html.startsWith("\xFE\xFF");
    if (le || be || declared.startsWith("utf-16")) {
        const bool bigEndian = be || declared == "utf-16be";
        QStringDecoder decode(bigEndian ? QStringDecoder::Utf16BE : QStringDecoder::Utf16LE,
                              QStringDecoder::Flag::Stateless);
        const QByteArray body = (le || be) ? html.mid(2) : html;
        QByteArray utf8 = QString(decode(body)).toUtf8();
        if (charset)
            *charset = "utf-8";
        return withContentPolicy(utf8, nullptr);
    }
    const qsizetype start = html.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    const QByteArray meta =
        "<meta http-equiv=\"Content-Security-Policy\" content=\"" + contentPolicy() + "\">";
    QByteArray out = html;
    out.insert(policyPlace(html, start), meta);
    return out;
}

QByteArray documentHeader() { return "X-Velquora-Document"; }

Serving servingOf(const QByteArray &mime, bool asDocument)
{
    if (mime == "text/html")
        return Serving::WithPolicy;
    if (!asDocument)
        return Serving::AsIs;
    // A document of any other kind that a browser renders with scripts of its own.
    if (mime == "application/xhtml+xml")
        return Serving::WithPolicy;
    if (mime == "image/svg+xml")
        return Serving::Picture;
    if (mime.endsWith("/xml") || mime.endsWith("+xml") || mime == "text/xsl" || mime.startsWith("multipart/"))
        return Serving::AsText;
    return Serving::AsIs;
}

QByteArray pictureDocument(const QUrl &picture)
{
    const QByteArray src = picture.toString(QUrl::FullyEncoded).toHtmlEscaped().toUtf8();
    return withContentPolicy("<!DOCTYPE html><html><body style=\"margin:0\"><img src=\"" + src + "\" alt=\"\"></body></html>");
}

} // namespace WebRules
