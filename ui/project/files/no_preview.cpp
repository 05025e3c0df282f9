/*
 * Builds the note that stands in for a preview, with one button to open the file and one to
 * download it. The constructor wires everything up, and the addresses reach FileActions only on a
 * click.
 */
#include "ui/project/files/no_preview.h"

#include "core/app_controller.h"
#include "core/text/i18n.h"
#include "core/text/format.h"
#include "ui/kit/style.h"
#include "ui/kit/widgets.h"
#include "ui/project/files/file_actions.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

NoPreview::NoPreview(AppController *app, const QString &path, const QUrl &openUrl, const QUrl &downloadUrl,
                     const QString &reason, QWidget *parent)
    : QWidget(parent), m_app(app)
{
    setObjectName(QStringLiteral("noPreview"));
    auto *buttons = new QWidget(this);
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_open = new AppButton(::tr(QStringLiteral("Open in browser")), [] { return AppButtons::themeOutlined(); }, buttons);
    m_download = new AppButton(::tr(QStringLiteral("Download")), [] { return AppButtons::themeOutlined(); }, buttons);
    row->addWidget(m_open);
    row->addWidget(m_download);
    const QString name = baseName(path);
    // The address and name are captured by value, since the constructor's references may be gone
    // by the time of a click.
    connect(m_open, &QAbstractButton::clicked, this,
            [this, openUrl, name] { FileActions::openInBrowser(this, m_app, openUrl, name); });
    connect(m_download, &QAbstractButton::clicked, this,
            [this, downloadUrl, name] { FileActions::saveFileAs(this, m_app, downloadUrl, name); });
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    m_note = new EmptyNote(reason.isEmpty() ? ::tr(QStringLiteral("No preview for this file type.")) : reason, buttons, this);
    // The reason is text handed in by the caller; left to guess the format, QLabel could render
    // markup found in it.
    m_note->label()->setTextFormat(Qt::PlainText);
    col->addWidget(m_note);
}

QString NoPreview::noteText() const { return m_note->label()->text(); }
