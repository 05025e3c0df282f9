// A name is drawn as what it is, everywhere: a table of hostile names (a reordering mark,
// zero-width and other invisible characters, trailing blanks, line and paragraph separators, a
// line feed, 10,000 characters) given to a session, an agent, its role and branch, a locked file,
// a zone, a knowledge author and review parties, driven through the real workspace against the
// test backend. In every place the name is drawn isolated from its neighbours, with the hidden
// characters shown as escapes, on one line that it does not leave, cut with "…" when long; the
// hidden characters themselves are never drawn. Pictures of the approval banner with a
// 10,000-character agent name (light, dark, English, Chinese; 1024×768) go to
// <build>/screenshots/names_banner_<look>.png. The agent dialogs and confirmations are judged the
// same way; the release question and the send-back form of each name go to
// <build>/screenshots/names_dialog_<release|send_back>_<name>.png. The same table runs through
// git and files on real git (the branch, changed files, a workspace named in a question, the
// pull-request form, the preview's path), the terminal's tabs and the restart question; and
// through the CLI and model-provider registries with the name given to a CLI, a provider and its
// model, in the forms that offer them (the add-agent form and the two registries go to
// <build>/screenshots/names_registry_<form>_<name>.png); and through what the backend offers: an
// SSH host and a skill in the new-team form (<build>/screenshots/names_offered_new_team_<name>.png),
// an installed tool in the setup wizard, a document whose references are checked.
#include "tests/support/dialog_state.h"
#include "centre_harness.h"
#include "shell_harness.h"
#include "tests/support/drawn_text.h"
#include "tests/support/screenshot_looks.h"
#include "tests/support/shown_text.h"
#include "tests/support/workspace_shell.h"
#include "tests/ui/setup/status/setup_fixture.h"
#include "tests/ui/teams/agent_dialogs/dialogs_harness.h"
#include "tests/ui/teams/registries/registries_harness.h"
#include "tests/ui/work/changes/changes_harness.h"

#include "core/text/i18n.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/dropdown.h"
#include "ui/kit/fields.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/style.h"
#include "ui/project/files/explorer.h"
#include "ui/project/files/preview_pane.h"
#include "ui/project/files/refs_check.h"
#include "ui/services/centre_actions.h"
#include "ui/setup/remote/access_token.h"
#include "ui/setup/status/setup_agent_card.h"
#include "ui/setup/wizard/agents_page.h"
#include "ui/setup/wizard/setup_wizard.h"
#include "ui/shell/banners.h"
#include "ui/shell/left_pane.h"
#include "ui/shell/session_bar.h"
#include "ui/shell/session_centre.h"
#include "ui/shell/session_list.h"
#include "ui/shell/shell.h"
#include "ui/shell/top_bar.h"
#include "ui/teams/agent_dialogs/add_agent_dialog.h"
#include "ui/teams/agent_dialogs/send_back_dialog.h"
#include "ui/teams/fields/field_note.h"
#include "ui/teams/fields/growing_text.h"
#include "ui/teams/fields/model_fields.h"
#include "ui/teams/new_team/form_pieces.h"
#include "ui/teams/new_team/new_team_dialog.h"
#include "ui/teams/new_team/team_agent_row.h"
#include "ui/teams/registries/clis_dialog.h"
#include "ui/teams/registries/providers_dialog.h"
#include "ui/work/activity/activity_panel.h"
#include "ui/work/activity/approval_cards.h"
#include "ui/work/changes/branch_menu.h"
#include "ui/work/changes/changes_logic.h"
#include "ui/work/changes/changes_panel.h"
#include "ui/work/changes/diff_pane.h"
#include "ui/work/changes/file_list.h"
#include "ui/work/changes/pr_button.h"
#include "ui/work/team/agent_actions.h"
#include "ui/work/team/team_rules.h"

#include <QApplication>
#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollArea>

using centre_test::editedModel;
using centre_test::loadAndWait;

// A place's failures, listed with the place when there are any.
#define VERIFY_PLACE(failures)                                                                                        \
    do {                                                                                                              \
        const QString found = (failures);                                                                             \
        QVERIFY2(found.isEmpty(), qPrintable(found));                                                                 \
    } while (false)

namespace {

// What must never be drawn as it is: each acts on the line or hides in it.
const QList<QChar> kHidden{QChar(0x202E), QChar(0x200B), QChar(0x200C), QChar(0x200D), QChar(0x2060),
                           QChar(0xFEFF), QChar(0x2028), QChar(0x2029), QChar(u'\n')};

const QString kLong = QStringLiteral("Long") + QString(10000, QLatin1Char('x'));

bool opens(QChar c) { return c.unicode() >= 0x2066 && c.unicode() <= 0x2068; }
bool closes(QChar c) { return c.unicode() == 0x2069; }

// How the hostile name fared in what a place drew.
struct Verdict {
    QStringList problems;
    int names = 0;   // isolated runs that are the hostile name, whole or cut
    bool marked = false;   // one of them shows the name's hidden part
    int cut = 0;           // runs cut with "…" (which may have cut the hidden part away)
};

// Walks the drawn items: every isolated run keeps to the baseline it began on and to the
// place's width; a run that begins as the hostile name's shown form (`start`) counts as the name
// drawn, and must show "…" when the name is the long one. Nothing hidden is drawn anywhere.
Verdict judge(const QList<drawn::Item> &items, const QString &start, const QString &mark, bool cut, int width)
{
    Verdict v;
    int depth = 0;
    QString run;
    qreal baseline = 0;
    bool wide = false, moved = false;
    for (const drawn::Item &item : items) {
        for (const QChar c : kHidden)
            if (item.text.contains(c))
                v.problems << QStringLiteral("U+%1 drawn in \"%2\"").arg(c.unicode(), 4, 16, QLatin1Char('0')).arg(item.text.left(60));
        for (const QChar c : item.text) {
            if (opens(c) && depth++ == 0) {
                run.clear();
                baseline = item.at.y();
                wide = moved = false;
            }
            if (depth > 0) {
                run += c;
                moved = moved || std::abs(item.at.y() - baseline) > 0.5;
                wide = wide || item.at.x() + item.width > width + 1;
            }
            if (closes(c) && depth > 0 && --depth == 0 && run.mid(1).startsWith(start)) {
                ++v.names;
                v.marked = v.marked || run.contains(mark);
                v.cut += run.contains(QChar(0x2026)) ? 1 : 0;
                if (moved)
                    v.problems << QStringLiteral("a name leaves its line: ") + run.left(60);
                if (wide)
                    v.problems << QStringLiteral("a name runs past the edge: ") + run.left(60);
                if (cut && !run.contains(QChar(0x2026)))
                    v.problems << QStringLiteral("a long name is not cut with \"…\"");
            }
        }
    }
    if (depth > 0)
        v.problems << QStringLiteral("an isolated name is left open: ") + run.left(60);
    return v;
}

// The entries of every picker in the view: a name in one is isolated, shows its hidden
// characters, and takes at most its own part of the entry (`room`), so the entry keeps it on one
// line.
Verdict judgePickers(QWidget *view, const QString &start, const QString &mark, int room = kInlineNameWidth)
{
    Verdict v;
    const QFontMetrics fm(uiFont(13, 600));
    for (const GlassDropdownButton *b : view->findChildren<GlassDropdownButton *>()) {
        for (const GlassDropdownItem &it : b->items()) {
            if (!it.label.contains(QChar(0x2068) + start))
                continue;
            ++v.names;
            v.marked = v.marked || it.label.contains(mark);
            for (const QChar c : kHidden)
                if (it.label.contains(c))
                    v.problems << QStringLiteral("a picker entry holds U+%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            const qsizetype from = it.label.indexOf(QChar(0x2068));
            const qsizetype to = it.label.indexOf(QChar(0x2069), from);
            if (from < 0 || to < 0)
                v.problems << QStringLiteral("a picker entry's name is not isolated: ") + it.label.left(60);
            else if (fm.horizontalAdvance(it.label.mid(from, to - from + 1)) > room + 1)
                v.problems << QStringLiteral("a picker entry's name is wider than its part: ") + it.label.left(60);
        }
    }
    return v;
}

// The demo session with the hostile name given to everything that carries a name.
QJsonObject named(TestBackend &backend, const QString &name)
{
    return editedModel(backend, [&](QJsonObject &e) {
        QJsonObject session = e.value("session").toObject();
        session.insert("name", name);
        e.insert("session", session);
        QJsonArray slots = e.value("slots").toArray();
        QJsonObject linus = slots.at(1).toObject();
        linus.insert("display_name", name);
        linus.insert("role", name);
        QJsonObject snapshot = QJsonDocument::fromJson(linus.value("context_snapshot").toString().toUtf8()).object();
        snapshot.insert("workspace", QJsonObject{{"path", "/home/demo/projects/shop/.worktrees/linus"}, {"branch", name}});
        linus.insert("context_snapshot", QString::fromUtf8(QJsonDocument(snapshot).toJson(QJsonDocument::Compact)));
        slots.replace(1, linus);
        e.insert("slots", slots);
        QJsonArray locks = e.value("fileLocks").toArray();
        QJsonObject lock = locks.at(0).toObject();
        lock.insert("file_path", name);
        locks.replace(0, lock);
        e.insert("fileLocks", locks);
        QJsonArray zones = e.value("fileOwnership").toArray();
        QJsonObject zone = zones.at(0).toObject();
        zone.insert("path_pattern", name);
        zone.insert("assigned_by", name);
        zones.replace(0, zone);
        e.insert("fileOwnership", zones);
        QJsonArray knowledge = e.value("knowledge").toArray();
        for (qsizetype i = 0; i < knowledge.size(); ++i) {
            QJsonObject k = knowledge.at(i).toObject();
            k.insert("created_by_name", name);
            knowledge.replace(i, k);
        }
        e.insert("knowledge", knowledge);
        QJsonArray reviews = e.value("reviews").toArray();
        QJsonObject review = reviews.at(0).toObject();
        const QJsonObject party{{"type", "agent"}, {"name", name}};
        review.insert("requested_by", party);
        review.insert("waiting_for", QJsonArray{party});
        QJsonObject verdict = review.value("verdicts").toArray().at(0).toObject();
        verdict.insert("name", name);
        review.insert("verdicts", QJsonArray{verdict});
        reviews.replace(0, review);
        e.insert("reviews", reviews);
    });
}

SessionCentre *centreOf(Shell *shell) { return static_cast<SessionCentre *>(shell->centre()); }

// What is wrong with a place, empty when nothing is.
QString failuresOf(const char *what, const Verdict &v, int least, const QString &mark)
{
    QStringList out = v.problems;
    if (v.names < least)
        out << QStringLiteral("drew %1 names, not %2").arg(v.names).arg(least);
    else if (!v.marked && v.cut < v.names)
        out << QStringLiteral("no drawn name shows ") + mark;
    return out.isEmpty() ? QString() : QLatin1String(what) + QStringLiteral(": ") + out.join(QStringLiteral("; "));
}

// The current row's name as part of a file name.
QString rowTag()
{
    return QString::fromUtf8(QTest::currentDataTag()).replace(QRegularExpression(QStringLiteral("\\W+")), QStringLiteral("_"));
}

// What a dialog draws outside its fields, judged as a place: a field holds a name as it is sent
// back (Rename's current name, a role of one's own), for the person to edit.
Verdict judgeDialog(QWidget *dialog, const QString &start, const QString &mark, bool cut)
{
    QList<QRect> fields;
    for (QWidget *w : dialog->findChildren<QWidget *>())
        if (w->isVisible() && (qobject_cast<QLineEdit *>(w) || qobject_cast<QPlainTextEdit *>(w)))
            fields << QRect(w->mapTo(dialog, QPoint()), w->size());
    QList<drawn::Item> items;
    for (const drawn::Item &i : drawn::textsOf(dialog))
        if (std::none_of(fields.cbegin(), fields.cend(), [&](const QRect &r) { return r.contains(i.at.toPoint()); }))
            items << i;
    return judge(items, start, mark, cut, dialog->width());
}

} // namespace

class TestNamesInView : public QObject {
    Q_OBJECT
    TestBackend m_backend;

    // The place drawn until it shows at least `least` hostile names (the view may still be
    // loading), then judged as drawn.
    static Verdict waitAndJudge(QWidget *place, const QString &start, const QString &mark, bool cut, int least)
    {
        Verdict v;
        // A place that never shows enough is reported by the caller with what it did show.
        QList<drawn::Item> items;
        (void)QTest::qWaitFor([&] {
            looks::settle();
            items = drawn::textsOf(place);
            v = judge(items, start, mark, cut, place->width());
            return v.names >= least;
        }, shellWaitMs);
        // What was drawn, when it falls short.
        if (v.names < least || !v.problems.isEmpty())
            for (const drawn::Item &i : items.mid(0, 200))
                qDebug() << i.at << i.width << i.text.left(80);
        return v;
    }

    // The project holds nothing but, when `file`, one file of that name; false when the backend
    // refused.
    bool putProjectFile(const QString &name, bool file)
    {
        if (m_backend.control("POST", QStringLiteral("files/clear"), QJsonObject()).isUndefined())
            return false;
        return !file || !m_backend.control("POST", QStringLiteral("files/put"),
                                           QJsonObject{{"session", "demo-web"}, {"path", name}, {"text", "x"}})
                             .isUndefined();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(workspace_test::startBackend(m_backend), qPrintable(m_backend.errorString()));
    }

    void init() { QVERIFY(m_backend.reset()); }

    void cleanupTestCase() { looks::applyLook(false, QStringLiteral("en")); }

    void hostileNamesDrawnAsTheyAre_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("start");  // how the drawn name begins, whole or cut
        QTest::addColumn<QString>("mark");   // what the drawn name shows for its hidden part
        QTest::addColumn<bool>("cut");
        QTest::newRow("right-to-left override") << QStringLiteral("Invoice \u202Egnp.exe") << "Inv" << "\\u202egnp.exe" << false;
        QTest::newRow("zero-width space") << QStringLiteral("Ro\u200Bsemary") << "Ro" << "Ro\\u200bsemary" << false;
        QTest::newRow("zero-width joiners") << QStringLiteral("Ro\u200Cse\u200Dmary") << "Ro" << "Ro\\u200cse\\u200dmary" << false;
        QTest::newRow("word joiner") << QStringLiteral("Ro\u2060semary") << "Ro" << "Ro\\u2060semary" << false;
        QTest::newRow("byte-order mark") << QStringLiteral("Rose\uFEFFmary") << "Ro" << "Rose\\ufeffmary" << false;
        QTest::newRow("trailing blanks") << QStringLiteral("Rosemary  ") << "Ro" << QStringLiteral("Rosemary\u2423\u2423") << false;
        QTest::newRow("line separator") << QStringLiteral("Rose\u2028mary") << "Ro" << "Rose\\u2028mary" << false;
        QTest::newRow("paragraph separator") << QStringLiteral("Rose\u2029mary") << "Ro" << "Rose\\u2029mary" << false;
        QTest::newRow("line feed") << QStringLiteral("Rose\nmary") << "Ro" << "Rose\\nmary" << false;
        QTest::newRow("10,000 characters") << kLong << "Lo" << "Longxxxx" << true;
    }

    void hostileNamesDrawnAsTheyAre()
    {
        QFETCH(QString, name);
        QFETCH(QString, start);
        QFETCH(QString, mark);
        QFETCH(bool, cut);
        looks::applyLook(false, QStringLiteral("en"));
        // A file of that name in the project (a file name cannot hold 10,000 characters).
        const bool file = name.size() < 200;
        QVERIFY(putProjectFile(name, file));
        ShellHarness h(m_backend.url().toString());
        h.connect();
        QVERIFY(loadAndWait(m_backend, *h.app, named(m_backend, name)));
        h.app->setChatSlotFilter(std::nullopt);
        h.app->setTab(QStringLiteral("chat"));
        auto shell = workspace_test::showShell(h.app.get(), 1440, 900);
        QVERIFY(shell);
        SessionCentre *centre = centreOf(shell.get());

        // Each place and the hostile names it must draw at the least.
        struct Place {
            const char *what;
            QWidget *widget;
            int least;
        };
        // What is wrong with a place, empty when nothing is.
        const auto failures = [&](const char *what, const Verdict &v, int least) { return failuresOf(what, v, least, mark); };
        const auto check = [&](const Place &p) -> QString {
            if (!p.widget)
                return QLatin1String(p.what) + QStringLiteral(": not shown");
            return failures(p.what, waitAndJudge(p.widget, start, mark, cut, p.least), p.least);
        };
        const auto checkPickers = [&](const char *what, QWidget *view, int least) {
            return failures(what, judgePickers(view, start, mark), least);
        };
        const auto showTab = [&](const char *tab) {
            h.app->setTab(QLatin1String(tab));
            return QTest::qWaitFor([&] { return centre->viewTab() == QLatin1String(tab) && centre->tabView(); }, shellWaitMs);
        };

        // The frame: the top bar's session button, the session list, the session bar and, with
        // an approval waiting away from the activity tab, its banner.
        VERIFY_PLACE(check({"top bar", shell->topBar()->sessionButton(), 1}));
        const QString tip = shownText(shell->topBar()->sessionButton()->toolTip());
        QVERIFY(tip.contains(mark));
        for (const QChar c : kHidden)
            QVERIFY2(!tip.contains(c), "the top bar's tooltip");
        VERIFY_PLACE(check({"session list", shell->leftPane()->sessionList()->viewport(), 1}));
        VERIFY_PLACE(check({"session bar", centre->bar(), 1}));
        if (file)
            VERIFY_PLACE(check({"explorer", shell->leftPane()->explorer()->list()->viewport(), 1}));
        QVERIFY(showTab("chat"));
        QTRY_VERIFY_WITH_TIMEOUT(!centre->banners()->views().isEmpty(), shellWaitMs);
        BannerView *approvals = nullptr;
        for (BannerView *b : centre->banners()->views())
            if (b->kind() == centre::BannerKind::Approvals)
                approvals = b;
        VERIFY_PLACE(check({"approval banner", approvals, 1}));

        // Chat: the rows' headers (sender, role, addressee); the filter and addressee pickers.
        VERIFY_PLACE(check({"chat", centre->tabView(), 3}));
        VERIFY_PLACE(checkPickers("chat pickers", centre->tabView(), 2));

        // Activity: the card's headline and the timeline's agent header; its filter.
        QVERIFY(showTab("activity"));
        VERIFY_PLACE(check({"activity", centre->tabView(), 2}));
        VERIFY_PLACE(checkPickers("activity filter", centre->tabView(), 1));

        // The locked file, its holder, the zone, its holder and who set it; the agent pickers.
        QVERIFY(showTab("files"));
        VERIFY_PLACE(check({"locks", centre->tabView(), 5}));
        VERIFY_PLACE(checkPickers("locks pickers", centre->tabView(), 1));

        QVERIFY(showTab("stats"));
        VERIFY_PLACE(check({"usage", centre->tabView(), 1}));

        // The plan's owners (name and role) of the two tasks the agent holds.
        QVERIFY(showTab("plan"));
        VERIFY_PLACE(check({"plan", centre->tabView(), 2}));

        // Who asked, who is waited for, and who gave the verdict.
        QVERIFY(showTab("reviews"));
        VERIFY_PLACE(check({"reviews", centre->tabView(), 3}));

        QVERIFY(showTab("knowledge"));
        VERIFY_PLACE(check({"knowledge", centre->tabView(), 2}));

        // The agent's card (name, role) and the roster's row (name, role).
        QVERIFY(showTab("agents"));
        VERIFY_PLACE(check({"agents", centre->tabView(), 2}));
        shell->rightPane()->setTab(QStringLiteral("team"));
        QTRY_VERIFY_WITH_TIMEOUT(shell->rightPane()->teamBody(), shellWaitMs);
        VERIFY_PLACE(check({"team roster", shell->rightPane()->teamBody(), 2}));
    }

    // Git, files, the terminal and remote access: the branch (the menu's face and entries, the
    // push question, the pull-request form), the changed files (list, diff title, the discard
    // question's list), the folder a question names ("the workspace of …"), the pull request's
    // title, the preview's path, the terminal's tab and the restart line draw the name as a name.
    void gitFilesAndTerminalNames_data() { hostileNamesDrawnAsTheyAre_data(); }
    void gitFilesAndTerminalNames()
    {
        using namespace changes_test;
        QFETCH(QString, name);
        QFETCH(QString, start);
        QFETCH(QString, mark);
        QFETCH(bool, cut);
        looks::applyLook(false, QStringLiteral("en"));
        // git takes no control character or blank at the end of a branch, and no name of 10,000
        // characters; blanks inside become dashes. A second branch makes the form offer one.
        const QString branch = QString(name).replace(u' ', u'-');
        const bool hasBranch = !name.endsWith(u' ') && !name.contains(u'\n') && name.size() < 200;
        const bool file = name.size() < 200;
        QVERIFY(putProjectFile(name, file));
        ShellHarness h(m_backend.url().toString());
        h.connect();
        QVERIFY(loadAndWait(m_backend, *h.app, named(m_backend, name)));
        AppController &app = *h.app;
        QJsonObject changes{{"plain.txt", "x\n"}};
        if (file)
            changes.insert(name, QStringLiteral("x\n"));
        QJsonObject repo{{"session_id", "demo-web"}, {"remote", true}, {"changes", changes}};
        if (hasBranch)
            repo.insert("branches", QJsonArray{branch, QString(branch + QStringLiteral("-2"))});
        QVERIFY(!setupRepo(m_backend, repo).isEmpty());
        if (hasBranch)
            QCOMPARE(m_backend.post(QStringLiteral("/api/git/switch"), QJsonObject{{"session_id", "demo-web"}, {"branch", branch}}).status, 200);
        // Linus's workspace (slot 2, the agent of that name) with the same changes.
        QVERIFY(!setupRepo(m_backend, {{"session_id", "demo-web"}, {"remote", true}, {"changes", changes}}, 2).isEmpty());
        app.setTab(QStringLiteral("changes"));
        auto shell = workspace_test::showShell(&app, 1440, 900);
        QVERIFY(shell);
        SessionCentre *centre = centreOf(shell.get());
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<ChangesPanel *>(centre->tabView()), shellWaitMs);
        auto *panel = qobject_cast<ChangesPanel *>(centre->tabView());
        QVERIFY(reloadGit(app));
        QTRY_VERIFY_WITH_TIMEOUT(app.branches() && !app.gitLoading() && (!hasBranch || app.branches()->value("current").toString() == branch),
                                 gitWaitMs);

        const auto check = [&](const char *what, QWidget *place, int least) {
            return place ? failuresOf(what, waitAndJudge(place, start, mark, cut, least), least, mark)
                         : QLatin1String(what) + QStringLiteral(": not shown");
        };
        const auto closeDialogs = [] {
            while (ConfirmDialog *d = openDialog<ConfirmDialog>())
                d->finish(0);
            while (FormDialog *d = openDialog<FormDialog>())
                d->finish(0);
        };
        if (file) {
            VERIFY_PLACE(check("changed files", panel->list()->viewport(), 1));
            DiffPane diff(&app, ChangedFile(QJsonObject{{"path", name}}));
            diff.resize(600, 300);
            diff.show();
            VERIFY_PLACE(check("diff title", &diff, 1));
        }
        if (hasBranch) {
            VERIFY_PLACE(check("branch", panel->branchMenu(), 1));
            VERIFY_PLACE(failuresOf("branch entries", judgePickers(panel->branchMenu(), start, mark), 2, mark));
            // "Push {branch}?"
            for (const GlassDropdownItem &it : panel->branchMenu()->items())
                if (it.value.toMap().value("action") == QLatin1String("push"))
                    panel->branchMenu()->choose(it.value);
            VERIFY_PLACE(check("push question", openDialog<ConfirmDialog>(), 1));
            closeDialogs();
            // The branch in the form's heading and note, the other branch as the target.
            createPrDialog(panel, &app);
            VERIFY_PLACE(check("pull request", openDialog<FormDialog>(), 3));
            closeDialogs();
        }

        // The agent's workspace: the discard question names it and lists the file; the form's
        // title is the agent's work.
        QVERIFY(reloadGit(app, 2));
        QTRY_VERIFY_WITH_TIMEOUT(fileCount(app) == (file ? 2 : 1) && panel->model()->paths().size() == fileCount(app), gitWaitMs);
        panel->discard();
        VERIFY_PLACE(check("discard question", panel->discardDialog(), file ? 2 : 1));
        closeDialogs();
        // The agent's form: its title is sent as it stands, so it holds the whole name written
        // out (hidden characters shown, nothing cut) and no isolation marks.
        createPrDialog(panel, &app);
        {
            FormDialog *form = openDialog<FormDialog>();
            QVERIFY(form);
            auto *title = form->findChild<QLineEdit *>();
            QVERIFY(title);
            QCOMPARE(title->text(), QStringLiteral("Work of ") + visibleControls(name));
            for (const QChar c : kHidden)
                QVERIFY2(!title->text().contains(c), "a hidden character in the title");
            QVERIFY(std::none_of(title->text().cbegin(), title->text().cend(), [](QChar c) { return opens(c) || closes(c); }));
        }
        closeDialogs();

        if (file) {
            PreviewPane preview(&app);
            preview.resize(500, 400);
            preview.show();
            app.openPreview(name);
            VERIFY_PLACE(check("preview path", &preview, 1));
        }

        // The agent's terminal, titled with its name.
        app.openTerminal(2);
        QTRY_VERIFY_WITH_TIMEOUT(centre->viewTab() == QLatin1String("terminal") && centre->tabView(), shellWaitMs);
        VERIFY_PLACE(check("terminal tab", centre->tabView(), 1));

        // The restart question's line names the agents that stop (Linus among them).
        const QString line = restartConsequence(app);
        VERIFY_PLACE(failuresOf("restart line", judge({{line, QPointF(), 0}}, start, mark, cut, 1), 1, mark));
    }

    // The approval banner with an agent of 10,000 characters at 1024×768: the name is one cut
    // line within the banner's text.
    void bannerWithLongName_data() { looks::addLookRows(); }
    void bannerWithLongName()
    {
        QFETCH(bool, dark);
        QFETCH(QString, lang);
        looks::applyLook(dark, lang);
        ShellHarness h(m_backend.url().toString());
        h.app->setLang(lang);
        h.connect();
        QVERIFY(loadAndWait(m_backend, *h.app, editedModel(m_backend, [](QJsonObject &e) {
            QJsonArray slots = e.value("slots").toArray();
            QJsonObject linus = slots.at(1).toObject();
            linus.insert("display_name", kLong);
            slots.replace(1, linus);
            e.insert("slots", slots);
        })));
        h.app->setTab(QStringLiteral("chat"));
        auto shell = workspace_test::showShell(h.app.get(), 1024, 768);
        QVERIFY(shell);
        SessionCentre *centre = centreOf(shell.get());
        BannerView *approvals = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(([&] {
            for (BannerView *b : centre->banners()->views())
                if (b->kind() == centre::BannerKind::Approvals)
                    approvals = b;
            return approvals != nullptr;
        }()), shellWaitMs);
        const Verdict v = waitAndJudge(approvals->textLabel(), QStringLiteral("Lo"), QStringLiteral("Longxxxx"), true, 1);
        QVERIFY2(v.problems.isEmpty(), qPrintable(v.problems.join(u'\n')));
        QCOMPARE(v.names, 1);
        // The line holds the name and the step's title after it.
        QVERIFY(approvals->textLabel()->text().contains(QStringLiteral("Run the database migration")));
        looks::settle();
        QVERIFY(shell->grab().save(looks::shotDir() + QStringLiteral("/names_banner_%1.png").arg(looks::lookName(dark, lang))));
    }

    // The agent dialogs and confirmations with the hostile name given to an agent (its name and
    // role): each names it isolated, with the hidden characters shown, on one line; a check box
    // shows an "&" in it rather than taking it for its shortcut, a sentence stripped of its own
    // markup keeps the name's.
    void hostileNamesInAgentDialogs_data()
    {
        hostileNamesDrawnAsTheyAre_data();
        QTest::newRow("ampersand") << QStringLiteral("Ro&semary") << "Ro" << "Ro&semary" << false;
        QTest::newRow("markup") << QStringLiteral("<b>Rose</b>mary") << "<b>" << "<b>Rose</b>mary" << false;
    }

    void hostileNamesInAgentDialogs()
    {
        QFETCH(QString, name);
        QFETCH(QString, start);
        QFETCH(QString, mark);
        QFETCH(bool, cut);
        looks::applyLook(false, QStringLiteral("en"));
        ShellHarness h(m_backend.url().toString());
        h.connect();
        QVERIFY(loadAndWait(m_backend, *h.app, named(m_backend, name)));
        QWidget context;
        context.resize(1024, 768);
        context.show();
        QVERIFY(QTest::qWaitForWindowExposed(&context));
        const QString sid = h.app->state()->sessionId().value_or(QString());
        QVERIFY(!sid.isEmpty());
        const Slot agent = h.app->state()->slots().at(1);
        QCOMPARE(agent.name(), name);

        // The dialog, once open, holds its texts: it is judged as drawn then.
        const auto check = [&](const char *what, int least) -> QString {
            ModalDialog *d = nullptr;
            if (!QTest::qWaitFor([&] { return (d = openDialog()) != nullptr; }, shellWaitMs))
                return QLatin1String(what) + QStringLiteral(": not shown");
            looks::settle();
            return failuresOf(what, judgeDialog(d, start, mark, cut), least, mark);
        };
        const auto picture = [](const char *what) {
            return openDialog()->grab().save(looks::shotDir() + QStringLiteral("/names_dialog_%1_%2.png").arg(QLatin1String(what), rowTag()));
        };
        const auto close = [] {
            if (ModalDialog *d = openDialog())
                d->finish(QDialog::Rejected);
            return QTest::qWaitFor([] { return openDialog() == nullptr; }, shellWaitMs);
        };

        struct Dialog {
            const char *what;
            const char *key;
            Slot slot;
            int least;
        };
        const QList<Dialog> dialogs{
            {"rename", "rename", agent, 1},
            {"role", "role", agent, 1},
            {"settings", "settings", agent, 1},
            {"merge", "merge", agent, 1},
            {"delete workspace", "remove-workspace", agent, 1},
            // Not approved: the title, the sentence and the warning name it.
            {"release", "release", team::withTaskState(agent, QStringLiteral("working")), 3},
            {"remove", "remove", agent, 1},
            {"delete", "remove", team::withTaskState(agent, QStringLiteral("released")), 1},
        };
        // Every dialog is judged, and all that fail are listed.
        QStringList failed;
        for (const Dialog &d : dialogs) {
            agentActionIn(&context, h.app.get(), sid, QLatin1String(d.key), d.slot);
            failed << check(d.what, d.least);
            if (qstrcmp(d.what, "release") == 0)
                QVERIFY(picture("release"));
            QVERIFY(close());
        }

        // The release of the whole team lists the agent.
        CentreActions::gateRelease(&context, h.app.get(), sid, false);
        failed << check("release all", 1);
        QVERIFY(close());

        // Send back: the agent's tick (on its own too) and role, and its name in the message that
        // asks for instructions.
        agentActionIn(&context, h.app.get(), sid, QStringLiteral("sendback"), agent);
        failed << check("send back", 2);
        auto *sendBack = qobject_cast<FormDialog *>(openDialog());
        QVERIFY(sendBack);
        auto *form = sendBack->findChild<SendBackForm *>();
        QVERIFY(form);
        QCheckBox *tick = form->checkBox(agent.id());
        QVERIFY(tick && tick->isChecked());
        failed << failuresOf("send back tick", judge(drawn::textsOf(tick), start, mark, cut, tick->width()), 1, mark);
        sendBack->submit();
        QTRY_VERIFY_WITH_TIMEOUT(sendBack->errorShown(), shellWaitMs);
        looks::settle();
        QVERIFY(picture("send_back"));
        failed << failuresOf("send back message",
                             judge(drawn::textsOf(sendBack->errorLabel()), start, mark, cut, sendBack->errorLabel()->width()),
                             1, mark);
        QVERIFY(close());
        failed.removeAll(QString());
        QVERIFY2(failed.isEmpty(), qPrintable(failed.join(u'\n')));
    }
    // The registries with the hostile name given to a CLI (its name and vendor; not installed), a
    // model provider (its name and default model) and that provider's one model. The add-agent
    // form's CLI, model-source and provider pickers, its model suggestions, the help on the
    // provider's models and the "not installed" message; the new-team form's pickers and its
    // "not installed" message; the registries' rows and their "Delete {name}?" questions: each
    // names it isolated, with the hidden characters shown, on one line.
    void hostileNamesInRegistries_data() { hostileNamesInAgentDialogs_data(); }

    void hostileNamesInRegistries()
    {
        QFETCH(QString, name);
        QFETCH(QString, start);
        QFETCH(QString, mark);
        QFETCH(bool, cut);
        looks::applyLook(false, QStringLiteral("en"));
        const QJsonArray providers{QJsonObject{{"id", "hp"},
                                               {"name", name},
                                               {"base_url", "https://hp.example/v1"},
                                               {"anthropic_base_url", "https://hp.example/anthropic"},
                                               {"default_model", name},
                                               {"models", QJsonArray{name}}}};
        const QJsonArray clis{QJsonObject{
            {"id", "hc"}, {"name", name}, {"vendor", name}, {"installed", false}, {"command", "hc"}, {"install", "pip install hc"}}};
        QVERIFY(registry_fixture::serveRegistries(m_backend, providers, clis));
        ShellHarness h(m_backend.url().toString());
        h.connect();
        QVERIFY(loadAndWait(m_backend, *h.app, editedModel(m_backend, [](QJsonObject &) {})));
        const QString sid = h.app->state()->sessionId().value_or(QString());
        QVERIFY(!sid.isEmpty());
        QWidget context;
        context.resize(1024, 768);
        context.show();
        QVERIFY(QTest::qWaitForWindowExposed(&context));

        QStringList failed;
        // A picker's entry is the name alone: it has the room of a listed name.
        const auto pickers = [&](const char *what, QWidget *view) {
            failed << failuresOf(what, judgePickers(view, start, mark, kListedNameWidth), 1, mark);
        };
        const auto picture = [](const char *what, QWidget *w) {
            looks::settle();
            return w->grab().save(looks::shotDir() + QStringLiteral("/names_registry_%1_%2.png").arg(QLatin1String(what), rowTag()));
        };
        const auto drawnIn = [&](const char *what, QWidget *w, int least) {
            looks::settle();
            failed << failuresOf(what, judge(drawn::textsOf(w), start, mark, cut, w->width()), least, mark);
        };
        // The confirmation a row's Delete opens, judged as drawn, then closed.
        const auto deleteQuestion = [&](const char *what, QWidget *row) {
            AppButton *del = nullptr;
            for (AppButton *b : row->findChildren<AppButton *>())
                if (b->text() == QStringLiteral("Delete") && b->isVisible())
                    del = b;
            QVERIFY(del);
            del->click();
            ConfirmDialog *ask = nullptr;
            QVERIFY(QTest::qWaitFor([&] { return (ask = registries_test::openDialogOf<ConfirmDialog>()) != nullptr; }, shellWaitMs));
            looks::settle();
            failed << failuresOf(what, judgeDialog(ask, start, mark, cut), 1, mark);
            ask->finish(QDialog::Rejected);
            QVERIFY(QTest::qWaitFor([] { return registries_test::openDialogOf<ConfirmDialog>() == nullptr; }, shellWaitMs));
        };

        // Add agent.
        FormDialog *dialog = nullptr;
        addAgentDialog(&context, h.app.get(), sid, [&](FormDialog *d) { dialog = d; });
        QTRY_VERIFY_WITH_TIMEOUT(dialog, shellWaitMs);
        auto *form = dialog->findChild<AddAgentForm *>();
        QVERIFY(form);
        ModelFields *fields = form->modelFields();
        form->chooseType(QStringLiteral("custom"));
        pickers("add agent: CLI picker", dialog);
        QVERIFY(dialogs_test::choose(fields->cliPick(), QStringLiteral("hc")));
        QTest::keyClicks(form->nameEdit(), QStringLiteral("Kim"));
        form->roleField()->choose(QStringLiteral("Worker"));
        QTest::keyClicks(form->taskEdit(), QStringLiteral("Go"));
        dialog->submit();
        QTRY_VERIFY_WITH_TIMEOUT(dialog->errorShown(), shellWaitMs);
        drawnIn("add agent: not installed", dialog->errorLabel(), 1);
        form->chooseType(QStringLiteral("claude"));
        pickers("add agent: model source picker", dialog);
        QVERIFY(dialogs_test::choose(fields->sourcePick(), QStringLiteral("hp")));
        QTRY_VERIFY_WITH_TIMEOUT(fields->sourceHelp()->isVisible(), shellWaitMs);
        drawnIn("add agent: on the provider's models", fields->sourceHelp(), 1);
        QVERIFY(picture("add_agent", dialog));
        // The provider's model: the empty model field's hint, and what it offers below.
        drawnIn("add agent: model hint", fields->modelEdit(), 1);
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        fields->modelEdit()->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(fields->modelField()->popup(), shellWaitMs);
        drawnIn("add agent: model suggestions", fields->modelField()->popup(), 1);
        form->chooseType(QStringLiteral("api"));
        pickers("add agent: provider picker", dialog);
        dialog->finish(QDialog::Rejected);
        QVERIFY(QTest::qWaitFor([] { return openDialog() == nullptr; }, shellWaitMs));

        // New team: each agent row's pickers, its model hint on the provider, and the message on a
        // launch with that CLI.
        NewTeamForm *team = nullptr;
        newTeamDialog(&context, h.app.get(), [&](FormDialog *d, NewTeamForm *f) {
            dialog = d;
            team = f;
        });
        QTRY_VERIFY_WITH_TIMEOUT(team, shellWaitMs);
        for (const QString &type : {QStringLiteral("api"), QStringLiteral("claude"), QStringLiteral("custom")}) {
            team->agentRows().first()->chooseType(type);
            pickers(qPrintable(QStringLiteral("new team: %1 picker").arg(type)), dialog);
            if (type == QLatin1String("api"))
                drawnIn("new team: model hint", team->agentRows().first()->modelField()->lineEdit(), 1);
        }
        QVERIFY(dialogs_test::choose(team->agentRows().first()->cliPick(), QStringLiteral("hc")));
        dialog->submit();
        QTRY_VERIFY_WITH_TIMEOUT(dialog->errorShown(), shellWaitMs);
        drawnIn("new team: not installed", dialog->errorLabel(), 1);
        dialog->finish(QDialog::Rejected);
        QVERIFY(QTest::qWaitFor([] { return openDialog() == nullptr; }, shellWaitMs));

        // The registries: the provider's row (its name and default model), the CLI's (its name
        // and vendor), and the question each Delete asks.
        const auto registry = [&](const QString &what, const char *shot, FormDialog *(*opened)(), const QString &rowName) {
            QVERIFY(QTest::qWaitFor([&] { return opened() != nullptr; }, shellWaitMs));
            QWidget *row = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((row = opened()->findChild<QWidget *>(rowName)) != nullptr, shellWaitMs);
            drawnIn(qPrintable(what + QStringLiteral(": row")), row, 2);
            QVERIFY(picture(shot, opened()));
            deleteQuestion(qPrintable(what + QStringLiteral(": delete")), row);
            if (QTest::currentTestFailed())
                return;
            opened()->finish(QDialog::Rejected);
            QVERIFY(QTest::qWaitFor([] { return openDialog() == nullptr; }, shellWaitMs));
        };
        providersDialog(&context, h.app.get());
        registry(QStringLiteral("providers"), "providers", openProvidersDialog, QStringLiteral("providerRow:hp"));
        if (QTest::currentTestFailed())
            return;
        clisDialog(&context, h.app.get());
        registry(QStringLiteral("CLIs"), "clis", openClisDialog, QStringLiteral("cliRow:hc"));
        if (QTest::currentTestFailed())
            return;

        failed.removeAll(QString());
        QVERIFY2(failed.isEmpty(), qPrintable(failed.join(u'\n')));
    }

    // The last names the backend hands over: an SSH host and a skill offered by the new-team
    // form, an installed tool in the setup wizard ("{name} {version} is installed at {path}", the
    // path being the name too), and a document whose references are to be checked.
    void hostileNamesInOfferedLists_data() { hostileNamesInAgentDialogs_data(); }

    void hostileNamesInOfferedLists()
    {
        QFETCH(QString, name);
        QFETCH(QString, start);
        QFETCH(QString, mark);
        QFETCH(bool, cut);
        looks::applyLook(false, QStringLiteral("en"));
        QVERIFY(!m_backend
                     .control("POST", QStringLiteral("newteam/setup"),
                              QJsonObject{{"hosts", QJsonArray{name}},
                                          {"skills", QJsonArray{QJsonObject{{"name", name}, {"description", "Does the work."}}}}})
                     .isUndefined());
        QVERIFY(setup_test::setTools(
            m_backend, QJsonArray{setup_test::toolEntry(QStringLiteral("hx"), QJsonObject{{"name", name},
                                                                                         {"installed", true},
                                                                                         {"version", "1.0"},
                                                                                         {"path", name}})}));
        ShellHarness h(m_backend.url().toString());
        h.connect();
        QVERIFY(loadAndWait(m_backend, *h.app, editedModel(m_backend, [](QJsonObject &) {})));
        QWidget context;
        context.resize(1024, 768);
        context.show();
        QVERIFY(QTest::qWaitForWindowExposed(&context));
        QStringList failed;
        const auto drawnIn = [&](const char *what, QWidget *w, int least) {
            looks::settle();
            failed << failuresOf(what, judge(drawn::textsOf(w), start, mark, cut, w->width()), least, mark);
        };

        // New team: the host picker's entries (hosts come trimmed) and the skill's row.
        FormDialog *dialog = nullptr;
        NewTeamForm *team = nullptr;
        newTeamDialog(&context, h.app.get(), [&](FormDialog *d, NewTeamForm *f) {
            dialog = d;
            team = f;
        });
        QTRY_VERIFY_WITH_TIMEOUT(team, shellWaitMs);
        const QString hostMark = name.trimmed() == name ? mark : visibleControls(name.trimmed());
        failed << failuresOf("new team: SSH host picker", judgePickers(team->hostPick(), start, hostMark, kListedNameWidth), 1, hostMark);
        QCOMPARE(team->skillRows().size(), 1);
        drawnIn("new team: skill", team->skillRows().first(), 1);
        // The picture shows the host chosen and the skill's row.
        team->sshRow()->box()->setChecked(true);
        QTRY_VERIFY_WITH_TIMEOUT(team->hostLine()->isVisible(), shellWaitMs);
        looks::settle();
        for (QScrollArea *scroll : dialog->findChildren<QScrollArea *>())
            if (scroll->isAncestorOf(team->skillRows().first()))
                scroll->ensureWidgetVisible(team->skillRows().first());
        looks::settle();
        QVERIFY(dialog->grab().save(looks::shotDir() + QStringLiteral("/names_offered_new_team_%1.png").arg(rowTag())));
        dialog->finish(QDialog::Rejected);
        QVERIFY(QTest::qWaitFor([] { return openDialog() == nullptr; }, shellWaitMs));

        // Setup: the installed tool's card, opened.
        showSetupWizard(&context, h.app.get(), true, [] {});
        SetupWizard *wizard = SetupWizard::current();
        QVERIFY(wizard);
        wizard->go(SetupWizard::Agents);
        QTRY_VERIFY_WITH_TIMEOUT(wizard->agentsPage()->card(QStringLiteral("hx")), shellWaitMs);
        SetupAgentCard *card = wizard->agentsPage()->card(QStringLiteral("hx"));
        card->setExpanded(true);
        QTRY_VERIFY_WITH_TIMEOUT(card->stepRows().size() > 1, shellWaitMs);
        QCOMPARE(card->stepRows().at(1)->step().kind, ToolStep::Kind::Installed);
        drawnIn("setup: installed", card->stepRows().at(1), 2);
        wizard->closeWizard();
        QTRY_VERIFY_WITH_TIMEOUT(SetupWizard::current() == nullptr, shellWaitMs);

        // Files: the question before a document's references leave the project.
        checkReferencesDialog(&context, h.app.get(), name);
        ConfirmDialog *ask = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (ask = registries_test::openDialogOf<ConfirmDialog>()) != nullptr; }, shellWaitMs));
        looks::settle();
        failed << failuresOf("files: check references", judgeDialog(ask, start, mark, cut), 1, mark);
        ask->finish(QDialog::Rejected);
        QVERIFY(QTest::qWaitFor([] { return registries_test::openDialogOf<ConfirmDialog>() == nullptr; }, shellWaitMs));

        failed.removeAll(QString());
        QVERIFY2(failed.isEmpty(), qPrintable(failed.join(u'\n')));
    }
};

QTEST_MAIN(TestNamesInView)
#include "tst_names_in_view.moc"
