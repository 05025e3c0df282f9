#pragma once

#include "ui/kit/dialogs.h"

#include <QList>
#include <QPointer>
#include <QSize>
#include <QString>

#include <functional>

class AppController;
class AppButton;
class QLabel;
class QScrollArea;
class RailEntry;
class ToneLabel;

// One row of the settings window's rail.
struct SettingsSection {
  QString id;
  QString icon;     // a GlyphIcon name
  QString title;    // English source text
  QString subtitle; // English source text
};

// The seven sections, in rail order.
const QList<SettingsSection> &settingsSections();

// The application's one settings window: a rail of sections on the left and the chosen
// section on the right. Choices apply at once through the controller's setters; only the
// connection and push settings have buttons of their own.
class SettingsWindow : public ModalDialog {
  Q_OBJECT
public:
  SettingsWindow(QWidget *context, AppController *app);

  // The content box for a main window of this size: each side 48 less, clamped.
  static QSize contentSize(QSize mainWindow);
  // Whether the rail shows icons only (a main window narrower than 760).
  static bool narrowRail(int mainWindowWidth);
  // The open window, if any.
  static SettingsWindow *current();

  const QString &section() const { return m_id; }
  void showSection(const QString &id);
  QWidget *sectionBody() const { return m_body; }
  QScrollArea *scrollArea() const { return m_scroll; }
  QList<RailEntry *> railEntries() const { return m_entries; }
  int railWidth() const;
  QString headerTitle() const;
  QLabel *headerTitleLabel() const;
  AppButton *closeButtonTop() const { return m_closeTop; }
  void close();

private:
  void retranslate();
  void rebuildSection();
  QWidget *createBody(const QString &id);

  QPointer<AppController> m_app;
  QString m_id = QStringLiteral("appearance");
  bool m_narrow = false;
  QWidget *m_railHead = nullptr;
  ToneLabel *m_railTitle = nullptr;
  QList<RailEntry *> m_entries;
  ToneLabel *m_title = nullptr;
  ToneLabel *m_subtitle = nullptr;
  AppButton *m_closeTop = nullptr;
  QScrollArea *m_scroll = nullptr;
  QPointer<QWidget> m_body;
};

// Opens the settings window on Appearance, or raises the one that is open. onClosed runs when
// it has closed.
SettingsWindow *settingsWindow(QWidget *context, AppController *app, std::function<void()> onClosed = {});
