/*
 * Shows the approval modes as radio rows and keeps them in line with a value that the owner holds.
 * A click only reports the wanted mode through m_onChanged; the owner answers with setValues(),
 * and apply() redraws from m_type and m_mode. If the owner does not take the choice, the same
 * apply() puts the old check mark back.
 */
#include "ui/teams/fields/approval_mode_chooser.h"

#include "core/text/format.h"
#include "core/text/i18n.h"
#include "ui/kit/style.h"
#include "ui/teams/fields/agent_tables.h"
#include "ui/teams/fields/field_note.h"

#include <QApplication>
#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

QString unattendedNote(const QString &agentType) {
  if (agentType == QLatin1String("custom"))
    return ::tr(QStringLiteral("Other agent CLIs run unattended (their own auto-approve flag); step approvals need "
                               "Claude or Codex. The project sandbox still applies."));
  if (agentType == QLatin1String("gemini"))
    return ::tr(QStringLiteral("Gemini agents run unattended (yolo); step approvals need Claude or Codex. Their "
                               "steps still show in Activity."));
  return {};
}

ApprovalModeChooser::ApprovalModeChooser(const QString &agentType, const QString &approvalMode,
                                         std::function<void(const QString &)> onChanged, QWidget *parent)
    : QWidget(parent), m_type(agentType), m_mode(approvalMode), m_onChanged(std::move(onChanged)) {
  auto *l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(2);
  m_group = new QButtonGroup(this);
  // Exclusive, so that the arrow keys move between the rows; the value stays the dialog's.
  m_group->setExclusive(true);
  const QList<ApprovalMode> &modes = approvalModes();
  for (int i = 0; i < modes.size(); ++i) {
    const ApprovalMode &m = modes.at(i);
    auto *radio = new QRadioButton(::tr(m.title), this);
    // The object name holds the mode value; radio(), description() and apply() look rows up by it.
    radio->setObjectName(m.value);
    QFont f = uiFont(13.5, 600);
    radio->setFont(f);
    m_group->addButton(radio, i);
    auto *desc = new FieldNote(::tr(m.description), 12, this);
    desc->setContentsMargins(24, 0, 0, 6);
    l->addWidget(radio);
    l->addWidget(desc);
    m_radios.append(radio);
    m_descriptions.append(desc);
    // Uses clicked rather than toggled: setChecked() in apply() emits no clicked, so a redraw
    // never reports a choice.
    connect(radio, &QAbstractButton::clicked, this, [this, value = m.value] {
      if (m_onChanged && approvalModeOpen(m_type, value))
        m_onChanged(value);
      apply();   // the shown choice follows the dialog's value, not the click
    });
  }
  m_note = new FieldNote({}, 12, this);
  m_note->setContentsMargins(0, 4, 0, 0);
  l->addWidget(m_note);
  apply();
}

void ApprovalModeChooser::setValues(const QString &agentType, const QString &approvalMode) {
  m_type = agentType;
  m_mode = approvalMode;
  apply();
}

// Null for a mode without a row.
QRadioButton *ApprovalModeChooser::radio(const QString &mode) const {
  for (QRadioButton *r : m_radios)
    if (r->objectName() == mode)
      return r;
  return nullptr;
}

// m_radios and m_descriptions are filled in step, so one index serves both.
QLabel *ApprovalModeChooser::description(const QString &mode) const {
  for (int i = 0; i < m_radios.size(); ++i)
    if (m_radios.at(i)->objectName() == mode)
      return m_descriptions.at(i);
  return nullptr;
}

void ApprovalModeChooser::apply() {
  // Read before the loop, because disabling a focused radio makes Qt move the focus elsewhere.
  QWidget *focused = QApplication::focusWidget();
  QRadioButton *keeper = radio(QStringLiteral("bypass"));
  // Unchecking needs a non-exclusive group for a moment (an unknown mode checks none).
  m_group->setExclusive(false);
  for (QRadioButton *r : m_radios) {
    const bool open = approvalModeOpen(m_type, r->objectName());
    // A focused radio that closes hands its focus to "Fully autonomous", always open.
    if (!open && r == focused && keeper)
      keeper->setFocus(Qt::OtherFocusReason);
    r->setEnabled(open);
    // With an unknown m_mode this is false for each row, which leaves the whole group unchecked.
    const bool on = r->objectName() == m_mode;
    if (r->isChecked() != on)
      r->setChecked(on);
  }
  // Must be restored, or later clicks could check several rows at once.
  m_group->setExclusive(true);
  // Types without a note give an empty text, which hides the line.
  m_note->setShown(unattendedNote(m_type));
}
