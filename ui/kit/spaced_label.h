#pragma once

#include <QLabel>

// A word-wrapped plain-text label with a line height of its own (a factor of the font's pixel
// size, as 1.6 or 1.7). QLabel has no line height, and a rich-text style for one leaves the
// label's height computed without it, which cuts the last lines. The text is always plain.
class SpacedLabel : public QLabel {
  Q_OBJECT
public:
  SpacedLabel(const QString &text, double lineHeight, QWidget *parent = nullptr);
  double lineHeight() const { return m_lineHeight; }
  void setLineHeight(double factor);
  // The height of one line box: the font's pixel size times the factor, never below the font's own.
  double lineBox() const;
  // How many lines the text takes at a width.
  int lineCount(int width) const;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void paintEvent(QPaintEvent *) override;

private:
  // Lays the text out at `width` and draws it when a painter is given; answers the height.
  double run(int width, QPainter *painter, int *lines = nullptr) const;
  double m_lineHeight;
};
