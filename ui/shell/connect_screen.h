#pragma once

#include "core/model/app_types.h"
#include "core/backend/local_backend.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class AppButton;
class AppController;
class QLabel;
class ThemedLabel;
class Spinner;
class SpacedLabel;
class QHBoxLayout;

// A column of content at most `maxWidth` wide, centred, taking the full width up to it (a
// centred widget of a box layout only gets its size hint, which cuts wrapped text short).
QHBoxLayout *centredColumn(QWidget *column, int maxWidth);

// What the connect screen says and offers for one situation.
struct ConnectStatus {
    QString text;            // already translated
    bool failed = false;     // shown in the error colour, with Retry and without the spinner
    bool spinner = false;
    bool retry = false;
    bool settings = true;
    bool backendLog = false; // local mode only
};

// The status table: in local mode the text follows the supervisor's status alone; failed holds
// when the connection failed or the supervisor failed, in either mode.
ConnectStatus connectStatus(ConnMode mode, bool connectFailed, BackendStatus status, const QString &error);

// Fills the window while the controller has no dashboard state: where it connects to, how it
// goes, and Retry, Settings and the backend log.
class ConnectScreen : public QWidget {
    Q_OBJECT
public:
    explicit ConnectScreen(AppController *app, QWidget *parent = nullptr);
    // Brings the screen up to the controller (the root calls it on every change).
    void sync();
    const ConnectStatus &shown() const { return m_shown; }
    QString statusText() const;
    QColor statusColor() const;
    QString serverText() const;
    bool spinnerVisible() const;
    AppButton *retryButton() const { return m_retry; }
    AppButton *settingsButton() const { return m_settings; }
    AppButton *backendLogButton() const { return m_log; }
    // The row of buttons, which wraps when the column is narrow.
    QWidget *buttonRow() const { return m_buttons; }
    SpacedLabel *statusLabel() const { return m_status; }
    ThemedLabel *titleLabel() const { return m_title; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QPointer<AppController> m_app;
    ConnectStatus m_shown;
    ThemedLabel *m_title;
    ThemedLabel *m_server;
    SpacedLabel *m_status;
    Spinner *m_spinner;
    QWidget *m_buttons;
    AppButton *m_retry;
    AppButton *m_settings;
    AppButton *m_log;
};

// The centre's welcome while a state names no session and the broker is alive: the product,
// its promise and the New Team button.
class WelcomeView : public QWidget {
    Q_OBJECT
public:
    explicit WelcomeView(AppController *app, QWidget *parent = nullptr);
    AppButton *newTeamButton() const { return m_newTeam; }
    SpacedLabel *tagline() const { return m_tagline; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QPointer<AppController> m_app;
    AppButton *m_newTeam;
    SpacedLabel *m_tagline;
};
