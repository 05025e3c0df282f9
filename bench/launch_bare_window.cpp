// The first yardstick of bench_launch (not a benchmark itself: it runs until stopped): a bare Qt
// Widgets window that shows itself and reports its first painted frame the way the application's
// start-up probe does (bench/support/painted_probe.h).
#include "bench/support/painted_probe.h"

#include <QApplication>
#include <QPainter>
#include <QWidget>

namespace {

class BareWindow : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().window());
        if (m_reported)
            return;
        m_reported = true;
        reportPaintedSoon(this);
    }

private:
    bool m_reported = false;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    BareWindow window;
    window.resize(1280, 800);
    window.show();
    return QApplication::exec();
}
