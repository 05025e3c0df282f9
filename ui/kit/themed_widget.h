#pragma once

#include <QWidget>

// A widget that repaints on every theme switch.
class ThemedWidget : public QWidget {
  Q_OBJECT
public:
  explicit ThemedWidget(QWidget *parent = nullptr);
};
