#pragma once

#include <QJsonObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class AppButton;
class AppController;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class ToneLabel;
class GlyphIcon;

// "Push to iPhone and Mac": whether the backend holds an APNs signing key, which devices have
// registered, the key and identifiers to hand it, a test push, and this computer's own state.
class PushSettings : public QWidget {
  Q_OBJECT
public:
  explicit PushSettings(AppController *app, QWidget *parent = nullptr);
  ~PushSettings() override;

  void load();
  void save();
  void sendTest();
  // Takes a key file as the picker would hand it over.
  void pickKeyFile(const QString &path);

  const std::optional<QJsonObject> &status() const { return m_status; }
  bool busy() const { return m_busy; }
  bool success() const { return m_success; }
  QString message() const { return m_message; }
  bool hasKey() const { return !m_keyText.isEmpty(); }
  QLineEdit *teamField() const { return m_team; }
  QLineEdit *keyIdField() const { return m_keyId; }
  QLineEdit *bundleField() const { return m_bundle; }
  AppButton *saveButton() const { return m_save; }
  AppButton *testButton() const { return m_test; }
  QString statusLine() const;
  QString keyRowText() const;
  QStringList deviceLines() const;
  QString thisDeviceLine() const;

  // Replaces the file picker (tests); answers the chosen path or none.
  static void setFilePicker(std::function<std::optional<QString>(QWidget *)> picker);

private:
  void act(const QString &successText, const QString &path, const QJsonObject &body, bool sentKey);
  void sendConfig(const QJsonObject &body);
  void sync();

  QPointer<AppController> m_app;
  std::optional<QJsonObject> m_status;
  QString m_keyText;
  QString m_keyName;
  QString m_message;
  bool m_busy = false;
  bool m_success = false;

  QLineEdit *m_team;
  QLineEdit *m_keyId;
  QLineEdit *m_bundle;
  GlyphIcon *m_statusIcon;
  ToneLabel *m_statusText;
  ToneLabel *m_keyRow;
  AppButton *m_save;
  AppButton *m_test;
  ToneLabel *m_messageLabel;
  QVBoxLayout *m_devices;
  QWidget *m_devicesBox;
  ToneLabel *m_thisDevice;
};
