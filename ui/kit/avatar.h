#pragma once

#include "ui/kit/themed_widget.h"

#include <QColor>
#include <QString>

#include <optional>

// Initials of a name: whole user-perceived characters, upper case; "?" for none.
QString initials(const QString &name);
// The corner glyph of an agent type; empty for an unknown type.
QString agentGlyph(const QString &agentType);

// The round avatar of an agent: initials on its colour, its type's glyph and an optional status dot.
class Avatar : public ThemedWidget {
  Q_OBJECT
public:
  Avatar(const QString &name, const QColor &color, double size = 32, const QString &agentType = {},
         std::optional<QColor> status = std::nullopt, QWidget *parent = nullptr);
  // The avatar of a slot: its slot colour and its agent type ("claude" when missing).
  static Avatar *slot(const QString &name, qint64 slotId, const std::optional<QString> &agentType,
                      double size = 32, std::optional<QColor> status = std::nullopt, QWidget *parent = nullptr);
  QString initialsText() const { return initials(m_name); }
  QString glyph() const { return agentGlyph(m_agentType); }
  void setStatus(std::optional<QColor> status);
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent *) override;

private:
  QString m_name;
  QColor m_color;
  double m_size;
  QString m_agentType;
  std::optional<QColor> m_status;
};

// The person's own avatar.
class HumanAvatar : public ThemedWidget {
  Q_OBJECT
public:
  explicit HumanAvatar(QWidget *parent = nullptr);
  QSize sizeHint() const override { return {32, 32}; }

protected:
  void paintEvent(QPaintEvent *) override;
};
