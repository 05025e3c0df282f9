/*
 * Loads a PDF from memory into a scrolling view fitted to the width and hands it out through one C
 * function, which returns the holder widget only when its document is ready.
 */
#include "ui/project/files/pdf_module.h"

#include <QBuffer>
#include <QPdfDocument>
#include <QPdfView>
#include <QVBoxLayout>
#include <QWidget>

#include <type_traits>

namespace {

// A PDF document with the bytes it reads from, both owned by the view's holder.
class PdfHolder : public QWidget {
public:
    PdfHolder(const QByteArray &bytes, QWidget *parent) : QWidget(parent), m_bytes(bytes)
    {
        setObjectName(QStringLiteral("pdfView"));
        m_buffer.setData(m_bytes);
        m_buffer.open(QIODevice::ReadOnly);
        m_doc = new QPdfDocument(this);
        m_doc->load(&m_buffer);
        m_view = new QPdfView(this);
        m_view->setDocument(m_doc);
        m_view->setPageMode(QPdfView::PageMode::MultiPage);
        m_view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
        auto *l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(m_view);
    }
    bool ready() const { return m_doc->status() == QPdfDocument::Status::Ready; }

private:
    QByteArray m_bytes;
    // A member rather than a local, since the document goes on reading from it while pages are
    // shown.
    QBuffer m_buffer;
    QPdfDocument *m_doc;
    QPdfView *m_view;
};

} // namespace

extern "C" Q_DECL_EXPORT QWidget *velquora_pdf_create(int version, const QByteArray &bytes, QWidget *parent)
{
    if (version != PdfModule::version)
        return nullptr;
    auto *holder = new PdfHolder(bytes, parent);
    // Only Ready counts, so a failed load is deleted and answered with null.
    if (holder->ready())
        return holder;
    delete holder;
    return nullptr;
}

// The caller casts an untyped symbol, so a mismatch could show only here.
static_assert(std::is_same_v<decltype(&velquora_pdf_create), PdfModule::Create>);
