// The second yardstick of bench_launch (not a benchmark itself: it runs until stopped): the least
// any Qt client of the dashboard has to do before it can show a state. It opens the dashboard
// socket (VELQUORA_LAUNCH_SOCKET, the whole ws:// address with its token), shows a bare window,
// parses the first state frame whole with QJsonDocument on the UI thread, and reports the first
// frame painted after that parse the way the application's start-up probe does
// (bench/support/painted_probe.h).
#include "bench/support/painted_probe.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QWebSocket>
#include <QWidget>

#include <cstdio>

namespace {

class BareClient : public QWidget
{
public:
    // The parsed state stays alive as a client's would.
    void take(QJsonDocument state)
    {
        m_state = std::move(state);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().window());
        if (m_state.isNull() || m_reported)
            return;
        m_reported = true;
        reportPaintedSoon(this);
    }

private:
    QJsonDocument m_state;
    bool m_reported = false;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWebSocket socket;
    BareClient window;
    QObject::connect(&socket, &QWebSocket::textMessageReceived, &window, [&window](const QString &frame) {
        QJsonDocument doc = QJsonDocument::fromJson(frame.toUtf8());
        if (doc.object().value(QStringLiteral("type")).toString() == QLatin1String("state"))
            window.take(std::move(doc));
    });
    QObject::connect(&socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), &app, [&socket] {
        std::fprintf(stderr, "launch_bare_client: %s\n", qPrintable(socket.errorString()));
        QCoreApplication::exit(1);
    });
    // As the hint for the application says: the socket opens before the window is built.
    socket.open(QUrl(qEnvironmentVariable("VELQUORA_LAUNCH_SOCKET")));
    window.resize(1280, 800);
    window.show();
    return QApplication::exec();
}
