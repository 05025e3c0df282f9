// The yardstick of bench_launch (not a benchmark itself: it runs until stopped): a bare Qt Widgets window that shows itself and reports its first
// painted frame the way the application's start-up probe does (VELQUORA_LAUNCH_PROBE, one line
// "window_painted <CLOCK_MONOTONIC ms>", written on the turn after the paint).
#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <ctime>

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
        QTimer::singleShot(0, this, [] {
            QFile file(qEnvironmentVariable("VELQUORA_LAUNCH_PROBE"));
            if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
                return;
            timespec ts {};
            ::clock_gettime(CLOCK_MONOTONIC, &ts);
            const double ms = double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
            file.write("window_painted " + QByteArray::number(ms, 'f', 3) + '\n');
        });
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
