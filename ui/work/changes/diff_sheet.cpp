/*
 * Slides a diff pane up over a dimmed layer and takes it away again. One animated value, 0 with
 * the panel below the edge and 1 with it fully up, drives both the panel's position in place() and
 * the strength of the dimming in paintEvent(). open() runs it to 1, and dismiss() runs it back to
 * 0, after which the sheet deletes itself. A drag only adds an offset on top of that value.
 */
#include "ui/work/changes/diff_sheet.h"

#include "ui/kit/dropdown.h"
#include "ui/kit/style.h"
#include "ui/work/changes/diff_pane.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {
constexpr double sheetShare = 0.85;
constexpr int slideMs = 220;
// A drag down by more than this closes the sheet.
constexpr int dragCloseAt = 90;

// The sheet's card: rounded top corners on the surface, with a grab handle.
class SheetPanel : public QWidget
{
public:
    explicit SheetPanel(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_StyledBackground, false); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Theme &t = theme();
        QPainterPath path;
        const QRectF r = rect();
        // The shape reaches 16 pixels below the widget, more than the corner radius of 14, so the
        // lower rounded corners are clipped and only the top ones show.
        path.addRoundedRect(r.adjusted(0, 0, 0, 16), 14, 14);
        p.fillPath(path, t.surface);
        p.setPen(QPen(t.border, 1));
        p.drawPath(path);
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(t.hint, 0.5));
        p.drawRoundedRect(QRectF(r.center().x() - 18, 7, 36, 4), 2, 2);
    }
};
} // namespace

// The sheet is a child of the layer and deletes itself after closing, so a caller that keeps the
// pointer needs a QPointer, as ChangesPanel has.
DiffSheet *DiffSheet::open(QWidget *context, AppController *app, const ChangedFile &file)
{
    OverlayLayer *layer = OverlayLayer::of(context);
    auto *sheet = new DiffSheet(layer, app, file);
    layer->addEntry(sheet, true);
    sheet->setGeometry(layer->rect());
    sheet->show();
    sheet->raise();
    sheet->setFocus();
    sheet->m_t.animateTo(1, slideMs);
    return sheet;
}

DiffSheet::DiffSheet(QWidget *layer, AppController *app, const ChangedFile &file)
    : QWidget(layer), m_t(this, 0)
{
    // Must be read before open() moves the focus to the sheet.
    m_focusBefore = QApplication::focusWidget();
    setFocusPolicy(Qt::StrongFocus);
    m_panel = new SheetPanel(this);
    auto *v = new QVBoxLayout(m_panel);
    // The pane leaves the top 18 pixels free, so presses there reach the panel itself;
    // eventFilter() tests for the same 18.
    v->setContentsMargins(0, 18, 0, 0);
    m_pane = new DiffPane(app, file, {}, m_panel);
    v->addWidget(m_pane);
    m_panel->installEventFilter(this);
    m_t.onStep = [this](double) { place(); };
    m_t.onFinished = [this] {
        if (m_closing)
            deleteLater();
    };
    place();
}

void DiffSheet::place()
{
    const int h = int(height() * sheetShare);
    const double t = m_t.value();
    // In a sheet 800 high the panel is 680 high: its top is at 800 for t = 0, at 460 for t = 0.5
    // and at 120 for t = 1. A drag of 40 moves that last one to 160.
    const int top = height() - int(h * t) + m_dragOffset;
    m_panel->setGeometry(0, top, width(), h);
    update();
}

void DiffSheet::dismiss()
{
    if (m_closing)
        return;
    m_closing = true;
    if (m_focusBefore)
        m_focusBefore->setFocus();
    m_t.animateTo(0, slideMs);
    // With no animation running there is no end of one to wait for, so the sheet is deleted from
    // here.
    if (!m_t.animating())
        deleteLater();
}

void DiffSheet::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QColor b = theme().barrier;
    b.setAlphaF(b.alphaF() * m_t.value());
    p.fillRect(rect(), b);
}

void DiffSheet::mousePressEvent(QMouseEvent *e)
{
    // Presses that the panel and its children leave unhandled travel up to the sheet as well, so
    // the position has to be tested.
    if (!m_panel->geometry().contains(e->position().toPoint()))
        dismiss();
}

void DiffSheet::mouseMoveEvent(QMouseEvent *e) { QWidget::mouseMoveEvent(e); }
void DiffSheet::mouseReleaseEvent(QMouseEvent *e) { QWidget::mouseReleaseEvent(e); }

bool DiffSheet::eventFilter(QObject *o, QEvent *e)
{
    // Dragging the sheet's top edge (its handle strip) down closes it.
    if (o == m_panel) {
        if (e->type() == QEvent::MouseButtonPress) {
            auto *me = static_cast<QMouseEvent *>(e);
            if (me->position().y() < 18) {
                m_dragging = true;
                // Global coordinates, because the panel moves with the drag and a position
                // relative to it would shift too.
                m_dragStart = int(me->globalPosition().y());
                return true;
            }
        } else if (e->type() == QEvent::MouseMove && m_dragging) {
            auto *me = static_cast<QMouseEvent *>(e);
            m_dragOffset = std::max(0, int(me->globalPosition().y()) - m_dragStart);
            place();
            return true;
        } else if (e->type() == QEvent::MouseButtonRelease && m_dragging) {
            m_dragging = false;
            // A drag of 90 pixels lets the panel return to its place, 91 closes it.
            const bool close = m_dragOffset > dragCloseAt;
            m_dragOffset = 0;
            if (close)
                dismiss();
            else
                place();
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

void DiffSheet::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    QWidget::keyPressEvent(e);
}

void DiffSheet::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    place();
}
