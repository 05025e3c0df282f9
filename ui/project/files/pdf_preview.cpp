/*
 * Passes PDF bytes to the function resolved from the PDF module and maps the outcome: no function
 * is Unavailable, a null view is NotADocument.
 */
#include "ui/project/files/pdf_preview.h"

#include "ui/project/files/module_path.h"
#include "ui/project/files/pdf_module.h"

#include <QLibrary>

namespace {

PdfModule::Create moduleCreate()
{
    // The initializer runs once, so a failed load is remembered too and later calls get null
    // without another try.
    static const PdfModule::Create create = [] {
        QLibrary library(moduleBesideThisCode(QStringLiteral("libvelquora-pdf.so"),
                                              QStringLiteral(VELQUORA_PDF_MODULE_FALLBACK)));
        if (!library.load()) {
            qWarning("PDF preview unavailable: %s", qPrintable(library.errorString()));
            return PdfModule::Create(nullptr);
        }
        return reinterpret_cast<PdfModule::Create>(library.resolve(PdfModule::createSymbol));
    }();
    return create;
}

} // namespace

PdfPreview::Result PdfPreview::create(const QByteArray &bytes, QWidget *parent, QWidget **view)
{
    *view = nullptr;
    const PdfModule::Create make = moduleCreate();
    if (!make)
        return Result::Unavailable;
    *view = make(PdfModule::version, bytes, parent);
    return *view ? Result::Made : Result::NotADocument;
}
