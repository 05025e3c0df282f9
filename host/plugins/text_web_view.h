#pragma once

#include "engine/plugins/web_view.h"

#include <QObject>
#include <QPointer>
#include <QTextBrowser>

class QNetworkAccessManager;
class QNetworkReply;

// A web view without a browser engine: it shows HTML and text with Qt's rich-text renderer and
// never runs scripts, whatever the JavaScript setting says. Pages are fetched with the network
// access manager; images and styles on the network are not loaded. Links open in the browser.
class TextWebView : public QTextBrowser, public WebView
{
    Q_OBJECT

public:
    explicit TextWebView(QNetworkAccessManager *network, QWidget *parent = nullptr);
    ~TextWebView() override;

    QWidget *widget() override { return this; }
    void loadUrl(const QUrl &url) override;
    void loadHtml(const QString &html, const QUrl &baseUrl = {}) override;
    void setJavaScriptEnabled(bool enabled) override;

    bool javaScriptRequested() const { return m_javaScriptRequested; }

    // The address a clicked link hands to the browser: the link resolved against the page's
    // base, without the dashboard's access token. The base of a page served by the backend
    // carries the token; a relative link ("#part", "?page=2") would carry it along.
    static QUrl externalTarget(const QUrl &base, const QUrl &link);
    // The address with every "token" query item of the base's origin removed, for showing.
    static QUrl withoutToken(const QUrl &url, const QUrl &base = {});

private:
    void showNotice(const QString &text, const QUrl &url);

    QNetworkAccessManager *m_network;
    QPointer<QNetworkReply> m_reply;
    bool m_javaScriptRequested = false;
};

class TextWebViewFactory : public QObject, public WebViewFactory
{
    Q_OBJECT

public:
    explicit TextWebViewFactory(QObject *parent = nullptr);

    WebView *create(QWidget *parent) override;
    bool supportsJavaScript() const override { return false; }

private:
    QNetworkAccessManager *m_network;
};
