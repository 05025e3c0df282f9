#include "ui/project/files/web_scheme.h"

#include "ui/project/files/web_rules.h"

#include <QBuffer>
#include <QMimeDatabase>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrlQuery>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace {
// Bodies up to this size are handed to the page whole, once they are all here.
constexpr qint64 wholeBodyLimit = qint64(16) << 20;
// A page is always handed over whole, its policy placed first; larger ones are not shown.
constexpr qint64 pageLimit = qint64(64) << 20;

QNetworkAccessManager *network()
{
    static QNetworkAccessManager *m = [] {
        auto *n = new QNetworkAccessManager();
        // Redirects stay on the backend's own origin, where the token in the header belongs.
        n->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
        return n;
    }();
    return m;
}
} // namespace

QByteArray ProjectFileScheme::name() { return WebRules::schemeName().toLatin1(); }

void ProjectFileScheme::registerOnce()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    QWebEngineUrlScheme scheme(name());
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // Secure and CORS-enabled so media and pages behave as on an https origin; never local,
    // so pages cannot reach file: addresses. The pages' content-security policy holds for it.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

QUrl ProjectFileScheme::urlFor(const QString &path) { return WebRules::urlFor(path); }

std::optional<QString> ProjectFileScheme::pathOf(const QUrl &url) { return WebRules::projectPathOf(url); }

ProjectFileScheme::ProjectFileScheme(const QUrl &apiBase, const QString &token, const QString &sessionId,
                                     std::optional<qint64> slotId, QObject *parent)
    : QWebEngineUrlSchemeHandler(parent), m_base(apiBase), m_token(token), m_sessionId(sessionId), m_slotId(slotId)
{
}

void ProjectFileScheme::requestStarted(QWebEngineUrlRequestJob *job)
{
    const std::optional<QString> path = pathOf(job->requestUrl());
    if (!path || path->isEmpty() || job->requestMethod() != "GET") {
        job->fail(QWebEngineUrlRequestJob::UrlInvalid);
        return;
    }
    m_served.append(*path);
    QUrl url(m_base);
    QString basePath = url.path();
    while (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    url.setPath(basePath + QStringLiteral("/api/fs/raw"));
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("session_id"), QString::fromUtf8(QUrl::toPercentEncoding(m_sessionId)));
    q.addQueryItem(QStringLiteral("path"), QString::fromUtf8(QUrl::toPercentEncoding(*path)));
    if (m_slotId)
        q.addQueryItem(QStringLiteral("slot_id"), QString::number(*m_slotId));
    url.setQuery(q);
    QNetworkRequest req(url);
    if (!m_token.isEmpty())
        req.setRawHeader("Authorization", "Bearer " + m_token.toUtf8());
    QNetworkReply *reply = network()->get(req);
    QPointer<QWebEngineUrlRequestJob> jobGuard(job);
    // The page may drop the request (navigation, closing): the transfer ends with it.
    connect(job, &QObject::destroyed, reply, [reply] {
        reply->abort();
        reply->deleteLater();
    });
    const QString fileName = *path;
    // Set by the module's request interceptor on every request: a page cannot claim otherwise.
    const bool asDocument = job->requestHeaders().value(WebRules::documentHeader()) == "1";
    const QUrl requestUrl = job->requestUrl();
    auto answered = std::make_shared<bool>(false);
    auto answer = [jobGuard, reply, fileName, answered, asDocument, requestUrl] {
        if (*answered || !jobGuard)
            return;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status == 0 && reply->error() == QNetworkReply::NoError)
            return;  // headers not there yet
        if (status >= 300 && status < 400 && !reply->isFinished())
            return;  // a redirect: followed on the backend's origin, refused elsewhere; answered at its end
        if (status != 200) {
            *answered = true;
            jobGuard->fail(status == 404 ? QWebEngineUrlRequestJob::UrlNotFound : QWebEngineUrlRequestJob::RequestFailed);
            return;
        }
        QByteArray mime = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
        QByteArray charset;
        if (const int at = mime.toLower().indexOf("charset="); at > 0)
            charset = mime.mid(at + 8).split(';').first().trimmed();
        if (mime.isEmpty() || mime.startsWith("application/octet-stream"))
            mime = QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension).name().toUtf8();
        const int semi = mime.indexOf(';');
        if (semi > 0)
            mime = mime.left(semi).trimmed();
        mime = mime.toLower();
        bool sized = false;
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&sized);
        const WebRules::Serving serving = WebRules::servingOf(mime, asDocument);
        if (serving == WebRules::Serving::Picture) {
            *answered = true;
            reply->abort();
            auto *body = new QBuffer(jobGuard);
            body->setData(WebRules::pictureDocument(requestUrl));
            body->open(QIODevice::ReadOnly);
            jobGuard->reply("text/html;charset=utf-8", body);
            return;
        }
        if (serving == WebRules::Serving::WithPolicy) {
            // The page's policy goes before its first byte, so the page is read whole first.
            if ((sized && length > pageLimit) || reply->bytesAvailable() > pageLimit) {
                *answered = true;
                jobGuard->fail(QWebEngineUrlRequestJob::RequestFailed);
                return;
            }
            if (!reply->isFinished())
                return;
            *answered = true;
            auto *body = new QBuffer(jobGuard);
            body->setData(WebRules::withContentPolicy(reply->readAll(), &charset));
            body->open(QIODevice::ReadOnly);
            // XHTML is read as HTML, where the policy holds from its first byte.
            const QByteArray type = "text/html";
            jobGuard->reply(charset.isEmpty() ? type : type + ";charset=" + charset, body);
            return;
        }
        if (serving == WebRules::Serving::AsText)
            mime = "text/plain";
        // A body that may end before the page has started reading it is handed over whole: the
        // page could otherwise miss its end and wait for more, leaving a player that never
        // learns whether it can play the file.
        if (!reply->isFinished() && sized && length <= wholeBodyLimit)
            return;  // answered once it is all here
        *answered = true;
        if (reply->isFinished()) {
            auto *body = new QBuffer(jobGuard);
            body->setData(reply->readAll());
            body->open(QIODevice::ReadOnly);
            jobGuard->reply(mime, body);
            return;
        }
        // A large body streams: the network reply is its device, read as it comes in.
        jobGuard->reply(mime, reply);
    };
    connect(reply, &QNetworkReply::metaDataChanged, this, answer);
    connect(reply, &QNetworkReply::readyRead, this, [reply, answer, answered] {
        // Only a page waits for its whole body; one that grows past the limit ends here.
        if (!*answered && reply->bytesAvailable() > pageLimit)
            answer();
    });
    connect(reply, &QNetworkReply::finished, this, answer);
}
