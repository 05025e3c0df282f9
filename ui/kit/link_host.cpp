/*
 * Passes the needs of file links (session, requests, preview, warnings) on to a set of callbacks.
 * forController() fills them from a controller, and they ask it for its client and session at each
 * call, so a changed connection is picked up without a new host. A missing callback counts as no
 * session, no connection or nothing to do, except that external links have a fallback.
 */
#include "ui/kit/link_host.h"

#include "core/net/api_client.h"
#include "core/app_controller.h"

#include <QPointer>

ApiLinkHost::ApiLinkHost(Hooks hooks, QObject *parent) : QObject(parent), m_hooks(std::move(hooks)) {}

ApiLinkHost *ApiLinkHost::forController(AppController *app) {
  // Becomes null when the controller is destroyed, so a hook called after that does nothing or
  // reports no connection.
  QPointer<AppController> c(app);
  Hooks h;
  h.api = [c]() -> ApiClient * { return c ? c->api() : nullptr; };
  h.sid = [c]() -> std::optional<QString> { return c ? c->sid() : std::nullopt; };
  h.openPreview = [c](const QString &path, std::optional<int> line) {
    if (c)
      c->openPreview(path, line);
  };
  h.toastWarn = [c](const QString &text) {
    if (c)
      c->toast(text, ToastKind::Warn);
  };
  return new ApiLinkHost(std::move(h), app);
}

QString ApiLinkHost::sessionId() const { return m_hooks.sid ? m_hooks.sid().value_or(QString()) : QString(); }

bool ApiLinkHost::hasApi() const { return m_hooks.api && m_hooks.api(); }

void ApiLinkHost::apiGet(const QString &path, const QUrlQuery &query, std::function<void(const QJsonValue &)> ok,
                         std::function<void(const QString &)> fail) {
  ApiClient *api = m_hooks.api ? m_hooks.api() : nullptr;
  if (!api) {
    // Runs before apiGet() returns, so callers must be ready for an immediate failure.
    fail(ApiClient::unreachableText());
    return;
  }
  ApiQuery q;
  for (const auto &[k, v] : query.queryItems(QUrl::FullyDecoded))
    q.append({k, QJsonValue(v)});
  api->get(path, q)->then(this, std::move(ok), [fail](const ApiException &e) { fail(e.message()); });
}

void ApiLinkHost::openPreview(const QString &path, std::optional<int> line) {
  if (m_hooks.openPreview)
    m_hooks.openPreview(path, line);
}

void ApiLinkHost::toastWarn(const QString &text) {
  if (m_hooks.toastWarn)
    m_hooks.toastWarn(text);
}

void ApiLinkHost::openExternal(const QUrl &url) {
  if (m_hooks.openExternal)
    m_hooks.openExternal(url);
  else
    LinkHost::openExternal(url);
}
