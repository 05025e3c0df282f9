/*
 * Builds a word-wrapped label whose font is set once and whose colour is read from the theme again
 * on each switch.
 */
#include "ui/project/panels/panel_label.h"

#include "ui/kit/style.h"

namespace {
void recolour(QLabel *l, bool hint)
{
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, hint ? theme().hint : theme().text);
    l->setPalette(p);
}
} // namespace

QLabel *panelLabel(const QString &text, double px, int weight, bool hint, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setFont(uiFont(px, weight));
    recolour(l, hint);
    // The label is the connection's context, so the lambda stops with it.
    QObject::connect(&ThemeManager::instance(), &ThemeManager::changed, l, [l, hint] { recolour(l, hint); });
    return l;
}
