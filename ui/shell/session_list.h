#pragma once

#include "core/model/records.h"
#include "ui/kit/dropdown.h"
#include "ui/shell/session_status.h"
#include "ui/shell/shell_kit.h"

#include <QAbstractListModel>
#include <QColor>
#include <QJsonValue>
#include <QList>
#include <QListView>
#include <QPointer>
#include <QString>
#include <QStyledItemDelegate>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

class AppController;
class DashboardState;
class QLabel;
class QLineEdit;
class SectionHeader;
class ToolIconButton;

// ---- ordering, grouping, search: pure functions --------------------------------------------

// "active" 0, "paused" 1, "archived" 2, anything else 3.
int sessionStatusRank(const QString &status);
// The dot colour of a status: active green, paused amber, anything else grey.
QColor sessionStatusColor(const QString &status);
// A new list ordered by status rank, then by last activity, newest first.
QList<Session> sortedSessions(QList<Session> sessions);

// One row of the session list: a group heading (the status word) or a session.
struct SessionRow {
    bool heading = false;
    QString status;
    Session session;
};
// The rows of already sorted sessions: a heading wherever the status differs from the row before.
QList<SessionRow> sessionRows(const QList<Session> &sorted);

// Whether a session matches a picker query: the query is lower-cased (not trimmed) and found in
// the lower-cased name or project folder, or in the id as it is.
bool sessionMatches(const Session &session, const QString &query);
// The sorted sessions that match the query.
QList<Session> pickerSessions(const QList<Session> &sessions, const QString &query);

// ---- the session menu ------------------------------------------------------------------------

enum class SessionMenuKey { Open, Pause, Resume, Relaunch, Export, CheckRefs, Providers, Clis, Archive, End, Delete };

struct SessionMenuEntry {
    SessionMenuKey key;
    QString label;        // English source text
    bool enabled = true;
    bool danger = false;  // shown in red
    bool divider = false; // a divider stands above it
};

// The eleven entries for one session, with their enabled flags. selectedId is the state's
// session; hasState is false while the controller has no state (then "Open" is always enabled).
QList<SessionMenuEntry> sessionMenuEntries(const Session &session, const std::optional<QString> &selectedId,
                                           bool hasState);

// What a menu entry carries: the action it runs when chosen.
struct MenuAction {
    std::function<void()> run;
};
Q_DECLARE_METATYPE(MenuAction)

// Runs the action held by a chosen entry's value (a MenuAction); other values do nothing.
void runMenuAction(const QVariant &value);

// The menu entries for one session, each carrying its action; choosing one runs it with the
// session as it was when the menu was built. context is the view that opened it.
QList<GlassDropdownItem> sessionMenuItems(QWidget *context, AppController *app, const Session &session);
// Runs one entry of the session menu (confirmations included).
void runSessionAction(QWidget *context, AppController *app, const Session &session, SessionMenuKey key);

// The confirmation texts of the menu, already translated (markup removed); empty title for an
// entry without confirmation.
struct SessionConfirm {
    QString title, body, confirmLabel;
    bool danger = false;
    bool typeToConfirm = false;
};
SessionConfirm sessionConfirm(const Session &session, SessionMenuKey key);

// Every markup tag removed: each run from "<" to the next ">".
QString stripTags(const QString &text);

// The file name offered when a session is exported: the last part of the id (which comes from
// the backend and may hold "/" or "..") with ".json"; "session.json" when nothing usable is left.
QString exportFileName(const QString &sessionId);

// ---- the session list ------------------------------------------------------------------------

// The rows of the list, reconciled by id on every state so that the view keeps its scroll
// position and hover and only the rows that changed repaint.
class SessionListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { HeadingRole = Qt::UserRole + 1, StatusRole, SelectedRole, TimeRole, IdRole };

    explicit SessionListModel(QObject *parent = nullptr);
    // Takes the sessions of a state (unsorted) and the selected id.
    void setSessions(const QList<Session> &sessions, const std::optional<QString> &selectedId);
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    const SessionRow &row(int i) const { return m_rows.at(i); }
    const QList<SessionRow> &rows() const { return m_rows; }
    // Refreshes the relative times ("3m ago") without touching anything else.
    void refreshTimes();
    // How many times the row list was rebuilt from scratch (tests: a same-shape push resets nothing).
    int resetCount() const { return m_resets; }

private:
    QList<SessionRow> m_rows;
    QStringList m_keys;
    // What the order depends on, per session in the order given, and the order it gave: a
    // push that leaves the order as it was skips the sort.
    struct OrderKey {
        int rank = 0;
        qint64 lastActive = 0;
        friend bool operator==(const OrderKey &, const OrderKey &) = default;
    };
    // A push that changed a few sessions without moving them (the usual "last active" bump)
    // updates their rows alone; false when the full reconcile is needed.
    bool patchInPlace(const QList<Session> &sessions, const std::optional<QString> &selectedId);
    QList<OrderKey> m_orderKeys;
    QList<qsizetype> m_order;
    // The sessions as last given (unsorted), each one's place in m_order and its row.
    QList<Session> m_input;
    QList<qsizetype> m_placeOf;
    QList<int> m_rowOf;
    std::optional<QString> m_selected;
    int m_resets = 0;
};

// The painted list of sessions of the left pane.
class SessionList : public QListView {
    Q_OBJECT
public:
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

// The left pane: the Sessions section above the file explorer.
class LeftPane : public QWidget {
    Q_OBJECT
public:
    LeftPane(AppController *app, QWidget *parent = nullptr);
    void setSessionsOpen(bool open);
    bool sessionsOpen() const { return m_sessionsOpen; }
    void setOnToggleSessions(std::function<void()> f) { m_onToggle = std::move(f); }
    void setAfterPick(std::function<void()> f);
    SessionList *sessionList() const { return m_list; }
    QWidget *emptyNote() const;
    QString explorerTitle() const;
    class Explorer *explorer() const { return m_explorer; }
    ToolIconButton *newTeamButton() const { return m_newTeam; }
    ToolIconButton *newSessionButton() const { return m_newSession; }
    void sync();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QPointer<AppController> m_app;
    SyncKey m_seen;
    bool m_sessionsOpen = true;
    std::function<void()> m_onToggle;
    SectionHeader *m_sessionsHeader;
    SectionHeader *m_explorerHeader;
    ToolIconButton *m_newTeam;
    ToolIconButton *m_newSession;
    ToolIconButton *m_refresh;
    ToolIconButton *m_collapse;
    SessionList *m_list;
    QWidget *m_listHolder;
    class EmptyNote *m_empty;
    class Explorer *m_explorer;
    QWidget *m_divider;
};

// ---- the picker ------------------------------------------------------------------------------

class SessionPickerModel : public QAbstractListModel {
    Q_OBJECT
public:
    // The project folder as text (the tooltip role holds it escaped for display).
    static constexpr int FolderRole = Qt::UserRole + 20;
    SessionPickerModel(QList<Session> sessions, std::optional<QString> selected, QObject *parent = nullptr);
    void setQuery(const QString &query);
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    const QList<Session> &shown() const { return m_shown; }
    const std::optional<QString> &selected() const { return m_selected; }

private:
    QList<Session> m_all;
    QList<Session> m_shown;
    std::optional<QString> m_selected;
};

// The search picker over the window: a search field above the sessions of the state as it was
// when it opened. A tap outside or Escape closes it.
class SessionPicker : public QWidget {
    Q_OBJECT
public:
    SessionPicker(QWidget *window, AppController *app, const DashboardState &state);
    QLineEdit *searchField() const { return m_search; }
    QListView *list() const { return m_list; }
    SessionPickerModel *pickerModel() const { return m_model; }
    QRect panelRect() const;
    // Picks a row (a tap) or the first match (Enter); nothing when there is none.
    void pick(int row);
    void pickFirst();
    void dismiss();

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void keyPressEvent(QKeyEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    bool eventFilter(QObject *o, QEvent *e) override;
    // Tab stays inside the open picker.
    bool focusNextPrevChild(bool next) override;

private:
    void place();
    FocusReturn m_return;   // taken before the search field takes the focus
    QPointer<AppController> m_app;
    QWidget *m_panel;
    QLineEdit *m_search;
    QListView *m_list;
    SessionPickerModel *m_model;
    bool m_closing = false;
};

// Opens the picker over context's window; gives it (null while the controller has no state).
SessionPicker *sessionPicker(QWidget *context, AppController *app);
