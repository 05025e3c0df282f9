#pragma once

#include <QUrl>
#include <QWidget>

class AppController;

// The in-window web view of HTML pages, converted documents and media files. It exists only
// while such a file is open (one web engine page costs hundreds of megabytes) and is destroyed
// with the opening. Pages come through a URL scheme of our own whose handler fetches from the
// backend with the access token in a header, in an off-the-record profile: neither the page's
// address nor its scripts see the token, the page cannot navigate away or open windows, and
// its own requests to the backend carry no token.
class WebPreview : public QWidget {
    Q_OBJECT
public:
    // Whether this build has a web engine.
    static bool available();
    // A new view, or null without a web engine.
    static WebPreview *create(AppController *app, QWidget *parent = nullptr);

    // The raw file as a page (HTML with scripts, or without them).
    virtual void showRaw(const QUrl &rawUrl, bool scripts) = 0;
    // A converted document's HTML, scripts off.
    virtual void showHtml(const QString &html) = 0;
    // The small player page of a video or audio file.
    virtual void showMedia(const QUrl &rawUrl, bool video, bool dark) = 0;
    // The address the page shows (never holds the token).
    virtual QUrl pageUrl() const = 0;

Q_SIGNALS:
    // The media file cannot be played here (no codec for it, or no such file).
    void mediaUnsupported();

protected:
    using QWidget::QWidget;
};
