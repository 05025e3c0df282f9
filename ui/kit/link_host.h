#pragma once

#include "ui/kit/file_links.h"

#include <QObject>

#include <functional>
#include <optional>

class ApiClient;
class AppController;

// The link host of the application: resolves file links through the API client of the current
// connection and opens them in the preview pane. Answers that arrive after the host is gone
// are dropped, so a host may belong to a view as well as to the controller.
class ApiLinkHost : public QObject, public LinkHost {
  Q_OBJECT
public:
  struct Hooks {
    std::function<ApiClient *()> api;                                    // null: no connection
    std::function<std::optional<QString>()> sid;                         // none: no session
    std::function<void(const QString &, std::optional<int>)> openPreview;
    std::function<void(const QString &)> toastWarn;
    std::function<void(const QUrl &)> openExternal;                      // empty: the desktop's
  };
  explicit ApiLinkHost(Hooks hooks, QObject *parent = nullptr);
  // The host that reads everything from the controller; it lives as long as the controller.
  static ApiLinkHost *forController(AppController *app);

  QString sessionId() const override;
  bool hasApi() const override;
  void apiGet(const QString &path, const QUrlQuery &query, std::function<void(const QJsonValue &)> ok,
              std::function<void(const QString &message)> fail) override;
  void openPreview(const QString &path, std::optional<int> line) override;
  void toastWarn(const QString &text) override;
  void openExternal(const QUrl &url) override;

private:
  Hooks m_hooks;
};
