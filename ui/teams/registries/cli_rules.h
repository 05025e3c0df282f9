#pragma once

// The rules of the agent CLI registry as plain functions: the kinds, filling the form, the
// save body, the row's controls, the text of a test run and what a restore answer means.

#include "core/model/records_registry.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

struct ActionResult;

struct CliKind {
    QString value;
    QString label; // English; shown through ::tr
};

// How a profile gets the team tools, in the order offered.
const QList<CliKind> &mcpKinds();
// What the CLI prints, in the order offered.
const QList<CliKind> &outputKinds();

struct CliForm {
    QString id;          // "" for a new profile
    bool preset = false; // a built-in profile
    QString mcpKind = QStringLiteral("file");
    QString output = QStringLiteral("text");
    QString name, vendor, command, args, modelArgs, settingsFile, env, models, stateDirs;

    bool operator==(const CliForm &) const = default;
};

// A new profile: "-p {prompt}", "--model {model}", team tools through an MCP file, plain text.
CliForm newCliForm();
CliForm cliFormFor(const CliProfile &p);

// A multi-line field as a list: each line trimmed, empty lines dropped.
QStringList formLines(const QString &text);
QJsonObject cliSaveBody(const CliForm &f);

// "Add a CLI", "Edit preset" or "Edit" (English; shown through ::tr).
QString cliSectionTitle(const CliForm &f);

struct CliRowControls {
    bool copyInstall = false;
    bool tryIt = false;
    bool remove = false;
    bool notInstalled = false;
    bool untriedPreset = false;
};
CliRowControls cliRowControls(const CliProfile &p);

// The result of a test run as shown under the row: message, path, command, output, stderr.
QString cliTestText(const QJsonObject &answer);

// What an answer to a preset restore means. Only a refusal that says the preset was never
// edited counts as such; a lost connection or any other server failure is a failure.
enum class RestoreOutcome { Restored, NotEdited, Failed };
RestoreOutcome restoreOutcome(const ActionResult &r);

// A flag of a backend answer counts only when it is exactly true.
bool flagOf(const QJsonObject &o, const char *key);
