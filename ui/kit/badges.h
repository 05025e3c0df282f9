#pragma once

#include "ui/kit/tap_surface.h"

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

// A rounded pill of text on a wash of its colour; with a callback it is a button.
class PillBadge : public TapSurface {
  Q_OBJECT
public:
  PillBadge(const QString &text, const QColor &color, const QString &tooltip = {},
         std::function<void()> onTap = {}, QWidget *parent = nullptr);
  QString text() const { return m_text; }
  QColor color() const { return m_color; }
  void setText(const QString &text);
  void setColor(const QColor &color);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }
  // Text colour of a badge: in the dark theme blended 45 % toward white.
  static QColor readable(const QColor &color, bool dark);

protected:
  void paintEvent(QPaintEvent *) override;

private:
  QString m_text;
  QColor m_color;
};

// The badge of a task state: its label, its palette colour, "task_state: …" as tooltip.
PillBadge *taskBadge(const QString &state, QWidget *parent = nullptr);
// "online" in green for "connected", else "offline" in grey.
PillBadge *connBadge(const std::optional<QString> &status, QWidget *parent = nullptr);
