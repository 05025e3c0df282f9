/*
 * Builds the step lists of the tours: the home tour, the session tour and one tour for each
 * workspace tab known here, picked by the tab's name. A step ties a key, which stands for the
 * control to highlight, to an icon name, a title and a body. The texts go through ::tr while the
 * list is being built and nothing is kept between calls, so a list carries the language of its
 * moment and has to be requested again after a change. TourCard then shows the steps one at a time
 * through setStep.
 */
#include "ui/onboarding/tour_contents.h"

#include "core/text/i18n.h"

namespace {

// Stores the address of the key, not a copy. Whatever is passed, including what
// TourKeys::agentButton returns, has to outlive every list that holds the step. Title and body
// arrive already translated.
TourStep step(const TourKey &key, const char *icon, const QString &title, const QString &body)
{
    // The values are matched to TourStep's fields by position, so reordering those fields means
    // changing this line. The two strings are both QString, and swapping them would still compile.
    // Icon names are plain ASCII, which fromLatin1 converts unchanged; the card later looks the
    // glyph up by that name.
    return TourStep{&key, QString::fromLatin1(icon), title, body};
}

} // namespace

// Takes no argument and checks no state, so the same five steps come back whether or not a team, a
// plan or a preview exists yet.
QList<TourStep> Tours::home()
{
    // The order here is the order of the tour: begin a team, find it again in the sidebar, watch
    // the plans, preview files, then settings. Settings belongs last because its text tells the
    // user where to replay the tour. Shown in full, the counter runs from "1 / 5" to "5 / 5", and
    // the fifth step has "Got it" on its button.
    return {
        step(TourKeys::newTeam, "groups",
             ::tr(QStringLiteral("Start with a team")),
             ::tr(QStringLiteral("Pick a project folder, say what the team should achieve and choose a template. Different AIs take the roles — research, analysis, review — and plan the work together."))),
        step(TourKeys::sidebar, "view_sidebar",
             ::tr(QStringLiteral("Sessions and project files")),
             ::tr(QStringLiteral("Every team is a session: active, paused and archived ones are listed here, each with its ··· menu. Below, the project's files — click one to preview it."))),
        step(TourKeys::planMeter, "data_usage",
             ::tr(QStringLiteral("Your plans at a glance")),
             ::tr(QStringLiteral("One ring per logged-in agent CLI: how much of its plan is used. Near the limit it turns red; an agent that runs out is paused and resumes by itself when the plan resets."))),
        step(TourKeys::preview, "image",
             ::tr(QStringLiteral("Preview anything")),
             ::tr(QStringLiteral("Figures (PNG, TIFF, PDF…), Word and Excel files, slides, notebooks, audio and video open here — from the explorer, the chat or the Changes tab."))),
        step(TourKeys::settings, "settings",
             ::tr(QStringLiteral("Make it yours")),
             ::tr(QStringLiteral("Language, light or dark, the typeface, plan gauges, model providers and agent CLIs. This tour can be replayed from here."))),
    };
}

// Covers what surrounds the tabs of a session; the contents of a single tab are left to tab(), so
// a detail of one tab belongs there and not here.
QList<TourStep> Tours::session()
{
    // The first body lists the tabs by the names users see, such as Cross-review and Usage, while
    // tab() knows those as "reviews" and "stats". A tab that is added or renamed has to be changed
    // in this sentence too, as it is plain text.
    return {
        step(TourKeys::tabs, "tab",
             ::tr(QStringLiteral("Everything the team does")),
             ::tr(QStringLiteral("Chat, every tool call in Activity, file Changes, each Agent, the Plan, Cross-review verdicts, shared Knowledge and Usage — one tab each."))),
        step(TourKeys::sessionBar, "tune",
             ::tr(QStringLiteral("You stay in charge")),
             ::tr(QStringLiteral("Pause or resume the whole team, raise your hand to interrupt, add an agent, or end the session."))),
        step(TourKeys::composer, "edit",
             ::tr(QStringLiteral("Talk to the team")),
             ::tr(QStringLiteral("Write to everyone or to one agent. When a decision is yours — a topic, a plan, a final draft — they ask here and wait for your answer."))),
    };
}

// Takes the tab's internal name, not its translated label, so the lookup works the same in every
// language. The names are tested one after another and at most one branch returns its list.
QList<TourStep> Tours::tab(const QString &tab)
{
    // The comparison is exact and case-sensitive: "chat" matches, "Chat" runs through all the
    // tests to the empty list at the end.
    if (tab == QLatin1String("chat")) {
        // Six steps, from reading to writing: the messages, their filter, the recipient,
        // ready-made texts, the input and the send button. Interrupt is introduced at the
        // recipient and mentioned again at the send button, so that order matters to the reader
        // and both texts must agree. The recipient step has index 2 and is counted as "3 / 6".
        return {
            step(TourKeys::chatList, "forum",
                 ::tr(QStringLiteral("The team talks here")),
                 ::tr(QStringLiteral("Every message between the agents and you, newest at the bottom. Who wrote it and to whom is above each message; a coloured tag says what kind it is (task, review, feedback, done…). File names are links: click one to open it in the preview."))),
            step(TourKeys::chatToolbar, "filter_list",
                 ::tr(QStringLiteral("Filter the conversation")),
                 ::tr(QStringLiteral("“System messages” adds what the orchestrator says (an agent paused, a plan ran out…). The menu shows only what one agent sent or received; the count on the right is what is shown."))),
            step(TourKeys::chatTo, "alternate_email",
                 ::tr(QStringLiteral("Choose who reads it")),
                 ::tr(QStringLiteral("Everyone, or one agent. With one agent chosen, “Interrupt” appears: tick it to stop what that agent is doing so it answers you first."))),
            step(TourKeys::chatQuick, "bolt",
                 ::tr(QStringLiteral("Quick messages")),
                 ::tr(QStringLiteral("Ready-made instructions you send often — report progress, wrap up, explain your plan — one click each."))),
            step(TourKeys::chatInput, "edit",
                 ::tr(QStringLiteral("Write your message")),
                 ::tr(QStringLiteral("Enter sends, Shift+Enter starts a new line. Mention a file by its name and the agents open it. When the team waits for your decision, answer here."))),
            step(TourKeys::chatSend, "send",
                 ::tr(QStringLiteral("Send")),
                 ::tr(QStringLiteral("Or press Enter. An agent busy with a step reads your message as soon as the step ends (at once with Interrupt)."))),
        };
    }
    // The name has to be the one the caller uses for the tab; a renamed tab would silently lose
    // its tour, since an unmatched name is not reported.
    if (tab == QLatin1String("activity")) {
        // Approvals come first, ahead of the filters and the list, as they are the one part that
        // waits for the user. The 10 minutes in the text are written out, not read from a setting,
        // so a different reminder time means editing this sentence and its translations.
        return {
            step(TourKeys::actApprovals, "verified_user",
                 ::tr(QStringLiteral("Approvals wait here")),
                 ::tr(QStringLiteral("When an agent wants to do something outside its permissions — a command outside the project, a network call — a card appears here: Allow once, Always allow that kind, or Deny. Unanswered ones remind you after 10 minutes."))),
            step(TourKeys::actFilters, "tune",
                 ::tr(QStringLiteral("Choose what to see")),
                 ::tr(QStringLiteral("One agent or all of them. “Team messages” adds their chat tool calls; “Thinking” shows their reasoning between steps. The number is how many steps are shown."))),
            step(TourKeys::actSettings, "settings",
                 ::tr(QStringLiteral("Agent settings")),
                 ::tr(QStringLiteral("Model, reasoning effort, how much the agent may do without asking (approval mode) and its token limit — for the agent chosen on the left."))),
            step(TourKeys::actList, "timeline",
                 ::tr(QStringLiteral("Every step, as it happens")),
                 ::tr(QStringLiteral("Each read, edit, command and search with its result. Click a step to open it: edits show their diff, commands their output. Text can be selected and copied. When you scroll up, a button brings you back to the newest step."))),
        };
    }
    // This tour explains version control to users who may not know it, so the texts say what an
    // action does to their files as well as naming it.
    if (tab == QLatin1String("changes")) {
        // Goes from the widest choice to the narrowest: whose copy, which branch, its pull
        // request, the changed files, then commit or discard. The last body carries the warning
        // that discarding deletes new files and cannot be undone; keep that in any rewording. Five
        // steps ask for 82 pixels of progress diamonds.
        return {
            step(TourKeys::chgShowing, "call_split",
                 ::tr(QStringLiteral("Whose changes")),
                 ::tr(QStringLiteral("The project folder, or the private workspace of an agent working on its own copy. “Merge into main folder” brings that agent's finished work into the project."))),
            step(TourKeys::chgBranch, "account_tree",
                 ::tr(QStringLiteral("Branches")),
                 ::tr(QStringLiteral("The git branch you are on. Switch, create a branch for an experiment, or push it to GitHub."))),
            step(TourKeys::chgPr, "merge",
                 ::tr(QStringLiteral("Pull request")),
                 ::tr(QStringLiteral("Turn the branch into a GitHub pull request (needs the GitHub CLI, gh). Once open, this shows its number and state."))),
            step(TourKeys::chgList, "difference",
                 ::tr(QStringLiteral("Changed files")),
                 ::tr(QStringLiteral("Every file changed since the last commit, with lines added and removed. Click one to see its diff in the preview (pictures and PDFs are shown as they are now). Tick the ones to keep or discard."))),
            step(TourKeys::chgCommit, "save",
                 ::tr(QStringLiteral("Keep or discard")),
                 ::tr(QStringLiteral("Write what changed and Commit to keep the ticked files as a version you can return to. Discard returns them to the last commit — new files are deleted; it cannot be undone."))),
        };
    }
    // "terminal" is used three ways in this file: here as a tab name, below as an icon name, and
    // as a button id in the agents tour. Changing one does not change the others.
    if (tab == QLatin1String("terminal")) {
        // The first step says that a shell runs with the user's own rights, outside the agents'
        // sandbox. It sits before the steps on tabs and typing so that it is read before anything
        // is run.
        return {
            step(TourKeys::termNew, "add",
                 ::tr(QStringLiteral("Open a terminal")),
                 ::tr(QStringLiteral("A shell in the project folder — or in an agent's own workspace, from the menu. It runs with your own rights, outside the agents' sandbox: install packages, run scripts, check results."))),
            step(TourKeys::termTabs, "tab",
                 ::tr(QStringLiteral("Several at once")),
                 ::tr(QStringLiteral("Each terminal has a tab; switching tabs keeps them running. × closes one."))),
            step(TourKeys::termBody, "terminal",
                 ::tr(QStringLiteral("Type as usual")),
                 ::tr(QStringLiteral("A real terminal: colours, history, Ctrl C. Select text to copy it. It keeps running while you look at other tabs, and works from a phone or the web view too."))),
        };
    }
    // The longest tour. It first describes the parts of an agent's card, then takes its buttons
    // one by one through TourKeys::agentButton.
    if (tab == QLatin1String("agents")) {
        // The list is fixed and does not look at any agent: Take offline and Bring online, or
        // Pause and Resume, are all in it, although they describe opposite states. Button ids such
        // as "take-offline" are ordinary strings; a misspelt one compiles and simply names a
        // different key. With all 20 steps the diamonds would like 352 pixels and can be squeezed
        // to 120. Some texts lean on others, as Remove is explained by its difference from Release
        // and Pause by its difference from Take offline, so change such pairs together.
        return {
            step(TourKeys::agentHead, "person_outline",
                 ::tr(QStringLiteral("Who this agent is")),
                 ::tr(QStringLiteral("Its name, its role in the team and which AI runs it (Claude Code, Codex, Antigravity, another CLI or a model API). The tag on the right: online (its program is running) or offline."))),
            step(TourKeys::agentBadges, "label_outline",
                 ::tr(QStringLiteral("What it is doing")),
                 ::tr(QStringLiteral("The first tag is its task state: idle, working, done (waiting for review), addressing feedback, approved, or released. Others appear when they apply: paused; own workspace (it works on a private copy of the project — hover for its branch); managed here (this app started it and watches over it); its model, approval mode, or “limit reached” when its token limit stopped it."))),
            step(TourKeys::agentSeat, "event_seat",
                 ::tr(QStringLiteral("Seat and process")),
                 ::tr(QStringLiteral("“Seat #” never changes for this agent in the session — messages and history stay with the seat even if its program restarts. “Peer” is the id of the program running right now (— when offline)."))),
            step(TourKeys::agentUsage, "data_usage",
                 ::tr(QStringLiteral("What it has used")),
                 ::tr(QStringLiteral("Tokens read (in) and written (out), the cost where the CLI reports it, and the token limit with a bar when one is set (Settings or the Usage tab)."))),
            step(TourKeys::agentButton(QStringLiteral("take-offline")), "power_settings_new",
                 ::tr(QStringLiteral("Take offline")),
                 ::tr(QStringLiteral("Stops the agent's program but keeps its seat, history and messages. Use it to free memory or stop an agent that misbehaves; messages to it wait. “Bring online” starts it again where it left off."))),
            step(TourKeys::agentButton(QStringLiteral("bring-online")), "power_settings_new",
                 ::tr(QStringLiteral("Bring online")),
                 ::tr(QStringLiteral("Starts the agent's program again in the same seat: it reads the messages that waited and carries on."))),
            step(TourKeys::agentButton(QStringLiteral("message")), "send",
                 ::tr(QStringLiteral("Message")),
                 ::tr(QStringLiteral("Write to this agent alone (the chat opens with it as the recipient)."))),
            step(TourKeys::agentButton(QStringLiteral("pause")), "pause",
                 ::tr(QStringLiteral("Pause")),
                 ::tr(QStringLiteral("Holds the agent after its current step: it receives nothing new until you resume it. Its program keeps running, so resuming is instant. (Take offline stops the program as well.)"))),
            step(TourKeys::agentButton(QStringLiteral("resume")), "play_arrow",
                 ::tr(QStringLiteral("Resume")),
                 ::tr(QStringLiteral("Lets a paused agent go on; the messages held for it are delivered."))),
            step(TourKeys::agentButton(QStringLiteral("settings")), "settings",
                 ::tr(QStringLiteral("Settings")),
                 ::tr(QStringLiteral("Its model, reasoning effort, approval mode (what it may do without asking you) and token limit."))),
            step(TourKeys::agentButton(QStringLiteral("activity")), "timeline",
                 ::tr(QStringLiteral("Activity")),
                 ::tr(QStringLiteral("Opens the Activity tab filtered to this agent: every step it took, with results and diffs."))),
            step(TourKeys::agentButton(QStringLiteral("role")), "badge",
                 ::tr(QStringLiteral("Role")),
                 ::tr(QStringLiteral("Changes what it is responsible for (e.g. analyst → reviewer). The team protocol follows the role: reviewers approve others' work."))),
            step(TourKeys::agentButton(QStringLiteral("rename")), "edit",
                 ::tr(QStringLiteral("Rename")),
                 ::tr(QStringLiteral("Its name in the chat and on this board."))),
            step(TourKeys::agentButton(QStringLiteral("sendback")), "undo",
                 ::tr(QStringLiteral("Send back")),
                 ::tr(QStringLiteral("When it says it is done (or was approved): send it back with what is still wrong. It returns to addressing feedback."))),
            step(TourKeys::agentButton(QStringLiteral("release")), "logout",
                 ::tr(QStringLiteral("Release")),
                 ::tr(QStringLiteral("Tells the agent its work is complete. It finishes its current step, then leaves. Best once its work is approved (the button turns green then)."))),
            step(TourKeys::agentButton(QStringLiteral("changes")), "difference",
                 ::tr(QStringLiteral("Changes")),
                 ::tr(QStringLiteral("For an agent with its own workspace: the files it changed on its copy."))),
            step(TourKeys::agentButton(QStringLiteral("terminal")), "terminal",
                 ::tr(QStringLiteral("Terminal")),
                 ::tr(QStringLiteral("A terminal inside its workspace, to look at or run its work yourself."))),
            step(TourKeys::agentButton(QStringLiteral("merge")), "merge",
                 ::tr(QStringLiteral("Merge")),
                 ::tr(QStringLiteral("Brings the work from its workspace into the main project folder."))),
            step(TourKeys::agentButton(QStringLiteral("remove-workspace")), "delete_outline",
                 ::tr(QStringLiteral("Delete workspace")),
                 ::tr(QStringLiteral("Deletes its private copy and branch. Work that was not merged is lost."))),
            step(TourKeys::agentButton(QStringLiteral("remove")), "person_remove",
                 ::tr(QStringLiteral("Remove")),
                 ::tr(QStringLiteral("Stops the agent now and tells the team it left — unlike Release it does not wait. A removed agent can be deleted for good later."))),
        };
    }
    // Here "plan" means the team's list of tasks. The subscription plans with their usage limits
    // are explained under "stats" and in the home tour.
    if (tab == QLatin1String("plan")) {
        // Reading and editing the plan comes before adding to it. With two steps, the first has no
        // Back button and the second already shows "Got it".
        return {
            step(TourKeys::planList, "checklist",
                 ::tr(QStringLiteral("The team plan")),
                 ::tr(QStringLiteral("The stages and tasks the team agreed on, who owns each and its state; the bar shows how far along it is. Agents update it as they work. Click a task to edit it; the bin deletes it."))),
            step(TourKeys::planAdd, "add_task",
                 ::tr(QStringLiteral("Add a task")),
                 ::tr(QStringLiteral("Add a task yourself: describe it and give it to an agent — it appears in the plan and the agent is told."))),
        };
    }
    // Users see this tab as Cross-review, the title of its first step; "reviews" is only the name
    // it is looked up by.
    if (tab == QLatin1String("reviews")) {
        // Narrows from the idea of cross-review to one review and then to a single verdict inside
        // it. The states (pending, agreed, changes requested, disputed) and the labels “Rule” and
        // “Overrule” are quoted as text; nothing here ties them to the controls, so they need
        // changing by hand when those do.
        return {
            step(TourKeys::revIntro, "fact_check",
                 ::tr(QStringLiteral("Cross-review")),
                 ::tr(QStringLiteral("Every deliverable (a plan, an analysis, a draft…) is checked independently by agents of other vendors. You only need to step in when they disagree."))),
            step(TourKeys::revCard, "rate_review",
                 ::tr(QStringLiteral("One review")),
                 ::tr(QStringLiteral("What was reviewed, by whom, which round, and its state (pending, agreed, changes requested, disputed). The author's reply to the points is shown below them."))),
            step(TourKeys::revVerdict, "how_to_vote",
                 ::tr(QStringLiteral("Each reviewer's verdict")),
                 ::tr(QStringLiteral("Approve, minor or major changes, with their points. When reviewers disagree, “Rule” lets you decide; “Overrule” changes a decision already taken."))),
        };
    }
    // Like the other branches, this one builds its steps only when its name matches, so asking for
    // one tab does not translate the texts of the rest.
    if (tab == QLatin1String("knowledge")) {
        // The first step says what the entries are for and the second how to write one. The key
        // target-journal is only an example inside the sentence and refers to no entry that has to
        // exist.
        return {
            step(TourKeys::kbList, "menu_book",
                 ::tr(QStringLiteral("Shared knowledge")),
                 ::tr(QStringLiteral("Facts the team keeps for everyone: decisions, definitions, file locations, your requirements. Agents read it before they start and add to it as they go. Edit or delete any entry."))),
            step(TourKeys::kbAdd, "note_add",
                 ::tr(QStringLiteral("Add an entry")),
                 ::tr(QStringLiteral("A short key (e.g. target-journal) and its content. Use it for anything every agent should know without being told again."))),
        };
    }
    // The name says files, but the steps are about locks and ownership zones, as their keys show.
    // Changed files are explained under "changes", and the project's file list in the home tour.
    if (tab == QLatin1String("files")) {
        return {
            step(TourKeys::lockActive, "lock_outline",
                 ::tr(QStringLiteral("Files being edited")),
                 ::tr(QStringLiteral("An agent locks a file while it edits it, so two never overwrite each other. Locks expire by themselves; “Force unlock” frees one that is stuck."))),
            step(TourKeys::lockZones, "folder_special",
                 ::tr(QStringLiteral("Ownership zones")),
                 ::tr(QStringLiteral("Parts of the project that belong to one agent (e.g. analysis/** to the analyst). Others ask before changing them."))),
            step(TourKeys::lockReserve, "lock_clock",
                 ::tr(QStringLiteral("Reserve a file")),
                 ::tr(QStringLiteral("Lock a file for one agent for some minutes — for example before you ask it to rewrite it."))),
            step(TourKeys::lockAssign, "assignment_ind",
                 ::tr(QStringLiteral("Assign a zone")),
                 ::tr(QStringLiteral("Give an agent a folder or a pattern (src/api/**, docs/*.md) as its own."))),
        };
    }
    // The last name tested; a further tab's branch can go anywhere in the chain, because the names
    // exclude each other.
    if (tab == QLatin1String("stats")) {
        // The first two steps report, the last two set limits. A subscription that runs out pauses
        // an agent, which resumes by itself; a token limit stops it and tells the user; a
        // guardrail pauses the whole team and asks. The wording keeps these three outcomes apart,
        // so check it against the others when one is changed.
        return {
            step(TourKeys::usePlans, "speed",
                 ::tr(QStringLiteral("Your plans")),
                 ::tr(QStringLiteral("How much of each subscription is used in its current windows (5 hours, a week…) and when they reset. An agent whose plan runs out pauses and resumes by itself."))),
            step(TourKeys::useAgents, "table_chart",
                 ::tr(QStringLiteral("Usage per agent")),
                 ::tr(QStringLiteral("Tokens in and out, cache reads and cost for each agent, against its limit."))),
            step(TourKeys::useLocks, "lock_outline",
                 ::tr(QStringLiteral("Limits")),
                 ::tr(QStringLiteral("Set a token limit for the whole session or each agent: an agent that reaches it stops and tells you."))),
            step(TourKeys::useGuard, "shield",
                 ::tr(QStringLiteral("Guardrails")),
                 ::tr(QStringLiteral("Stops for runaway work: a cap on time, turns or cost. When one triggers, the team pauses and asks you."))),
        };
    }
    // A tab without a tour is an ordinary case and gives an empty list, as do an empty name and
    // one in different case. Callers have to test for that before taking a first step from the
    // result.
    return {};
}
