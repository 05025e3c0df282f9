#pragma once

#include "ui/setup/settings/connection_checks.h"
#include "ui/kit/backend_dialogs.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class AppButton;
class AppController;
class QLineEdit;
class SwitchRow;
class ToneLabel;

// The Connection section: where the backend runs, its port, folder and access token, LAN access
// and the agents' proxy. Nothing applies while the person edits; "Save and reconnect" checks the
// entries in order, asks before a restart that stops agents, saves the proxy when it changed,
// stores the settings, and reports the reconnection as it really went.
class ConnectionSection : public QWidget {
  Q_OBJECT
public:
  explicit ConnectionSection(AppController *app, QWidget *parent = nullptr);

  void setMode(ConnMode mode);
  void setLan(bool on);
  void setProxyOn(bool on);
  void save();

  ConnMode mode() const { return m_mode; }
  QLineEdit *urlField() const { return m_url; }
  QLineEdit *tokenField() const { return m_token; }
  QLineEdit *portField() const { return m_port; }
  QLineEdit *dirField() const { return m_dir; }
  QLineEdit *proxyPortField() const { return m_proxyPort; }
  AppButton *saveButton() const { return m_save; }
  AppButton *logButton() const { return m_log; }
  QWidget *proxyGroup() const { return m_proxyGroup; }
  QWidget *lanGroup() const { return m_lanGroup; }
  bool saving() const { return m_saving; }
  QString errorText() const;
  const std::optional<ProxySetting> &loadedProxy() const { return m_proxy; }

  // How long a reconnection may take before it counts as failed.
  void setReconnectTimeoutMs(int ms) { m_reconnectTimeoutMs = ms; }
  // Replaces the folder picker (tests); answers the chosen folder or none.
  static void setFolderPicker(std::function<std::optional<QString>(QWidget *)> picker);

private:
  void sync();
  void fail(const QString &text);
  void finish();
  void afterChecks(const ConnectionDraft &draft);
  void storeAndReconnect(const ConnectionDraft &draft);
  void awaitReconnect(std::function<void(std::optional<QString>)> done);
  ConnectionDraft draft() const;

  QPointer<AppController> m_app;
  ConnMode m_mode;
  bool m_lan;
  bool m_proxyOn = false;
  std::optional<ProxySetting> m_proxy;
  bool m_saving = false;
  int m_reconnectTimeoutMs = 20000;

  AppButton *m_local;
  AppButton *m_remote;
  QWidget *m_urlRow;
  QWidget *m_portRow;
  QWidget *m_dirRow;
  QLineEdit *m_url;
  QLineEdit *m_token;
  QLineEdit *m_port;
  QLineEdit *m_dir;
  QWidget *m_lanGroup;
  SwitchRow *m_lanSwitch;
  QWidget *m_proxyGroup;
  SwitchRow *m_proxySwitch = nullptr;
  QWidget *m_proxyPortRow = nullptr;
  QLineEdit *m_proxyPort;
  ToneLabel *m_error;
  AppButton *m_save;
  AppButton *m_log;
};
