#include "ui/setup/settings/push_key.h"

#include "core/text/i18n.h"

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QRegularExpression>
#include <QStringDecoder>

namespace PushKey {

std::optional<QString> formatProblem(const QByteArray &bytes) {
  const auto notKey = [] {
    return ::tr(QStringLiteral("This file is not an APNs key (.p8): expected a PEM private key"));
  };
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = utf8.decode(bytes);
  if (utf8.hasError())
    return notKey();
  static const QRegularExpression pem(QStringLiteral(
      "\\A\\s*-----BEGIN PRIVATE KEY-----\\s*([A-Za-z0-9+/=\\s]+?)\\s*-----END PRIVATE KEY-----\\s*\\z"));
  const auto m = pem.match(text);
  if (!m.hasMatch())
    return notKey();
  QString body = m.captured(1);
  body.remove(QRegularExpression(QStringLiteral("\\s")));
  const QByteArray der = QByteArray::fromBase64(body.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  // A PKCS#8 key is one DER sequence.
  if (der.size() < 32 || static_cast<unsigned char>(der.at(0)) != 0x30)
    return notKey();
  return std::nullopt;
}

std::optional<QString> read(const QString &path, QString *problem) {
  const auto failWith = [problem](const QString &why) -> std::optional<QString> {
    if (problem)
      *problem = why;
    return std::nullopt;
  };
  QFile file(path);
  const QFileInfo info(path);
  if (!info.isFile() || !file.open(QIODevice::ReadOnly))
    return failWith(::tr(QStringLiteral("Cannot read {name}"), {{QStringLiteral("name"), info.fileName()}}));
  if (file.size() > maxBytes)
    return failWith(::tr(QStringLiteral("{name} is too large for an APNs key"), {{QStringLiteral("name"), info.fileName()}}));
  QByteArray bytes = file.read(maxBytes + 1);
  if (bytes.size() > maxBytes) {
    bytes.fill('\0');
    return failWith(::tr(QStringLiteral("{name} is too large for an APNs key"), {{QStringLiteral("name"), info.fileName()}}));
  }
  if (const auto bad = formatProblem(bytes)) {
    bytes.fill('\0');
    return failWith(*bad);
  }
  QString text = QString::fromUtf8(bytes);
  bytes.fill('\0');
  return text;
}

void wipe(QString &text) {
  text.fill(QLatin1Char('\0'));
  text.clear();
  text.squeeze();
}

bool exposedOnTheWire(const QUrl &server) {
  if (server.scheme().toLower() != QLatin1String("http"))
    return false;
  const QString host = server.host().toLower();
  if (host == QLatin1String("localhost"))
    return false;
  const QHostAddress addr(host);
  return addr.isNull() || !addr.isLoopback();
}

} // namespace PushKey

QString applicationBundleId() { return QStringLiteral("com.velquora.app"); }
