/*
 * Runs one GET on a network manager shared by every fetch and gathers the body in memory or in a
 * QSaveFile. The constructor starts the request, readyRead sorts each chunk by status and target,
 * and the reply's finished signal drains what is left and picks the outcome. Success, failure,
 * timeout and cancelling all meet in settle(), which sets m_done, drops the reply and queues
 * finished(). Because the handlers and fail() check m_done first, the first outcome stands.
 */
#include "ui/project/files/file_fetch.h"

#include "core/text/i18n.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QUrlQuery>

namespace {
// Read when a fetch is constructed, so a change affects only later ones.
int g_stallMs = 30000;

QNetworkAccessManager *manager()
{
    static QNetworkAccessManager *m = [] {
        auto *n = new QNetworkAccessManager();
        // Redirects stay on the backend's own origin: the request carries the token in its
        // header, and Qt would send that header on to any other host.
        n->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
        return n;
    }();
    return m;
}
} // namespace

QUrl FileFetch::withoutToken(const QUrl &url)
{
    QUrl u(url);
    QUrlQuery q(u);
    q.removeAllQueryItems(QStringLiteral("token"));
    // A null query drops the "?" too: "/f?token=x" becomes "/f", while "/f?path=a&token=x" keeps
    // "?path=a".
    if (q.isEmpty())
        u.setQuery(QString());
    else
        u.setQuery(q);
    return u;
}

int FileFetch::defaultStallMs() { return g_stallMs; }
void FileFetch::setDefaultStallMs(int ms) { g_stallMs = ms; }

FileFetch::FileFetch(const QUrl &url, const QString &token, const Options &options, QObject *parent)
    : QObject(parent), m_options(options)
{
    QNetworkRequest req(withoutToken(url));
    if (!token.isEmpty())
        req.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    m_reply = manager()->get(req);
    connect(m_reply, &QNetworkReply::readyRead, this, &FileFetch::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &FileFetch::onFinished);
    m_stall.setSingleShot(true);
    m_stall.setInterval(options.stallMs >= 0 ? options.stallMs : g_stallMs);
    connect(&m_stall, &QTimer::timeout, this, [this] { fail(::tr(QStringLiteral("Download timed out"))); });
    // Each sign of progress restarts the countdown, so the limit applies to silence and not to the
    // whole duration: a slow but steady download may run for hours.
    connect(m_reply, &QNetworkReply::downloadProgress, &m_stall, qOverload<>(&QTimer::start));
    m_stall.start();
}

FileFetch::~FileFetch()
{
    // Disconnecting comes first because abort() emits finished() synchronously, which would call
    // back into an object being destroyed. An uncommitted QSaveFile discards its temporary file
    // when it is destroyed.
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

void FileFetch::abort()
{
    fail(::tr(QStringLiteral("Cancelled")));
}

void FileFetch::onReadyRead()
{
    if (m_done || !m_reply)
        return;
    m_stall.start();
    // Needed before the bytes are used: only a 200 body may reach the file or m_body.
    m_status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray chunk = m_reply->readAll();
    if (m_status != 200) {
        // Kept only to read the server's "error"; bounded so a huge error page costs nothing.
        if (m_errorBody.size() < 65536)
            m_errorBody += chunk.left(65536 - m_errorBody.size());
        return;
    }
    m_received += chunk.size();
    if (!m_options.saveTo.isEmpty()) {
        // Opened at the first bytes of a 200 answer, so an error answer never touches the disk.
        if (!m_file) {
            m_file = std::make_unique<QSaveFile>(m_options.saveTo);
            if (!m_file->open(QIODevice::WriteOnly)) {
                fail(m_file->errorString());
                return;
            }
        }
        if (m_file->write(chunk) != chunk.size()) {
            fail(m_file->errorString());
            return;
        }
        return;
    }
    // The cap holds for the memory target only, and a body of exactly maxBytes passes: with 10,
    // the eleventh byte fails.
    if (m_options.maxBytes >= 0 && m_received > m_options.maxBytes) {
        m_tooLarge = true;
        m_body.clear();
        fail(::tr(QStringLiteral("The file is too large to preview")));
        return;
    }
    m_body += chunk;
}

void FileFetch::onFinished()
{
    if (m_done || !m_reply)
        return;
    // Bytes may still be waiting in the reply. Reading them can itself fail, on the cap or on a
    // write, hence the second look at m_done.
    onReadyRead();
    if (m_done)
        return;
    m_status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (m_reply->error() == QNetworkReply::InsecureRedirectError) {
        fail(::tr(QStringLiteral("The backend redirected the file to another server")));
        return;
    }
    if (m_reply->error() != QNetworkReply::NoError && m_status == 0) {
        fail(m_reply->errorString().replace(m_reply->url().toString(), QStringLiteral("…")));
        return;
    }
    if (m_status != 200) {
        // A body that is not JSON, or was cut at the bound, parses to an empty object, and the
        // message becomes for example "HTTP 502".
        const QJsonObject o = QJsonDocument::fromJson(m_errorBody).object();
        const QString serverError = o.value(QStringLiteral("error")).toString();
        fail(serverError.isEmpty() ? QStringLiteral("HTTP ") + QString::number(m_status) : serverError);
        return;
    }
    if (m_file) {
        if (!m_file->commit()) {
            fail(m_file->errorString());
            return;
        }
    } else if (!m_options.saveTo.isEmpty()) {
        // An empty file still replaces the old one: an empty download is a complete download.
        QSaveFile empty(m_options.saveTo);
        if (!empty.open(QIODevice::WriteOnly) || !empty.commit()) {
            fail(empty.errorString());
            return;
        }
    }
    m_ok = true;
    settle();
}

void FileFetch::fail(const QString &error)
{
    if (m_done)
        return;
    m_error = error;
    m_ok = false;
    if (m_file) {
        m_file->cancelWriting();
        m_file.reset();  // discards the temporary file; the target stays untouched
    }
    settle();
}

void FileFetch::settle()
{
    m_done = true;
    m_stall.stop();
    if (m_reply) {
        // Disconnected before abort(), whose synchronous finished() would otherwise run
        // onFinished() in the middle of this clean-up.
        m_reply->disconnect(this);
        if (m_reply->isRunning())
            m_reply->abort();
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    // Queued so that a receiver may delete this object in its slot while none of the code above is
    // still running; deleting it earlier drops the call.
    QMetaObject::invokeMethod(this, [this] { Q_EMIT finished(); }, Qt::QueuedConnection);
}
