/*
 * Draws random ports from a band of up to 12000 below the ephemeral range and tries each by
 * binding it, with a port of the kernel's choice as the last resort.
 */
#include "tests/support/free_port.h"

#include <QFile>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QTcpServer>

namespace {

// The first ephemeral port of this system (Linux's default when the file cannot be read).
int ephemeralStart()
{
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    if (range.open(QIODevice::ReadOnly)) {
        bool ok = false;
        const int first = range.readAll().simplified().split(' ').value(0).toInt(&ok);
        if (ok && first > 2048)
            return first;
    }
    return 32768;
}

bool bindable(quint16 port)
{
    QTcpServer server;
    // The server closes on return, so the port is free again but not reserved.
    return server.listen(QHostAddress::LocalHost, port);
}

} // namespace

quint16 freeTestPort()
{
    const int high = ephemeralStart();
    // A start of 32768 gives draws from 20768 to 32767; a start above 2048 keeps `low` under
    // `high`.
    const int low = qMax(1024, high - 12000);
    for (int attempt = 0; attempt < 64; ++attempt) {
        const auto port = quint16(QRandomGenerator::global()->bounded(low, high));
        if (bindable(port))
            return port;
    }
    QTcpServer server;
    return server.listen(QHostAddress::LocalHost, 0) ? server.serverPort() : 0;
}
