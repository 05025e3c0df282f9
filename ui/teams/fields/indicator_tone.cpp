#include "ui/teams/fields/indicator_tone.h"

#include "ui/kit/style.h"

#include <QAbstractButton>
#include <QPointer>

namespace {
void apply(QAbstractButton *b) {
  QPalette pal = b->palette();
  // The stock style darkens the window colour for the outline: start from the hint colour.
  pal.setColor(QPalette::Window, theme().hint);
  pal.setColor(QPalette::Base, theme().lowest);
  pal.setColor(QPalette::Text, theme().text);
  pal.setColor(QPalette::WindowText, theme().text);
  pal.setColor(QPalette::Highlight, theme().accent);
  b->setPalette(pal);
}
} // namespace

void toneIndicator(QAbstractButton *button) {
  apply(button);
  QPointer<QAbstractButton> b(button);
  QObject::connect(&ThemeManager::instance(), &ThemeManager::changed, button, [b] {
    if (b)
      apply(b);
  });
}
