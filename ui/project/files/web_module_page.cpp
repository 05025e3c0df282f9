// The web module: the in-window web view behind WebModule::Page. Pages come through a URL scheme
// of our own whose handler fetches from the backend with the access token in a header, in an
// off-the-record profile: neither the page's address nor its scripts see the token, the page
// cannot navigate away or open windows, and it reaches nothing but its own project's files (no
// other scheme or host, this computer's dashboard included), whatever its scripts try.
#include "ui/project/files/web_module.h"
#include "ui/project/files/web_rules.h"
#include "ui/project/files/web_scheme.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QPointer>
#include <QTimer>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include <optional>

#include <unistd.h>

namespace {

// Before the engine starts (it reads these once, when the first profile is made).
void prepareEngine()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // Chromium refuses to start its sandbox as root and ends the whole program; the sandbox is
    // off then. Pages stay confined by the rules below, which do not depend on it.
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        qWarning("web preview: running as root, so the web engine runs without its sandbox");
    }
    // Peer-to-peer connections (WebRTC) are opened by the engine's network service, where neither
    // the request interceptor nor the page's policy sees them. They may only go through a proxy,
    // and the engine's proxy is an address nothing can answer on; the engine fetches nothing
    // else from the network (project files come through our scheme), loopback included.
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    flags += " --force-webrtc-ip-handling-policy=disable_non_proxied_udp"
             " --proxy-server=http://255.255.255.255:9 --proxy-bypass-list=<-loopback>";
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
}

// Qt's engine ends the whole program (it aborts) when its helper program or its resources are
// missing. They are looked for first, where the engine looks; the one missing is named.
std::optional<QString> missingEnginePart()
{
    const auto firstThere = [](const QStringList &candidates) {
        for (const QString &c : candidates)
            if (QFileInfo::exists(c))
                return true;
        return false;
    };
    const QString appDir = QCoreApplication::applicationDirPath();
    const QString helper = QStringLiteral("/QtWebEngineProcess");
    const QString executables = QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath);
    const QStringList helpers = qEnvironmentVariableIsSet("QTWEBENGINEPROCESS_PATH")
                                    ? QStringList{qEnvironmentVariable("QTWEBENGINEPROCESS_PATH")}
                                    : QStringList{executables + helper, appDir + helper};
    if (!firstThere(helpers))
        return helpers.first();
    const QString pak = QStringLiteral("/qtwebengine_resources.pak");
    const QString data = QLibraryInfo::path(QLibraryInfo::DataPath);
    const QStringList resources =
        qEnvironmentVariableIsSet("QTWEBENGINE_RESOURCES_PATH")
            ? QStringList{qEnvironmentVariable("QTWEBENGINE_RESOURCES_PATH") + pak}
            : QStringList{data + QStringLiteral("/resources") + pak,
                          appDir + QStringLiteral("/resources") + pak, appDir + pak};
    if (!firstThere(resources))
        return resources.first();
    return std::nullopt;
}

// Every request of a page passes here first: only its project's files and what it made itself
// (data:, blob:) go on; every other scheme and host is refused, WebSockets included.
class ProjectOnly : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        if (!WebRules::mayRequest(info.requestUrl())) {
            info.block(true);
            return;
        }
        // The scheme confines a document by its type (an SVG or XML frame runs scripts of its
        // own), so it learns here which requests load one.
        const auto type = info.resourceType();
        const bool document = type == QWebEngineUrlRequestInfo::ResourceTypeMainFrame ||
                              type == QWebEngineUrlRequestInfo::ResourceTypeSubFrame ||
                              type == QWebEngineUrlRequestInfo::ResourceTypeObject;
        info.setHttpHeader(WebRules::documentHeader(), document ? "1" : "0");
    }
};

// A page that stays where it was put: no navigation to other addresses, no new windows.
class ContainedPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

    void allowNextLoad() { m_loads = 0; }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) override
    {
        if (!isMainFrame)
            return ProjectFileScheme::pathOf(url).has_value() || url.scheme() == QLatin1String("data") ||
                   url.scheme() == QLatin1String("about");
        // The first load of the view (a project file or our own HTML text) is the only one.
        return m_loads++ == 0;
    }
    QWebEnginePage *createWindow(WebWindowType) override { return nullptr; }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int, const QString &) override
    {
        // Page messages are the page's business; they never reach the application's log.
    }
    // A previewed page never opens a window of ours: it could ask for a token in our style, or
    // loop dialogs until the program is killed. Its dialogs are answered at once: an alert is
    // dismissed, a question is declined, a prompt is cancelled, no file is chosen. Leaving the
    // page (the engine asks through a confirm of its own) is always allowed.
    void javaScriptAlert(const QUrl &, const QString &) override {}
    bool javaScriptConfirm(const QUrl &, const QString &msg) override { return msg == leaveQuestion(); }
    bool javaScriptPrompt(const QUrl &, const QString &, const QString &, QString *) override { return false; }
    QStringList chooseFiles(FileSelectionMode, const QStringList &, const QStringList &) override { return {}; }

private:
    // The question the engine puts through javaScriptConfirm when a page with a "beforeunload"
    // handler is left.
    static QString leaveQuestion()
    {
        return QCoreApplication::translate(
            "QWebEnginePage", "Are you sure you want to leave this page? Changes that you made may not be saved.");
    }

    int m_loads = 0;
};

class EnginePage : public QWidget, public WebModule::Page {
public:
    EnginePage(const WebModule::Config &config, QWidget *parent)
        : QWidget(parent), m_mediaUnsupported(config.mediaUnsupported), m_mediaPlayable(config.mediaPlayable)
    {
        ProjectFileScheme::registerOnce();
        // No storage name: off the record, nothing kept on disk, no cookies shared with anyone.
        m_profile = new QWebEngineProfile(this);
        m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        m_profile->setUrlRequestInterceptor(new ProjectOnly(m_profile));
        m_scheme = new ProjectFileScheme(config.apiBase, config.token, config.sessionId, std::nullopt, m_profile);
        m_profile->installUrlSchemeHandler(ProjectFileScheme::name(), m_scheme);
        m_page = new ContainedPage(m_profile, this);
        QWebEngineSettings *s = m_page->settings();
        s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
        s->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, true);
        s->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
        s->setAttribute(QWebEngineSettings::HyperlinkAuditingEnabled, false);
        // The page's process: its start is what the application waits for, and its end (a crash,
        // a kill, a launch that failed) would otherwise leave a blank view for good.
        // Qt 6.4 does not report the process's id as it comes; it is read as the load goes on.
        const auto checkStarted = [this, started = config.pageStarted] {
            if (m_started || m_page->renderProcessPid() <= 0)
                return;
            m_started = true;
            if (started)
                started();
        };
        connect(m_page, &QWebEnginePage::renderProcessPidChanged, this, checkStarted);
        connect(m_page, &QWebEnginePage::loadStarted, this, checkStarted);
        connect(m_page, &QWebEnginePage::loadingChanged, this, checkStarted);
        connect(m_page, &QWebEnginePage::loadFinished, this, checkStarted);
        connect(m_page, &QWebEnginePage::renderProcessTerminated, this, [ended = config.pageEnded] {
            if (ended)
                ended();
        });
        m_view = new QWebEngineView(this);
        m_view->setPage(m_page);
        m_view->setContextMenuPolicy(Qt::NoContextMenu);
        auto *l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(m_view);
    }

    ~EnginePage() override
    {
        // The page goes before its profile.
        m_view->setPage(nullptr);
        delete m_page;
        m_page = nullptr;
    }

    QWidget *widget() override { return this; }

    void showRaw(const QUrl &rawUrl, bool scripts) override
    {
        ++m_probeRound;
        m_page->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, scripts);
        m_page->allowNextLoad();
        m_page->load(ProjectFileScheme::urlFor(pathOf(rawUrl)));
    }

    void showHtml(const QString &html) override
    {
        ++m_probeRound;
        m_page->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
        m_page->allowNextLoad();
        m_page->setHtml(QString::fromUtf8(WebRules::withContentPolicy(html.toUtf8())),
                        ProjectFileScheme::urlFor(QString()));
    }

    void showMedia(const QUrl &rawUrl, const std::function<QString(const QString &src)> &page) override
    {
        m_page->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
        m_page->allowNextLoad();
        const QString src = ProjectFileScheme::urlFor(pathOf(rawUrl)).toString(QUrl::FullyEncoded).toHtmlEscaped();
        m_page->setHtml(QString::fromUtf8(WebRules::withContentPolicy(page(src).toUtf8())),
                        ProjectFileScheme::urlFor(QString()));
        // Polled from now on rather than from the end of the load: a load that never reports
        // its end, or an answer asked of the page before the player exists, must not leave a
        // file that cannot play in a blank player.
        const int round = ++m_probeRound;
        QTimer::singleShot(probeEveryMs, this, [this, round] { probeMedia(round, 0); });
    }

    QUrl pageUrl() const override { return m_page->url(); }

private:
    // Asks the player (from the application's own script world: the page's scripts stay off)
    // whether it could read its file; a missing codec or file is reported as unsupported, and
    // a file it can play as playable, once (the asking stops then).
    void probeMedia(int round, int attempt)
    {
        if (round != m_probeRound)
            return; // another page is shown
        QPointer<EnginePage> self(this);
        m_page->runJavaScript(
            QStringLiteral("(function(){var m=document.querySelector('video,audio');"
                           "if(!m)return 'none';if(m.error)return 'error';"
                           "if(m.networkState===3)return 'error';return m.readyState>=1?'ok':'wait';})()"),
            QWebEngineScript::ApplicationWorld, [self, round, attempt](const QVariant &v) {
                if (!self || round != self->m_probeRound)
                    return;
                // "wait", and also no answer or no player yet while the page is still loading.
                const QString state = v.toString();
                if (state == QLatin1String("error")) {
                    if (self->m_mediaUnsupported)
                        self->m_mediaUnsupported();
                } else if (state == QLatin1String("ok")) {
                    if (self->m_mediaPlayable)
                        self->m_mediaPlayable();
                } else if (attempt < probeAttempts) {
                    QTimer::singleShot(probeEveryMs, self, [self, round, attempt] {
                        if (self)
                            self->probeMedia(round, attempt + 1);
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

    std::function<void()> m_mediaUnsupported;
    std::function<void()> m_mediaPlayable;
    QWebEngineProfile *m_profile = nullptr;
    ProjectFileScheme *m_scheme = nullptr;
    ContainedPage *m_page = nullptr;
    QWebEngineView *m_view = nullptr;
    int m_probeRound = 0; // grows with every page shown; a probe of an older one stops
    bool m_started = false; // a page process has run the page
    static constexpr int probeEveryMs = 250;
    static constexpr int probeAttempts = 240;
};

} // namespace

extern "C" Q_DECL_EXPORT WebModule::Page *velquora_web_create(int version, const WebModule::Config &config,
                                                              QWidget *parent, QString *unavailable)
{
    if (version != WebModule::version)
        return nullptr;
    static const std::optional<QString> missing = missingEnginePart();
    if (missing) {
        if (unavailable)
            *unavailable = *missing;
        return nullptr;
    }
    prepareEngine();
    return new EnginePage(config, parent);
}
