#pragma once

#include "ui/setup/status/setup_tool.h"

// The numbered steps that walk a person through one tool's setup: open a terminal, install,
// sign in, test. Which steps show, and which are ticked, follows from the tool's state alone.
struct ToolStep {
    enum class Kind { Terminal, Installed, Install, InstallByGuide, SignIn, SignedIn, SignedInByTest, Test };
    Kind kind;
    QString title;        // translated
    QString body;         // translated; backend texts inside are as sent
    QStringList commands; // shown to copy
    bool done = false;
    bool operator==(const ToolStep &) const = default;
};

QList<ToolStep> toolSteps(const SetupTool &tool, const std::optional<SetupTest> &test);

// How to sign in to a tool, by its group and id.
QString signInText(const SetupTool &tool);
