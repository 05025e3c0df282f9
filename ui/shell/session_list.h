#pragma once

#include "ui/kit/dropdown.h"
#include "ui/shell/session_list_model.h"

#include <QJsonValue>
#include <QListView>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class AppController;

// The painted list of sessions of the left pane.
class SessionList : public QListView {
    Q_OBJECT
public:
    // How long the pointer rests on a row before its tooltip shows.
    static constexpr int rowTipDelayMs = 600;
    SessionList(AppController *app, QWidget *parent = nullptr);
    ~SessionList() override;
    // Run after the person picked a session (the narrow layout closes its drawer).
    void setAfterPick(std::function<void()> afterPick) { m_afterPick = std::move(afterPick); }
    SessionListModel *sessionModel() const { return m_model; }
    // Brings the list up to the controller's state; cheap when nothing it shows changed.
    void sync();
    // The rectangle of a row's "···" button, in viewport coordinates.
    QRect menuRect(int row) const;
    // What a click on a row does (tests drive these).
    void pickRow(int row);
    DropdownMenu *openMenu(int row);
    int hoveredRow() const { return m_hoverRow; }
    // The row of the session whose menu is open, -1 when none is.
    int menuOpenRow() const;
    // While the backend is away, picking a session and its menu need it: both do nothing, the
    // "···" buttons look disabled and an open menu closes. Scrolling and the keyboard stay.
    void setActionsEnabled(bool enabled);
    bool actionsEnabled() const { return m_actionsEnabled; }
    // The row the keyboard is on (arrows move it, Enter opens it, the menu key or Shift+F10
    // opens its menu), -1 when none; it follows its session when a push reorders the list.
    int keyRow() const;
    // Whether the keyboard's row shows the focus ring (the list has the focus from the keyboard).
    bool showsKeyRing() const;

Q_SIGNALS:
    // The person picked a session (click or Enter); its state arrives with a later push.
    void picked(const QString &sessionId);

protected:
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void leaveEvent(QEvent *e) override;
    bool viewportEvent(QEvent *e) override;
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles = {}) override;
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    // Puts the keyboard on a row (skipping headings) and scrolls it into view.
    void setKeyRow(int row);
    void repaintRow(int row);
    QPointer<AppController> m_app;
    SessionListModel *m_model;
    // "3m ago" ages while nothing is pushed: the shown rows repaint their times now and then.
    class QTimer *m_ageTimer;
    // The row whose menu is open keeps its "···" visible.
    QPointer<DropdownMenu> m_menu;
    QString m_menuSid;   // the session whose menu is open: rows move when a push reorders them
    std::function<void()> m_afterPick;
    int m_hoverRow = -1;
    bool m_hoverMenu = false;
    bool m_actionsEnabled = true;
    QString m_keySid;      // the session the keyboard is on
    bool m_keyRing = false; // the focus came from the keyboard (a click clears it)
    quint64 m_seenState = ~quint64(0);
    quint64 m_seenSessionsHash = 0; // the pushed list's fingerprint, when the state has one
    std::optional<QJsonValue> m_seenSessions;
    std::optional<QString> m_seenSelected;
    friend class SessionRowDelegate;
};
