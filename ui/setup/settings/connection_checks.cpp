#include "ui/setup/settings/connection_checks.h"

#include "core/app_controller.h"
#include "core/text/i18n.h"
#include "ui/setup/remote/access_token.h"

#include <QUrl>

std::optional<int> portFromField(const QString &text) {
  const QString t = text.trimmed();
  if (t.isEmpty())
    return std::nullopt;
  for (const QChar c : t)
    if (!c.isDigit() || c.unicode() > 0x7f)
      return std::nullopt;
  bool ok = false;
  const int v = t.toInt(&ok, 10);
  if (!ok)
    return std::nullopt;
  return v;
}

namespace {
std::optional<int> validPort(const QString &field) {
  const auto port = portFromField(field);
  if (!port || *port < 1 || *port > 65535)
    return std::nullopt;
  return port;
}

bool lanTokenTooShort(const ConnectionDraft &draft) {
  return draft.lan && draft.token.trimmed().size() < AccessToken::minTypedLength;
}

// Only http and https servers with a host: anything else could never be reached and would be
// stored as the address of every later start.
bool remoteUrlValid(const QString &text) {
  const QUrl url(text.trimmed(), QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  const bool web = scheme == QLatin1String("http") || scheme == QLatin1String("https");
  return url.isValid() && web && !url.host().isEmpty() && url.port() != 0 && url.port() <= 65535;
}
} // namespace

std::optional<QString> connectionProblem(const ConnectionDraft &draft) {
  const QString token = draft.token.trimmed();
  if (draft.mode == ConnMode::Local) {
    if (!validPort(draft.port))
      return ::tr(QStringLiteral("Port 1–65535"));
    if (lanTokenTooShort(draft))
      return ::tr(QStringLiteral("LAN access needs an access token of at least 12 characters"));
  } else if (!remoteUrlValid(draft.url)) {
    return QStringLiteral("http://host:port");
  }
  // A token must travel in an HTTP header. Its length is a rule only for a backend this app
  // opens to the network (checked above): a remote server's token is that server's, and a local
  // backend without LAN access answers this computer alone.
  if (const auto problem = AppController::tokenProblem(token))
    return problem;
  return std::nullopt;
}

StoredConnection storedConnection(const ConnectionDraft &draft, const QString &savedUrl, int savedPort) {
  const bool local = draft.mode == ConnMode::Local;
  StoredConnection out;
  out.mode = draft.mode;
  out.token = draft.token.trimmed();
  out.dir = draft.dir.trimmed();
  out.url = local && !remoteUrlValid(draft.url) ? savedUrl : draft.url.trimmed();
  out.port = validPort(draft.port).value_or(savedPort);
  out.lan = draft.lan && !lanTokenTooShort(draft);
  return out;
}

bool draftRestartsBackend(const ConnectionDraft &draft, ConnMode savedMode, int savedPort, bool savedLan,
                          const QString &savedDir, int fallbackPort) {
  if (draft.mode != ConnMode::Local)
    return false;
  const int port = portFromField(draft.port).value_or(fallbackPort);
  return draft.mode != savedMode || port != savedPort || draft.lan != savedLan ||
         draft.token.trimmed() != draft.savedToken || draft.dir.trimmed() != savedDir;
}
