#pragma once

#include "ui/kit/themed_widget.h"

#include <QLabel>

// A centred note for an empty view: an ornament, a hint text and an optional action.
class EmptyNote : public ThemedWidget {
  Q_OBJECT
public:
  explicit EmptyNote(const QString &text, QWidget *action = nullptr, QWidget *parent = nullptr);
  QLabel *label() const { return m_label; }

private:
  QLabel *m_label;
};
