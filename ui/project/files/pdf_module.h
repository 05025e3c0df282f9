#pragma once

// What the application and its PDF module say to each other. The PDF library (with the renderer
// it carries) is linked only into the module, loaded the first time a PDF file is previewed, so
// the program starts without it.

#include <QByteArray>

class QWidget;

namespace PdfModule {

// The module's one exported function; the version guards against a module of another build.
// It makes a view of the document in `bytes` (which it keeps a copy of) as a child of `parent`,
// or answers null when the bytes are not a document it can read.
constexpr int version = 1;
constexpr char createSymbol[] = "velquora_pdf_create";
using Create = QWidget *(*)(int version, const QByteArray &bytes, QWidget *parent);

} // namespace PdfModule
