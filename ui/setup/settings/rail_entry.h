#pragma once

#include "ui/kit/widgets.h"

// One entry of the settings rail: icon, title and subtitle (icon alone when narrow). The
// selected entry has an accent bar, wash and icon and a semi-bold title.
class RailEntry : public TapSurface {
  Q_OBJECT
public:
  RailEntry(const QString &icon, std::function<void()> onTap, bool narrow, QWidget *parent = nullptr);
  void setTexts(const QString &title, const QString &subtitle);
  void setSelected(bool on);
  bool selected() const { return m_selected; }
  QString title() const { return m_title; }
  void tap() { if (m_onTap) m_onTap(); }
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent *) override;

private:
  QString m_icon, m_title, m_subtitle;
  bool m_narrow;
  bool m_selected = false;
};
