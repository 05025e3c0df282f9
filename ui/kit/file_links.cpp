/*
 * Turns file names in Markdown text into links with the scheme ztfile: and acts on links that are
 * clicked. linkFiles walks the text from one protected span to the next, copies those spans
 * unchanged and rewrites the file names between them. Clicked targets take the way back:
 * parseLinkTarget undoes the encoding, and handleLink sends web addresses to the desktop or host
 * and files to openFileRef, which asks the server for the real path before opening the preview.
 */
#include "ui/kit/file_links.h"

#include "core/text/i18n.h"

#include <QDesktopServices>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

// Code, Markdown links and images, and web addresses are never rewritten.
const QRegularExpression &protectRe() {
  static const QRegularExpression re = [] {
    // Fenced blocks must be tried before inline code, which cannot cross a line: it would take the
    // first two backticks of a fence as empty code and leave the block's lines open to rewriting.
    QRegularExpression r(QStringLiteral("```[\\s\\S]*?```|`[^`\\n]*`|!?\\[[^\\]\\n]*\\]\\([^)\\s]+\\)|https?://\\S+"),
                         QRegularExpression::UseUnicodePropertiesOption);
    r.optimize();
    return r;
  }();
  return re;
}

// A file name with a known extension, optionally with folders and ":line".
const QRegularExpression &fileRe() {
  static const QRegularExpression re = [] {
    const QString head = QStringLiteral(
        "(?<![\\p{L}\\p{N}_/.@\\-])((?:~/|\\.{1,2}/|/)?(?:[\\p{L}\\p{N}_@.\\-]+/)*[\\p{L}\\p{N}_@\\-][\\p{L}\\p{N}_@.\\-]*\\.(?:");
    const QString exts = QStringLiteral(
        "md|markdown|mdx|txt|rst|pdf|docx?|odt|rtf|xlsx?|ods|pptx?|odp|csv|tsv|json|jsonl|ya?ml|toml|ini|cfg|conf|xml|"
        "html?|css|scss|less|js|mjs|cjs|jsx|ts|tsx|vue|svelte|py|ipynb|r|rmd|qmd|jl|rb|go|rs|java|kt|swift|c|h|cc|cpp|"
        "hpp|cs|php|sh|bash|zsh|ps1|sql|lua|dart|scala|tex|bib|log|png|jpe?g|gif|webp|svg|bmp|avif|tiff?|mp3|wav|ogg|"
        "m4a|flac|mp4|webm|mov|zip|gz|tgz|tar|lock|env|fa|fasta|fastq|gff|gtf|bed|vcf|sam|rds|parquet");
    // Line numbers are ASCII digits, as in the pattern engines of the web.
    const QString tail = QStringLiteral("))(?::([0-9]+))?(?![\\p{L}\\p{N}_/\\-])");
    // Group 1 is the path, group 2 the line number. The lookahead in the tail makes the order of
    // the extensions harmless: for "a.jsonl" the alternative "json" matches first, is refused
    // because a letter follows, and "jsonl" is taken.
    QRegularExpression r(head + exts + tail,
                         QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    r.optimize();
    return r;
  }();
  return re;
}

// Appends the part to out with its file names linked: "see src/a.md:12" becomes "see
// [src/a.md:12](ztfile:src%2Fa.md#L12)".
void linkPlain(const QString &part, QString &out) {
  qsizetype last = 0;
  auto it = fileRe().globalMatch(part);
  while (it.hasNext()) {
    const QRegularExpressionMatch m = it.next();
    out += QStringView(part).mid(last, m.capturedStart() - last);
    out += QLatin1Char('[') + m.captured(0) + QStringLiteral("](ztfile:") + encodeUriComponent(m.captured(1));
    // The start is -1 when the name had no line number.
    if (m.capturedStart(2) >= 0)
      out += QStringLiteral("#L") + m.captured(2);
    out += QLatin1Char(')');
    last = m.capturedEnd();
  }
  out += QStringView(part).mid(last);
}

// A plain part, split further by the extra protected spans that overlap it.
void linkPart(const QString &text, qsizetype a, qsizetype b,
              const QList<std::pair<qsizetype, qsizetype>> &extra, QString &out) {
  // Needs the extra spans in ascending order; they may overlap. For the range 0 to 20 with spans
  // 5–8 and 7–10, 0–5 is linked, 5–8 and then 8–10 are copied, and 10–20 is linked.
  qsizetype pos = a;
  for (const auto &[s, e] : extra) {
    if (e <= pos || s >= b)
      continue;
    const qsizetype ps = std::max(s, pos), pe = std::min(e, b);
    if (ps > pos)
      linkPlain(text.mid(pos, ps - pos), out);
    out += QStringView(text).mid(ps, pe - ps);
    pos = pe;
  }
  if (pos < b)
    linkPlain(text.mid(pos, b - pos), out);
}

bool isHex(QChar c) {
  return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
         (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

} // namespace

QString encodeUriComponent(const QString &s) {
  // These five characters stay as they are, as in JavaScript's encodeURIComponent.
  return QString::fromLatin1(QUrl::toPercentEncoding(s, QByteArrayLiteral("!*'()")));
}

std::optional<QString> decodeUriComponent(const QString &s) {
  for (qsizetype i = 0; i < s.size(); ++i) {
    if (s.at(i) != QLatin1Char('%'))
      continue;
    // fromPercentEncoding does not report errors, so a broken escape such as "%4" or "%zz" is
    // refused beforehand.
    if (i + 2 >= s.size() || !isHex(s.at(i + 1)) || !isHex(s.at(i + 2)))
      return std::nullopt;
    i += 2;
  }
  const QByteArray bytes = QByteArray::fromPercentEncoding(s.toUtf8());
  const QString out = QString::fromUtf8(bytes);
  // Bytes that are not UTF-8 come back as replacement characters: not valid encoding.
  if (out.toUtf8() != bytes)
    return std::nullopt;
  return out;
}

QString linkFiles(const QString &text) { return linkFiles(text, {}); }

// Looks at the raw text, protected spans included, so true does not mean that linkFiles would
// change it.
bool mentionsFile(const QString &text) { return fileRe().match(text).hasMatch(); }

QString linkFiles(const QString &text, const QList<std::pair<qsizetype, qsizetype>> &extraProtected) {
  auto extra = extraProtected;
  // linkPart relies on this order.
  std::sort(extra.begin(), extra.end());
  QString out;
  out.reserve(text.size() + text.size() / 4);
  qsizetype last = 0;
  auto it = protectRe().globalMatch(text);
  while (it.hasNext()) {
    const QRegularExpressionMatch m = it.next();
    linkPart(text, last, m.capturedStart(), extra, out);
    out += m.capturedView(0);
    last = m.capturedEnd();
  }
  linkPart(text, last, text.size(), extra, out);
  return out;
}

LinkTarget parseLinkTarget(const QString &target) {
  LinkTarget t;
  if (target.isEmpty())
    return t;
  if (target.startsWith(QLatin1String("ztfile:"))) {
    const QString rest = target.mid(7);
    // The encoding writes "#" in a path as %23, so in a link made here the first "#L" is the line
    // mark.
    const qsizetype hash = rest.indexOf(QLatin1String("#L"));
    QString pathPart = rest;
    if (hash >= 0) {
      pathPart = rest.left(hash);
      bool ok = false;
      const int line = rest.mid(hash + 2).toInt(&ok);
      // A mark without a valid number is still cut from the path, but gives no line: "a.md#Lx"
      // names a.md.
      if (ok)
        t.line = line;
    }
    // A target written by hand may not be valid encoding; it then names the path as written.
    t.path = decodeUriComponent(pathPart).value_or(pathPart);
    t.kind = LinkTarget::Kind::File;
    return t;
  }
  const QUrl url(target, QUrl::StrictMode);
  if (!url.isValid())
    return t;
  const QString scheme = url.scheme().toLower();
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
    return t;
  t.kind = LinkTarget::Kind::Web;
  t.url = url;
  return t;
}

void LinkHost::openExternal(const QUrl &url) { QDesktopServices::openUrl(url); }

// Does nothing without a host, a session or an API. The line is not sent to the server but kept
// for the preview. Both callbacks hold the plain host pointer, so the host must be alive when they
// run.
void openFileRef(LinkHost *host, const QString &path, std::optional<int> line) {
  if (!host || host->sessionId().isEmpty() || !host->hasApi())
    return;
  QUrlQuery q;
  q.addQueryItem(QStringLiteral("session_id"), host->sessionId());
  q.addQueryItem(QStringLiteral("path"), path);
  host->apiGet(
      QStringLiteral("/api/fs/resolve"), q,
      [host, line](const QJsonValue &answer) {
        const QJsonValue p = answer.toObject().value(QStringLiteral("path"));
        if (!answer.isObject() || !p.isString()) {
          host->toastWarn(::tr(QStringLiteral("Unexpected answer from the server")));
          return;
        }
        host->openPreview(p.toString(), line);
      },
      [host](const QString &message) { host->toastWarn(::tr(message)); });
}

// Without a host a file link does nothing, while a web address still opens through the desktop.
void handleLink(LinkHost *host, const QString &target) {
  const LinkTarget t = parseLinkTarget(target);
  switch (t.kind) {
  case LinkTarget::Kind::None:
    return;
  case LinkTarget::Kind::File:
    openFileRef(host, t.path, t.line);
    return;
  case LinkTarget::Kind::Web:
    if (host)
      host->openExternal(t.url);
    else
      QDesktopServices::openUrl(t.url);
    return;
  }
}
