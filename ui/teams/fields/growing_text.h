#pragma once

#include <QPlainTextEdit>

// A multi-line text field that is `minLines` tall and grows with its text up to `maxLines`,
// scrolling beyond. Tab moves the focus on (forms are used with the keyboard alone).
class GrowingText : public QPlainTextEdit {
  Q_OBJECT
public:
  GrowingText(int minLines, int maxLines, const QString &hint = {}, QWidget *parent = nullptr);
  QString text() const { return toPlainText(); }
  int minLines() const { return m_min; }
  int maxLines() const { return m_max; }
  // The height for a number of lines of the current font.
  int heightForLines(int lines) const;

protected:
  void changeEvent(QEvent *e) override;
  void resizeEvent(QResizeEvent *e) override;

private:
  void fit();
  int m_min, m_max;
};
