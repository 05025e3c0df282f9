#pragma once

#include "ui/kit/clock.h"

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
    // How long a page may take to get its page process before the view gives up on it.
    static constexpr qint64 pageStartMs = 20000;

    // Whether this build has a web engine.
    static bool available();
    // A new view, or null without a web engine or where the engine cannot start.
    static WebPreview *create(AppController *app, QWidget *parent = nullptr, Clock &clock = Clock::system());
    // Why create() gave no view, for the person.
    static QString unavailableReason();

    // The raw file as a page (HTML with scripts, or without them).
    virtual void showRaw(const QUrl &rawUrl, bool scripts) = 0;
    // A converted document's HTML, scripts off.
    virtual void showHtml(const QString &html) = 0;
    // The small player page of a video or audio file.
    virtual void showMedia(const QUrl &rawUrl, bool video, bool dark) = 0;
    // The address the page shows (never holds the token).
    virtual QUrl pageUrl() const = 0;
    // Whether a page process runs the page.
    virtual bool pageRunning() const = 0;

Q_SIGNALS:
    // The media file cannot be played here (no codec for it, or no such file).
    void mediaUnsupported();
    // The player has read enough of the media file to play it; nothing more is asked of it.
    void mediaPlayable();
    // The page will show nothing: its process ended or never started. `reason` is for the person.
    void pageFailed(const QString &reason);

protected:
    using QWidget::QWidget;
};
