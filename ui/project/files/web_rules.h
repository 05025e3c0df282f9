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
// mark and its doctype, so that its mode is kept). `charset` is the document's declared encoding
// (from its content type) when known; a UTF-16 document becomes UTF-8 and `charset` says so.
QByteArray withContentPolicy(const QByteArray &html, QByteArray *charset = nullptr);

} // namespace WebRules
