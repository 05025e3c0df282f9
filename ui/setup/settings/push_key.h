#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

// The APNs signing key (.p8) as the push settings read it: a small PEM text holding one
// PKCS#8 private key. It is a secret: never shown, never logged, wiped once handed over.
namespace PushKey {
// Real .p8 keys are a few hundred bytes; anything far larger is not one.
inline constexpr qint64 maxBytes = 16 * 1024;
// Reads a key file; answers the text, or a translated reason in `problem`.
std::optional<QString> read(const QString &path, QString *problem);
// Why a text is not a .p8 key (translated), or none.
std::optional<QString> formatProblem(const QByteArray &bytes);
// Overwrites the text's characters before it is released.
void wipe(QString &text);
// Whether a secret sent to this server crosses the network unencrypted: plain http to a host
// that is not this computer.
bool exposedOnTheWire(const QUrl &server);
} // namespace PushKey

// The bundle identifier this application registers its devices under.
QString applicationBundleId();
