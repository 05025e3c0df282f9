#pragma once

// Label helpers the setup views share: tool names and states come from the backend, so labels
// show plain text, and their colour is set through the palette so a theme switch can redo it.

#include <QColor>

class QLabel;
class QWidget;

void tint(QLabel *label, const QColor &c);
QLabel *plainLabel(QWidget *parent);
