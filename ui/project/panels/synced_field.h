#pragma once

#include <QObject>
#include <QString>

#include <optional>

class QLabel;
class QLineEdit;

// A field that shows a value the backend keeps. A push refills it only while the person is not
// editing it (no focus, text unchanged since the last fill); while they are, the field keeps
// its text, caret and focus, and a note under it says when the backend's value has changed
// meanwhile, so that a save never replaces a newer value unannounced.
class SyncedField : public QObject
{
    Q_OBJECT
public:
    SyncedField(QLineEdit *field, QLabel *note, QObject *parent = nullptr);

    // The backend's value now (none: not set). A different session's value always fills.
    void offer(std::optional<double> value, bool force = false);
    bool edited() const;
    bool stale() const;
    QLineEdit *field() const { return m_field; }
    QString noteText() const;

private:
    void showNote();

    QLineEdit *m_field;
    QLabel *m_note;
    std::optional<double> m_base;     // what the field was last filled with
    std::optional<double> m_latest;   // the backend's latest value
};
