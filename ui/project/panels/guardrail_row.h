#pragma once

#include "ui/project/panels/live_texts.h"

#include <QWidget>

#include <functional>

class AppButton;
class PillBadge;
class Guardrail;
class QLabel;
class QLineEdit;
class SyncedField;

// One adjustable guardrail: its title and usage line, minus, value field, plus and Set. The
// field keeps what the person typed across pushes (see SyncedField).
class GuardrailRow : public QWidget
{
    Q_OBJECT
public:
    GuardrailRow(const QString &id, std::function<void(const QString &id)> onSet, QWidget *parent = nullptr);

    void refresh(const Guardrail &g, bool force);
    QString id() const { return m_id; }
    QLineEdit *field() const { return m_field; }
    SyncedField *sync() const { return m_sync; }
    AppButton *setButton() const { return m_set; }
    AppButton *minusButton() const { return m_minus; }
    AppButton *plusButton() const { return m_plus; }
    QString title() const;
    QString line() const;
    bool overridden() const;
    // The value of the last push, for the toast when the answer names none.
    QString unit() const { return m_unit; }

private:
    QString m_id;
    QLabel *m_title;
    PillBadge *m_overridden;
    QLabel *m_line;
    AppButton *m_minus;
    QLineEdit *m_field;
    AppButton *m_plus;
    AppButton *m_set;
    QLabel *m_note;
    SyncedField *m_sync;
    QString m_unit;
    LiveTexts m_texts;
};
