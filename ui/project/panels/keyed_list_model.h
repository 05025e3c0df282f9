#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <QString>

// A list model over rows that each carry a `key` and compare with ==. setRows brings the list
// to the incoming rows in place: rows whose key went are removed, new ones inserted where they
// stand, and a kept row is reported changed only when it differs, so that a push repaints only
// what changed. Kept rows that changed their order among themselves lay the list out anew.
template <typename Row>
class KeyedListModel : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    const Row &row(int i) const { return m_rows.at(i); }
    const QList<Row> &rows() const { return m_rows; }

    // Rows reported as changed, inserted or removed since the last resetTouched (tests, bench).
    int touched() const { return m_touched; }
    void resetTouched() { m_touched = 0; }

    void setRows(const QList<Row> &rows)
    {
        // The same keys in the same order (most pushes): compare in place, without hashing a key.
        bool sameKeys = rows.size() == m_rows.size();
        for (qsizetype i = 0; sameKeys && i < rows.size(); ++i)
            sameKeys = rows.at(i).key == m_rows.at(i).key;
        if (sameKeys) {
            for (int i = 0; i < int(rows.size()); ++i)
                replaceRow(i, rows.at(i));
            return;
        }
        QSet<QString> incoming;
        for (const Row &r : rows)
            incoming.insert(r.key);
        for (int i = int(m_rows.size()) - 1; i >= 0; --i) {
            if (incoming.contains(m_rows.at(i).key))
                continue;
            beginRemoveRows({}, i, i);
            m_rows.removeAt(i);
            endRemoveRows();
            ++m_touched;
        }
        int at = 0;
        for (const Row &r : rows) {
            if (at < m_rows.size() && m_rows.at(at).key == r.key)
                ++at;
        }
        if (at != m_rows.size()) {
            beginResetModel();
            m_rows = rows;
            endResetModel();
            m_touched += int(rows.size());
            return;
        }
        for (int i = 0; i < int(rows.size()); ++i) {
            const Row &r = rows.at(i);
            if (i < m_rows.size() && m_rows.at(i).key == r.key) {
                replaceRow(i, r);
                continue;
            }
            beginInsertRows({}, i, i);
            m_rows.insert(i, r);
            endInsertRows();
            ++m_touched;
        }
    }

protected:
    // Replaces row i when it differs; answers whether it did.
    bool replaceRow(int i, const Row &r)
    {
        if (m_rows.at(i) == r)
            return false;
        m_rows[i] = r;
        Q_EMIT dataChanged(index(i), index(i));
        ++m_touched;
        return true;
    }

    void noteTouched() { ++m_touched; }

    QList<Row> m_rows;

private:
    int m_touched = 0;
};
