#pragma once

#include <QColor>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One agent tool or prerequisite program as the backend reports it in "setup/status". The
// backend alone knows which tools exist and how each is installed; this is a plain copy.
struct SetupTool {
    QString id;
    QString name;
    QString role;
    QString command;
    std::optional<QString> path;
    QString kind = QStringLiteral("agent");
    QString group = QStringLiteral("core");   // "core", "more" or "prerequisite"
    std::optional<QString> vendor;
    bool installed = false;
    std::optional<QString> version;
    std::optional<bool> loggedIn;              // none: the backend cannot tell
    std::optional<QString> account;
    QStringList install;                        // shell commands, shown to copy, never run
    QStringList login;
    QString docs;

    bool agent() const { return kind == QLatin1String("agent"); }
    // An agent whose sign-in state is unknown counts as ready once installed.
    bool ready() const { return installed && (!agent() || loggedIn != std::optional<bool>(false)); }
    bool operator==(const SetupTool &) const = default;
};

// The answer of one live test ("setup/test").
struct SetupTest {
    bool ok = false;
    double seconds = 0;
    QString reply;
    bool operator==(const SetupTest &) const = default;
};

namespace SetupDecode {
// The "tools" list of a status answer. Any malformed entry fails the whole list (no entry is
// skipped), with the reason in *error.
std::optional<QList<SetupTool>> tools(const QJsonValue &answer, QString *error);
// One test answer; none when it is not an object.
std::optional<SetupTest> test(const QJsonValue &answer);
} // namespace SetupDecode

// The one word that tells a tool's state, and its colour.
struct SealLook {
    QString word;   // English source text
    QColor color;
};
SealLook sealLook(const SetupTool &tool, const std::optional<SetupTest> &test);

// The test result's headline (translated), seconds to one decimal place.
QString testHeadline(const SetupTest &test);

// A command block's text is a comment (shown dim, nothing to copy) when it starts with "#".
bool isCommentCommand(const QString &command);

// The status list's second line: version and account joined by " · ", else the role (translated).
QString toolSubline(const SetupTool &tool);
