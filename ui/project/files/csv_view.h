#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <QWidget>

class QTableView;

// The rows of a CSV text as a table, the first row holding the column titles (headerData
// answers them too), every row padded with empty fields to the widest row.
class CsvModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit CsvModel(const QList<QStringList> &rows, QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<QStringList> m_rows;
    int m_columns = 0;
};

class CsvView : public QWidget {
    Q_OBJECT
public:
    CsvView(const QString &text, QChar delimiter, QWidget *parent = nullptr);
    QTableView *table() const { return m_table; }
    bool isEmptyFile() const { return m_table == nullptr; }

private:
    QTableView *m_table = nullptr;
};
