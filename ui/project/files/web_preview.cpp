#include "ui/project/files/web_preview.h"

#include "core/app_controller.h"
#include "ui/project/files/style_files.h"
#include "ui/project/files/web_scheme.h"

#include <QPointer>
#include <QTimer>
#include <QUrlQuery>
#include <QWebEngineScript>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

// A page that stays where it was put: no navigation to other addresses, no new windows.
class ContainedPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) override
    {
        if (!isMainFrame)
            return ProjectFileScheme::pathOf(url).has_value() || url.scheme() == QLatin1String("data") ||
                   url.scheme() == QLatin1String("about");
        // The first load of the view (a project file or our own HTML text) is the only one.
        if (m_loads++ == 0)
            return true;
        return false;
    }
    QWebEnginePage *createWindow(WebWindowType) override { return nullptr; }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int, const QString &) override
    {
        // Page messages are the page's business; they never reach the application's log.
    }

public:
    void allowNextLoad() { m_loads = 0; }

private:
    int m_loads = 0;
};

class EngineWebPreview : public WebPreview {
public:
    EngineWebPreview(AppController *app, QWidget *parent) : WebPreview(parent)
    {
        setObjectName(QStringLiteral("webPreview"));
        ProjectFileScheme::registerOnce();
        // No storage name: off the record, nothing kept on disk, no cookies shared with anyone.
        m_profile = new QWebEngineProfile(this);
        m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        ApiClient *api = app ? app->api() : nullptr;
        m_scheme = new ProjectFileScheme(api ? api->base() : QUrl(), api ? api->token() : QString(),
                                         app && app->sid() ? *app->sid() : QString(), std::nullopt, m_profile);
        m_profile->installUrlSchemeHandler(ProjectFileScheme::name(), m_scheme);
        m_page = new ContainedPage(m_profile, this);
        QWebEngineSettings *s = m_page->settings();
        s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
        s->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, true);
        m_view = new QWebEngineView(this);
        m_view->setPage(m_page);
        m_view->setContextMenuPolicy(Qt::NoContextMenu);
        auto *l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(m_view);
        connect(m_page, &QWebEnginePage::loadFinished, this, [this](bool) {
            if (m_checkMedia)
                probeMedia(0);
        });
    }

    ~EngineWebPreview() override
    {
        // The page goes before its profile.
        m_view->setPage(nullptr);
        delete m_page;
        m_page = nullptr;
    }

    void showRaw(const QUrl &rawUrl, bool scripts) override
    {
        m_page->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, scripts);
        m_page->allowNextLoad();
        m_page->load(ProjectFileScheme::urlFor(pathOf(rawUrl)));
    }

    void showHtml(const QString &html) override
    {
        m_page->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
        m_page->allowNextLoad();
        m_page->setHtml(html, ProjectFileScheme::urlFor(QString()));
    }

    void showMedia(const QUrl &rawUrl, bool video, bool dark) override
    {
        m_page->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
        m_page->allowNextLoad();
        const QString src = ProjectFileScheme::urlFor(pathOf(rawUrl)).toString(QUrl::FullyEncoded).toHtmlEscaped();
        m_page->setHtml(FilesStyle::mediaPage(src, video, dark), ProjectFileScheme::urlFor(QString()));
        m_checkMedia = true;
    }

    QUrl pageUrl() const override { return m_page->url(); }

private:
    // Asks the player (from the application's own script world: the page's scripts stay off)
    // whether it could read its file; a missing codec or file turns into mediaUnsupported().
    void probeMedia(int attempt)
    {
        QPointer<EngineWebPreview> self(this);
        m_page->runJavaScript(
            QStringLiteral("(function(){var m=document.querySelector('video,audio');"
                           "if(!m)return 'none';if(m.error)return 'error';"
                           "if(m.networkState===3)return 'error';return m.readyState>=1?'ok':'wait';})()"),
            QWebEngineScript::ApplicationWorld, [self, attempt](const QVariant &v) {
                if (!self)
                    return;
                const QString state = v.toString();
                if (state == QLatin1String("error")) {
                    Q_EMIT self->mediaUnsupported();
                } else if (state == QLatin1String("wait") && attempt < 240) {
                    QTimer::singleShot(250, self, [self, attempt] {
                        if (self)
                            self->probeMedia(attempt + 1);
                    });
                }
            });
    }

    QString pathOf(const QUrl &rawUrl) const
    {
        // The workspace of a slot comes with the raw address; the scheme serves from it.
        const QString slot = QUrlQuery(rawUrl).queryItemValue(QStringLiteral("slot_id"));
        bool ok = false;
        const qint64 id = slot.toLongLong(&ok);
        m_scheme->setSlotId(ok ? std::optional<qint64>(id) : std::nullopt);
        return QUrlQuery(rawUrl).queryItemValue(QStringLiteral("path"), QUrl::FullyDecoded);
    }

    QWebEngineProfile *m_profile = nullptr;
    ProjectFileScheme *m_scheme = nullptr;
    ContainedPage *m_page = nullptr;
    QWebEngineView *m_view = nullptr;
    bool m_checkMedia = false;
};

} // namespace

bool WebPreview::available() { return true; }

WebPreview *WebPreview::create(AppController *app, QWidget *parent) { return new EngineWebPreview(app, parent); }
