#pragma once

// The search picker of sessions over the window (the top bar's session name opens it).

#include "core/model/records.h"
#include "ui/kit/focus_guard.h"

#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class AppController;
class DashboardState;
class QLineEdit;
class QListView;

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
    static constexpr int rowHeight = 48;
    static constexpr int maxHeight = 440;

    SessionPicker(QWidget *window, AppController *app, const DashboardState &state);
    QLineEdit *searchField() const { return m_search; }
    QListView *list() const { return m_list; }
    SessionPickerModel *pickerModel() const { return m_model; }
    QRect panelRect() const;
    // Picks a row (a tap) or the first match (Enter); nothing when there is none.
    void pick(int row);
    void pickFirst();
    void dismiss();

Q_SIGNALS:
    // A session was picked; the picker has closed and given the focus back.
    void picked(const QString &sessionId);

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
