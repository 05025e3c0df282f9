#pragma once

#include <QColor>
#include <QLabel>

#include <functional>

// A plain-text label (never rich: it often shows backend text) whose colour comes from the theme
// at each switch: hint, error, text or any other tone the caller names.
class ToneLabel : public QLabel {
  Q_OBJECT
public:
  ToneLabel(const QString &text, std::function<QColor()> tone, double pixelSize = 13, int weight = 400,
            QWidget *parent = nullptr);
  // Keeps at most `lines` lines of the label's font.
  void setMaxLines(int lines);

  static QColor toneHint();
  static QColor toneError();
  static QColor toneText();

private:
  void restyle();
  std::function<QColor()> m_tone;
};
