#pragma once

#include <QEvent>
#include <QList>
#include <QObject>
#include <QPaintEvent>
#include <QRegion>
#include <QWidget>

// The paints a widget receives, each with the part it covered.
class PaintLog : public QObject
{
public:
    explicit PaintLog(QWidget *w) { w->installEventFilter(this); }
    QList<QRegion> paints;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            paints.append(static_cast<QPaintEvent *>(e)->region());
        return false;
    }
};
