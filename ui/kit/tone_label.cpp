/*
 * Takes its colour from a function that restyle() calls at construction and again at each theme
 * change.
 */
#include "ui/kit/tone_label.h"

#include "ui/kit/style.h"

ToneLabel::ToneLabel(const QString &text, std::function<QColor()> tone, double pixelSize, int weight, QWidget *parent)
    : QLabel(text, parent), m_tone(std::move(tone)) {
  setTextFormat(Qt::PlainText);
  setWordWrap(true);
  setFont(uiFont(pixelSize, weight));
  restyle();
  connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] { restyle(); });
}

void ToneLabel::setMaxLines(int lines) {
  // Measured in the font set at the time of the call: with a line spacing of 17, three lines allow
  // 53 pixels.
  setMaximumHeight(fontMetrics().lineSpacing() * lines + 2);
  // Aligned to the top, so text that is too long loses its end and not its start.
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

QColor ToneLabel::toneHint() { return theme().hint; }
QColor ToneLabel::toneError() { return theme().error; }
QColor ToneLabel::toneText() { return theme().text; }

void ToneLabel::restyle() {
  QPalette p = palette();
  // An empty function falls back to the theme's text colour.
  p.setColor(QPalette::WindowText, m_tone ? m_tone() : theme().text);
  setPalette(p);
}
