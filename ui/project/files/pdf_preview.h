#pragma once

#include <QByteArray>
#include <QString>

class QWidget;

// The PDF view, made by the PDF module (loaded the first time it is asked for and kept for the
// rest of the run).
namespace PdfPreview {

enum class Result { Made, NotADocument, Unavailable };

// A view of the document in `bytes` as a child of `parent` in `view`, or why there is none.
Result create(const QByteArray &bytes, QWidget *parent, QWidget **view);

} // namespace PdfPreview
