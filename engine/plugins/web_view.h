#pragma once

#include <QString>
#include <QUrl>

class QWidget;

// A view of web content inside the window.
class WebView
{
public:
    virtual ~WebView() = default;

    virtual QWidget *widget() = 0;
    virtual void loadUrl(const QUrl &url) = 0;
    // baseUrl resolves relative links and resources of html.
    virtual void loadHtml(const QString &html, const QUrl &baseUrl = {}) = 0;
    virtual void setJavaScriptEnabled(bool enabled) = 0;
};

// Creates web views. A view and its widget are one object: it lives until the widget is deleted
// (with its parent, or by deleting the view).
class WebViewFactory
{
public:
    static constexpr const char *pluginKey = "velquora.web_view";

    virtual ~WebViewFactory() = default;

    virtual WebView *create(QWidget *parent) = 0;
    // Whether scripts can run at all in the views this factory makes.
    virtual bool supportsJavaScript() const = 0;
};
