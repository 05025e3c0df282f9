#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// Texts of the setup views that name a place or a keystroke of the desktop: macOS wording on
// a Mac, the Linux equivalent elsewhere. Tests may pretend either platform.
namespace SetupTexts {
bool onMac();
void setMacForTests(std::optional<bool> mac);

QString terminalHint();          // how to open a terminal
QString pasteCommandTitle();     // "Paste this command and press Return/Enter"
QString togetherBody();          // the welcome page's "What we will do together"
} // namespace SetupTexts

// Opens a tool's official guide in the browser: only http and https addresses with a host;
// anything else (a file, a script scheme, text that is no address) opens nothing and answers
// false. Tests replace the browser with setDocsOpener.
namespace SetupLinks {
bool openDocs(const QString &address);
bool isWebAddress(const QString &address);
void setDocsOpener(std::function<void(const QUrl &)> opener);
} // namespace SetupLinks
