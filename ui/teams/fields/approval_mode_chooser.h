#pragma once

// The approval mode of one agent: four radio rows, each with what the mode lets the agent do
// on its own, and for unattended types a note that only "Fully autonomous" applies. The chooser
// never changes the value itself: the dialog passes it in and is called back on a choice.

#include <QList>
#include <QWidget>

#include <functional>

class FieldNote;
class QButtonGroup;
class QLabel;
class QRadioButton;

class ApprovalModeChooser : public QWidget {
  Q_OBJECT
public:
  ApprovalModeChooser(const QString &agentType, const QString &approvalMode,
                      std::function<void(const QString &)> onChanged, QWidget *parent = nullptr);
  // Updates in place: the radio that has the focus keeps it.
  void setValues(const QString &agentType, const QString &approvalMode);
  QString agentType() const { return m_type; }
  QString approvalMode() const { return m_mode; }

  QRadioButton *radio(const QString &mode) const;
  QLabel *description(const QString &mode) const;
  // The unattended note; hidden for types that take step approvals.
  FieldNote *note() const { return m_note; }

private:
  void apply();
  QString m_type, m_mode;
  std::function<void(const QString &)> m_onChanged;
  QList<QRadioButton *> m_radios;
  QList<QLabel *> m_descriptions;
  QButtonGroup *m_group;
  FieldNote *m_note;
};

// The note under the chooser for an unattended type (translated), or "" for the others.
QString unattendedNote(const QString &agentType);
