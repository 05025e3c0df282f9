#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class AppController;
class ChoiceCard;
class SwitchRow;
class AppButton;

// The sections of the settings window whose choices apply at once through the controller's
// setters. Each is built when its section is shown and rebuilt by the window after a choice.

// Theme, Chinese font, English font and language, as cards.
class AppearanceSection : public QWidget {
  Q_OBJECT
public:
  AppearanceSection(AppController *app, std::function<void()> changed, QWidget *parent = nullptr);
  // The cards of one group ("theme", "font", "latin", "lang") in order.
  QList<ChoiceCard *> cards(const QString &group) const;
};

// The agent tools: the setup guide and the registries of other CLIs and model providers.
class AgentsSection : public QWidget {
  Q_OBJECT
public:
  AgentsSection(AppController *app, QWidget *parent = nullptr);
};

// Notifications, the push setup and the top bar's plan meter.
class DisplaySection : public QWidget {
  Q_OBJECT
public:
  DisplaySection(AppController *app, QWidget *parent = nullptr);
  SwitchRow *notificationsRow() const { return m_notify; }
  SwitchRow *planMeterRow() const { return m_meter; }

private:
  SwitchRow *m_notify;
  SwitchRow *m_meter;
};

// The guided tours' replay and the setup guide.
class HelpSection : public QWidget {
  Q_OBJECT
public:
  // closeWindow closes the settings window (the replay plays the tours over the shell).
  HelpSection(AppController *app, std::function<void()> closeWindow, QWidget *parent = nullptr);
  AppButton *replayButton() const { return m_replay; }
  void replay();

private:
  QPointer<AppController> m_app;
  std::function<void()> m_close;
  AppButton *m_replay;
};

// Logo, version, maker and the licences page.
class AboutSection : public QWidget {
  Q_OBJECT
public:
  explicit AboutSection(QWidget *parent = nullptr);
  AppButton *licensesButton() const { return m_licenses; }

private:
  AppButton *m_licenses;
};

// The open-source licences of the application and what it ships, one entry per package.
void licensesDialog(QWidget *context);
