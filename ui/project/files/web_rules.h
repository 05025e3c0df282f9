#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

// What a previewed page may reach, as plain rules shared by the web module and its tests. A page
// is the agents' work and handled as hostile: it reads its own project's files through our URL
// scheme and nothing else, no other scheme, host or address of this computer.
namespace WebRules {

// "velquora-file", and the one host its addresses have.
QString schemeName();
QString projectHost();

// The page address of a project path.
QUrl urlFor(const QString &path);

// The project path an address of our scheme names: its path decoded once (as the backend reads
// it), "." and empty segments left out and ".." taken back. None for another scheme or host, and
// for a path that leaves the project: ".." above its top (also written %2e%2e or with %2f),
// a backslash (%5c), an absolute path, a drive letter or a NUL.
std::optional<QString> projectPathOf(const QUrl &url);

// Whether a page may make this request: our scheme's project paths, and the data: and blob:
// addresses a page makes for itself.
bool mayRequest(const QUrl &url);

// The content-security policy of every page: the same rule as mayRequest, kept by the engine
// itself for every kind of request, and no forms sent anywhere.
QByteArray contentPolicy();

// An HTML document with the policy placed before anything else it holds (after a byte-order
// mark and its doctype, so that its mode is kept; comments before the doctype are read as the
// browser reads them, "<!-->" and "--!>" included). `charset` is the document's declared encoding
// (from its content type) when known; a UTF-16 document becomes UTF-8 and `charset` says so.
QByteArray withContentPolicy(const QByteArray &html, QByteArray *charset = nullptr);

// The request header with which the module's request interceptor tells the scheme that a file is
// loaded as a document (a page, a frame, an object) rather than as a picture, script or data.
QByteArray documentHeader();

// How a file of this type is handed to the page. Every HTML text gets the policy; as a document,
// XHTML is read as HTML with the policy, SVG is shown as a picture (which runs no script), and
// any other XML (which could carry scripts, or a style sheet that writes them) as plain text.
enum class Serving { AsIs, WithPolicy, Picture, AsText };
Serving servingOf(const QByteArray &mime, bool asDocument);

// The page that shows an SVG document as a picture: an image of `picture`, under the policy.
QByteArray pictureDocument(const QUrl &picture);

} // namespace WebRules
