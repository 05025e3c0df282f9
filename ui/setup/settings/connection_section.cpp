/*
 * Edits how the program reaches its backend, and saves the result in stages. save() takes the
 * fields as a draft and checks it, asks before a restart that would stop agents, then
 * afterChecks() stores a changed proxy setting, storeAndReconnect() the connection, and
 * awaitReconnect() reports how the new connection turned out. Later stages work on the draft taken
 * at the start. m_saving spans all stages, which makes fail() and finish() the ways back to a
 * usable save button, and sync() carries the members over to the widgets.
 */
#include "ui/setup/settings/connection_section.h"

#include "core/app_controller.h"
#include "core/backend/local_backend.h"
#include "core/text/i18n.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/fields.h"
#include "ui/kit/focus_guard.h"
#include "ui/kit/style.h"
#include "ui/kit/widgets.h"
#include "ui/setup/remote/access_token.h"
#include "ui/setup/settings/setting_blocks.h"
#include "ui/services/shell_services.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Shared by all sections. While it is empty, the choose button opens the system's folder dialog.
std::function<std::optional<QString>(QWidget *)> &folderPicker() {
  static std::function<std::optional<QString>(QWidget *)> picker;
  return picker;
}

QString withoutException(QString text) {
  const QString prefix = QStringLiteral("Exception: ");
  if (const auto at = text.indexOf(prefix); at >= 0)
    text.remove(at, prefix.size());
  return text;
}

QLineEdit *field(const QString &text, const QString &hint, QWidget *parent) {
  auto *f = new QLineEdit(text, parent);
  dec(f, hint);
  return f;
}
} // namespace

// Passing an empty function brings the system dialog back.
void ConnectionSection::setFolderPicker(std::function<std::optional<QString>(QWidget *)> picker) {
  folderPicker() = std::move(picker);
}

// app must not be null: its saved values fill the fields here. The widgets of both modes are
// created at once and sync() hides those of the other mode, so switching back and forth keeps what
// was typed.
ConnectionSection::ConnectionSection(AppController *app, QWidget *parent)
    : QWidget(parent), m_app(app), m_mode(app->mode()), m_lan(app->lan()) {
  auto *col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);

  // ---- where the backend runs
  auto *where = new QWidget;
  auto *wcol = new QVBoxLayout(where);
  wcol->setContentsMargins(0, 0, 0, 0);
  wcol->setSpacing(10);
  auto *segment = new QHBoxLayout;
  segment->setSpacing(0);
  m_local = settingsButton(::tr(QStringLiteral("Local backend")), false, where);
  m_remote = settingsButton(::tr(QStringLiteral("Remote server")), false, where);
  m_local->setIconName(QStringLiteral("terminal"));
  m_remote->setIconName(QStringLiteral("cloud"));
  segment->addWidget(m_local);
  segment->addWidget(m_remote);
  segment->addStretch(1);
  wcol->addLayout(segment);
  connect(m_local, &QAbstractButton::clicked, this, [this] { setMode(ConnMode::Local); });
  connect(m_remote, &QAbstractButton::clicked, this, [this] { setMode(ConnMode::Remote); });

  m_url = field(app->remoteUrl(), QStringLiteral("http://192.168.1.10:7900"), where);
  m_urlRow = new FieldRow(QStringLiteral("Server URL"), m_url);
  wcol->addWidget(m_urlRow);
  m_port = field(QString::number(app->port()), QStringLiteral("7900"), where);
  m_port->setInputMethodHints(Qt::ImhDigitsOnly);
  m_portRow = new FieldRow(QStringLiteral("Port"), m_port);
  wcol->addWidget(m_portRow);

  auto *dirBox = new QWidget(where);
  auto *dirLine = new QHBoxLayout(dirBox);
  dirLine->setContentsMargins(0, 0, 0, 0);
  const QString resolved = app->backend()->backendDir();
  m_dir = new QLineEdit(app->backendDir(), dirBox);
  // The folder found automatically appears only as a placeholder. The field's text stays empty, so
  // saving stores "automatic" and not the path that happens to be in use.
  m_dir->setPlaceholderText(resolved.isEmpty() ? ::tr(QStringLiteral("auto")) : resolved);
  dirLine->addWidget(m_dir, 1);
  auto *choose = settingsButton(::tr(QStringLiteral("Choose…")), false, dirBox);
  dirLine->addWidget(choose);
  connect(choose, &QAbstractButton::clicked, this, [this] {
    // A cancelled dialog returns an empty string, turned into no value here so that the field
    // keeps its text.
    const auto picked = folderPicker()
                            ? folderPicker()(this)
                            : [this]() -> std::optional<QString> {
                                const QString d = QFileDialog::getExistingDirectory(this);
                                return d.isEmpty() ? std::nullopt : std::optional<QString>(d);
                              }();
    if (picked)
      m_dir->setText(*picked);
  });
  // Where the supervisor looks when the field is empty: the installed tree, then beside the
  // program. Named the same in every language.
  m_dirRow = new FieldRow(QStringLiteral("Backend folder"), dirBox,
                          QStringLiteral("auto: ../share/velquora/backend → ../backend"));
  wcol->addWidget(m_dirRow);

  m_token = field(app->token(), QStringLiteral("optional"), where);
  m_token->setEchoMode(QLineEdit::Password);
  m_token->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
  wcol->addWidget(new FieldRow(QStringLiteral("Access token"), m_token));
  col->addWidget(new SettingGroup(
      QStringLiteral("Where the backend runs"),
      QStringLiteral("Usually on this computer. A remote server is a Velquora backend already running elsewhere."), where));

  // ---- local network
  m_lanSwitch = new SwitchRow(::tr(QStringLiteral("Allow LAN access (phones, tablets)")),
                              ::tr(QStringLiteral("Requires an access token. Other devices connect to http://<this "
                                                  "computer's IP>:<port> with it.")),
                              m_lan, [this](bool on) { setLan(on); });
  m_lanGroup = new SettingGroup(QStringLiteral("Local network"), QString(), m_lanSwitch);
  col->addWidget(m_lanGroup);

  // ---- proxy, shown once the backend told its setting
  m_proxyGroup = new QWidget(this);
  auto *pcol = new QVBoxLayout(m_proxyGroup);
  pcol->setContentsMargins(0, 0, 0, 0);
  // Created before the setting is known, inside a hidden group, and filled and put into its row
  // once the answer arrives.
  m_proxyPort = field(QString(), QStringLiteral("7890"), m_proxyGroup);
  m_proxyPort->setInputMethodHints(Qt::ImhDigitsOnly);
  m_proxyGroup->hide();
  col->addWidget(m_proxyGroup);

  m_error = new ToneLabel(QString(), &ToneLabel::toneError, 13, 400, this);
  col->addWidget(m_error);
  col->addSpacing(8);

  auto *buttons = new QHBoxLayout;
  // The column has no spacing of its own, which a nested row would inherit: the buttons would
  // touch. Buttons side by side keep the kit's gap of 8.
  buttons->setSpacing(8);
  m_save = settingsButton(::tr(QStringLiteral("Save and reconnect")), true, this);
  m_save->setIconName(QStringLiteral("refresh"));
  m_log = settingsButton(::tr(QStringLiteral("Backend log")), false, this);
  buttons->addWidget(m_save);
  buttons->addWidget(m_log);
  buttons->addStretch(1);
  col->addLayout(buttons);
  col->addStretch(1);
  connect(m_save, &QAbstractButton::clicked, this, [this] { save(); });
  connect(m_log, &QAbstractButton::clicked, this, [this] {
    if (m_app)
      ShellServices::backendLogDialog(this, m_app);
  });

  QPointer<ConnectionSection> self(this);
  // Without a setting in the answer the group stays hidden and m_proxy empty, and save() then
  // neither checks nor stores a proxy.
  loadProxySetting(app, [self](std::optional<ProxySetting> setting) {
    if (!self || !setting)
      return;
    self->m_proxy = setting;
    self->m_proxyOn = setting->enabled;
    self->m_proxyPort->setText(QString::number(setting->port));
    auto *group = self->m_proxyGroup;
    auto *inner = new QWidget(group);
    auto *icol = new QVBoxLayout(inner);
    icol->setContentsMargins(0, 0, 0, 0);
    self->m_proxySwitch = new SwitchRow(
        ::tr(QStringLiteral("Use a local proxy for agents")),
        ::tr(QStringLiteral("Claude, Codex and Gemini (and the quota checks) go through 127.0.0.1:<port>. Applies to "
                            "agents started from now on.")),
        self->m_proxyOn, [self](bool on) {
          if (self)
            self->setProxyOn(on);
        });
    icol->addWidget(self->m_proxySwitch);
    self->m_proxyPortRow = new FieldRow(QStringLiteral("Proxy port"), self->m_proxyPort,
                                        ::tr(QStringLiteral("The HTTP / mixed port of your proxy app (Clash, V2Ray…)")));
    icol->addWidget(self->m_proxyPortRow);
    group->layout()->addWidget(new SettingGroup(QStringLiteral("Network proxy"), QString(), inner));
    group->show();
    // The port row has just been created and is visible whatever the setting; this hides it when
    // the proxy is off.
    self->sync();
  });
  sync();
}

// Changes the form alone; the saved mode stays until a save gets through.
void ConnectionSection::setMode(ConnMode mode) {
  m_mode = mode;
  sync();
}

// Called by the switch and also from code, as when a save stored LAN access as off. The button is
// touched only when it differs, so a change coming back through the switch's own callback ends
// here.
void ConnectionSection::setLan(bool on) {
  m_lan = on;
  if (m_lanSwitch->button()->isChecked() != on)
    m_lanSwitch->button()->setChecked(on);
  sync();
}

void ConnectionSection::setProxyOn(bool on) {
  m_proxyOn = on;
  // The switch does not exist before the proxy setting has been loaded, hence the null check.
  if (m_proxySwitch && m_proxySwitch->button()->isChecked() != on)
    m_proxySwitch->button()->setChecked(on);
  sync();
}

QString ConnectionSection::errorText() const { return m_error->text(); }

// Brings the widgets in line with m_mode, m_proxyOn, m_saving and the error text. It does not set
// the LAN or proxy switches; their setters do that. Call it after any change to those members.
void ConnectionSection::sync() {
  const bool local = m_mode == ConnMode::Local;
  m_local->setStyleFn(local ? std::function<ButtonStyle()>([] { return AppButtons::themeFilled(); })
                            : std::function<ButtonStyle()>([] { return AppButtons::themeOutlined(); }));
  m_remote->setStyleFn(!local ? std::function<ButtonStyle()>([] { return AppButtons::themeFilled(); })
                              : std::function<ButtonStyle()>([] { return AppButtons::themeOutlined(); }));
  m_local->setAccessibleDescription(local ? ::tr(QStringLiteral("selected")) : QString());
  m_remote->setAccessibleDescription(!local ? ::tr(QStringLiteral("selected")) : QString());
  m_urlRow->setVisible(!local);
  m_portRow->setVisible(local);
  m_dirRow->setVisible(local);
  m_lanGroup->setVisible(local);
  if (m_proxyPortRow)
    m_proxyPortRow->setVisible(m_proxyOn);
  // Visibility follows the text, so the text has to be set before sync() runs, as fail() does.
  m_error->setVisible(!m_error->text().isEmpty());
  m_save->setBusy(m_saving);
  setEnabledKeepingFocus(m_save, !m_saving, this);
}

// Copies the fields untrimmed, as typed. A later stage can thus compare a field with the draft and
// see whether it was edited meanwhile.
ConnectionDraft ConnectionSection::draft() const {
  ConnectionDraft d;
  d.mode = m_mode;
  d.lan = m_lan;
  d.url = m_url->text();
  d.token = m_token->text();
  d.port = m_port->text();
  d.dir = m_dir->text();
  // The token saved now travels along so that draftRestartsBackend() can tell whether the typed
  // one is new.
  d.savedToken = m_app ? m_app->token() : QString();
  return d;
}

// Ends a save with a message. The text goes in first because finish() calls sync(), which shows
// the label only when it has text.
void ConnectionSection::fail(const QString &text) {
  m_error->setText(withoutException(text));
  finish();
}

// Ends a save, successful or not. Until this runs, the save button stays busy and save() returns
// at once.
void ConnectionSection::finish() {
  m_saving = false;
  sync();
}

// Checks run from cheap to disruptive: the fields, the proxy port, then the question about the
// restart. Nothing is stored before all of them have passed, so a refusal at any point leaves the
// saved settings as they were.
void ConnectionSection::save() {
  if (m_saving || !m_app)
    return;
  m_error->clear();
  m_saving = true;
  sync();
  const ConnectionDraft d = draft();
  if (const auto problem = connectionProblem(d))
    return fail(*problem);
  std::optional<int> proxyPort;
  if (m_proxy) {
    proxyPort = portFromField(m_proxyPort->text());
    // The range matters only with the proxy on; a half-typed port does not hold up a save while it
    // is off.
    if (m_proxyOn && (!proxyPort || *proxyPort < 1 || *proxyPort > 65535))
      return fail(::tr(QStringLiteral("Proxy port must be a whole number from 1 to 65535")));
  }
  // A restart of a backend this app runs stops every running agent: the person agrees first.
  const BackendStatus status = m_app->backend()->status();
  const bool running = m_app->backend()->hasChild() || status == BackendStatus::Running || status == BackendStatus::Starting;
  // Asks only when something would be stopped and the draft really differs. With 7900 saved, a
  // typed " 7900 " reads as the same port and raises no question by itself, while 7901 does.
  if (running && draftRestartsBackend(d, m_app->mode(), m_app->port(), m_app->lan(), m_app->backendDir(), m_app->port())) {
    QPointer<ConnectionSection> self(this);
    ConfirmOptions opts;
    opts.danger = true;
    confirmDialog(this, QStringLiteral("Restart the backend"), restartConsequence(*m_app),
                  ::tr(QStringLiteral("Save and restart the backend?")), opts, [self, d](bool yes) {
                    if (!self)
                      return;
                    // Declining stores nothing and leaves the fields as typed, ready for another
                    // try.
                    if (!yes)
                      return self->finish();
                    self->afterChecks(d);
                  });
    return;
  }
  afterChecks(d);
}

// The proxy setting goes first and the connection follows only after it succeeded, because storing
// the connection starts the reconnect. If the proxy cannot be saved, the connection stays
// untouched.
void ConnectionSection::afterChecks(const ConnectionDraft &d) {
  if (!m_app)
    return;
  if (m_proxy) {
    // With the proxy off, save() lets a field such as "abc" through; it gives no number, so the
    // loaded port is kept.
    const int keep = portFromField(m_proxyPort->text()).value_or(m_proxy->port);
    const ProxySetting next{m_proxyOn, keep};
    // A setting equal to the loaded one needs no request and goes straight on to the connection.
    if (!(next == *m_proxy)) {
      QPointer<ConnectionSection> self(this);
      saveProxySetting(m_app, next, [self, d](const ActionResult &r) {
        if (!self)
          return;
        if (!r.ok)
          return self->fail(r.error);
        self->storeAndReconnect(d);
      });
      return;
    }
  }
  storeAndReconnect(d);
}

// Stores the connection and reports success only after awaitReconnect() has seen the socket open.
// When saveSettings refuses, the token's problem is the message if it has one, otherwise a general
// note.
void ConnectionSection::storeAndReconnect(const ConnectionDraft &d) {
  if (!m_app)
    return;
  QPointer<ConnectionSection> self(this);
  QPointer<AppController> app = m_app;
  // Fields hidden in this mode are stored only as far as their own checks allow.
  const StoredConnection c = storedConnection(d, m_app->remoteUrl(), m_app->port());
  const bool stored = m_app->saveSettings(c.mode, c.url, c.token, c.port, c.lan, c.dir, [self] {
    if (!self)
      return;
    self->awaitReconnect([self](std::optional<QString> failure) {
      if (!self)
        return;
      if (failure)
        return self->fail(*failure);
      if (self->m_app)
        self->m_app->toast(::tr(QStringLiteral("Saved — reconnected")), ToastKind::Ok);
      self->finish();
    });
  });
  if (!stored)
    return fail(AppController::tokenProblem(c.token).value_or(::tr(QStringLiteral("Not saved"))));
  // A hidden field whose value was not stored shows what was, unless edited meanwhile.
  if (m_url->text() == d.url && d.url.trimmed() != c.url)
    m_url->setText(c.url);
  // In remote mode with 7900 saved, a hidden port field "abc" gives no number, differs from 7900
  // and is set back to it. A field " 8000 " reads as 8000, which was stored, and is left as typed.
  if (m_port->text() == d.port && portFromField(d.port) != c.port)
    m_port->setText(QString::number(c.port));
  // In remote mode with LAN access on and a token of 3 characters, LAN is stored as off because 12
  // are needed; the switch then follows what was stored.
  if (m_lan == d.lan && d.lan != c.lan)
    setLan(c.lan);
}

// Calls done once, with no value when the connection is live and with a message when it failed or
// took too long. Three things can end the wait: a connection change, the timeout, or the check
// made at the end of this method.
void ConnectionSection::awaitReconnect(std::function<void(std::optional<QString>)> done) {
  // The controller's reconnect settles when the socket starts opening: wait for it to open or
  // to fail, so a server that does not answer is never reported as reconnected.
  auto settled = std::make_shared<bool>(false);
  // Context for both the signal and the timer, so deleting it drops both together. As a child of
  // the section it also ends the wait when the section is destroyed.
  auto *watcher = new QObject(this);
  // The first result wins. Deletion of the watcher is deferred, so another signal could still
  // arrive before it, and the shared flag turns that one away.
  const auto conclude = [settled, watcher, done](std::optional<QString> failure) {
    if (*settled)
      return;
    *settled = true;
    watcher->deleteLater();
    done(std::move(failure));
  };
  // The count at the start serves as the baseline: if it is 2 now and check() later finds 3, the
  // new connection has already failed to open once.
  const int attempts = m_app ? m_app->wsAttempts() : 0;
  const auto check = [this, conclude, attempts] {
    if (!m_app)
      return conclude(::tr(QStringLiteral("Saved, but the connection was closed")));
    // Failure is tested before the live state, so a backend that failed is reported even if the
    // socket status still reads live.
    if (m_app->connectFailed() || m_app->backend()->status() == BackendStatus::Failed) {
      // Only a local backend has a start error of its own to quote. In remote mode, or when that
      // error is empty, the message names the server's address instead.
      const QString why = m_app->mode() == ConnMode::Local ? m_app->backend()->error() : QString();
      return conclude(why.isEmpty()
                          ? ::tr(QStringLiteral("Saved, but reconnecting to {url} failed"),
                                 {{QStringLiteral("url"), m_app->serverUrl()}})
                          : ::tr(QStringLiteral("Saved, but the backend did not start: {error}"),
                                 {{QStringLiteral("error"), why}}));
    }
    if (m_app->wsStatus() == WsStatus::Live)
      return conclude(std::nullopt);
    // A higher count, or no api object at all, ends the wait at once instead of leaving the person
    // to sit out the timeout.
    if (m_app->wsAttempts() > attempts || !m_app->api())
      return conclude(::tr(QStringLiteral("Saved, but reconnecting to {url} failed"),
                           {{QStringLiteral("url"), m_app->serverUrl()}}));
  };
  // The controller's signal covers other changes too; those without the Connection flag cannot
  // settle the wait and are passed over.
  connect(m_app, &AppController::changed, watcher, [check](Changes what) {
    if (what & Change::Connection)
      check();
  });
  // Covers a server that neither opens nor refuses the connection, for which no change may ever be
  // signalled.
  QTimer::singleShot(m_reconnectTimeoutMs, watcher, [this, conclude] {
    conclude(::tr(QStringLiteral("Saved, but {url} did not answer"),
                  {{QStringLiteral("url"), m_app ? m_app->serverUrl() : QString()}}));
  });
  // The connection may have opened or failed before the signal was connected. Without this check
  // such a result would go unnoticed until the next change or the timeout.
  check();
}
