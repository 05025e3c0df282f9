#pragma once

#include <QLayout>
#include <QList>

// Lays its items out in rows that wrap at the available width, items centred vertically
// within their row.
class FlowLayout : public QLayout {
public:
  explicit FlowLayout(QWidget *parent = nullptr, int hSpacing = 6, int vSpacing = 6);
  ~FlowLayout() override;
  void addItem(QLayoutItem *item) override;
  int count() const override { return int(m_items.size()); }
  QLayoutItem *itemAt(int i) const override { return m_items.value(i); }
  QLayoutItem *takeAt(int i) override;
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override { return doLayout(QRect(0, 0, w, 0), true); }
  QSize minimumSize() const override;
  QSize sizeHint() const override;
  void setGeometry(const QRect &r) override;
  // The height items of these sizes would take at width w, laid out as this layout does (lets a
  // widget reserve room for contents it may show later).
  int heightForSizes(const QList<QSize> &sizes, int w) const;
  // Each row centred across the width instead of starting at the left.
  void setCentred(bool centred) { m_centred = centred; invalidate(); }

private:
  int doLayout(const QRect &r, bool testOnly) const;
  QList<QLayoutItem *> m_items;
  int m_h, m_v;
  bool m_centred = false;
};
