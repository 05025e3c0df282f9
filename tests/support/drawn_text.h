#pragma once

// The texts a widget draws, each where it stands: a paint device whose engine keeps every text
// item (its characters, its baseline start and its width) and draws nothing else. A widget
// rendered into it shows what the person would read, painted lists and delegates included.

#include <QList>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPointF>
#include <QString>
#include <QTransform>
#include <QWidget>

namespace drawn {

struct Item {
    QString text;
    QPointF at;      // the baseline's start, in the rendered widget's coordinates
    qreal width = 0; // how far the item reaches to the right of `at`
};

class Engine : public QPaintEngine {
public:
    Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    QList<Item> items;

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }
    void updateState(const QPaintEngineState &state) override
    {
        if (state.state() & QPaintEngine::DirtyTransform)
            m_transform = state.transform();
    }
    void drawTextItem(const QPointF &p, const QTextItem &item) override
    {
        const QPointF at = m_transform.map(p);
        items.append({item.text(), at, m_transform.map(p + QPointF(item.width(), 0)).x() - at.x()});
    }
    // Nothing but text is of interest.
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override {}
    void drawTiledPixmap(const QRectF &, const QPixmap &, const QPointF &) override {}
    void drawPath(const QPainterPath &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint *, int, PolygonDrawMode) override {}
    void drawRects(const QRectF *, int) override {}
    void drawRects(const QRect *, int) override {}
    void drawLines(const QLineF *, int) override {}
    void drawLines(const QLine *, int) override {}
    void drawEllipse(const QRectF &) override {}
    void drawEllipse(const QRect &) override {}
    void drawPoints(const QPointF *, int) override {}
    void drawPoints(const QPoint *, int) override {}

private:
    QTransform m_transform;
};

class Device : public QPaintDevice {
public:
    explicit Device(QSize size) : m_size(size) {}
    QPaintEngine *paintEngine() const override { return &m_engine; }
    const QList<Item> &items() const { return m_engine.items; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmWidthMM:
            return m_size.width() * 254 / 960;
        case PdmHeightMM:
            return m_size.height() * 254 / 960;
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    QSize m_size;
    mutable Engine m_engine;
};

// Every text item the widget (and its children) draws now, in drawing order.
inline QList<Item> textsOf(QWidget *w)
{
    Device device(w->size());
    w->render(&device, QPoint(), QRegion(), QWidget::DrawChildren);
    return device.items();
}

} // namespace drawn
