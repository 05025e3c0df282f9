#pragma once

#include <QLabel>

// A wrapped plain-text line in the hint colour (or the error colour), following theme switches.
class FieldNote : public QLabel {
  Q_OBJECT
public:
  explicit FieldNote(const QString &text = {}, double pixelSize = 11.5, QWidget *parent = nullptr);
  // Shows the text, hiding the line while it is empty.
  void setShown(const QString &text);
  void setError(bool error);

private:
  void restyle();
  double m_size;
  bool m_error = false;
};
