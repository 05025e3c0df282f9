/*
 * Draws the steps for opening the app from other devices, from the last answer of the backend's
 * share/ calls. load() sends a request, stores the answer in m_status or a message in m_error, and
 * rebuild() then replaces the whole content from those two and the busy flags. A new token takes
 * another path: makeToken() asks, saveToken() stores it through the controller, and after the
 * reconnection and a pause load() reads the status again. Widgets keep no state of their own, so a
 * change to a member shows up only after rebuild().
 */
#include "ui/setup/remote/remote_access_panel.h"

#include "core/app_controller.h"
#include "core/text/i18n.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/style.h"
#include "ui/kit/widgets.h"
#include "ui/setup/remote/access_token.h"
#include "ui/setup/remote/link_row.h"
#include "ui/setup/settings/setting_blocks.h"
#include "ui/setup/status/command_block.h"

#include <QHBoxLayout>
#include <QJsonValue>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Strict on purpose: a missing key, null, the number 1 or the string "true" all count as false, so
// a step opens up only on a real JSON true.
bool isTrue(const QJsonValue &v) { return v.isBool() && v.toBool(); }

// Cuts the first "Exception: " wherever it stands, not just at the start: "Load Exception:
// timeout" becomes "Load timeout". Text without it comes back unchanged.
QString withoutException(QString text) {
  const QString prefix = QStringLiteral("Exception: ");
  if (const auto at = text.indexOf(prefix); at >= 0)
    text.remove(at, prefix.size());
  return text;
}

QColor green() { return StatusColor::green(); }
} // namespace

RemoteAccessPanel::RemoteAccessPanel(AppController *app, QWidget *parent) : QWidget(parent), m_app(app) {
  m_layout = new QVBoxLayout(this);
  m_layout->setContentsMargins(0, 0, 0, 0);
  rebuild();
}

// The first request waits until the panel is first shown. load() sets the same flag, so a panel
// loaded by hand beforehand does not ask a second time here.
void RemoteAccessPanel::showEvent(QShowEvent *e) {
  QWidget::showEvent(e);
  if (!m_loadedOnce) {
    m_loadedOnce = true;
    load();
  }
}

// Sends share/ plus what. "start" and "stop" mark the panel busy until their answer comes, while
// "status" leaves the flags alone. The previous m_status stays in place during the request and
// after a failure, so the steps remain visible with the error above them.
void RemoteAccessPanel::load(const QString &what) {
  m_loadedOnce = true;
  if (!m_app || !m_app->api()) {
    m_error = ::tr(QStringLiteral("Not connected to a backend."));
    rebuild();
    return;
  }
  const bool acting = what != QLatin1String("status");
  if (acting) {
    m_busy = true;
    // "start" sets both flags and "stop" only m_busy, which is how rebuild() knows whether the
    // start button should show progress.
    m_starting = what == QLatin1String("start");
  }
  m_error.clear();
  // Drawn before the request goes out, so that the buttons are already disabled while it runs.
  rebuild();
  QPointer<RemoteAccessPanel> self(this);
  // Only the operation that set busy clears it: a status load never does.
  const auto finish = [self, acting] {
    if (!self)
      return;
    if (acting) {
      self->m_busy = false;
      self->m_starting = false;
    }
    self->rebuild();
  };
  m_app->api()
      ->post(QStringLiteral("share/") + what, QJsonObject())
      ->then(
          this,
          [self, finish](const QJsonValue &answer) {
            if (!self)
              return;
            // The answer to start and stop is taken as the new status as well, so no separate
            // status request follows them. An answer that is not an object leaves the last status
            // standing.
            if (answer.isObject())
              self->m_status = answer.toObject();
            else
              self->m_error = ::tr(QStringLiteral("Unexpected answer from the backend"));
            finish();
          },
          [self, finish](const ApiException &e) {
            if (!self)
              return;
            self->m_error = withoutException(e.message());
            finish();
          });
}

// Checks the refusal before asking, so nobody agrees to a restart that cannot happen. Nothing is
// changed until the answer is yes.
void RemoteAccessPanel::makeToken(bool lan) {
  if (!m_app || m_busy)
    return;
  if (const auto refused = AccessToken::changeRefused(*m_app)) {
    m_error = *refused;
    rebuild();
    return;
  }
  QPointer<RemoteAccessPanel> self(this);
  ConfirmOptions opts;
  opts.danger = true;
  confirmDialog(this, QStringLiteral("Restart the backend"), restartConsequence(*m_app),
                lan ? ::tr(QStringLiteral("Allow LAN access with a new token?"))
                    : ::tr(QStringLiteral("Create a new access token?")),
                opts, [self, lan](bool yes) {
                  // The panel may be gone by the time the question is answered, hence the guarded
                  // pointer.
                  if (yes && self)
                    self->saveToken(lan);
                });
}

// Runs after the person agreed. It repeats the checks of makeToken(), since time has passed, then
// saves a fresh token together with the connection settings as they are now.
void RemoteAccessPanel::saveToken(bool lan) {
  if (!m_app || m_busy)
    return;
  // The backend may have changed while the question was open.
  if (const auto refused = AccessToken::changeRefused(*m_app)) {
    m_error = *refused;
    rebuild();
    return;
  }
  QString token = AccessToken::generate();
  // Set before saving so that the rebuilt buttons are disabled for the whole restart. It is
  // cleared in one of two places: after the settle pause, or below when nothing was saved.
  m_busy = true;
  m_error.clear();
  rebuild();
  QPointer<RemoteAccessPanel> self(this);
  AppController *app = m_app;
  // LAN access can be switched on here but not off: with lan false and the saved setting true,
  // true is passed on. Mode, address, port and folder go back as they were.
  const bool saved = app->saveSettings(app->mode(), app->remoteUrl(), token, app->port(), lan || app->lan(),
                                       app->backendDir(), [self] {
                                         if (!self)
                                           return;
                                         // The pause gives the restarted backend m_settleMs (2000
                                         // unless set otherwise) before it is asked again. The
                                         // panel is the timer's context, so the timer does nothing
                                         // once the panel is destroyed.
                                         QTimer::singleShot(self->m_settleMs, self, [self] {
                                           if (!self)
                                             return;
                                           // Has to be cleared here, because the status load that
                                           // follows does not touch m_busy; the rebuilt buttons
                                           // would otherwise stay disabled.
                                           self->m_busy = false;
                                           self->load();
                                         });
                                       });
  // The controller keeps its own copy; ours goes at once.
  token.fill(QLatin1Char('0'));
  token.clear();
  if (!saved) {
    m_busy = false;
    rebuild();
  }
}

// The role becomes the object name, "token" giving "remote-token", which button() searches for.
// Whether the button is enabled is settled at this moment, so a change of m_busy needs a rebuild.
AppButton *RemoteAccessPanel::makeButton(const QString &role, const QString &text, bool filled) {
  auto *b = settingsButton(text, filled);
  b->setObjectName(QStringLiteral("remote-") + role);
  b->setEnabled(!m_busy);
  return b;
}

// Searches the current content alone, not the old one still waiting for deletion. The pointer is
// good until the next rebuild, so look it up again after each load.
AppButton *RemoteAccessPanel::button(const QString &role) const {
  return m_content ? m_content->findChild<AppButton *>(QStringLiteral("remote-") + role) : nullptr;
}

QList<LinkRow *> RemoteAccessPanel::linkRows() const {
  return m_content ? m_content->findChildren<LinkRow *>() : QList<LinkRow *>{};
}

QStringList RemoteAccessPanel::shownTexts() const {
  QStringList out;
  if (!m_content)
    return out;
  // Glyph icons are skipped, as their text is not something a person reads.
  for (QLabel *l : m_content->findChildren<QLabel *>())
    if (!qobject_cast<GlyphIcon *>(l) && !l->text().isEmpty())
      out.append(l->text());
  return out;
}

// Translates title and subtitle itself, so callers pass the untranslated strings. The returned box
// becomes the parent of content and thereby owns it.
QWidget *RemoteAccessPanel::group(const QString &title, const QString &subtitle, QWidget *content) {
  auto *box = new QWidget;
  auto *col = new QVBoxLayout(box);
  col->setContentsMargins(0, 0, 0, 20);
  col->setSpacing(4);
  auto *head = new ToneLabel(::tr(title), &ToneLabel::toneText, 15, 600, box);
  head->setFont(AppFonts::title(11.5));
  col->addWidget(head);
  col->addWidget(new ToneLabel(::tr(subtitle), &ToneLabel::toneHint, 12.5, 400, box));
  col->addSpacing(6);
  content->setParent(box);
  col->addWidget(content);
  return box;
}

// Ends in one of three ways: a token is set, a new one is refused with the reason, or the button
// to create one. Like the other steps it reads *m_status unchecked, so rebuild() calls it only
// when a status is there.
QWidget *RemoteAccessPanel::tokenStep() {
  auto *w = new QWidget;
  auto *col = new QVBoxLayout(w);
  col->setContentsMargins(0, 0, 0, 0);
  if (isTrue(m_status->value(QStringLiteral("token_set")))) {
    auto *row = new QHBoxLayout;
    row->addWidget(new GlyphIcon(QStringLiteral("check_circle"), green, 18, w));
    row->addWidget(new ToneLabel(::tr(QStringLiteral("An access token is set.")), &ToneLabel::toneText, 13.5, 400, w), 1);
    col->addLayout(row);
    return w;
  }
  if (const auto refused = AccessToken::changeRefused(*m_app)) {
    col->addWidget(new ToneLabel(*refused, &ToneLabel::toneHint, 13, 400, w));
    return w;
  }
  auto *make = makeButton(QStringLiteral("token"), ::tr(QStringLiteral("Create a token and restart the backend")), true);
  make->setIconName(QStringLiteral("vpn_key"));
  // A running tunnel start sets m_busy too, but its progress belongs to the start button, so it is
  // left out here.
  make->setBusy(m_busy && !m_starting);
  connect(make, &QAbstractButton::clicked, this, [this] { makeToken(false); });
  auto *row = new QHBoxLayout;
  row->addWidget(make);
  row->addStretch(1);
  col->addLayout(row);
  col->addWidget(new ToneLabel(::tr(QStringLiteral("Running agents stop with the backend; resume their session afterwards.")),
                               &ToneLabel::toneHint, 12.5, 400, w));
  return w;
}

// A string under "lan" is the link itself and is shown at once. Anything else, null or a missing
// key included, means there is no link yet, and the step offers to allow access or says why it
// cannot.
QWidget *RemoteAccessPanel::lanStep() {
  auto *w = new QWidget;
  auto *col = new QVBoxLayout(w);
  col->setContentsMargins(0, 0, 0, 0);
  const QJsonValue lan = m_status->value(QStringLiteral("lan"));
  if (lan.isString()) {
    col->addWidget(new LinkRow(lan.toString(), w));
    return w;
  }
  if (const auto refused = AccessToken::changeRefused(*m_app)) {
    col->addWidget(new ToneLabel(*refused, &ToneLabel::toneHint, 13, 400, w));
    return w;
  }
  auto *allow = makeButton(QStringLiteral("lan"), ::tr(QStringLiteral("Allow LAN access (restarts the backend)")), false);
  allow->setIconName(QStringLiteral("wifi"));
  // Allowing LAN access goes through the token path, so it also replaces the current token, and
  // links made with the old one carry a token no longer saved.
  connect(allow, &QAbstractButton::clicked, this, [this] { makeToken(true); });
  auto *row = new QHBoxLayout;
  row->addWidget(allow);
  row->addStretch(1);
  col->addLayout(row);
  return w;
}

// Works through its conditions in order, each returning early: a token must be set, then
// cloudflared installed, and only then do the tunnel's link and buttons appear. A missing
// "cloudflared" or "tunnel" object reads as an empty one, which means not installed or not
// running.
QWidget *RemoteAccessPanel::tunnelStep() {
  auto *w = new QWidget;
  auto *col = new QVBoxLayout(w);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(6);
  if (!isTrue(m_status->value(QStringLiteral("token_set")))) {
    col->addWidget(new ToneLabel(::tr(QStringLiteral("Set an access token first (step 1).")), &ToneLabel::toneHint, 13, 400, w));
    return w;
  }
  const QJsonObject tool = m_status->value(QStringLiteral("cloudflared")).toObject();
  if (!isTrue(tool.value(QStringLiteral("installed")))) {
    col->addWidget(new ToneLabel(::tr(QStringLiteral("Install cloudflared once (free, from Cloudflare), then check again:")),
                                 &ToneLabel::toneText, 13, 400, w));
    const QString install = tool.value(QStringLiteral("install")).toString();
    if (!install.isEmpty()) {
      // Shown to copy, never run.
      col->addWidget(new CommandBlock(install, w));
    } else {
      col->addWidget(new ToneLabel(::tr(QStringLiteral("See cloudflared's download page for this system.")),
                                   &ToneLabel::toneHint, 12.5, 400, w));
    }
    auto *check = makeButton(QStringLiteral("check"), ::tr(QStringLiteral("Check again")), false);
    // After installing the tool the person presses this to read the status again; the answer
    // rebuilds this step.
    connect(check, &QAbstractButton::clicked, this, [this] {
      if (!m_busy)
        load();
    });
    auto *row = new QHBoxLayout;
    row->addWidget(check);
    row->addStretch(1);
    col->addLayout(row);
    return w;
  }
  const QJsonObject tunnel = m_status->value(QStringLiteral("tunnel")).toObject();
  // Link, error and running state are read independently, so a link and an error can be shown
  // together. The "running" value alone decides between the stop and the start button.
  const QString url = tunnel.value(QStringLiteral("url")).toString();
  if (!url.isEmpty())
    col->addWidget(new LinkRow(url, w));
  const QString tunnelError = tunnel.value(QStringLiteral("error")).toString();
  if (!tunnelError.isEmpty())
    col->addWidget(new ToneLabel(tunnelError, &ToneLabel::toneError, 12, 400, w));
  AppButton *b;
  if (isTrue(tunnel.value(QStringLiteral("running")))) {
    b = makeButton(QStringLiteral("stop"), ::tr(QStringLiteral("Stop sharing")), false);
    b->setStyleFn([] { return AppButtons::outlined(StatusColor::red()); });
    b->setIconName(QStringLiteral("link_off"));
    connect(b, &QAbstractButton::clicked, this, [this] {
      if (!m_busy)
        load(QStringLiteral("stop"));
    });
  } else {
    b = makeButton(QStringLiteral("start"),
                   m_starting ? ::tr(QStringLiteral("Opening the tunnel…")) : ::tr(QStringLiteral("Create a public link")),
                   true);
    b->setIconName(QStringLiteral("public"));
    // Shows progress during a start only. During a stop the buttons are merely disabled, through
    // makeButton().
    b->setBusy(m_starting);
    connect(b, &QAbstractButton::clicked, this, [this] {
      if (!m_busy)
        load(QStringLiteral("start"));
    });
  }
  auto *row = new QHBoxLayout;
  row->addWidget(b);
  row->addStretch(1);
  col->addLayout(row);
  return w;
}

// A missing "local" value or one that is not a string reads as empty and gives the note instead of
// a link row.
QWidget *RemoteAccessPanel::localStep() {
  auto *w = new QWidget;
  auto *col = new QVBoxLayout(w);
  col->setContentsMargins(0, 0, 0, 0);
  const QString local = m_status->value(QStringLiteral("local")).toString();
  if (local.isEmpty())
    col->addWidget(new ToneLabel(::tr(QStringLiteral("The backend gave no link for this computer.")), &ToneLabel::toneHint,
                                 13, 400, w));
  else
    col->addWidget(new LinkRow(local, w));
  return w;
}

// Builds the content anew from the members. The old content goes through deleteLater because a
// rebuild often starts inside a click on one of its own buttons, and deleting that button during
// its signal would crash.
void RemoteAccessPanel::rebuild() {
  if (m_content)
    m_content->deleteLater();
  // Hidden before deletion so a finder sees only the new content.
  if (m_content)
    m_content->hide();
  auto *content = new QWidget(this);
  m_content = content;
  auto *col = new QVBoxLayout(content);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(10);
  // Without a status there is either an error to show or an answer still to come, which also
  // covers the time before the first load. The steps below rely on this branch, since they
  // dereference m_status.
  if (!m_status) {
    if (m_error.isEmpty()) {
      auto *spin = new QProgressBar(content);
      // Minimum and maximum both 0 make Qt draw a moving bar with no percentage.
      spin->setRange(0, 0);
      spin->setTextVisible(false);
      spin->setFixedSize(120, 4);
      col->addWidget(spin);
    } else {
      col->addWidget(new ToneLabel(m_error, &ToneLabel::toneError, 13, 400, content));
    }
  } else if (!isTrue(m_status->value(QStringLiteral("web_ready")))) {
    col->addWidget(new EmptyNote(::tr(QStringLiteral("This build has no web version of the app.")), nullptr, content));
  } else {
    auto *info = new QWidget(content);
    auto *infoRow = new QHBoxLayout(info);
    infoRow->setContentsMargins(12, 10, 12, 10);
    infoRow->addWidget(new GlyphIcon(QStringLiteral("shield"), [] { return AppColors::accent(); }, 20, info), 0, Qt::AlignTop);
    infoRow->addWidget(new ToneLabel(::tr(QStringLiteral(
                           "A link opens this same app in any browser — phone, tablet, another computer — and follows "
                           "the team live. Whoever has the link can also act (send messages, pause, start agents), so "
                           "share it only with people you trust. Every link carries the access token.")),
                                     &ToneLabel::toneText, 13, 400, info),
                       1);
    // A plain widget paints its palette's Window colour only with this on; without it the tint
    // would not show.
    info->setAutoFillBackground(true);
    QPalette p = info->palette();
    p.setColor(QPalette::Window, withAlpha(AppColors::accent(), 0.08));
    info->setPalette(p);
    col->addWidget(info);
    if (!m_error.isEmpty())
      col->addWidget(new ToneLabel(m_error, &ToneLabel::toneError, 13, 400, content));
    col->addWidget(group(QStringLiteral("1 · Access token"),
                         QStringLiteral("Required before anything can be opened from another device."), tokenStep()));
    col->addWidget(group(QStringLiteral("2 · On the local network"), QStringLiteral("Phones and computers on the same Wi-Fi."),
                         lanStep()));
    col->addWidget(group(QStringLiteral("3 · From anywhere on the internet"),
                         QStringLiteral("An encrypted Cloudflare tunnel gives a temporary https address. It closes when "
                                        "you stop it or quit the app."),
                         tunnelStep()));
    col->addWidget(group(QStringLiteral("On this computer"), QStringLiteral("The same app in your own browser."), localStep()));
  }
  col->addStretch(1);
  m_layout->addWidget(content);
}
