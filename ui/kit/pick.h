#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

class GlassDropdownButton;
class QPainter;
class QRectF;

struct PickItem {
  QVariant value;   // an invalid QVariant is "none"
  QString label;
};

// A compact drop-down field over (value, label) pairs; its menu is the overlay dropdown.
class Pick : public QWidget {
  Q_OBJECT
public:
  Pick(const QVariant &value, const QList<PickItem> &items, std::function<void(const QVariant &)> onChanged = {},
       const QString &hint = {}, const QVariantList &dividers = {},
       std::function<std::optional<QString>(const QVariant &)> labelOf = {}, QWidget *parent = nullptr);
  // Index of the first item whose value equals `value`, or -1.
  static int selectedIndex(const QList<PickItem> &items, const QVariant &value);
  QString buttonText() const;
  bool hasSelection() const { return selectedIndex(m_items, m_value) >= 0; }
  bool isPickEnabled() const { return bool(m_onChanged); }
  void setValue(const QVariant &value);
  // Replaces the choices in place (the button, its focus and its place in the Tab order stay).
  void setItems(const QList<PickItem> &items);
  QList<PickItem> items() const { return m_items; }
  QVariant value() const { return m_value; }
  GlassDropdownButton *button() const { return m_button; }
  // The width at which the face shows the longest of its labels (and the hint) whole.
  int wholeWidth() const;
  // The width the face gives its text now; a longer label is elided.
  int textRoom() const;

private:
  void rebuild();
  QVariant m_value;
  QList<PickItem> m_items;
  std::function<void(const QVariant &)> m_onChanged;
  QString m_hint;
  QVariantList m_dividers;
  std::function<std::optional<QString>(const QVariant &)> m_labelOf;
  GlassDropdownButton *m_button = nullptr;
  class PickFace *m_face = nullptr;
};

// A child (in practice a Pick) in a thin bordered box.
QWidget *boxed(QWidget *child, QWidget *parent = nullptr);

// The face of a boxed Pick painted where a list paints its rows (the plan's task pickers): the
// same thin box, text and chevron, so that a card shows one kind of drop-down. `rect` is the
// box; a hovered face draws its box in the accent.
void paintPickFace(QPainter &p, const QRectF &rect, const QString &text, bool hasSelection, bool enabled, bool hovered);
