#pragma once

#include <QJsonObject>
#include <QPointer>
#include <QWidget>

#include <optional>

class AppButton;
class AppController;
class LinkRow;
class QVBoxLayout;

// "Watch from anywhere": the links that open the web version of the app on this computer, in
// the local network and through a temporary public tunnel, and the access token they carry.
// The sharing state is read and changed with share/status, share/start and share/stop; a new
// token (or LAN access) restarts the local backend through the connection settings, after the
// person agreed to what stops with it.
class RemoteAccessPanel : public QWidget {
  Q_OBJECT
public:
  explicit RemoteAccessPanel(AppController *app, QWidget *parent = nullptr);

  const std::optional<QJsonObject> &shareStatus() const { return m_status; }
  const QString &error() const { return m_error; }
  bool busy() const { return m_busy; }

  // what: "status", "start" or "stop".
  void load(const QString &what = QStringLiteral("status"));
  // Asks first, then makes a new token and has the backend restarted with it (and LAN access
  // on when lan); refused with an explanation when this app did not start the backend.
  void makeToken(bool lan = false);

  // The panel's buttons by role: "token", "lan", "check", "start", "stop"; null when not shown.
  AppButton *button(const QString &role) const;
  QList<LinkRow *> linkRows() const;
  // The texts shown, in order (for tests and the screenshots' captions).
  QStringList shownTexts() const;
  // Milliseconds between the reconnection after a token change and the status reload.
  void setSettleMs(int ms) { m_settleMs = ms; }

protected:
  void showEvent(QShowEvent *e) override;

private:
  void rebuild();
  void saveToken(bool lan);
  QWidget *group(const QString &title, const QString &subtitle, QWidget *content);
  QWidget *tokenStep();
  QWidget *lanStep();
  QWidget *tunnelStep();
  QWidget *localStep();
  AppButton *makeButton(const QString &role, const QString &text, bool filled);

  QPointer<AppController> m_app;
  std::optional<QJsonObject> m_status;
  QString m_error;
  bool m_busy = false;
  bool m_loadedOnce = false;
  bool m_starting = false; // the tunnel start runs (its button says so)
  int m_settleMs = 2000;
  QVBoxLayout *m_layout;
  QPointer<QWidget> m_content;
};
