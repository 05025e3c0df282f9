#pragma once

#include "core/model/records.h"
#include "ui/shell/session_rows.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The rows of the list, reconciled by id on every state so that the view keeps its scroll
// position and hover and only the rows that changed repaint.
class SessionListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { HeadingRole = Qt::UserRole + 1, StatusRole, SelectedRole, TimeRole, IdRole };

    // Row heights: a group heading, a session.
    static constexpr int headingHeight = 26;
    static constexpr int rowHeight = 34;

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
