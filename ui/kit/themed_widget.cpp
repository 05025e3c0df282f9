/*
 * Schedules a repaint at each theme change while the widget lives.
 */
#include "ui/kit/themed_widget.h"

#include "ui/kit/style.h"

ThemedWidget::ThemedWidget(QWidget *parent) : QWidget(parent) {
  connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] { update(); });
}
