#pragma once

#include <QColor>
#include <QLabel>

#include <optional>

// A selectable monospace block on the highest container colour.
class MonoBlock : public QLabel {
  Q_OBJECT
public:
  explicit MonoBlock(const QString &text, std::optional<QColor> color = std::nullopt, QWidget *parent = nullptr);

protected:
  void paintEvent(QPaintEvent *) override;
  void changeEvent(QEvent *) override;

private:
  void restyle();
  std::optional<QColor> m_color;
};
