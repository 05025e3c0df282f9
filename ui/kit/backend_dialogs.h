#pragma once

#include "core/app_controller.h"
#include "core/backend/local_backend.h"
#include "ui/kit/dialogs.h"

#include <QJsonValue>
#include <QPlainTextEdit>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <optional>

class AppButton;

// Small tools around the backend that several screens open: the local backend's live log with
// stop and restart, the broker's status, and the backend's setting for a local HTTP proxy.

// ---- backend log -----------------------------------------------------------------------

// The supervisor's log as a selectable monospace block. It is filled once from the log when it
// opens and then only appends: lines that arrive within one frame are added in one step, the
// oldest beyond the supervisor's limit fall away, and the view follows the newest line unless
// the person has scrolled up to read.
class BackendLogView : public QPlainTextEdit {
  Q_OBJECT
public:
  explicit BackendLogView(LocalBackendImpl *backend, QWidget *parent = nullptr);

  // The lines shown, oldest first; empty while the "—" placeholder stands.
  QStringList lines() const;
  bool showsPlaceholder() const { return m_placeholder; }
  // Whether the view sits at (or within a few lines of) the newest line.
  bool atEnd() const;
  // Adds the lines that arrived since the last frame now (tests, and before a grab).
  void flush();
  // How many times the shown text was built whole; 1 after opening, unchanged by new lines.
  int fullBuilds() const { return m_fullBuilds; }

protected:
  void showEvent(QShowEvent *e) override;

private:
  void restyle();
  void showAll(const QStringList &log);
  void enqueue(const QString &line);

  QPointer<LocalBackendImpl> m_backend;
  QStringList m_pending;
  QTimer m_flushTimer;
  bool m_placeholder = false;
  bool m_shown = false;
  int m_fullBuilds = 0;
};

class BackendLogDialog : public ModalDialog {
  Q_OBJECT
public:
  BackendLogDialog(QWidget *context, AppController *app);

  BackendLogView *logView() const { return m_view; }
  // Present only when the backend was running or external as the dialog opened.
  AppButton *stopButton() const { return m_stop; }
  AppButton *restartButton() const { return m_restart; }
  AppButton *closeButtonBottom() const { return m_closeBottom; }

  void pressStop();
  void pressRestart();

private:
  void syncButtons();

  QPointer<AppController> m_app;
  QPointer<LocalBackendImpl> m_backend;
  BackendLogView *m_view = nullptr;
  AppButton *m_stop = nullptr;
  AppButton *m_restart = nullptr;
  AppButton *m_closeBottom = nullptr;
  bool m_stopBusy = false;
  bool m_restartBusy = false;
};

// The log of the local backend supervisor with "Stop local backend" (only when the backend was
// running or external at the time it opens) and "Restart local backend"; a click beside it closes
// it. Needs no connection. `onClosed` runs when it has closed. Returns the open dialog.
BackendLogDialog *backendLogDialog(QWidget *context, AppController *app, std::function<void()> onClosed = {});

// Whether "Stop local backend" can do something now: a backend runs (ours or external), one is
// starting, or a child of ours is still there after a failed start.
bool backendStopUseful(BackendStatus status, bool hasChild);

// ---- broker ----------------------------------------------------------------------------

// The text a status row shows for one value of the broker's answer: texts as they are, whole
// numbers without a fraction, "—" for a missing or null value.
QString brokerValueText(const QJsonValue &value);

// Reads GET /api/broker and shows it in the "Broker" form. Any failure (no connection, a failed
// request, an answer that is not an object) shows the toast "Broker status failed: {error}" and
// opens nothing; nothing opens either when `context` is no longer shown once the answer arrives.
// `onClosed` runs when the dialog has closed, or at once when none opens.
void brokerDialog(QWidget *context, AppController *app, std::function<void()> onClosed = {});

// ---- proxy -----------------------------------------------------------------------------

// The backend's setting for a local HTTP proxy that agents started from now on use.
struct ProxySetting {
  bool enabled = false;
  int port = 7890; // on 127.0.0.1; 7890 when the backend names none

  bool operator==(const ProxySetting &) const = default;
};

// The setting as the backend's answer to "proxy/get" gives it, or none when the answer is not an
// object or its "port" is neither missing nor a number an integer can hold.
std::optional<ProxySetting> proxySettingFromAnswer(const QJsonValue &answer);

// POSTs "proxy/get". Gives none without a connection (before returning) and for every failure,
// so the caller keeps its defaults.
void loadProxySetting(AppController *app, std::function<void(std::optional<ProxySetting>)> done);

// POSTs "proxy/save" and, on success, tells the person what it means in a toast (a warning when
// an enabled proxy's port has nothing listening). A failed request reaches `done` as a failure,
// with no toast of its own. `done` may be empty.
void saveProxySetting(AppController *app, const ProxySetting &setting, ActionDone done = {});
