/*
 * Reconciles a number field with pushed values by remembering two of them: the one the field was
 * last filled with and the latest one offered. Each offer either refills the field, accepts that
 * its text already matches, or leaves the two values different. That difference is what makes the
 * note appear.
 */
#include "ui/project/panels/synced_field.h"

#include "core/text/i18n.h"
#include "ui/project/panels/panel_numbers.h"

#include <QLabel>
#include <QLineEdit>

namespace {
QString shown(std::optional<double> v)
{
    return v ? printNumber(*v) : QString();
}
} // namespace

SyncedField::SyncedField(QLineEdit *field, QLabel *note, QObject *parent)
    : QObject(parent), m_field(field), m_note(note)
{
    m_note->hide();
    // When the person leaves a field without changing it, it catches up with the backend.
    connect(m_field, &QLineEdit::editingFinished, this, [this] { offer(m_latest); });
}

bool SyncedField::edited() const
{
    return m_field->hasFocus() || m_field->text().trimmed() != shown(m_base);
}

bool SyncedField::stale() const
{
    return m_latest != m_base;
}

void SyncedField::offer(std::optional<double> value, bool force)
{
    m_latest = value;
    const bool typedTheNewValue = m_field->text().trimmed() == shown(value);
    // With base 100 and text "100", an offer of 200 refills an unfocused field. With "150" typed,
    // the text and the base stay, so the note announces 200.
    if (force || (!m_field->hasFocus() && m_field->text().trimmed() == shown(m_base))) {
        if (m_field->text() != shown(value))
            m_field->setText(shown(value));
        m_base = value;
    } else if (typedTheNewValue) {
        // The backend now holds what the field says (a save arrived): nothing left to announce.
        m_base = value;
    }
    showNote();
}

QString SyncedField::noteText() const
{
    // isHidden() reads the note's own flag, so the text is reported even while the surrounding
    // page is not on screen.
    return m_note->isHidden() ? QString() : m_note->text();
}

void SyncedField::showNote()
{
    if (!stale()) {
        m_note->hide();
        return;
    }
    const QString value = m_latest ? printNumber(*m_latest) : ::tr(QStringLiteral("no limit"));
    m_note->setText(::tr(QStringLiteral("Changed on the backend to {value} while you were editing — saving replaces it."),
                         {{QStringLiteral("value"), value}}));
    m_note->show();
}
