#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <functional>
#include <optional>
#include <utility>

// File references in the text agents write, made into links, and what a click on a link opens.

// ---- file links (pure) -----------------------------------------------------------------

// Percent-encoding of one URI component as ECMAScript's encodeURIComponent does it.
QString encodeUriComponent(const QString &s);
// The inverse; none when the text is not valid percent-encoded UTF-8. "+" stays "+".
std::optional<QString> decodeUriComponent(const QString &s);

// Rewrites every file reference outside code, links and web addresses into a Markdown link
// to "ztfile:<encoded path>[#L<line>]". `extraProtected` lists further spans (UTF-16 start,
// end) that are copied unchanged: the renderer passes indented and ~~~ code blocks, code
// spans of any fence length and raw HTML, which the plain pattern does not see.
QString linkFiles(const QString &text);
QString linkFiles(const QString &text, const QList<std::pair<qsizetype, qsizetype>> &extraProtected);
// Whether the text holds anything that reads as a file reference at all, outside code or not: a
// cheap test before the work of linkFiles.
bool mentionsFile(const QString &text);

struct LinkTarget {
  enum class Kind { None, File, Web } kind = Kind::None;
  QString path;              // File: decoded path
  std::optional<int> line;   // File: line when "#L" and an integer follow
  QUrl url;                  // Web: the http or https address
};
// What a link target means: a file link, a web address (http and https only), or nothing.
LinkTarget parseLinkTarget(const QString &target);

// What file links need from the application controller: the session, the API client, the
// preview pane, the toasts and the external browser. The controller implements it; the host
// must outlive the requests it starts (the controller lives as long as the application).
class LinkHost {
public:
  virtual ~LinkHost() = default;
  // The selected session id; empty when there is none.
  virtual QString sessionId() const = 0;
  virtual bool hasApi() const = 0;
  // GET a whole path ("/api/fs/resolve") with a query; exactly one of the callbacks runs.
  virtual void apiGet(const QString &path, const QUrlQuery &query, std::function<void(const QJsonValue &)> ok,
                      std::function<void(const QString &message)> fail) = 0;
  virtual void openPreview(const QString &path, std::optional<int> line) = 0;
  virtual void toastWarn(const QString &text) = 0;
  // Opens a web address in the external browser; the default asks the desktop.
  virtual void openExternal(const QUrl &url);
};

// Resolves a file reference with the backend and opens it in the preview pane; a failure
// shows a warning toast. Does nothing without a host, a session or an API client.
void openFileRef(LinkHost *host, const QString &path, std::optional<int> line = std::nullopt);
// The link handler of rendered Markdown: file links open in the preview, http and https
// addresses in the external browser, every other target does nothing.
void handleLink(LinkHost *host, const QString &target);
