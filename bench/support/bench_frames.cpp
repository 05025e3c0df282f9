/*
 * Wraps states into push frames, lengthens their message list and reads the process's memory from
 * /proc. withMoreMessages works on its own copy, so the caller's state stays unchanged.
 */
#include "bench/support/bench_frames.h"

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

QString stateFrame(const QJsonObject &data)
{
    const QJsonObject push{{QStringLiteral("type"), QStringLiteral("state")}, {QStringLiteral("data"), data}};
    return QString::fromUtf8(QJsonDocument(push).toJson(QJsonDocument::Compact));
}

QJsonObject withMoreMessages(QJsonObject data, int extra)
{
    QJsonArray messages = data.value(QStringLiteral("messages")).toArray();
    QJsonObject last = messages.last().toObject();
    // A last id of 40 makes the copies 41, 42 and so on; an empty list starts at 1, with only id
    // and text set.
    qint64 id = last.value(QStringLiteral("id")).toInteger();
    for (int i = 0; i < extra; ++i) {
        last.insert(QStringLiteral("id"), ++id);
        last.insert(QStringLiteral("text"), QStringLiteral("one more message, number %1").arg(id));
        messages.append(last);
    }
    data.insert(QStringLiteral("messages"), messages);
    return data;
}

double residentMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n')) {
        // The value is in kB: "VmRSS: 2048 kB" gives 2.0.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}
