// The new-team form on a real controller connected to the test backend: what it offers at
// opening, the stored draft and the "Save draft?" question, the SSH host and its connection
// test, and what "Start Team" sends, announces and refuses.
#include "tests/support/bare_names.h"
#include "tests/ui/teams/new_team/new_team_harness.h"

#include "core/text/i18n.h"
#include "core/text/templates.h"
#include "ui/kit/fields.h"
#include "ui/kit/widgets.h"
#include "ui/teams/new_team/form_pieces.h"
#include "ui/teams/new_team/new_team_dialog.h"
#include "ui/teams/new_team/team_agent_row.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

using namespace new_team_test;

// The cases share one backend, one controller and one parent window. init() puts backend,
// registries, draft, log and toasts back to a known start, open() yields a loaded form, and
// cleanup() closes what a case left open, so a case can be run alone or in any order.
class TestNewTeamDialog : public QObject
{
    Q_OBJECT
    TestBackend m_backend;
    std::unique_ptr<Harness> m_h;
    // Declared after m_h, so it is also destroyed before the controller that its dialogs use.
    std::unique_ptr<QWidget> m_window;
    // Weak pointers: they turn null when the dialog or form is deleted. Waits for closing
    // therefore accept either a null m_dialog or a finished one.
    QPointer<FormDialog> m_dialog;
    QPointer<NewTeamForm> m_form;

    AppController &app() { return *m_h->app; }

    // A missing draft and an empty one both read as an empty string.
    QString storedDraft() { return app().draft(newTeamDraftKey).value_or(QString()); }

    // Opens the form and waits until its loads have answered.
    NewTeamForm *open(AppController *controller = nullptr)
    {
        // Created by the first open() and kept for the later cases.
        if (!m_window) {
            m_window = std::make_unique<QWidget>();
            m_window->resize(1000, 800);
            m_window->show();
        }
        // The callback does not run when a form is already open, since that form is only raised. A
        // form left over from before would make this wait run out and return null.
        bool opened = false;
        newTeamDialog(m_window.get(), controller ? controller : &app(), [&](FormDialog *d, NewTeamForm *f) {
            m_dialog = d;
            m_form = f;
            opened = true;
        });
        if (!QTest::qWaitFor([&] { return opened; }, waitMs))
            return nullptr;
        return m_form;
    }

    // A form that passes every check: one claude agent, a folder and a name.
    void fillValid(NewTeamForm *f)
    {
        // The name is typed before the template is chosen and survives it: startTeam still finds
        // "Paper" in its message.
        f->dirEdit()->setText(QStringLiteral("/work/project"));
        f->nameEdit()->setText(QStringLiteral("Paper"));
        f->chooseTemplate(QStringLiteral("p:Engineer + Reviewer + QA"));
        // Rows go from the end, so the first one, Engineer, remains. The list is read anew on each
        // pass, and the loop ends because a click on the remove button takes the row out at once.
        while (f->agentRows().size() > 1)
            f->agentRows().last()->removeButton()->click();
    }

    void closeAll()
    {
        // Each pass closes at most one question and one form, the question first because it is
        // asked about the form. Repeating it catches dialogs that were stacked or that appear
        // while events are processed.
        for (int i = 0; i < 3; ++i) {
            if (auto *c = openTopLevel<ConfirmDialog>())
                c->finish(QDialog::Rejected);
            if (auto *d = openTopLevel<FormDialog>())
                d->finish(QDialog::Rejected);
            QCoreApplication::processEvents();
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(startConnected(m_backend, m_h), qPrintable(m_backend.errorString()));
    }
    void cleanupTestCase()
    {
        // Dialogs are closed while their window and controller still exist.
        closeAll();
        m_window.reset();
        m_h.reset();
    }
    void init()
    {
        QVERIFY(m_backend.reset());
        // The registry answers are faults themselves, so old ones are cleared before
        // serveRegistries() and not after it.
        QVERIFY(m_backend.clearFaults());
        // Without this the next opening could use remembered availability and skip the
        // agents/available request that the first test expects.
        app().invalidateAvailability();
        QVERIFY(serveRegistries(m_backend));
        app().saveDraft(newTeamDraftKey, QString());
        // Cleared after the setup steps, so the log a case reads starts with its own requests.
        QVERIFY(m_backend.clearLog());
        m_h->toasts.clear();
    }
    // Qt Test also runs this after a failed check, which returns from the test early and leaves
    // its form open.
    void cleanup() { closeAll(); }

    void opensWithPresetSkillsAndHosts()
    {
        NewTeamForm *f = open();
        QVERIFY(f);
        QVERIFY(!f->banner()->isVisible());
        QCOMPARE(f->agentRows().size(), 3);
        QCOMPARE(f->templatePick()->buttonText(), QStringLiteral("Research + Analysis + Review"));
        QCOMPARE(f->skillRows().size(), 3);
        // The opening template ticks the first two skills and leaves the third alone; other cases
        // use that third one, research-proposal, to see a draft's choice come through.
        QVERIFY(f->skillRows().at(0)->isChecked());    // medical-paper
        QVERIFY(f->skillRows().at(1)->isChecked());    // bioinformatics-analysis
        QVERIFY(!f->skillRows().at(2)->isChecked());
        QVERIFY(f->sshSection()->isVisible());
        QVERIFY(!f->sshRow()->isChecked());
        QVERIFY(!f->hostLine()->isVisible());
        for (TeamAgentRow *row : f->agentRows()) {
            // A new agent runs fully autonomous, and the form says plainly what that allows.
            QCOMPARE(row->agent()->mode, QStringLiteral("bypass"));
            QCOMPARE(row->modePick()->buttonText(), QStringLiteral("Fully autonomous"));
            QVERIFY(row->modeNote()->isVisible());
            QVERIFY(row->modeNote()->text().startsWith(
                QStringLiteral("Never asks. The agent reads, edits and runs commands on its own.")));
        }
        // The order of the opening loads.
        QStringList paths;
        for (const QJsonValue &v : m_backend.requestLog())
            paths.append(v.toObject().value(QStringLiteral("path")).toString());
        // The live request is not one of the opening loads, so it is taken out before the order is
        // compared.
        paths.removeAll(QStringLiteral("/api/live"));
        // An exact comparison: a load that is added, repeated or moved fails here.
        QCOMPARE(paths, (QStringList{"/api/agents/available", "/api/providers/list", "/api/clis/list", "/api/remote/hosts",
                                     "/api/skills/list"}));
    }

    // Two loads answer 500 while the registries from init() still work, so the form opens with
    // just the SSH and skills sections missing.
    void failedLoadsHideTheirSections()
    {
        BackendFault down;
        down.path = QStringLiteral("/api/remote/hosts");
        down.status = 500;
        QVERIFY(m_backend.setFault(down));
        // The same struct is sent again with another path; both faults have to hold, as both
        // sections are checked.
        down.path = QStringLiteral("/api/skills/list");
        QVERIFY(m_backend.setFault(down));
        app().saveDraft(newTeamDraftKey, QStringLiteral(R"({"name":"x","remote_host":"gpu-box","skills":["medical-paper"]})"));
        NewTeamForm *f = open();
        QVERIFY(f);
        QVERIFY(f->banner()->isVisible());
        QVERIFY(!f->sshSection()->isVisible());
        QVERIFY(f->skillRows().isEmpty());
        // The draft's host and skill stay in the draft but are hidden, so they are not sent.
        QCOMPARE(f->state().remoteHost, QStringLiteral("gpu-box"));
        fillValid(f);
        m_dialog->submit();
        QTRY_VERIFY_WITH_TIMEOUT(!m_dialog || m_dialog->finished(), waitMs);
        const QList<QJsonObject> sent = bodiesOf(m_backend, QStringLiteral("/api/team/create"));
        QCOMPARE(sent.size(), 1);
        // The keys have to be absent altogether; an empty value would fail as well.
        QVERIFY(!sent.first().contains(QLatin1String("remote")));
        QVERIFY(!sent.first().contains(QLatin1String("skills")));
    }

    void hiddenValuesAreNotSent()
    {
        // The backend lists just hpc-login, so the draft's gpu-box is unknown to it even though
        // the hosts load succeeds.
        QVERIFY(setup(m_backend, QJsonObject{{QStringLiteral("hosts"), QJsonArray{QStringLiteral("hpc-login")}}}));
        app().saveDraft(newTeamDraftKey,
                        QStringLiteral(R"({"name":"x","remote_host":"gpu-box","skills":["gone-skill","research-proposal"]})"));
        NewTeamForm *f = open();
        QVERIFY(f);
        // A host the backend does not list is never shown as chosen.
        QVERIFY(f->sshSection()->isVisible());
        QVERIFY(!f->sshRow()->isChecked());
        QVERIFY(!f->testButton()->isVisible());
        QVERIFY(f->skillRows().at(2)->isChecked());
        fillValid(f);
        m_dialog->submit();
        QTRY_VERIFY_WITH_TIMEOUT(!m_dialog || m_dialog->finished(), waitMs);
        const QList<QJsonObject> sent = bodiesOf(m_backend, QStringLiteral("/api/team/create"));
        QCOMPARE(sent.size(), 1);
        QVERIFY(!sent.first().contains(QLatin1String("remote")));
        // Of the draft's two skills, gone-skill is not in the backend's list and drops out, which
        // leaves research-proposal alone in the request.
        QCOMPARE(sent.first().value(QLatin1String("skills")).toArray(), QJsonArray{QStringLiteral("research-proposal")});
    }

    void sshHostAndConnectionTest()
    {
        NewTeamForm *f = open();
        QVERIFY(f);
        f->sshRow()->box()->click();
        // Ticking the box with no host chosen picks one by itself, here gpu-box.
        QCOMPARE(f->state().remoteHost, QStringLiteral("gpu-box"));
        QVERIFY(f->hostLine()->isVisible());
        f->testButton()->click();
        // Checked straight after the click, before events run: the button has to be disabled at
        // once so that a second test cannot be started while one is pending.
        QCOMPARE(f->testButton()->text(), QStringLiteral("Testing…"));
        QVERIFY(!f->testButton()->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(f->testResultLabel()->text(),
                                  QStringLiteral("✓ Connected to gpu-box\ncores: 64 · memory: 256 GB"), waitMs);
        QVERIFY(f->testButton()->isEnabled());
        f->chooseHost(QStringLiteral("hpc-login"));
        // The old result belongs to gpu-box, so choosing another host has to wipe it before a new
        // test is run.
        QCOMPARE(f->testResultLabel()->text(), QString());
        f->testButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(f->testResultLabel()->text(),
                                  QStringLiteral("✗ Cannot reach hpc-login\nssh: connect to host: Connection timed out"), waitMs);
        // A host that is not the backend's own cannot be chosen.
        f->chooseHost(QStringLiteral("attacker -oProxyCommand=sh"));
        QCOMPARE(f->state().remoteHost, QStringLiteral("hpc-login"));
        // A failed test is shown as the result, never as a toast.
        BackendFault down;
        // This fault carries no body, so the result falls back to the bare status, "HTTP 502".
        down.path = QStringLiteral("/api/remote/test");
        down.status = 502;
        QVERIFY(m_backend.setFault(down));
        m_h->toasts.clear();
        f->testButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(f->testResultLabel()->text(), QStringLiteral("✗ HTTP 502"), waitMs);
        QVERIFY(m_h->toasts.isEmpty());
        // Three tests ran in this case, for gpu-box and then twice for hpc-login; the last body
        // shows that the rejected host name did not replace the chosen one.
        QCOMPARE(bodiesOf(m_backend, QStringLiteral("/api/remote/test")).last(),
                 (QJsonObject{{QStringLiteral("host"), QStringLiteral("hpc-login")}}));
        // Unticking runs locally and is stored.
        f->sshRow()->box()->click();
        QCOMPARE(f->state().remoteHost, QString());
        QVERIFY(!f->hostLine()->isVisible());
    }

    // The toasts column separates an explicit save from a silent one: the draft is kept in three
    // of the rows, but just the first says so.
    void saveDraftQuestion_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<QStringList>("toasts");
        QTest::newRow("save draft") << "save" << true << QStringList{"Draft saved"};
        QTest::newRow("discard") << "discard" << false << QStringList{};
        QTest::newRow("escape keeps it") << "escape" << true << QStringList{};
        QTest::newRow("click beside it keeps it") << "outside" << true << QStringList{};
    }
    void saveDraftQuestion()
    {
        QFETCH(QString, answer);
        QFETCH(bool, kept);
        QFETCH(QStringList, toasts);
        NewTeamForm *f = open();
        QVERIFY(f);
        f->nameEdit()->setText(QStringLiteral("Kept name"));
        // Opening and typing may have left toasts; from here on the list holds what the answer
        // causes.
        m_h->toasts.clear();
        m_dialog->cancel();
        // Looked up without waiting, so cancel() has to show the question before it returns.
        ConfirmDialog *q = openTopLevel<ConfirmDialog>();
        QVERIFY(q);
        // The question's cancel button means "Discard" and deletes the draft, while Escape and a
        // click outside keep it. Treating those two as a press of the cancel button would lose the
        // user's text.
        QCOMPARE(q->cancelButton->text(), QStringLiteral("Discard"));
        if (answer == QLatin1String("save"))
            q->confirmButton->click();
        else if (answer == QLatin1String("discard"))
            q->cancelButton->click();
        else if (answer == QLatin1String("escape"))
            QTest::keyClick(q, Qt::Key_Escape);
        else
            q->onOutsideClick();
        QTRY_VERIFY_WITH_TIMEOUT(!m_dialog || m_dialog->finished(), waitMs);
        QCOMPARE(m_h->toasts, toasts);
        QCOMPARE(storedDraft().contains(QStringLiteral("Kept name")), kept);
        // What is stored survives a restart of the controller: it is in the preferences.
        QCOMPARE(m_h->prefs->string(QStringLiteral("draft:new-team")).value_or(QString()).contains(QStringLiteral("Kept name")),
                 kept);
    }

    // Emptying every field by hand stores nothing: the last draft with content stays, and the
    // next opening restores it.
    void clearingEveryFieldKeepsTheLastDraft()
    {
        NewTeamForm *f = open();
        QVERIFY(f);
        f->nameEdit()->setText(QStringLiteral("Soon gone"));
        // The name alone is left as content: each row loses its name, role and task. The role
        // field is switched to its custom entry first, since its line edit is where the text can
        // be deleted.
        for (TeamAgentRow *row : f->agentRows()) {
            row->nameEdit()->clear();
            row->roleField()->choose(RoleField::customMarker());
            row->roleField()->lineEdit()->selectAll();
            QTest::keyClick(row->roleField()->lineEdit(), Qt::Key_Backspace);
            row->taskEdit()->clear();
        }
        // Taken while the name is still there. Clearing the name next leaves a state without
        // content, which must not overwrite this copy.
        const QString last = storedDraft();
        QVERIFY(last.contains(QStringLiteral("Soon gone")));
        f->nameEdit()->clear();
        QVERIFY(!f->state().hasContent());
        QCOMPARE(storedDraft(), last);
        QCOMPARE(m_h->prefs->string(QStringLiteral("draft:new-team")).value_or(QString()), last);
        // With nothing in it the form closes without asking, and the draft stays.
        m_dialog->cancel();
        QTRY_VERIFY_WITH_TIMEOUT(!m_dialog || m_dialog->finished(), waitMs);
        QVERIFY(!openTopLevel<ConfirmDialog>());
        QCOMPARE(storedDraft(), last);
        // Makes sure nothing is open, as a form still on screen would be raised and open() would
        // get no new one.
        closeAll();
        f = open();
        QVERIFY(f);
        QVERIFY(f->banner()->isVisible());
        QCOMPARE(f->nameEdit()->text(), QStringLiteral("Soon gone"));
    }

    void draftRestoredAndCleared()
    {
        // The stored fields map to what is checked below: "ask" shows as "Ask me every step", and
        // wf_human false unticks the third workflow row. With agents of its own the draft shows no
        // template.
        app().saveDraft(newTeamDraftKey,
                        QStringLiteral(R"({"dir":"/d","name":"N","agents":[{"agent_type":"codex","name":"Mine","role":"R","approval_mode":"ask"}],"wf_human":false})"));
        NewTeamForm *f = open();
        QVERIFY(f);
        QVERIFY(f->banner()->isVisible());
        QCOMPARE(f->dirEdit()->text(), QStringLiteral("/d"));
        QCOMPARE(f->templatePick()->buttonText(), QStringLiteral("No template (set the agents yourself)"));
        QCOMPARE(f->agentRows().size(), 1);
        QCOMPARE(f->agentRows().first()->modePick()->buttonText(), QStringLiteral("Ask me every step"));
        QVERIFY(!f->workflowRows().at(2)->isChecked());
        f->clearDraftButton()->click();
        QVERIFY(!f->banner()->isVisible());
        QCOMPARE(storedDraft(), QString());
        QCOMPARE(f->dirEdit()->text(), QString());
        QVERIFY(f->workflowRows().at(2)->isChecked());
        // Clearing leaves two agent rows and ticks the workflow row again; it does not bring back
        // the three rows of a first opening.
        QCOMPARE(f->agentRows().size(), 2);
        QCOMPARE(m_h->toasts, QStringList{QStringLiteral("Draft cleared")});
    }

    void rowsFollowTypeAndTemplate()
    {
        NewTeamForm *f = open();
        QVERIFY(f);
        // A codex row set to "ask", switched to gemini: shows bypass, fixed, the draft keeps "ask".
        TeamAgentRow *row = f->agentRows().first();
        QCOMPARE(row->agent()->agentType, QStringLiteral("codex"));
        row->chooseMode(QStringLiteral("ask"));
        row->chooseType(QStringLiteral("gemini"));
        // Read from the form again after the type change, so the checks look at the row now shown.
        row = f->agentRows().first();
        QCOMPARE(row->modePick()->buttonText(), QStringLiteral("Fully autonomous"));
        QVERIFY(!row->modePick()->isPickEnabled());
        QVERIFY(row->modeNote()->text().contains(QStringLiteral("Gemini agents run unattended")));
        QVERIFY(storedDraft().contains(QStringLiteral("\"approval_mode\":\"ask\"")));
        // To api: the first provider is filled in; to claude: only an Anthropic-compatible one stays.
        row->chooseType(QStringLiteral("api"));
        // "openai" stands first in defaultProviders().
        QCOMPARE(row->agent()->provider, QStringLiteral("openai"));
        QVERIFY(row->providerPick());
        QCOMPARE(bare(row->providerPick()->buttonText()), QStringLiteral("OpenAI"));
        QCOMPARE(row->modelField()->lineEdit()->placeholderText(), QStringLiteral("model name"));
        row->chooseType(QStringLiteral("claude"));
        // The openai entry has no anthropic_base_url, so claude cannot use it and the provider is
        // emptied, which the button shows as "Anthropic".
        QCOMPARE(row->agent()->provider, QString());
        QCOMPARE(row->providerPick()->buttonText(), QStringLiteral("Anthropic"));
        QCOMPARE(row->modelField()->lineEdit()->placeholderText(), QStringLiteral("model (default)"));

        // A template replaces the rows and fills plan, name and goal hint; the typed folder stays.
        f->dirEdit()->setText(QStringLiteral("/keep"));
        // "r:1" picks by index, the entry teamTemplates().at(1) read below, while fillValid()
        // picks a preset by its title with "p:".
        f->chooseTemplate(QStringLiteral("r:1"));
        const TeamTemplate &t = teamTemplates().at(1);
        QCOMPARE(f->agentRows().size(), 3);
        QCOMPARE(f->agentRows().at(0)->nameEdit()->text(), t.agents.at(0).name);
        QCOMPARE(f->planEdit()->toPlainText(), t.plan.join(u'\n'));
        QCOMPARE(f->nameEdit()->text(), t.title);
        QCOMPARE(f->goalEdit()->placeholderText(), t.goalHint);
        QCOMPARE(f->dirEdit()->text(), QStringLiteral("/keep"));
        // The help text begins with the first agent's type and name.
        QVERIFY(f->templateHelp()->text().startsWith(QStringLiteral("Codex ") + t.agents.at(0).name));
    }

    void startTeam_data()
    {
        QTest::addColumn<bool>("withId");
        QTest::addColumn<QStringList>("toasts");
        // Both rows expect the announcement first; the second toast depends on whether the answer
        // names a session.
        QTest::newRow("session id in the answer") << true
                                                  << QStringList{"Starting team — agents take 15–60s to connect…", "Team started: paper-1"};
        QTest::newRow("no session id: never called started")
            << false
            << QStringList{"Starting team — agents take 15–60s to connect…",
                           "The backend accepted the team but named no session for it: look for \"Paper\" in the session list"};
    }
    void startTeam()
    {
        QFETCH(bool, withId);
        QFETCH(QStringList, toasts);
        QVERIFY(setup(m_backend, QJsonObject{{QStringLiteral("session_id_in_answer"), withId}}));
        NewTeamForm *f = open();
        QVERIFY(f);
        fillValid(f);
        // The first line is split at the colon: "engineer" matches the agent Engineer despite the
        // case, and "build it" becomes the label. "loose end" names no agent, so it is sent with a
        // label and no agent_name key.
        f->planEdit()->setPlainText(QStringLiteral("engineer: build it\nloose end"));
        f->agentRows().first()->ownWorkspace()->click();
        // Cleared after the form is filled, so exactly the toasts of submit() are compared, in
        // their order.
        m_h->toasts.clear();
        m_dialog->submit();
        QTRY_VERIFY_WITH_TIMEOUT(!m_dialog || m_dialog->finished(), waitMs);
        QCOMPARE(m_h->toasts, toasts);
        // An accepted start empties the draft in both rows, with or without a session id.
        QCOMPARE(storedDraft(), QString());
        const QList<QJsonObject> sent = bodiesOf(m_backend, QStringLiteral("/api/team/create"));
        QCOMPARE(sent.size(), 1);
        const QJsonObject body = sent.first();
        QCOMPARE(body.value(QLatin1String("project_dir")).toString(), QStringLiteral("/work/project"));
        // The whole object is compared: the empty task is sent as an empty string, and isolated
        // comes from the workspace tick above.
        QCOMPARE(body.value(QLatin1String("agents")).toArray().first().toObject(),
                 (QJsonObject{{QStringLiteral("agent_type"), QStringLiteral("claude")},
                              {QStringLiteral("name"), QStringLiteral("Engineer")},
                              {QStringLiteral("role"), QStringLiteral("Software Engineer")},
                              {QStringLiteral("initial_task"), QString()},
                              {QStringLiteral("approval_mode"), QStringLiteral("bypass")},
                              {QStringLiteral("isolated"), true}}));
        QCOMPARE(body.value(QLatin1String("plan")).toArray(),
                 (QJsonArray{QJsonObject{{QStringLiteral("label"), QStringLiteral("build it")},
                                         {QStringLiteral("agent_name"), QStringLiteral("Engineer")}},
                             QJsonObject{{QStringLiteral("label"), QStringLiteral("loose end")}}}));
    }

    void failedStartKeepsFormAndDraft()
    {
        BackendFault down;
        down.path = QStringLiteral("/api/team/create");
        down.status = 500;
        // Written out by hand because envelope() always says ok is true.
        down.body = R"({"ok":false,"error":"broker is not running"})";
        QVERIFY(m_backend.setFault(down));
        NewTeamForm *f = open();
        QVERIFY(f);
        fillValid(f);
        m_h->toasts.clear();
        m_dialog->submit();
        QTRY_VERIFY_WITH_TIMEOUT(m_dialog->errorShown(), waitMs);
        QCOMPARE(m_dialog->errorText(), QStringLiteral("broker is not running"));
        QVERIFY(!m_dialog->finished());
        // The request went out, so it was announced; it never reported success.
        QCOMPARE(m_h->toasts, QStringList{QStringLiteral("Starting team — agents take 15–60s to connect…")});
        // The draft is dropped on success alone, so after a failure the user can correct the cause
        // and try again, or reopen the form later.
        QVERIFY(storedDraft().contains(QStringLiteral("/work/project")));
    }

    void refusalsSendNothing_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("message");
        // A folder of three spaces counts as missing, and likewise an agent name of one space:
        // both are judged after trimming.
        QTest::newRow("no folder") << "no folder" << "Working directory and session name are required";
        QTest::newRow("nameless agent") << "nameless" << "Every agent needs a name and a role";
        QTest::newRow("uninstalled") << "uninstalled" << "Not installed on this machine: Engineer (claude)";
    }
    void refusalsSendNothing()
    {
        QFETCH(QString, step);
        QFETCH(QString, message);
        // Has to happen before open(), which loads the availability. The new answer takes the
        // place of the empty one from init(), and forgetting the remembered one makes the form ask
        // again.
        if (step == QLatin1String("uninstalled")) {
            app().invalidateAvailability();
            QVERIFY(serve(m_backend, QStringLiteral("agents/available"), QJsonObject{{QStringLiteral("claude"), false}}));
        }
        NewTeamForm *f = open();
        QVERIFY(f);
        fillValid(f);
        if (step == QLatin1String("no folder"))
            f->dirEdit()->setText(QStringLiteral("   "));
        else if (step == QLatin1String("nameless"))
            f->agentRows().first()->nameEdit()->setText(QStringLiteral(" "));
        else
            f->agentRows().first()->chooseType(QStringLiteral("claude"));
        m_h->toasts.clear();
        m_dialog->submit();
        QTRY_VERIFY_WITH_TIMEOUT(m_dialog->errorShown(), waitMs);
        QCOMPARE(m_dialog->errorText(), message);
        // These checks run before the start is announced, unlike a refusal by the backend, which
        // comes after the "Starting team" toast.
        QVERIFY(m_h->toasts.isEmpty());
        QVERIFY(bodiesOf(m_backend, QStringLiteral("/api/team/create")).isEmpty());
    }

    void oneDialogAndLateAnswers()
    {
        NewTeamForm *f = open();
        QVERIFY(f);
        // A second "New team" raises the open form instead of opening another.
        int opened = 0;
        // A callback that ran would mean a second form. Waiting until the requests have settled
        // gives a wrong one time to appear before the count is read.
        newTeamDialog(m_window.get(), &app(), [&](FormDialog *, NewTeamForm *) { ++opened; });
        QVERIFY(harness::requestsSettled(app()));
        QCOMPARE(opened, 0);

        // A provider added meanwhile (the providers dialog reloads the list) shows in the rows.
        TeamAgentRow *row = f->agentRows().first();
        row->chooseType(QStringLiteral("api"));
        QJsonArray providers = defaultProviders();
        // Put in front, so kimi is now the first provider. A row that already has openai must keep
        // it rather than jump to the new first entry.
        providers.prepend(QJsonObject{{QStringLiteral("id"), QStringLiteral("kimi")}, {QStringLiteral("name"), QStringLiteral("Moonshot")}});
        QVERIFY(serve(m_backend, QStringLiteral("providers/list"), providers));
        bool loaded = false;
        app().loadProviders([&](const QList<ApiProvider> &) { loaded = true; });
        QTRY_VERIFY_WITH_TIMEOUT(loaded, waitMs);
        // The same row object is still there: the reload updates rows in place, so pointers to
        // them and text being typed are not lost.
        QCOMPARE(f->agentRows().first(), row);
        QVERIFY(row->providerPick());
        QCOMPARE(bare(row->providerPick()->buttonText()), QStringLiteral("OpenAI"));
        row->chooseType(QStringLiteral("codex"));
        // The provider is emptied by hand so that the next switch to api has to choose again; it
        // takes kimi from the reloaded list.
        row->agent()->provider.clear();
        row->chooseType(QStringLiteral("api"));
        QCOMPARE(row->agent()->provider, QStringLiteral("kimi"));

        // A connection test that answers after the form has gone touches nothing.
        BackendFault slow;
        slow.path = QStringLiteral("/api/remote/test");
        // The delay keeps the answer on its way while the form is closed and deleted.
        slow.delayMs = 600;
        QVERIFY(m_backend.setFault(slow));
        f->sshRow()->box()->click();
        f->testButton()->click();
        m_dialog->finish(QDialog::Rejected);
        // Waits for the form's deletion, not just its closing, because the late answer has to find
        // no form at all.
        QTRY_VERIFY(!m_form);
        QVERIFY(harness::requestsSettled(app()));
        // Shows that the request really went out, so the case did test a late answer.
        QCOMPARE(bodiesOf(m_backend, QStringLiteral("/api/remote/test")).size(), 1);
        // And a new form opens afterwards.
        QVERIFY(open());
    }

    void noConnectionIsNeverAnnounced()
    {
        // A controller that never connected: every load fails at once, and so does the start.
        Harness offline(QStringLiteral("http://127.0.0.1:9"));
        NewTeamForm *f = open(offline.app.get());
        QVERIFY(f);
        QVERIFY(!f->sshSection()->isVisible());
        fillValid(f);
        m_dialog->submit();
        QTRY_VERIFY_WITH_TIMEOUT(m_dialog->errorShown(), waitMs);
        // Without a connection no request can go out, so even the "Starting team" toast is
        // missing, in contrast to a start the backend refuses.
        QVERIFY(offline.toasts.isEmpty());
        QVERIFY(!m_dialog->finished());
        // The form uses offline's controller, which ends with this function, and cleanup() would
        // run too late to close it.
        closeAll();
    }
};

QTEST_MAIN(TestNewTeamDialog)
#include "tst_new_team_dialog.moc"
