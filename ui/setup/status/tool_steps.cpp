/*
 * Turns the state of one tool, plus its latest test if there is one, into an ordered list of steps
 * with texts, commands to copy and a tick. toolSteps() appends in the order a person works:
 * terminal, installation, sign-in, test. It keeps no state, so the same input in the same language
 * gives an equal list, and signInText() supplies the wording of the sign-in step.
 */
#include "ui/setup/status/tool_steps.h"

#include "core/text/i18n.h"
#include "ui/kit/plain_text.h"
#include "ui/setup/status/setup_texts.h"

// The group is checked before the id, so every tool of the "more" group gets the general text
// whatever its id. An id matched by none of the tests falls through to the last text.
QString signInText(const SetupTool &tool)
{
    if (tool.group == QLatin1String("more"))
        return ::tr(QStringLiteral("Run it once: it guides you through signing in (in the browser, or with an API key). "
                                   "When it is done, quit it and run the test below."));
    if (tool.id == QLatin1String("gemini"))
        return ::tr(QStringLiteral("Run this, choose “Sign in with Google” and finish in the browser that opens. "
                                   "Then type /quit (or press Ctrl C twice) to leave."));
    if (tool.id == QLatin1String("codex"))
        return ::tr(QStringLiteral("Run this and choose “Sign in with ChatGPT”; finish in the browser that opens."));
    return ::tr(QStringLiteral("Run this and finish signing in to your Claude account in the browser that opens."));
}

QList<ToolStep> toolSteps(const SetupTool &tool, const std::optional<SetupTest> &test)
{
    using K = ToolStep::Kind;
    QList<ToolStep> steps;
    steps.append({K::Terminal, ::tr(QStringLiteral("Open a terminal")), SetupTexts::terminalHint(), {}, tool.installed});
    // Exactly one of the three installation steps is added: ticked when installed, with commands
    // when there are some to paste, otherwise pointing to the guide.
    if (tool.installed) {
        steps.append({K::Installed, ::tr(QStringLiteral("Installed")),
                      ::tr(QStringLiteral("{name} {version} is installed at {path}."),
                           {{QStringLiteral("name"), inlineName(tool.name)},
                            {QStringLiteral("version"), tool.version.value_or(QString())},
                            {QStringLiteral("path"), inlineName(tool.path.value_or(tool.command))}}),
                      {}, true});
    } else if (!tool.install.isEmpty()) {
        steps.append({K::Install, SetupTexts::pasteCommandTitle(),
                      ::tr(QStringLiteral("It downloads and installs the official program. When it finishes, come back "
                                          "here — this page notices by itself.")),
                      tool.install, false});
    } else {
        steps.append({K::InstallByGuide, ::tr(QStringLiteral("Install it")),
                      ::tr(QStringLiteral("There is no one-line installer for this system — follow the official guide "
                                          "(link below). When it is installed, this page notices by itself.")),
                      {}, false});
    }
    // Tools that are not agents end with the installation step; they have nothing to sign in to or
    // test.
    if (tool.agent()) {
        // No test at all counts as not passed.
        const bool passed = test && test->ok;
        // loggedIn has three states: yes, no and unknown (no value). It is compared with an
        // optional holding true because a plain check would only ask whether a value exists, and a
        // known "no" would pass as signed in. For an installed tool, unknown without a passed test
        // gives SignIn, yes gives SignedIn, and unknown with a passed test gives SignedInByTest.
        if (tool.installed && tool.loggedIn != std::optional<bool>(true) && !passed)
            steps.append({K::SignIn, ::tr(QStringLiteral("Sign in")), signInText(tool), tool.login, false});
        else if (tool.loggedIn == std::optional<bool>(true))
            steps.append({K::SignedIn, ::tr(QStringLiteral("Signed in")),
                          tool.account.value_or(::tr(QStringLiteral("Signed in"))), {}, true});
        else if (!tool.loggedIn && passed)
            steps.append({K::SignedInByTest, ::tr(QStringLiteral("Signed in")),
                          ::tr(QStringLiteral("The test went through, so it is signed in.")), {}, true});
        if (tool.ready())
            steps.append({K::Test, ::tr(QStringLiteral("Test the connection")),
                          ::tr(QStringLiteral("One real, one-line turn: the agent is asked to reply “OK”. It uses a few "
                                              "tokens of your plan.")),
                          {}, passed});
    }
    return steps;
}
