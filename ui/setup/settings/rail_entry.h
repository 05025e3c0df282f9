#pragma once

#include "ui/kit/widgets.h"

// One entry of the settings rail: icon, title and subtitle (icon alone when narrow). The
// selected entry has an accent bar, wash and icon and a semi-bold title. A title that does not
// fit wraps and the entry grows; only the subtitle is cut, on its one line.
class RailEntry : public TapSurface {
  Q_OBJECT
public:
  RailEntry(const QString &icon, std::function<void()> onTap, bool narrow, QWidget *parent = nullptr);
  void setTexts(const QString &title, const QString &subtitle);
  void setSelected(bool on);
  bool selected() const { return m_selected; }
  QString title() const { return m_title; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return !m_narrow; }
  int heightForWidth(int width) const override;
  // Where the title's lines and the subtitle's line stand at the entry's width (tests read them).
  QRectF titleRect() const;
  QRectF subtitleRect() const;

protected:
  void paintEvent(QPaintEvent *) override;

private:
  // The title's font is semi-bold when selected: measured with the wider of the two.
  QFont titleFont(bool selected) const;
  QRectF textColumn(int width) const;
  double titleHeight(double width) const;
  QString m_icon, m_title, m_subtitle;
  bool m_narrow;
  bool m_selected = false;
};
