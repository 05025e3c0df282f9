/*
 * Stretches above and below keep the ornament, the text and the optional action together in the
 * middle of the view. The text label writes the theme's hint colour into its own palette, so it
 * repeats that on each theme change.
 */
#include "ui/kit/empty_note.h"

#include "ui/kit/ornament.h"
#include "ui/kit/spaced_label.h"
#include "ui/kit/style.h"

#include <QVBoxLayout>

namespace {
// The note's text: the hint colour, letter spacing 0.6 and a line height of 1.6.
class HintLabel : public SpacedLabel {
public:
  HintLabel(const QString &text, double size, QWidget *parent) : SpacedLabel(text, 1.6, parent), m_size(size) {
    restyle();
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] { restyle(); });
  }

private:
  void restyle() {
    QFont f = uiFont(m_size, 400, 0.6);
    setFont(f);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, theme().hint);
    setPalette(pal);
  }
  double m_size;
};
} // namespace

EmptyNote::EmptyNote(const QString &text, QWidget *action, QWidget *parent) : ThemedWidget(parent) {
  auto *l = new QVBoxLayout(this);
  l->setContentsMargins(32, 32, 32, 32);
  l->setSpacing(12);
  l->addStretch(1);
  l->addWidget(new Ornament(5, {}, 22, this), 0, Qt::AlignHCenter);
  m_label = new HintLabel(text, 13, this);
  m_label->setAlignment(Qt::AlignCenter);
  l->addWidget(m_label);
  // Adding it to the layout makes the note the action's parent, so the note also deletes it.
  if (action)
    l->addWidget(action, 0, Qt::AlignHCenter);
  l->addStretch(1);
}
