#pragma once

#include "ui/project/files/code_view.h"
#include "ui/project/files/file_fetch.h"
#include "ui/project/files/file_kinds.h"
#include "ui/project/files/web_preview.h"

#include <QAbstractButton>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <optional>

class AppController;
class QLabel;
class QVBoxLayout;

// A 16 px Material icon button of the preview header, with its name as tooltip.
class PreviewHeaderButton : public QAbstractButton {
    Q_OBJECT
public:
    PreviewHeaderButton(const QString &icon, const QString &tooltip, QWidget *parent = nullptr);
    QString iconName() const { return m_icon; }
    QString englishTooltip() const { return m_tooltip; }
    void retranslate();
    QSize sizeHint() const override { return {28, 28}; }

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;

private:
    QString m_icon, m_tooltip;
    bool m_hover = false;
};

// The right pane's Preview tab: a changed file's diff, or the file the controller's preview
// path names, shown by its kind under a header with reload, references check, mention, open,
// download and close.
class PreviewPane : public QWidget {
    Q_OBJECT
public:
    // Texts beyond these sizes are offered for download instead of a view that would freeze.
    // Defaults: 64 MiB of text (the code view paints only visible lines, so this bounds memory,
    // not speed) and 1,000,000 characters of Markdown (laid out whole). Tests lower them.
    static qint64 textByteLimit();
    static qsizetype markdownCharLimit();
    static void setTextLimits(qint64 bytes, qsizetype markdownChars);

    explicit PreviewPane(AppController *app, QWidget *parent = nullptr, Clock &clock = Clock::system());
    ~PreviewPane() override;

    // What the content area shows: "empty", "diff", "loading", "error", "markdown", "csv",
    // "code", "image", "converted", "svg", "pdf", "web", "none" (no preview) or "unavailable".
    QString contentKind() const { return m_kind; }
    QWidget *content() const { return m_content; }
    const std::optional<QString> &openedPath() const { return m_openedPath; }
    std::optional<qint64> openedSlotId() const { return m_openedSlot; }
    int reloadCount() const { return m_reloadCount; }
    bool noticeShown() const;
    QString pathText() const;
    QList<PreviewHeaderButton *> headerButtons() const;
    PreviewHeaderButton *headerButton(const QString &tooltip) const;
    WebPreview *webView() const { return m_web; }

    // The raw URL of the opened file (with download = 1 when asked), and its converted image.
    QUrl rawUrl(bool download = false) const;
    QUrl pngUrl() const;

    void reload();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void sync();
    void open(const QString &path);
    void setContent(QWidget *content, const QString &kind);
    void showNote(const QString &text, const QString &kind);
    void showNoPreview(const QString &reason = {});
    void buildHeader();
    void retranslate();
    void loadImage(bool converted);
    void loadText();
    void loadSvg();
    void loadPdf();
    void loadWeb(FileKinds::Opening opening);
    void showText(const QByteArray &utf8);
    FileFetch *fetch(const QUrl &url, qint64 maxBytes);
    QString ext() const;

    QPointer<AppController> m_app;
    Clock &m_clock;  // times a web page's start
    std::optional<QString> m_openedPath;
    std::optional<qint64> m_openedSlot;
    bool m_currentVersion = false;
    int m_reloadCount = 0;
    quint64 m_openSerial = 0;   // one per opening; late answers of older ones are dropped
    QString m_kind;
    QString m_diffKey;
    std::optional<int> m_line;

    QWidget *m_header = nullptr;
    QLabel *m_icon = nullptr;
    QLabel *m_path = nullptr;
    QLabel *m_notice = nullptr;
    PreviewHeaderButton *m_reload = nullptr, *m_refs = nullptr, *m_mention = nullptr, *m_openBtn = nullptr,
                        *m_download = nullptr, *m_close = nullptr;
    QVBoxLayout *m_column = nullptr;
    QPointer<QWidget> m_content;
    QPointer<WebPreview> m_web;
    QPointer<CodeView> m_code;
    QPointer<FileFetch> m_fetch;
};
