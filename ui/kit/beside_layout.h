#pragma once

#include <QLayout>
#include <QList>

// A lead (text, a picker) with trailing controls: the controls stand at the right of the lead's
// line while the lead keeps the room it needs beside them, and move to a line of their own under
// it when it would not. Its minimum is the stacked form's, so a narrow parent never holds it
// wider than it is given.
class BesideLayout : public QLayout {
public:
  // How much room the lead needs beside the controls: its natural width, or its minimum (a
  // lead whose text wraps or elides past its one unbreakable part).
  enum class LeadRoom { Natural, Minimum };
  explicit BesideLayout(QWidget *parent, LeadRoom room, int hSpacing, int vSpacing);
  ~BesideLayout() override;
  // The first item added is the lead; every later one is a trailing control.
  void addItem(QLayoutItem *item) override;
  void addLead(QLayout *lead);
  int count() const override { return int(m_items.size()); }
  QLayoutItem *itemAt(int i) const override { return m_items.value(i); }
  QLayoutItem *takeAt(int i) override;
  Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override;
  QSize minimumSize() const override;
  QSize sizeHint() const override;
  void setGeometry(const QRect &r) override;
  // Whether the controls stand under the lead at this width (margins included).
  bool underAt(int width) const;

private:
  QList<QLayoutItem *> shownTrailing() const;
  int trailingWidth() const;
  int trailingHeight() const;
  int leadHeight(int width) const;
  QList<QLayoutItem *> m_items;
  LeadRoom m_room;
  int m_h, m_v;
};
