/*
 * A label for notes and errors whose font and colour are set in restyle(), run at construction, on
 * setError() and on each theme change.
 */
#include "ui/teams/fields/field_note.h"

#include "ui/kit/style.h"

FieldNote::FieldNote(const QString &text, double pixelSize, QWidget *parent) : QLabel(text, parent), m_size(pixelSize) {
  // Markup characters in the text show literally.
  setTextFormat(Qt::PlainText);
  setWordWrap(true);
  restyle();
  connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] { restyle(); });
}

void FieldNote::setShown(const QString &text) {
  if (QLabel::text() != text)
    setText(text);
  setVisible(!text.isEmpty());
}

void FieldNote::setError(bool error) {
  m_error = error;
  restyle();
}

void FieldNote::restyle() {
  setFont(uiFont(m_size));
  QPalette pal = palette();
  pal.setColor(QPalette::WindowText, m_error ? theme().error : theme().hint);
  setPalette(pal);
}
