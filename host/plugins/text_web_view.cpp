/*
 * Shows local files, fetched pages and short notices in a text browser, and sends clicked links to
 * the external browser. loadUrl picks the path by scheme, and a fetched reply then ends in
 * loadHtml, plain text or showNotice, depending on its error and content type. m_reply marks the
 * request whose answer still counts. The document's base URL is shared state: the loaders set it,
 * and a click resolves its link against it before the token is stripped.
 */
#include "host/plugins/text_web_view.h"

#include "host/plugins/browser_url_launcher.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QStringDecoder>

namespace {
// Qt's error texts quote the address, and with it any token.
QString redactedError(const QNetworkReply &reply)
{
    // The name and its leading "?" or "&" are captured and put back: "?token=abc&x=1" becomes
    // "?token=***&x=1".
    static const QRegularExpression tokenParam(QStringLiteral("([?&]token=)[^&#\\s]*"));
    return reply.errorString().replace(tokenParam, QStringLiteral("\\1***"));
}
} // namespace

TextWebView::TextWebView(QNetworkAccessManager *network, QWidget *parent)
    : QTextBrowser(parent), m_network(network)
{
    // The browser must not navigate by itself; a click then only emits anchorClicked, and the
    // handler below decides where the link goes.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl &link) {
        BrowserUrlLauncher launcher;
        launcher.openExternal(externalTarget(document()->baseUrl(), link));
    });
}

namespace {
const QString tokenKey = QStringLiteral("token");

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(-1) == b.port(-1);
}
} // namespace

QUrl TextWebView::withoutToken(const QUrl &url, const QUrl &base)
{
    if (!url.hasQuery())
        return url;
    // Items are compared decoded and kept as they were written, so nothing else changes.
    const auto items = [](const QUrl &u) {
        QList<std::pair<QString, QString>> out;
        // Splitting exactly as the callers split the raw query keeps both lists the same length,
        // so index i means the same item in each. Only the first "=" separates: "token=a=b" has
        // the value "a=b".
        for (const QString &raw : u.query(QUrl::FullyEncoded).split(QLatin1Char('&'))) {
            const QString key = raw.section(QLatin1Char('='), 0, 0);
            const QString value = raw.section(QLatin1Char('='), 1);
            out.append({QUrl::fromPercentEncoding(key.toUtf8()),
                        QUrl::fromPercentEncoding(QString(value).replace(QLatin1Char('+'), QLatin1Char(' ')).toUtf8())});
        }
        return out;
    };
    // The token values the base carries: never handed on, to whatever server.
    QStringList secrets;
    if (base.hasQuery()) {
        const QStringList rawBase = base.query(QUrl::FullyEncoded).split(QLatin1Char('&'));
        const auto decodedBase = items(base);
        for (qsizetype i = 0; i < rawBase.size(); ++i) {
            if (decodedBase[i].first != tokenKey || decodedBase[i].second.isEmpty())
                continue;
            // Both readings of the value are kept, with "+" as a blank and as a plus, so a copy
            // matches however it was written.
            secrets << decodedBase[i].second
                    << QUrl::fromPercentEncoding(rawBase[i].section(QLatin1Char('='), 1).toUtf8());
        }
    }
    const bool ours = base.isEmpty() || sameOrigin(url, base);
    const QStringList raw = url.query(QUrl::FullyEncoded).split(QLatin1Char('&'));
    const auto decoded = items(url);
    QStringList kept;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const auto &[key, value] = decoded[i];
        // The raw value too: a "+" in a token is a plus, not a blank, in a query.
        const QString rawValue = QUrl::fromPercentEncoding(raw[i].section(QLatin1Char('='), 1).toUtf8());
        if ((key == tokenKey && ours) || secrets.contains(value) || secrets.contains(rawValue))
            continue;
        kept.append(raw[i]);
    }
    if (kept.size() == raw.size())
        return url;
    QUrl out = url;
    // A null query also drops the "?", where an empty one would leave it behind.
    if (kept.isEmpty())
        out.setQuery(QString());
    else
        out.setQuery(kept.join(QLatin1Char('&')), QUrl::StrictMode);
    return out;
}

QUrl TextWebView::externalTarget(const QUrl &base, const QUrl &link)
{
    return withoutToken(base.resolved(link), base);
}

TextWebView::~TextWebView()
{
    // The reply belongs to the network manager, not to this view, and would otherwise go on
    // loading after the view is gone.
    if (m_reply)
        m_reply->abort();
}

void TextWebView::loadHtml(const QString &html, const QUrl &baseUrl)
{
    if (m_reply)
        m_reply->abort();
    document()->setBaseUrl(baseUrl);
    setHtml(html);
}

void TextWebView::setJavaScriptEnabled(bool enabled)
{
    m_javaScriptRequested = enabled;
}

void TextWebView::showNotice(const QString &text, const QUrl &url)
{
    document()->setBaseUrl(QUrl());
    const QString link = withoutToken(url).toString(QUrl::FullyEncoded).toHtmlEscaped();
    // Both values go into one arg call: with two chained calls, a "%2" inside the inserted text
    // would be taken for the second placeholder.
    setHtml(QStringLiteral("<p>%1</p><p><a href=\"%2\">%2</a></p>").arg(text.toHtmlEscaped(), link));
}

void TextWebView::loadUrl(const QUrl &url)
{
    // Aborting emits finished at once, while the old reply is still m_reply; the handler sees
    // OperationCanceledError and shows nothing.
    if (m_reply)
        m_reply->abort();
    if (url.isLocalFile()) {
        QFile file(url.toLocalFile());
        if (!file.open(QIODevice::ReadOnly)) {
            showNotice(QStringLiteral("This file could not be opened."), url);
            return;
        }
        loadHtml(QString::fromUtf8(file.readAll()), url);
        return;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        showNotice(QStringLiteral("This address cannot be shown here."), url);
        return;
    }
    QNetworkReply *reply = m_network->get(QNetworkRequest(url));
    m_reply = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply, url] {
        reply->deleteLater();
        // A reply that a later load has replaced must not overwrite the newer page.
        if (reply != m_reply)
            return;
        if (reply->error() != QNetworkReply::NoError) {
            if (reply->error() != QNetworkReply::OperationCanceledError)
                showNotice(QStringLiteral("The page could not be loaded: %1").arg(redactedError(*reply)), url);
            return;
        }
        const QString type = reply->header(QNetworkRequest::ContentTypeHeader).toString().toLower();
        const QByteArray body = reply->readAll();
        if (type.startsWith(QLatin1String("text/html")) || type.isEmpty()) {
            // The reply's own address is the base, so relative links still resolve correctly after
            // a redirect.
            loadHtml(QString::fromUtf8(body), reply->url());
        } else if (type.startsWith(QLatin1String("text/"))) {
            document()->setBaseUrl(reply->url());
            setPlainText(QString::fromUtf8(body));
        } else {
            showNotice(QStringLiteral("This content can only be shown in the browser."), url);
        }
    });
}

TextWebViewFactory::TextWebViewFactory(QObject *parent)
    : QObject(parent), m_network(new QNetworkAccessManager(this))
{
}

WebView *TextWebViewFactory::create(QWidget *parent)
{
    return new TextWebView(m_network, parent);
}
