#include "core/net/dashboard_socket.h"

#include <QMutex>
#include <QThread>
#include <QWebSocket>

#include <atomic>

// Whether frames may still reach the sink: the reader holds the lock while it hands one over,
// so that once close() has shut the gate no frame arrives any more.
struct DashboardSocket::Gate {
    QMutex mutex;
    bool open = true;
    FrameSink sink;
};

// The part on the socket's thread. Deleted there (deleteLater), which ends the connection.
class DashboardSocket::Reader : public QObject
{
    Q_OBJECT

public:
    explicit Reader(std::shared_ptr<Gate> gate)
        : m_gate(std::move(gate))
    {
    }

    ~Reader() override
    {
        if (!m_socket)
            return;
        QObject::disconnect(m_socket, nullptr, this, nullptr);
        if (graceful.load())
            m_socket->close();
        else
            m_socket->abort();
    }

    void open(const QUrl &url)
    {
        m_socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
        QObject::connect(m_socket, &QWebSocket::connected, this, &Reader::connected);
        QObject::connect(m_socket, &QWebSocket::textMessageReceived, this, &Reader::receive);
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
        const auto errorSignal = &QWebSocket::errorOccurred;
#else
        const auto errorSignal = qOverload<QAbstractSocket::SocketError>(&QWebSocket::error);
#endif
        QObject::connect(m_socket, errorSignal, this, &Reader::end);
        QObject::connect(m_socket, &QWebSocket::disconnected, this, &Reader::end);
        m_socket->open(url);
    }

    void send(const QString &text)
    {
        if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState)
            m_socket->sendTextMessage(text);
    }

    std::atomic<bool> graceful{false};

Q_SIGNALS:
    void connected();
    void ended();
    void frameArrived();

private:
    void receive(const QString &text)
    {
        if (text == QLatin1String("pong"))
            return;
        {
            QMutexLocker lock(&m_gate->mutex);
            if (!m_gate->open)
                return;
            m_gate->sink(text);
        }
        Q_EMIT frameArrived();
    }

    void end()
    {
        if (m_ended)
            return;
        m_ended = true;
        Q_EMIT ended();
    }

    std::shared_ptr<Gate> m_gate;
    QWebSocket *m_socket = nullptr;
    bool m_ended = false;
};

DashboardSocket::DashboardSocket(QThread *thread, const QUrl &url, FrameSink sink, QObject *parent)
    : QObject(parent)
    , m_gate(std::make_shared<Gate>())
{
    m_gate->sink = std::move(sink);
    m_reader = new Reader(m_gate);
    m_reader->moveToThread(thread);
    // Each signal crosses threads as a queued call on this object, which ignores it once
    // stopped (an event already on its way is not withdrawn by a disconnect).
    QObject::connect(m_reader, &Reader::connected, this, [this] {
        if (m_reader)
            Q_EMIT connected();
    });
    QObject::connect(m_reader, &Reader::ended, this, [this] {
        if (m_reader)
            Q_EMIT ended();
    });
    QObject::connect(m_reader, &Reader::frameArrived, this, [this] {
        if (m_reader)
            Q_EMIT frameArrived();
    });
    QMetaObject::invokeMethod(m_reader, [reader = m_reader, url] { reader->open(url); }, Qt::QueuedConnection);
}

DashboardSocket::~DashboardSocket()
{
    stop(false);
}

void DashboardSocket::close()
{
    stop(true);
}

void DashboardSocket::abort()
{
    stop(false);
}

void DashboardSocket::sendText(const QString &text)
{
    if (m_reader)
        QMetaObject::invokeMethod(m_reader, [reader = m_reader, text] { reader->send(text); }, Qt::QueuedConnection);
}

void DashboardSocket::stop(bool graceful)
{
    if (!m_reader)
        return;
    {
        QMutexLocker lock(&m_gate->mutex);
        m_gate->open = false;
        m_gate->sink = nullptr;
    }
    QObject::disconnect(m_reader, nullptr, this, nullptr);
    m_reader->graceful.store(graceful);
    // Runs on the socket's thread; if that thread is already ending, as it finishes.
    m_reader->deleteLater();
    m_reader = nullptr;
}

#include "dashboard_socket.moc"
