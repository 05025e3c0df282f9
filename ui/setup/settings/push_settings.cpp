#include "ui/setup/settings/push_settings.h"

#include "core/app_controller.h"
#include "core/notify/push_client.h"
#include "core/text/i18n.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/fields.h"
#include "ui/kit/focus_guard.h"
#include "ui/kit/style.h"
#include "ui/kit/widgets.h"
#include "ui/setup/settings/push_key.h"
#include "ui/setup/settings/setting_blocks.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {
std::function<std::optional<QString>(QWidget *)> &filePicker() {
  static std::function<std::optional<QString>(QWidget *)> picker;
  return picker;
}

QString withoutException(QString text) {
  const QString prefix = QStringLiteral("Exception: ");
  if (const auto at = text.indexOf(prefix); at >= 0)
    text.remove(at, prefix.size());
  return text;
}

QString textOf(const QJsonValue &v) {
  if (v.isString())
    return v.toString();
  if (v.isDouble())
    return QString::number(v.toDouble());
  return QStringLiteral("—");
}
} // namespace

void PushSettings::setFilePicker(std::function<std::optional<QString>(QWidget *)> picker) {
  filePicker() = std::move(picker);
}

PushSettings::PushSettings(AppController *app, QWidget *parent) : QWidget(parent), m_app(app) {
  auto *col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(8);

  auto *statusRow = new QHBoxLayout;
  m_statusIcon = new GlyphIcon(QStringLiteral("info"), &ToneLabel::toneHint, 18, this);
  m_statusText = new ToneLabel(QString(), &ToneLabel::toneText, 13.5, 400, this);
  statusRow->addWidget(m_statusIcon);
  statusRow->addWidget(m_statusText, 1);
  col->addLayout(statusRow);

  // This program runs on Linux, where no remote push arrives: say so rather than let the
  // person wait for one.
  col->addWidget(new ToneLabel(::tr(QStringLiteral(
                                   "This computer receives no remote pushes: Apple's push service reaches iPhones and "
                                   "Macs only. Set it up here so that those devices are notified.")),
                               &ToneLabel::toneHint, 12.5, 400, this));

  m_team = new QLineEdit(this);
  dec(m_team, QStringLiteral("ABCDE12345"));
  col->addWidget(new FieldRow(QStringLiteral("Team ID"), m_team));
  m_keyId = new QLineEdit(this);
  dec(m_keyId, QStringLiteral("ABCDE12345"));
  col->addWidget(new FieldRow(QStringLiteral("Key ID"), m_keyId));

  auto *keyBox = new QWidget(this);
  auto *keyLine = new QHBoxLayout(keyBox);
  keyLine->setContentsMargins(0, 0, 0, 0);
  m_keyRow = new ToneLabel(QString(), &ToneLabel::toneHint, 13, 400, keyBox);
  keyLine->addWidget(m_keyRow, 1);
  auto *choose = settingsButton(::tr(QStringLiteral("Choose…")), false, keyBox);
  keyLine->addWidget(choose);
  connect(choose, &QAbstractButton::clicked, this, [this] {
    const std::optional<QString> path =
        filePicker() ? filePicker()(this) : [this]() -> std::optional<QString> {
          const QString p = QFileDialog::getOpenFileName(this, ::tr(QStringLiteral("APNs key (.p8)")), QString(),
                                                         QStringLiteral("*.p8"));
          return p.isEmpty() ? std::nullopt : std::optional<QString>(p);
        }();
    if (path)
      pickKeyFile(*path);
  });
  col->addWidget(new FieldRow(QStringLiteral("APNs key (.p8)"), keyBox));

  m_bundle = new QLineEdit(applicationBundleId(), this);
  m_bundle->setPlaceholderText(applicationBundleId());
  col->addWidget(new FieldRow(QStringLiteral("Bundle ID"), m_bundle));

  auto *buttons = new QHBoxLayout;
  m_save = settingsButton(::tr(QStringLiteral("Save")), true, this);
  m_test = settingsButton(::tr(QStringLiteral("Send a test push")), false, this);
  buttons->addWidget(m_save);
  buttons->addWidget(m_test);
  buttons->addStretch(1);
  col->addLayout(buttons);
  connect(m_save, &QAbstractButton::clicked, this, [this] { save(); });
  connect(m_test, &QAbstractButton::clicked, this, [this] { sendTest(); });

  m_messageLabel = new ToneLabel(QString(), [this] { return m_success ? StatusColor::green() : theme().error; }, 13, 400,
                                 this);
  col->addWidget(m_messageLabel);

  col->addWidget(new ToneLabel(::tr(QStringLiteral("Devices")), &ToneLabel::toneText, 13.5, 600, this));
  m_devicesBox = new QWidget(this);
  m_devices = new QVBoxLayout(m_devicesBox);
  m_devices->setContentsMargins(0, 0, 0, 0);
  m_devices->setSpacing(2);
  col->addWidget(m_devicesBox);
  m_thisDevice = new ToneLabel(QString(), &ToneLabel::toneHint, 12.5, 400, this);
  col->addWidget(m_thisDevice);
  if (m_app && m_app->pushClient())
    connect(m_app->pushClient(), &PushClient::statusChanged, this, [this] { sync(); });

  // The status icon and the message take their colours from the theme.
  connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] { sync(); });
  sync();
  load();
}

PushSettings::~PushSettings() { PushKey::wipe(m_keyText); }

QString PushSettings::statusLine() const { return m_statusText->text(); }
QString PushSettings::keyRowText() const { return m_keyRow->text(); }
QString PushSettings::thisDeviceLine() const { return m_thisDevice->text(); }

QStringList PushSettings::deviceLines() const {
  QStringList out;
  for (QLabel *l : m_devicesBox->findChildren<QLabel *>())
    out.append(l->text());
  return out;
}

void PushSettings::pickKeyFile(const QString &path) {
  QString problem;
  auto text = PushKey::read(path, &problem);
  if (!text) {
    m_success = false;
    m_message = problem;
    sync();
    return;
  }
  PushKey::wipe(m_keyText);
  m_keyText = *text;
  PushKey::wipe(*text);
  m_keyName = QFileInfo(path).fileName();
  m_message.clear();
  sync();
}

void PushSettings::load() {
  if (!m_app || !m_app->api())
    return;
  QPointer<PushSettings> self(this);
  m_app->api()->post(QStringLiteral("push/status"), QJsonObject())->then(
      this,
      [self](const QJsonValue &answer) {
        if (!self)
          return;
        if (!answer.isObject()) {
          self->m_success = false;
          self->m_message = ::tr(QStringLiteral("Unexpected answer from the backend"));
          self->sync();
          return;
        }
        const QJsonObject o = answer.toObject();
        self->m_status = o;
        // A field the person has typed into keeps what they typed until it is saved.
        const auto take = [&o](QLineEdit *f, const char *key) {
          const QJsonValue v = o.value(QLatin1String(key));
          if (v.isString() && !f->isModified())
            f->setText(v.toString());
        };
        take(self->m_team, "team_id");
        take(self->m_keyId, "key_id");
        take(self->m_bundle, "bundle_id");
        self->sync();
      },
      [self](const ApiException &e) {
        if (!self)
          return;
        self->m_success = false;
        self->m_message = withoutException(e.message());
        self->sync();
      });
}

void PushSettings::save() {
  if (m_busy)
    return;
  QJsonObject body{{QStringLiteral("team_id"), m_team->text().trimmed()},
                   {QStringLiteral("key_id"), m_keyId->text().trimmed()},
                   {QStringLiteral("bundle_id"), m_bundle->text().trimmed()}};
  if (m_keyText.isEmpty())
    return sendConfig(body);
  // The signing key never crosses the network in the clear without the person's say-so.
  const QUrl server = m_app && m_app->api() ? m_app->api()->base() : QUrl();
  if (PushKey::exposedOnTheWire(server)) {
    QPointer<PushSettings> self(this);
    ConfirmOptions opts;
    opts.danger = true;
    confirmDialog(this, QStringLiteral("Send the key"),
                  ::tr(QStringLiteral("The backend at {server} is reached over plain http, so anyone on the network "
                                      "between could read the signing key. Send it anyway?"),
                       {{QStringLiteral("server"), server.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery)}}),
                  ::tr(QStringLiteral("Send the APNs key unencrypted?")), opts, [self](bool yes) {
                    if (!self || !yes)
                      return;
                    QJsonObject b{{QStringLiteral("team_id"), self->m_team->text().trimmed()},
                                  {QStringLiteral("key_id"), self->m_keyId->text().trimmed()},
                                  {QStringLiteral("bundle_id"), self->m_bundle->text().trimmed()}};
                    b.insert(QStringLiteral("key"), self->m_keyText);
                    self->sendConfig(b);
                  });
    return;
  }
  body.insert(QStringLiteral("key"), m_keyText);
  sendConfig(body);
}

void PushSettings::sendConfig(const QJsonObject &body) {
  act(QStringLiteral("Saved"), QStringLiteral("push/config"), body, body.contains(QStringLiteral("key")));
}

void PushSettings::sendTest() {
  if (!m_status || m_status->value(QStringLiteral("configured")) != QJsonValue(true))
    return;
  act(QStringLiteral("Sent — check your devices"), QStringLiteral("push/test"), QJsonObject(), false);
}

void PushSettings::act(const QString &successText, const QString &path, const QJsonObject &body, bool sentKey) {
  if (m_busy)
    return;
  m_busy = true;
  m_message.clear();
  sync();
  QPointer<PushSettings> self(this);
  const auto done = [self, successText, sentKey](std::optional<QString> failure) {
    if (!self)
      return;
    self->m_success = !failure;
    self->m_message = failure ? withoutException(*failure) : ::tr(successText);
    if (!failure && sentKey) {
      // The backend has the key now; this copy goes.
      PushKey::wipe(self->m_keyText);
      self->m_keyName.clear();
    }
    if (!failure) {
      // Saved values are the backend's now: let the next status fill the fields.
      for (QLineEdit *f : {self->m_team, self->m_keyId, self->m_bundle})
        f->setModified(false);
    }
    self->m_busy = false;
    self->sync();
    self->load();
  };
  if (!m_app || !m_app->api())
    return done(::tr(QStringLiteral("Not connected to a backend.")));
  m_app->api()->post(path, body)->then(
      this, [done](const QJsonValue &) { done(std::nullopt); }, [done](const ApiException &e) { done(e.message()); });
}

void PushSettings::sync() {
  const bool configured = m_status && m_status->value(QStringLiteral("configured")) == QJsonValue(true);
  const QJsonArray devices = m_status ? m_status->value(QStringLiteral("devices")).toArray() : QJsonArray();
  m_statusIcon->setText(QString(GlyphIcon::glyph(configured ? QStringLiteral("check_circle") : QStringLiteral("info"))));
  QPalette ip = m_statusIcon->palette();
  ip.setColor(QPalette::WindowText, configured ? StatusColor::green() : theme().hint);
  m_statusIcon->setPalette(ip);
  m_statusText->setText(configured ? ::tr(QStringLiteral("APNs key set · {n} device(s) registered"),
                                          {{QStringLiteral("n"), int(devices.size())}})
                                   : ::tr(QStringLiteral("Needs an APNs key from your Apple Developer account (see below).")));
  m_keyRow->setText(!m_keyName.isEmpty() ? m_keyName
                                         : (configured ? ::tr(QStringLiteral("saved")) : ::tr(QStringLiteral("none"))));
  setEnabledKeepingFocus(m_save, !m_busy, this);
  m_save->setBusy(m_busy);
  setEnabledKeepingFocus(m_test, !m_busy && configured, this);
  m_messageLabel->setText(m_message);
  m_messageLabel->setVisible(!m_message.isEmpty());
  QPalette mp = m_messageLabel->palette();
  mp.setColor(QPalette::WindowText, m_success ? StatusColor::green() : theme().error);
  m_messageLabel->setPalette(mp);

  while (QLayoutItem *item = m_devices->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  int shown = 0;
  for (const QJsonValue &d : devices) {
    if (!d.isObject())
      continue;
    const QJsonObject o = d.toObject();
    const QString line = QStringList{textOf(o.value(QStringLiteral("name"))), textOf(o.value(QStringLiteral("platform"))),
                                     textOf(o.value(QStringLiteral("env"))), textOf(o.value(QStringLiteral("token")))}
                             .join(QStringLiteral(" · "));
    auto *label = new ToneLabel(line, &ToneLabel::toneText, 12, 400, m_devicesBox);
    QFont mono = AppFonts::mono(12);
    mono.setFamilies({QStringLiteral("Menlo"), QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
    label->setFont(mono);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_devices->addWidget(label);
    ++shown;
  }
  if (shown == 0)
    m_devices->addWidget(new ToneLabel(
        ::tr(QStringLiteral("None yet. Each iPhone or Mac registers itself when the app opens with push allowed.")),
        &ToneLabel::toneHint, 12.5, 400, m_devicesBox));

  const std::optional<QString> push = m_app && m_app->pushClient() ? m_app->pushClient()->status() : std::nullopt;
  // A failure text of the host's own (such as "Remote notifications are not available on this
  // system.") has a translation; the system's texts come localized already and pass unchanged.
  const QString s = !push ? ::tr(QStringLiteral("not registered"))
                          : (*push == QLatin1String("registered") ? ::tr(QStringLiteral("registered")) : ::tr(*push));
  m_thisDevice->setText(::tr(QStringLiteral("This device: {s}"), {{QStringLiteral("s"), s}}));
}
