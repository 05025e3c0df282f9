#include "ui/project/files/web_preview.h"

#include "core/app_controller.h"
#include "core/text/i18n.h"
#include "ui/project/files/module_path.h"
#include "ui/project/files/style_files.h"
#include "ui/project/files/web_module.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QOpenGLContext>
#include <QPointer>
#include <QVBoxLayout>

// Qt's own hook for the context every other GL context shares with (exported by QtGui, declared
// only in its private headers); the web engine composites through it.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);

namespace {

// The web engine needs a GL context shared with every window's. Asking Qt for it before the
// application object exists (Qt::AA_ShareOpenGLContexts) would load the GL driver at every start:
// on a display without a GPU driver that is the software rasteriser and its compiler, a tenth of
// a second or more. It is made here instead, the first time a page is previewed.
QOpenGLContext *sharedGlContext = nullptr;

// Let go while the application closes down, before the platform's windowing goes.
void releaseSharedGlContext()
{
    qt_gl_set_global_share_context(nullptr);
    delete sharedGlContext;
    sharedGlContext = nullptr;
}

void ensureSharedGlContext()
{
    if (QOpenGLContext::globalShareContext())
        return;
    sharedGlContext = new QOpenGLContext;
    if (!sharedGlContext->create())
        qWarning("web preview: no shared GL context; pages may not be drawn");
    qt_gl_set_global_share_context(sharedGlContext);
    qAddPostRoutine(releaseSharedGlContext);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

// The part of the engine that is missing on this computer, when one is.
QString &missingPart()
{
    static QString part;
    return part;
}

// Loaded once, the first time a view is asked for, and kept for the rest of the run.
WebModule::Create moduleCreate()
{
    static const WebModule::Create create = [] {
        ensureSharedGlContext();
        QLibrary library(moduleBesideThisCode(QStringLiteral("libvelquora-web.so"),
                                              QStringLiteral(VELQUORA_WEB_MODULE_FALLBACK)));
        library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
        if (!library.load()) {
            qWarning("web preview unavailable: %s", qPrintable(library.errorString()));
            return WebModule::Create(nullptr);
        }
        return reinterpret_cast<WebModule::Create>(library.resolve(WebModule::createSymbol));
    }();
    return create;
}

class ModuleWebPreview : public WebPreview {
public:
    ModuleWebPreview(WebModule::Create create, AppController *app, QWidget *parent, Clock &clock)
        : WebPreview(parent)
    {
        setObjectName(QStringLiteral("webPreview"));
        WebModule::Config config;
        ApiClient *api = app ? app->api() : nullptr;
        if (api) {
            config.apiBase = api->base();
            config.token = api->token();
        }
        config.sessionId = app && app->sid() ? *app->sid() : QString();
        QPointer<ModuleWebPreview> self(this);
        config.mediaUnsupported = [self] {
            if (self)
                Q_EMIT self->mediaUnsupported();
        };
        config.mediaPlayable = [self] {
            if (self)
                Q_EMIT self->mediaPlayable();
        };
        config.pageStarted = [self] {
            if (self)
                self->m_running = true;
        };
        config.pageEnded = [self] {
            if (self)
                self->fail(QStringLiteral("The web view stopped before it could show this file."));
        };
        QString missing;
        m_page = create(WebModule::version, config, this, &missing);
        if (!m_page) {
            missingPart() = missing;
            return;
        }
        auto *l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(m_page->widget());
        // A page whose process never comes would stay blank for good.
        clock.after(pageStartMs, this, [this] {
            if (!m_running)
                fail(QStringLiteral("The web view did not start in time."));
        });
    }

    bool ready() const { return m_page != nullptr; }

    void showRaw(const QUrl &rawUrl, bool scripts) override { m_page->showRaw(rawUrl, scripts); }
    void showHtml(const QString &html) override { m_page->showHtml(html); }
    void showMedia(const QUrl &rawUrl, bool video, bool dark) override
    {
        m_page->showMedia(rawUrl, [video, dark](const QString &src) { return FilesStyle::mediaPage(src, video, dark); });
    }
    QUrl pageUrl() const override { return m_page->pageUrl(); }
    bool pageRunning() const override { return m_running && !m_failed; }

private:
    // `reason` is an English source text: logged as it is, shown translated.
    void fail(const QString &reason)
    {
        if (m_failed)
            return;
        m_failed = true;
        qWarning("web preview: %s", qPrintable(reason));
        Q_EMIT pageFailed(::tr(reason));
    }

    // A child widget of this view: it goes with it.
    WebModule::Page *m_page = nullptr;
    bool m_running = false;
    bool m_failed = false;
};

} // namespace

bool WebPreview::available() { return moduleCreate() != nullptr; }

QString WebPreview::unavailableReason()
{
    if (missingPart().isEmpty())
        return ::tr(QStringLiteral("This build has no web view for this file type."));
    return ::tr(QStringLiteral("The web view cannot start here: {e} is missing."),
                {{QStringLiteral("e"), missingPart()}});
}

WebPreview *WebPreview::create(AppController *app, QWidget *parent, Clock &clock)
{
    const WebModule::Create make = moduleCreate();
    if (!make)
        return nullptr;
    auto *view = new ModuleWebPreview(make, app, parent, clock);
    if (view->ready())
        return view;
    delete view;
    return nullptr;
}
