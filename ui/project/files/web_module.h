#pragma once

// What the application and its web module say to each other. The web engine is a very large
// library: it is linked only into the module, which is loaded the first time a page, document
// or media file is previewed, so the program starts (and runs) without it until then.

#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

namespace WebModule {

struct Config {
    QUrl apiBase;      // the backend the project's files are read from
    QString token;     // sent in a header by the module's URL scheme, never put in an address
    QString sessionId;
    std::function<void()> mediaUnsupported; // the media file cannot be played here
    std::function<void()> mediaPlayable;    // the player has read enough of its file to play it
    std::function<void()> pageStarted;      // a page process runs the page
    // The page process could not be launched, crashed, was killed or ended: the page shows
    // nothing more.
    std::function<void()> pageEnded;
};

// One preview page. The module makes it as a child widget of the parent it is given, which
// owns it from then on.
class Page {
public:
    virtual ~Page() = default;
    virtual QWidget *widget() = 0;
    virtual void showRaw(const QUrl &rawUrl, bool scripts) = 0;
    virtual void showHtml(const QString &html) = 0;
    // The player page is written by the caller around the address the module gives the file.
    virtual void showMedia(const QUrl &rawUrl, const std::function<QString(const QString &src)> &page) = 0;
    virtual QUrl pageUrl() const = 0;

protected:
    Page() = default;
    Page(const Page &) = delete;
    Page &operator=(const Page &) = delete;
};

// The module's one exported function; the version guards against a module of another build.
// It answers null, with the reason in `unavailable`, when the engine cannot start here (the
// engine would otherwise end the whole program).
constexpr int version = 3;
constexpr char createSymbol[] = "velquora_web_create";
using Create = Page *(*)(int version, const Config &config, QWidget *parent, QString *unavailable);

} // namespace WebModule
