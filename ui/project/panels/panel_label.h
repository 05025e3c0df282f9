#pragma once

#include <QLabel>

// A plain-text label of the panels in the text or hint colour, following theme switches.
QLabel *panelLabel(const QString &text, double px, int weight = 400, bool hint = false, QWidget *parent = nullptr);
