#include "host/plugins/text_web_view.h"

#include "host/plugins/browser_url_launcher.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStringDecoder>

TextWebView::TextWebView(QNetworkAccessManager *network, QWidget *parent)
    : QTextBrowser(parent), m_network(network)
{
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl &link) {
        BrowserUrlLauncher launcher;
        launcher.openExternal(document()->baseUrl().resolved(link));
    });
}

TextWebView::~TextWebView()
{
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
    const QString link = url.toString(QUrl::FullyEncoded).toHtmlEscaped();
    setHtml(QStringLiteral("<p>%1</p><p><a href=\"%2\">%2</a></p>").arg(text.toHtmlEscaped(), link));
}

void TextWebView::loadUrl(const QUrl &url)
{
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
        if (reply != m_reply)
            return;
        if (reply->error() != QNetworkReply::NoError) {
            if (reply->error() != QNetworkReply::OperationCanceledError)
                showNotice(QStringLiteral("The page could not be loaded: %1").arg(reply->errorString()), url);
            return;
        }
        const QString type = reply->header(QNetworkRequest::ContentTypeHeader).toString().toLower();
        const QByteArray body = reply->readAll();
        if (type.startsWith(QLatin1String("text/html")) || type.isEmpty()) {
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
