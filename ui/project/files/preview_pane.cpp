/*
 * Shows one file at a time under a header with its path and actions, following the controller's
 * state. Relevant changes run sync(), which picks a diff, a file or a hint, and calls open() when
 * the path or slot differs from the opened one. open() takes a new serial and chooses a loader by
 * extension; loaders that fetch put up a placeholder first, and answers carrying an older serial
 * are dropped. setContent() is the one place that swaps the content widget and records its kind,
 * so errors and refusals pass through it as well.
 */
#include "ui/project/files/preview_pane.h"

#include "core/app_controller.h"
#include "core/text/format.h"
#include "core/text/i18n.h"
#include "ui/kit/page_scroll.h"
#include "ui/kit/link_host.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/rich_md.h"
#include "ui/kit/style.h"
#include "ui/kit/widgets.h"
#include "ui/project/files/busy_circle.h"
#include "ui/project/files/code_view.h"
#include "ui/project/files/csv_view.h"
#include "ui/project/files/file_actions.h"
#include "ui/project/files/file_fetch.h"
#include "ui/project/files/file_icon.h"
#include "ui/project/files/image_stage.h"
#include "ui/project/files/no_preview.h"
#include "ui/project/files/pdf_preview.h"
#include "ui/project/files/refs_check.h"
#include "ui/project/files/style_files.h"
#include "ui/project/files/web_preview.h"
#include "ui/services/work_services.h"

#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QSvgRenderer>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace {

// A path label that elides in the middle-free way the header wants: cut at the end.
class ElidedLabel : public QLabel {
public:
    using QLabel::QLabel;
    // Keeps the whole text apart from the drawn one, because relayout() overwrites the label's
    // text with a shortened form that could not be widened again.
    void setFullText(const QString &t)
    {
        m_full = t;
        setToolTip(plainToolTip(shownName(t)));
        relayout();
    }
    QString fullText() const { return m_full; }
    // QLabel would ask for the width of its text; 20 px lets the label shrink with the pane.
    QSize minimumSizeHint() const override { return QSize(20, QLabel::minimumSizeHint().height()); }

protected:
    void resizeEvent(QResizeEvent *e) override
    {
        QLabel::resizeEvent(e);
        // The cut depends on the width, so each resize shortens again from the full text, not from
        // the last result.
        relayout();
    }

private:
    void relayout() { setText(elidedName(m_full, fontMetrics(), qMax(0, width()))); }
    QString m_full;
};

} // namespace

// ---- header button ----------------------------------------------------------------------------

PreviewHeaderButton::PreviewHeaderButton(const QString &icon, const QString &tooltip, QWidget *parent)
    : QAbstractButton(parent), m_icon(icon), m_tooltip(tooltip)
{
    setCursor(Qt::PointingHandCursor);
    // Focus draws the same highlight as hovering, so a click must not take it, or the button would
    // stay lit after the mouse has left.
    setFocusPolicy(Qt::TabFocus);
    retranslate();
}

// m_tooltip keeps the English key and only the translated copy is shown, so this can run again
// after each language change.
void PreviewHeaderButton::retranslate()
{
    const QString t = ::tr(m_tooltip);
    setToolTip(plainToolTip(t));
    setAccessibleName(t);
}

void PreviewHeaderButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_hover || hasFocus() || isDown()) {
        p.setPen(Qt::NoPen);
        // A pressed button is tinted more strongly (0.18) than one that is only hovered or focused
        // (0.10).
        p.setBrush(withAlpha(AppColors::accent(), isDown() ? 0.18 : 0.10));
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    }
    // Centres the 16 px icon: in a 28 px button it starts at (28 - 16) / 2 = 6. Dividing by 2.0
    // keeps the half pixel of an odd size.
    FileIconPainter::paint(p, QRectF((width() - 16) / 2.0, (height() - 16) / 2.0, 16, 16), m_icon, theme().icons);
}

void PreviewHeaderButton::enterEvent(QEnterEvent *)
{
    m_hover = true;
    update();
}

void PreviewHeaderButton::leaveEvent(QEvent *)
{
    m_hover = false;
    update();
}

// ---- pane -------------------------------------------------------------------------------------

namespace {
// Process-wide, so a change reaches all panes. The byte limit also caps images and SVGs; PDFs have
// a limit of their own in loadPdf().
qint64 g_textBytes = 64ll * 1024 * 1024;
qsizetype g_markdownChars = 1000000;
} // namespace

qint64 PreviewPane::textByteLimit() { return g_textBytes; }
qsizetype PreviewPane::markdownCharLimit() { return g_markdownChars; }

void PreviewPane::setTextLimits(qint64 bytes, qsizetype markdownChars)
{
    g_textBytes = bytes;
    g_markdownChars = markdownChars;
}

PreviewPane::PreviewPane(AppController *app, QWidget *parent, Clock &clock)
    : QWidget(parent), m_app(app), m_clock(clock)
{
    setObjectName(QStringLiteral("previewPane"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    // The order of adding is the order on screen: header, divider, notice, then the content that
    // setContent() appends. Header and notice must exist before the first sync(), which shows and
    // hides them.
    buildHeader();
    m_notice = new QLabel(this);
    m_notice->setObjectName(QStringLiteral("binaryNotice"));
    m_notice->setContentsMargins(12, 6, 12, 6);
    m_notice->setAutoFillBackground(true);
    m_notice->setFont(uiFont(12));
    m_notice->hide();
    m_column->addWidget(m_notice);
    if (app)
        connect(app, &AppController::changed, this, [this](Changes what) {
            // The tick and the live and activity polls change nothing the pane shows.
            if (what & ~Changes(Change::Tick | Change::Live | Change::Activity))
                sync();
        });
    // The notice's palette and the file icon hold colours of the old theme until retranslate()
    // sets them again; update() repaints what paintEvent() draws.
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] {
        retranslate();
        update();
    });
    // The controller may already have a file open, and no change signal would announce it.
    sync();
}

PreviewPane::~PreviewPane() = default;

void PreviewPane::buildHeader()
{
    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("previewHeader"));
    auto *row = new QHBoxLayout(m_header);
    row->setContentsMargins(12, 4, 4, 4);
    row->setSpacing(0);
    m_icon = new QLabel(m_header);
    m_icon->setFixedSize(16, 16);
    row->addWidget(m_icon);
    row->addSpacing(6);
    auto *path = new ElidedLabel(m_header);
    path->setTextFormat(Qt::PlainText);
    path->setFont(uiFont(12.5));
    // The size hint is ignored across, so a long path neither widens the pane nor makes the layout
    // move when relayout() changes the text.
    path->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Held as a QLabel because ElidedLabel is local to this file. sync(), open() and pathText()
    // cast it back without a check, so nothing but an ElidedLabel may be stored here.
    m_path = path;
    row->addWidget(m_path, 1);
    // Adds a button at the right end of the row, so the order of these calls is the order on
    // screen. The actions read the opened path and build URLs at the click, not now, and so follow
    // the current file.
    auto add = [&](const QString &icon, const QString &tip, std::function<void()> act) {
        auto *b = new PreviewHeaderButton(icon, tip, m_header);
        connect(b, &QAbstractButton::clicked, this, std::move(act));
        row->addWidget(b);
        return b;
    };
    m_reload = add(QStringLiteral("refresh"), QStringLiteral("Reload"), [this] { reload(); });
    m_refs = add(QStringLiteral("fact_check"), QStringLiteral("Check references"), [this] {
        if (m_openedPath)
            checkReferencesDialog(this, m_app, *m_openedPath);
    });
    m_mention = add(QStringLiteral("alternate_email"), QStringLiteral("Mention in chat"), [this] {
        if (m_app && m_openedPath)
            m_app->mention(*m_openedPath);
    });
    m_openBtn = add(QStringLiteral("open_in_new"), QStringLiteral("Open in browser"), [this] {
        if (m_openedPath)
            FileActions::openInBrowser(this, m_app, rawUrl(false), baseName(*m_openedPath));
    });
    m_download = add(QStringLiteral("download"), QStringLiteral("Download"), [this] {
        if (m_openedPath)
            FileActions::saveFileAs(this, m_app, rawUrl(true), baseName(*m_openedPath));
    });
    m_close = add(QStringLiteral("close"), QStringLiteral("Close preview"), [this] {
        if (!m_app)
            return;
        // A current version is on screen because a diff is open. Clearing the preview path would
        // leave that diff open and the same file in view.
        if (m_currentVersion)
            m_app->closeDiff();
        else
            m_app->clearPreview();
    });
    m_column->addWidget(m_header);
    auto *line = new QWidget(this);
    line->setObjectName(QStringLiteral("previewHeaderDivider"));
    line->setFixedHeight(1);
    m_column->addWidget(line);
}

// Sets the texts and also the theme colours that are stored in widgets. It runs at each sync() and
// theme change and when a file opens, so it must stay repeatable.
void PreviewPane::retranslate()
{
    for (PreviewHeaderButton *b : headerButtons())
        b->retranslate();
    m_notice->setText(::tr(QStringLiteral("Binary file — no text diff. Showing the current version.")));
    QPalette pal = m_notice->palette();
    pal.setColor(QPalette::Window, withAlpha(theme().container, 0.5));
    pal.setColor(QPalette::WindowText, theme().text);
    m_notice->setPalette(pal);
    // The icon is a pixmap, drawn for one colour and one pixel ratio, so it has to be made anew
    // rather than recoloured.
    if (m_openedPath)
        m_icon->setPixmap(FileIconPainter::pixmap(FileKinds::fileIcon(baseName(*m_openedPath), false, false), theme().hint,
                                                  16, devicePixelRatioF()));
}

void PreviewPane::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), theme().surface);
    if (m_header->isVisible()) {
        // QRect's bottom() is the last row inside: a header 36 px high at y = 0 has bottom 35, so
        // the line is drawn at y = 36. That is the row the 1 px divider widget keeps free in the
        // column, which has no spacing.
        const int y = m_header->geometry().bottom() + 1;
        p.fillRect(QRect(0, y, width(), 1), theme().border);
    }
}

QList<PreviewHeaderButton *> PreviewPane::headerButtons() const
{
    return {m_reload, m_refs, m_mention, m_openBtn, m_download, m_close};
}

// Looks up by the English key, so the result does not depend on the language in use. Null when no
// button has that name.
PreviewHeaderButton *PreviewPane::headerButton(const QString &tooltip) const
{
    for (PreviewHeaderButton *b : headerButtons())
        if (b->englishTooltip() == tooltip)
            return b;
    return nullptr;
}

// Asks for the explicit hidden flag, not isVisible(), which would also be false while the pane
// itself is not on screen.
bool PreviewPane::noticeShown() const { return !m_notice->isHidden(); }

QString PreviewPane::pathText() const { return static_cast<ElidedLabel *>(m_path)->fullText(); }

QString PreviewPane::ext() const { return m_openedPath ? FileKinds::extensionOf(*m_openedPath) : QString(); }

// Empty unless there is a controller with an API and a session, and a file is open. The slot is
// added only for a file that came from a diff, so that the path is looked up in that slot.
QUrl PreviewPane::rawUrl(bool download) const
{
    ApiClient *api = m_app ? m_app->api() : nullptr;
    const std::optional<QString> sid = m_app ? m_app->sid() : std::nullopt;
    if (!api || !sid || !m_openedPath)
        return {};
    ApiQuery q{{QStringLiteral("path"), *m_openedPath}};
    if (download)
        q.append({QStringLiteral("download"), 1});
    if (m_openedSlot)
        q.append({QStringLiteral("slot_id"), *m_openedSlot});
    return api->fsUrl(QStringLiteral("raw"), *sid, q);
}

QUrl PreviewPane::pngUrl() const
{
    ApiClient *api = m_app ? m_app->api() : nullptr;
    const std::optional<QString> sid = m_app ? m_app->sid() : std::nullopt;
    if (!api || !sid || !m_openedPath)
        return {};
    ApiQuery q{{QStringLiteral("path"), *m_openedPath}, {QStringLiteral("max"), 2400}};
    if (m_openedSlot)
        q.append({QStringLiteral("slot_id"), *m_openedSlot});
    // The count makes the URL differ after each reload, so an answer cached under the earlier URL
    // is not used again.
    q.append({QStringLiteral("_"), m_reloadCount});
    return api->fsUrl(QStringLiteral("image"), *sid, q);
}

// Runs often, so each branch compares with what is already shown before it builds a widget. An
// open diff takes precedence over the preview path.
void PreviewPane::sync()
{
    if (!m_app)
        return;
    retranslate();
    const std::optional<QString> sid = m_app->sid();
    std::optional<QString> path;
    std::optional<qint64> slot;
    m_currentVersion = false;
    if (const auto &diff = m_app->openDiffFile(); diff && sid) {
        const QString dpath = diff->value(QStringLiteral("path")).toString();
        const QString status = diff->value(QStringLiteral("status")).toString(QStringLiteral("modified"));
        const bool binary = diff->value(QStringLiteral("binary")).toBool(false) ||
                            FileKinds::isBinaryExt(FileKinds::extensionOf(dpath));
        // A binary file has no text diff to show, so its current version is previewed from the
        // diff's slot. A deleted one has no current version and goes to the diff pane.
        if (binary && status != QLatin1String("deleted")) {
            m_currentVersion = true;
            path = dpath;
            slot = m_app->gitSlotId();
        } else {
            // The diff pane brings its own header (name, Preview, Close); another file or
            // another folder's file gets a pane of its own, which asks for its diff once.
            const QString key = QStringLiteral("diff:") % dpath % QLatin1Char(':') %
                                (m_app->gitSlotId() ? QString::number(*m_app->gitSlotId()) : QString());
            // Forgetting the opened file makes the comparison further down fail once the diff
            // closes, so even the same path is opened again.
            m_openedPath.reset();
            m_openedSlot.reset();
            m_header->hide();
            m_notice->hide();
            static_cast<ElidedLabel *>(m_path)->setFullText(dpath);
            // The key joins path and slot, such as "diff:src/a.cpp:3", or "diff:src/a.cpp:"
            // without a slot. An unchanged key with the diff still on screen keeps the pane and
            // its state.
            if (key != m_diffKey || m_kind != QLatin1String("diff")) {
                m_diffKey = key;
                // The callback belongs to the diff pane and holds a guarded pointer, so it does
                // nothing if the controller has gone.
                QPointer<AppController> app = m_app;
                setContent(WorkServices::diffPane(m_app, *diff,
                                                  [app] {
                                                      if (app)
                                                          app->closeDiff();
                                                  },
                                                  this),
                           QStringLiteral("diff"));
            }
            return;
        }
    }
    // With the key cleared, coming back to the same diff builds a new pane.
    m_diffKey.clear();
    if (!path)
        path = m_app->previewPath();
    if (!path || !sid || !m_app->api()) {
        m_openedPath.reset();
        m_openedSlot.reset();
        m_header->hide();
        m_notice->hide();
        const QString hint = ::tr(QStringLiteral("Click a file in the explorer or a file name in the chat to preview it here."));
        // The hint is built once; later syncs with nothing open only compare its text.
        if (m_kind != QLatin1String("empty"))
            showNote(hint, QStringLiteral("empty"));
        else if (auto *note = qobject_cast<EmptyNote *>(m_content.data()); note && note->label()->text() != hint)
            note->label()->setText(hint);   // the language changed meanwhile
        return;
    }
    m_header->show();
    m_notice->setVisible(m_currentVersion);
    // Five of the buttons fit any file; the references check is offered only for extensions that
    // support it.
    for (PreviewHeaderButton *b : headerButtons())
        b->setVisible(b != m_refs || FileKinds::isRefCheckExt(FileKinds::extensionOf(baseName(*path))));
    // The same path in another slot is another file. The slot is stored before open(), because the
    // loaders started there build their URLs from it.
    if (path != m_openedPath || slot != m_openedSlot) {
        m_openedSlot = slot;
        open(*path);
    }
    // A new line for the file already open moves the highlight only.
    const std::optional<int> line = m_currentVersion ? std::nullopt : m_app->previewLine();
    if (line != m_line) {
        m_line = line;
        // There is no code view while the text loads or for other kinds; showText() reads the line
        // again when it makes one.
        if (m_code)
            m_code->setFocusLine(line);
    }
}

// Calls open() directly, since sync() would find path and slot unchanged and do nothing. The slot
// is kept, and the raised count changes the image URLs.
void PreviewPane::reload()
{
    if (!m_openedPath)
        return;
    ++m_reloadCount;
    open(*m_openedPath);
}

// Takes over a new widget as the content and retires the old one.
void PreviewPane::setContent(QWidget *content, const QString &kind)
{
    if (m_content) {
        m_column->removeWidget(m_content);
        m_content->hide();
        // Deleted later because the call can come from a signal of the old content, such as a web
        // page's pageFailed; deleting at once would destroy the sender while it is still emitting.
        // It is hidden first so that it does not show until then.
        m_content->deleteLater();
    }
    m_content = content;
    m_kind = kind;
    // Stretch 1 gives the content all the height left below header, divider and notice.
    m_column->addWidget(content, 1);
    content->show();
}

void PreviewPane::showNote(const QString &text, const QString &kind)
{
    auto *note = new EmptyNote(text, nullptr, this);
    note->label()->setTextFormat(Qt::PlainText);
    setContent(note, kind);
}

void PreviewPane::showNoPreview(const QString &reason)
{
    setContent(new NoPreview(m_app, m_openedPath.value_or(QString()), rawUrl(false), rawUrl(true), reason, this),
               QStringLiteral("none"));
}

// Starts a download that replaces the previous one, so the pane keeps one at a time. The caller
// connects to finished and compares serials itself. Without an API the token is empty.
FileFetch *PreviewPane::fetch(const QUrl &url, qint64 maxBytes)
{
    if (m_fetch)
        m_fetch->deleteLater();
    FileFetch::Options opts;
    opts.maxBytes = maxBytes;
    // No stall limit beyond the API's own: a slow backend conversion is not a failure.
    opts.stallMs = ApiClient::defaultGetTimeoutMs;
    m_fetch = new FileFetch(url, m_app && m_app->api() ? m_app->api()->token() : QString(), opts, this);
    return m_fetch;
}

void PreviewPane::open(const QString &path)
{
    // Raised before any loader runs, because each loader captures the new value for its callbacks.
    // A second fetch within one opening, as for a converted image, keeps the same serial.
    ++m_openSerial;
    // From reload(), `path` refers to the string inside m_openedPath itself, so m_openedPath must
    // not be reset before this line.
    m_openedPath = path;
    // The old views live on until their deferred deletion, so the pointers are cleared by hand to
    // keep sync() and webView() from reaching them.
    m_code = nullptr;
    m_web = nullptr;
    // Web views and files without a preview never call fetch(), so an earlier download has to be
    // dropped here.
    if (m_fetch)
        m_fetch->deleteLater();
    retranslate();
    static_cast<ElidedLabel *>(m_path)->setFullText(path);
    const FileKinds::Opening opening = FileKinds::openingFor(ext());
    switch (opening) {
    case FileKinds::Opening::Image:
        loadImage(false);
        break;
    case FileKinds::Opening::ConvertedImage:
        loadImage(true);
        break;
    case FileKinds::Opening::Svg:
        loadSvg();
        break;
    case FileKinds::Opening::Pdf:
        loadPdf();
        break;
    case FileKinds::Opening::Media:
    case FileKinds::Opening::OfficeHtml:
    case FileKinds::Opening::Html:
    case FileKinds::Opening::Docx:
        loadWeb(opening);
        break;
    case FileKinds::Opening::Text:
        loadText();
        break;
    case FileKinds::Opening::Nothing:
        showNoPreview();
        break;
    }
}

// Tries the raw file first and falls back once to the server's converted image. A converted image
// that fails ends in the no-preview note, so the two steps cannot loop.
void PreviewPane::loadImage(bool converted)
{
    // Nothing is drawn while the raw image loads; the converted one shows a progress circle.
    if (converted) {
        auto *holder = new QWidget(this);
        auto *l = new QVBoxLayout(holder);
        l->addStretch(1);
        l->addWidget(new BusyCircle(22, 2, holder), 0, Qt::AlignCenter);
        l->addStretch(1);
        setContent(holder, QStringLiteral("loading"));
    } else {
        setContent(new QWidget(this), QStringLiteral("loading"));
    }
    QUrl url;
    if (converted) {
        url = pngUrl();
    } else {
        // The token goes to FileFetch separately, so it is taken out of the URL. The query is then
        // extended, not replaced, which keeps the path and slot already in it.
        url = FileFetch::withoutToken(rawUrl(false));
        QUrlQuery q(url);
        q.addQueryItem(QStringLiteral("_"), QString::number(m_reloadCount));
        url.setQuery(q);
    }
    FileFetch *f = fetch(url, textByteLimit());
    const quint64 serial = m_openSerial;
    connect(f, &FileFetch::finished, this, [this, f, serial, converted] {
        if (serial != m_openSerial)
            return;
        QImage img;
        if (f->ok())
            img = QImage::fromData(f->body());
        // A failed download, one over the limit and bytes Qt cannot decode all leave the image
        // null and take the same way on.
        if (!img.isNull()) {
            setContent(new ImageStage(img, this), converted ? QStringLiteral("converted") : QStringLiteral("image"));
            return;
        }
        if (!converted)
            loadImage(true);
        else
            showNoPreview();
    });
}

void PreviewPane::loadSvg()
{
    setContent(new QWidget(this), QStringLiteral("loading"));
    FileFetch *f = fetch(rawUrl(false), textByteLimit());
    const quint64 serial = m_openSerial;
    connect(f, &FileFetch::finished, this, [this, f, serial] {
        if (serial != m_openSerial)
            return;
        // A failed download is reported as an error, while a file that arrived but is not valid
        // SVG gets the no-preview note with its buttons.
        if (!f->ok()) {
            showNote(::tr(f->error()), QStringLiteral("error"));
            return;
        }
        // Drawn natively: an SVG's scripts and links never run here.
        QSvgRenderer svg(f->body());
        if (!svg.isValid()) {
            showNoPreview();
            return;
        }
        QSizeF size = svg.defaultSize();
        // An SVG may state no usable size; 512 x 512 also keeps the divisions below away from
        // zero.
        if (size.isEmpty())
            size = QSizeF(512, 512);
        // Draws larger than the nominal size so that zooming stays sharp: up to 4 times, with the
        // longer side held to 2400 px. 100 x 50 becomes 400 x 200, and 1200 x 600 becomes 2400 x
        // 1200. At 4800 x 2400 the scale is 0.5, which the next line raises to 1, so a large
        // drawing keeps its own size.
        const double scale = qMin(4.0, 2400.0 / qMax(size.width(), size.height())) ;
        QImage img((size * qMax(1.0, scale)).toSize(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        {
            // The painter has to end before the image is changed and passed on, hence the inner
            // block.
            QPainter p(&img);
            svg.render(&p);
        }
        // Set after drawing, so the painter worked in real pixels. The 400 px image of a 100 px
        // drawing gets ratio 4 and still counts as 100 wide.
        img.setDevicePixelRatio(double(img.width()) / size.width());
        setContent(new ImageStage(img, this), QStringLiteral("svg"));
    });
}

void PreviewPane::loadPdf()
{
    setContent(new QWidget(this), QStringLiteral("loading"));
    // 512 MiB, apart from the text limit, so setTextLimits() does not change it.
    FileFetch *f = fetch(rawUrl(false), 512ll * 1024 * 1024);
    const quint64 serial = m_openSerial;
    connect(f, &FileFetch::finished, this, [this, f, serial] {
        if (serial != m_openSerial)
            return;
        if (!f->ok()) {
            if (f->tooLarge())
                showNoPreview(::tr(QStringLiteral("This file is too large to preview.")));
            else
                showNote(::tr(f->error()), QStringLiteral("error"));
            return;
        }
        QWidget *pdf = nullptr;
        // A missing module and unreadable bytes look the same to the user: a plain no-preview
        // note. `pdf` is set only when the result is Made.
        if (PdfPreview::create(f->body(), this, &pdf) != PdfPreview::Result::Made) {
            showNoPreview();
            return;
        }
        setContent(pdf, QStringLiteral("pdf"));
    });
}

void PreviewPane::loadText()
{
    auto *holder = new QWidget(this);
    auto *l = new QVBoxLayout(holder);
    l->addStretch(1);
    l->addWidget(new BusyCircle(22, 2, holder), 0, Qt::AlignCenter);
    l->addStretch(1);
    setContent(holder, QStringLiteral("loading"));
    FileFetch *f = fetch(rawUrl(false), textByteLimit());
    const quint64 serial = m_openSerial;
    connect(f, &FileFetch::finished, this, [this, f, serial] {
        if (serial != m_openSerial)
            return;
        if (!f->ok()) {
            // Only a file over the limit gets the download offer with a reason; other failures
            // show the fetch's own message.
            if (f->tooLarge())
                showNoPreview(::tr(QStringLiteral("This file is too large to preview.")));
            else
                showNote(::tr(f->error()), QStringLiteral("error"));
            return;
        }
        showText(f->body());
    });
}

void PreviewPane::showText(const QByteArray &utf8)
{
    // The binary test reads at most 4000 code units: 16 KiB of UTF-8 always decodes to more.
    if (FileKinds::looksBinary(QString::fromUtf8(utf8.left(16384)))) {
        showNoPreview();
        return;
    }
    const QString e = ext();
    const FileKinds::TextView view = FileKinds::textViewFor(
        e, FileKinds::isTextExt(e) ? 0 : FileKinds::utf16Length(utf8));
    // The code view decodes the lines it paints; the others take the whole text.
    const QString text = view == FileKinds::TextView::Code ? QString() : QString::fromUtf8(utf8);
    switch (view) {
    case FileKinds::TextView::Markdown: {
        // Counted in UTF-16 code units after decoding, not in bytes. A text of exactly the limit
        // is still shown.
        if (text.size() > markdownCharLimit()) {
            showNoPreview(::tr(QStringLiteral("This file is too large to preview.")));
            return;
        }
        auto *scroll = new PageScroll(this);
        scroll->setObjectName(QStringLiteral("markdownView"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *inner = new QWidget(scroll);
        auto *col = new QVBoxLayout(inner);
        col->setContentsMargins(18, 18, 18, 18);
        auto *md = new RichMd(text, ApiLinkHost::forController(m_app), true, 13.5, inner);
        // A file's lines flow into their paragraphs, as Markdown defines; a long file shows a
        // part at a time (the rest behind "Show more").
        md->setLineBreaks(MdLineBreaks::Flowing);
        md->setObjectName(QStringLiteral("markdownText"));
        col->addWidget(md);
        // Takes up the spare height, so a short text stays at the top.
        col->addStretch(1);
        scroll->setWidget(inner);
        setContent(scroll, QStringLiteral("markdown"));
        return;
    }
    case FileKinds::TextView::Csv:
        setContent(new CsvView(text, e == QLatin1String("tsv") ? QLatin1Char('\t') : QLatin1Char(','), this),
                   QStringLiteral("csv"));
        return;
    case FileKinds::TextView::Code: {
        // Read again here because it may have changed during the download. Storing it in m_line
        // keeps the next sync() from setting the same line twice.
        m_line = m_currentVersion ? std::nullopt : m_app->previewLine();
        auto *code = new CodeView(utf8, m_line, this);
        m_code = code;
        setContent(code, QStringLiteral("code"));
        return;
    }
    case FileKinds::TextView::NoPreview:
        showNoPreview();
        return;
    }
}

// Media and HTML are loaded by the web view from the raw URL; office and Word files are first
// converted by the API and arrive as an HTML string.
void PreviewPane::loadWeb(FileKinds::Opening opening)
{
    WebPreview *web = WebPreview::create(m_app, this, m_clock);
    if (!web) {
        showNoPreview(WebPreview::unavailableReason());
        return;
    }
    m_web = web;
    setContent(web, QStringLiteral("web"));
    const quint64 opened = m_openSerial;
    // Connected before anything is loaded, so that an early failure is not missed. The serial
    // keeps a page that has been replaced from putting its note over the next file.
    connect(web, &WebPreview::pageFailed, this, [this, opened](const QString &reason) {
        if (opened == m_openSerial)
            showNoPreview(reason);
    });
    const QString e = ext();
    if (opening == FileKinds::Opening::Media) {
        const quint64 serial = m_openSerial;
        connect(web, &WebPreview::mediaUnsupported, this, [this, serial] {
            if (serial == m_openSerial)
                showNoPreview(::tr(QStringLiteral("This media file cannot be played here.")));
        });
        web->showMedia(rawUrl(false), FileKinds::isVideoExt(e), themeIsDark());
        return;
    }
    if (opening == FileKinds::Opening::Html) {
        web->showRaw(rawUrl(false), true);
        return;
    }
    ApiClient *api = m_app->api();
    const QString sid = m_app->sid().value_or(QString());
    ApiQuery q{{QStringLiteral("session_id"), sid}, {QStringLiteral("path"), *m_openedPath}};
    const bool docx = opening == FileKinds::Opening::Docx;
    // The Word request goes out without a slot, even when one is set.
    if (!docx && m_openedSlot)
        q.append({QStringLiteral("slot_id"), *m_openedSlot});
    // The view can be destroyed while the request runs, so the callback holds a guarded pointer
    // rather than `web`.
    QPointer<WebPreview> target(web);
    const quint64 serial = m_openSerial;
    api->get(docx ? QStringLiteral("/api/fs/docx") : QStringLiteral("/api/fs/html"), q)
        ->then(
            this,
            [this, target, serial, docx](const QJsonValue &answer) {
                // A late answer never loads into a view that is gone or no longer shown.
                if (!target || serial != m_openSerial)
                    return;
                const QJsonValue html = answer.toObject().value(QStringLiteral("html"));
                if (!html.isString()) {
                    showNote(::tr(QStringLiteral("The converted document could not be read")), QStringLiteral("error"));
                    return;
                }
                // Word output is wrapped in a page by wordPage(); other converted documents are
                // shown as they arrive.
                target->showHtml(docx ? FilesStyle::wordPage(html.toString()) : html.toString());
            },
            [this, serial](const ApiException &error) {
                if (serial == m_openSerial)
                    showNote(::tr(error.message()), QStringLiteral("error"));
            });
}
