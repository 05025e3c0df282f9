#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QThread;

// The dashboard's state socket, read on a thread of its own: the handshake and the frames
// (megabytes each for a long session) go on while the UI thread builds or paints, and each
// frame goes from that thread straight to the sink, which hands it to the decoder.
// The object itself belongs to the thread that made it; its signals arrive there.
class DashboardSocket : public QObject
{
    Q_OBJECT

public:
    // Called on the socket's thread with each text frame but "pong"; never again once
    // close() or the destructor has returned, not even with a frame read at that moment.
    using FrameSink = std::function<void(const QString &frame)>;

    // Opens the socket at once on `thread` (which must be running, and outlive the socket).
    DashboardSocket(QThread *thread, const QUrl &url, FrameSink sink, QObject *parent = nullptr);
    // Aborts unless closed.
    ~DashboardSocket() override;

    // Stop the frames now and end the connection, with a closing handshake or without one.
    // The object may go any time after; the connection ends on the socket's thread.
    void close();
    void abort();
    // Sends a text frame if the socket is connected by the time it is its turn.
    void sendText(const QString &text);

Q_SIGNALS:
    void connected();
    // The connection failed or ended (once, whichever came first); not after close().
    void ended();
    // A frame went to the sink.
    void frameArrived();

private:
    class Reader;
    struct Gate;

    void stop(bool graceful);

    std::shared_ptr<Gate> m_gate;
    Reader *m_reader = nullptr; // lives on the socket's thread; deletes itself once stopped
};
