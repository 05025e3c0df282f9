// The terminal tab with the real controller against our test backend: the empty note and its
// new-terminal control, the target menu, tabs that select and close, the ended suffix,
// clamping of the shown index and the theme's colours.
#include "core/app_controller.h"
#include "core/model/dashboard_state.h"
#include "core/model/records.h"
#include "core/terminal/term_session.h"
#include "engine/plugins/settings_preferences_store.h"
#include "tests/support/bare_names.h"
#include "tests/support/test_backend.h"
#include "ui/kit/anim.h"
#include "ui/kit/dropdown.h"
#include "ui/kit/style.h"
#include "ui/terminal/style_terminal.h"
#include "ui/terminal/terminal.h"
#include "ui/terminal/terminal_view.h"
#include "ui/kit/tour_keys.h"
#include "ui/kit/widgets.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {
// Upper limit in milliseconds for starting, stopping and round trips to the backend. The waits
// return as soon as their condition holds, so a large value costs time only on failure.
constexpr int waitMs = 20000;

// The controller connected to the test backend, and the panel in a window.
struct Harness {
    // Members are destroyed in reverse order, so the directory with the preferences file outlives
    // the store, the controller and the window.
    QTemporaryDir dir;
    // The controller gets this as a raw pointer, so it must be declared before app to be destroyed
    // after it.
    std::unique_ptr<SettingsPreferencesStore> prefs;
    std::unique_ptr<AppController> app;
    QWidget window;
    TerminalPanel *panel = nullptr;

    // The mode and server address are written to the store before the controller is built from it.
    // Nothing connects or shows yet; that is left to start(), so a test can still prepare in
    // between.
    explicit Harness(const QString &serverUrl)
    {
        prefs = std::make_unique<SettingsPreferencesStore>(dir.filePath(QStringLiteral("prefs.json")));
        prefs->setString(QStringLiteral("mode"), QStringLiteral("remote"));
        prefs->setString(QStringLiteral("remoteUrl"), serverUrl);
        app = std::make_unique<AppController>(prefs.get(), AppController::Services{});
        window.resize(900, 560);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        panel = new TerminalPanel(app.get(), &window);
        layout->addWidget(panel);
    }
    // Connects, waits until the controller has a state, and then shows the window, so the panel is
    // first seen with the agents known. Returns false when the state or the window does not arrive
    // in time.
    bool start()
    {
        app->connect();
        if (!QTest::qWaitFor([this] { return bool(app->state()); }, waitMs))
            return false;
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return false;
        // Keyboard focus needs an active window; the hasFocus() checks in the tests depend on
        // this.
        QApplication::setActiveWindow(&window);
        return true;
    }
    ~Harness()
    {
        // The panel holds the controller's pointer, so it goes before the shutdown begins.
        // Deleting a child also takes it out of its parent, so the window does not delete it a
        // second time.
        delete panel;
        bool done = false;
        app->shutdown([&done] { done = true; });
        // Waiting runs the event loop, which lets a shutdown that finishes asynchronously reach
        // its callback before app is destroyed.
        if (!QTest::qWaitFor([&done] { return done; }, waitMs))
            qWarning("the controller did not shut down in time");
    }
};

// How a slot carries its workspace: not at all, as a nested JSON object, or as the same object
// serialised into a string.
enum WorkspaceForm { NoWorkspace, WorkspaceObject, WorkspaceText };

// Builds the JSON of one agent slot. An empty optional leaves its key out altogether, which is how
// the rows with a missing id or name are made.
QJsonObject slotJson(std::optional<int> id, std::optional<QString> name, WorkspaceForm form)
{
    QJsonObject slot;
    if (id)
        slot.insert(QStringLiteral("id"), *id);
    if (name)
        slot.insert(QStringLiteral("display_name"), *name);
    const QJsonObject snapshot{{QStringLiteral("workspace"),
                                QJsonObject{{QStringLiteral("path"), QStringLiteral("/w")}, {QStringLiteral("branch"), QStringLiteral("b")}}}};
    if (form == WorkspaceObject)
        slot.insert(QStringLiteral("context_snapshot"), snapshot);
    else if (form == WorkspaceText)
        slot.insert(QStringLiteral("context_snapshot"), QString::fromUtf8(QJsonDocument(snapshot).toJson(QJsonDocument::Compact)));
    return slot;
}

// Gives a null string when the tab has no such label, so a comparison fails with a readable
// message instead of crashing.
QString tabLabel(QWidget *tab)
{
    auto *label = tab->findChild<QLabel *>(QStringLiteral("terminalTabLabel"));
    return label ? label->text() : QString();
}

void click(QWidget *w)
{
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// Looks up one query parameter of the terminal the backend recorded last. The two bracketed
// results keep "no terminal yet" apart from "terminal opened without this parameter", which is
// what a project terminal must show.
QString lastQuery(TestBackend &backend, const QString &key)
{
    const QJsonArray terms = backend.terminals();
    if (terms.isEmpty())
        return QStringLiteral("<none>");
    // The fixture records the query as a list of [name, value] pairs.
    for (const QJsonValue &pair : terms.last().toObject().value(QStringLiteral("query")).toArray()) {
        if (pair.toArray().at(0).toString() == key)
            return pair.toArray().at(1).toString();
    }
    return QStringLiteral("<absent>");
}
} // namespace

class TestTerminalPanel : public QObject {
    Q_OBJECT
    TestBackend backend;

    // The demo state without any agent workspace.
    bool loadStateWithoutWorkspaces()
    {
        // JSON values are copies, so an edit deep inside changes nothing until it is stored back
        // on the way out: snapshot into slot, slot into slots, slots into session, session into
        // sessions, sessions into the model.
        QJsonObject model = backend.model();
        QJsonArray sessions = model.value(QStringLiteral("sessions")).toArray();
        for (qsizetype i = 0; i < sessions.size(); ++i) {
            QJsonObject session = sessions[i].toObject();
            QJsonArray slots = session.value(QStringLiteral("slots")).toArray();
            for (qsizetype j = 0; j < slots.size(); ++j) {
                QJsonObject slot = slots[j].toObject();
                QJsonValue snap = slot.value(QStringLiteral("context_snapshot"));
                // The snapshot may be a JSON string or an object. Both are turned into an object
                // here, and the slot gets the object form back.
                QJsonObject snapshot = snap.isString() ? QJsonDocument::fromJson(snap.toString().toUtf8()).object() : snap.toObject();
                snapshot.remove(QStringLiteral("workspace"));
                slot.insert(QStringLiteral("context_snapshot"), snapshot);
                slots[j] = slot;
            }
            session.insert(QStringLiteral("slots"), slots);
            sessions[i] = session;
        }
        model.insert(QStringLiteral("sessions"), sessions);
        return backend.loadState(model);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(backend.start(), qPrintable(backend.errorString()));
        // A fixed starting theme; the theme test relies on it when it switches to dark first.
        ThemeManager::instance().setDark(false);
    }
    // Runs before each test function and each data row, so terminals and state from one case do
    // not leak into the next.
    void init() { QVERIFY(backend.reset()); }

    void targets_data()
    {
        QTest::addColumn<QList<QJsonObject>>("slots");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QVariantList>("values");
        // The project folder is offered even with no workspace. Its value is an invalid QVariant,
        // which sets it apart from every slot id, 0 included.
        QTest::newRow("no workspaces") << QList<QJsonObject>{slotJson(1, QStringLiteral("Ada"), NoWorkspace), slotJson(2, {}, NoWorkspace)}
                                       << QStringList{QStringLiteral("Project folder")} << QVariantList{QVariant()};
        // Slots come in as 1, 4, 3, 2 and those with a workspace are 4 and 2; the result keeps
        // that order rather than sorting by id or name.
        QTest::newRow("two of four agents, in state order")
            << QList<QJsonObject>{slotJson(1, QStringLiteral("Ada"), NoWorkspace), slotJson(4, QStringLiteral("Grace"), WorkspaceObject),
                                  slotJson(3, QStringLiteral("Fang"), NoWorkspace), slotJson(2, QStringLiteral("Linus"), WorkspaceObject)}
            << QStringList{QStringLiteral("Project folder"), QStringLiteral("Workspace of Grace"), QStringLiteral("Workspace of Linus")}
            << QVariantList{QVariant(), QVariant(qint64(4)), QVariant(qint64(2))};
        QTest::newRow("no display name") << QList<QJsonObject>{slotJson(3, {}, WorkspaceObject)}
                                         << QStringList{QStringLiteral("Project folder"), QStringLiteral("Workspace of Slot 3")}
                                         << QVariantList{QVariant(), QVariant(qint64(3))};
        // A slot without an id counts as 0, and a workspace inside a JSON string is found just
        // like a nested one.
        QTest::newRow("snapshot as JSON text, id missing")
            << QList<QJsonObject>{slotJson({}, QStringLiteral("Zed"), WorkspaceText)}
            << QStringList{QStringLiteral("Project folder"), QStringLiteral("Workspace of Zed")}
            << QVariantList{QVariant(), QVariant(qint64(0))};
    }
    void targets()
    {
        QFETCH(QList<QJsonObject>, slots);
        QFETCH(QStringList, labels);
        QFETCH(QVariantList, values);
        QList<Slot> list;
        for (const QJsonObject &json : slots)
            list.append(Slot(json));
        const QList<GlassDropdownItem> items = TerminalPanel::targets(list);
        QStringList gotLabels;
        QVariantList gotValues;
        for (const GlassDropdownItem &item : items) {
            gotLabels << bare(item.label);
            gotValues << item.value;
            QVERIFY(item.enabled);
            QVERIFY(!item.divider);
        }
        QCOMPARE(gotLabels, labels);
        QCOMPARE(gotValues, values);
        QCOMPARE(items.first().icon, QStringLiteral("folder"));
        // The first entry is the project folder, so more than one label means at least one
        // workspace. This ties withWorkspaces() to the list that targets() builds.
        QCOMPARE(TerminalPanel::withWorkspaces(list), labels.size() > 1);
    }

    // The rows cover both clamps: index 7 of 3 becomes 2 and -2 becomes 0. An empty list has
    // nothing to show and gives -1.
    void shownIndex_data()
    {
        QTest::addColumn<int>("active");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("shown");
        QTest::newRow("in range") << 1 << 3 << 1;
        QTest::newRow("beyond the list shows the last") << 7 << 3 << 2;
        QTest::newRow("negative shows the first") << -2 << 3 << 0;
        QTest::newRow("empty list") << 0 << 0 << -1;
    }
    void shownIndex()
    {
        QFETCH(int, active);
        QFETCH(int, count);
        QFETCH(int, shown);
        QCOMPARE(TerminalPanel::shownIndex(active, count), shown);
    }

    // With agent workspaces the big control opens the target menu; its entry opens a
    // terminal in that workspace, selects it and switches to the tab.
    void emptyNoteOpensTheTargetMenu()
    {
        Harness h(backend.url().toString());
        QVERIFY(h.start());
        QVERIFY(h.panel->showsEmptyNote());
        // The tour key must name the control now in use. This is checked again once a terminal is
        // open, when the control sits in the tab bar.
        QCOMPARE(TourKeys::termNew.widget(), h.panel->newTerminalControl());
        auto *menu = qobject_cast<GlassDropdownButton *>(h.panel->newTerminalControl());
        QVERIFY(menu);
        QCOMPARE(menu->toolTip(), QStringLiteral("New terminal"));
        const QString dir = qEnvironmentVariable("VELQUORA_BINARY_DIR", QDir::tempPath()) + QStringLiteral("/screenshots");
        QVERIFY(QDir().mkpath(dir));
        QVERIFY(h.panel->grab().save(dir + QStringLiteral("/terminal_panel_empty.png")));
        // Moves away from the terminal tab first; otherwise the later check of the tab would pass
        // without any switch.
        h.app->setTab(QStringLiteral("chat"));
        click(menu);
        DropdownMenu *open = menu->openMenu();
        QVERIFY(open);
        // The project folder and the two agents with a workspace in the demo state.
        QCOMPARE(open->rows().size(), 3);
        QCOMPARE(bare(open->rows().at(1)->item().label), QStringLiteral("Workspace of Linus"));
        QCOMPARE(bare(open->rows().at(2)->item().label), QStringLiteral("Workspace of Grace"));
        // Opening the menu must not create a terminal by itself; that takes a click on an entry.
        QVERIFY(h.app->terminals().isEmpty());
        click(open->rows().at(1));
        // Ends the running animations at once, so the checks below do not depend on their timing.
        AnimationClock::instance().finishAll();
        QCOMPARE(h.app->terminals().size(), 1);
        QCOMPARE(h.app->tab(), QStringLiteral("terminal"));
        QVERIFY(!h.panel->showsEmptyNote());
        QCOMPARE(h.panel->shownSession(), h.app->terminals().first());
        QCOMPARE(h.panel->shownSession()->title(), QStringLiteral("Linus"));
        // Linus has slot 2. The query shows up at the backend once the socket opens, which happens
        // after the session already exists here, hence the retry.
        QTRY_COMPARE_WITH_TIMEOUT(lastQuery(backend, QStringLiteral("slot_id")), QStringLiteral("2"), waitMs);
        // The new terminal takes typing at once.
        QTRY_VERIFY(h.panel->shownView()->hasFocus());
        QCOMPARE(TourKeys::termNew.widget(), h.panel->newTerminalControl());
        QCOMPARE(TourKeys::termBody.widget(), h.panel->body());
        QVERIFY(TourKeys::termTabs.isAttached());
        QTRY_VERIFY_WITH_TIMEOUT(h.panel->shownSession()->isConnected(), waitMs);
        QTest::keyClicks(h.panel->shownView(), QStringLiteral("pwd"));
        // The three keys of "pwd" are recorded as three separate inputs.
        QTRY_COMPARE_WITH_TIMEOUT(backend.terminals().last().toObject().value(QStringLiteral("inputs")).toArray().size(), 3,
                                  waitMs);

        // The small form in the tab bar offers the same menu; its first entry is the project folder.
        auto *small = qobject_cast<GlassDropdownButton *>(h.panel->newTerminalControl());
        QVERIFY(small);
        click(small);
        QVERIFY(small->openMenu());
        click(small->openMenu()->rows().at(0));
        AnimationClock::instance().finishAll();
        QCOMPARE(h.app->terminals().size(), 2);
        QCOMPARE(h.panel->shownSession(), h.app->terminals().at(1));
        QCOMPARE(h.panel->shownSession()->title(), QStringLiteral("Project folder"));
        // A project terminal sends no slot_id at all; the marker also proves that the newest
        // record is no longer the Linus one.
        QTRY_COMPARE_WITH_TIMEOUT(lastQuery(backend, QStringLiteral("slot_id")), QStringLiteral("<absent>"), waitMs);

        // Leaving the tab and coming back gives the terminal the keys again.
        auto *elsewhere = new QLineEdit(&h.window);
        h.window.layout()->addWidget(elsewhere);
        h.panel->hide();
        elsewhere->setFocus();
        QTRY_VERIFY(elsewhere->hasFocus());
        h.panel->show();
        QTRY_VERIFY(h.panel->shownView()->hasFocus());
    }

    void withoutWorkspacesTheControlOpensAProjectTerminal()
    {
        // Must come before the harness connects, because the controller takes its state from the
        // backend at that point.
        QVERIFY(loadStateWithoutWorkspaces());
        Harness h(backend.url().toString());
        QVERIFY(h.start());
        QVERIFY(h.panel->showsEmptyNote());
        QWidget *control = h.panel->newTerminalControl();
        // With a single possible target a menu would offer no choice, so the control has to be a
        // plain button that opens the terminal directly.
        QVERIFY(!qobject_cast<GlassDropdownButton *>(control));
        click(control);
        QCOMPARE(h.app->terminals().size(), 1);
        QCOMPARE(h.panel->shownSession()->title(), QStringLiteral("Project folder"));
        QTRY_COMPARE_WITH_TIMEOUT(lastQuery(backend, QStringLiteral("slot_id")), QStringLiteral("<absent>"), waitMs);
        // The small form in the tab bar is a plain button too.
        auto *small = qobject_cast<QToolButton *>(h.panel->newTerminalControl());
        QVERIFY(small);
        QCOMPARE(small->toolTip(), QStringLiteral("New terminal"));
        click(small);
        QCOMPARE(h.app->terminals().size(), 2);
        // The newly opened terminal is appended and becomes the active one.
        QCOMPARE(h.app->activeTerminal(), 1);
    }

    void tabsSelectCloseAndShowTheEnd()
    {
        Harness h(backend.url().toString());
        QVERIFY(h.start());
        // Gives index 0 a project terminal, index 1 the workspace of slot 4 (Grace) and index 2
        // another project terminal. The last one opened is shown.
        h.app->openTerminal(std::nullopt);
        h.app->openTerminal(qint64(4));
        h.app->openTerminal(std::nullopt);
        QCOMPARE(h.panel->tabs().size(), 3);
        QCOMPARE(bare(tabLabel(h.panel->tabs().at(1))), QStringLiteral("Grace"));
        QCOMPARE(h.panel->shownSession(), h.app->terminals().at(2));

        // Selecting a tab shows its session in a view of its own, focused.
        TerminalView *third = h.panel->shownView();
        click(h.panel->tabs().at(0)->findChild<QWidget *>(QStringLiteral("terminalTabSelect")));
        QCOMPARE(h.app->activeTerminal(), 0);
        QCOMPARE(h.panel->shownSession(), h.app->terminals().at(0));
        QVERIFY(h.panel->shownView() != third);
        QTRY_VERIFY(h.panel->shownView()->hasFocus());

        // The shell of the second ends: its tab stays, with the suffix.
        QTRY_VERIFY_WITH_TIMEOUT(h.app->terminals().at(1)->isConnected(), waitMs);
        // The sockets are recorded in the order they opened; the second is the Grace one.
        int secondId = -1;
        for (const QJsonValue &t : backend.terminals()) {
            for (const QJsonValue &pair : t.toObject().value(QStringLiteral("query")).toArray())
                if (pair.toArray().at(0).toString() == QLatin1String("slot_id") && pair.toArray().at(1).toString() == QLatin1String("4"))
                    secondId = t.toObject().value(QStringLiteral("id")).toInt();
        }
        QVERIFY(secondId >= 0);
        // Ends just the shell with this id, with exit code 0, while another tab is selected.
        QVERIFY(backend.termExit(0, QString(), secondId));
        QTRY_VERIFY_WITH_TIMEOUT(h.app->terminals().at(1)->ended(), waitMs);
        QTRY_COMPARE(bare(tabLabel(h.panel->tabs().at(1))), QStringLiteral("Grace · ended"));
        QCOMPARE(h.panel->tabs().size(), 3);

        // Closing the selected last tab selects the new last one.
        click(h.panel->tabs().at(2)->findChild<QWidget *>(QStringLiteral("terminalTabSelect")));
        QCOMPARE(h.app->activeTerminal(), 2);
        click(h.panel->tabs().at(2)->findChild<QToolButton *>(QStringLiteral("terminalTabClose")));
        // Index 2 is gone, so the selection falls back to index 1, the ended Grace terminal.
        QCOMPARE(h.app->terminals().size(), 2);
        QCOMPARE(h.panel->tabs().size(), 2);
        QCOMPARE(h.panel->shownSession(), h.app->terminals().at(1));
        // Closing the others leaves the empty note.
        click(h.panel->tabs().at(0)->findChild<QToolButton *>(QStringLiteral("terminalTabClose")));
        // Index 0 again: the first close moved the remaining tab down, and tabs() is asked afresh
        // rather than kept across the close.
        click(h.panel->tabs().at(0)->findChild<QToolButton *>(QStringLiteral("terminalTabClose")));
        QVERIFY(h.app->terminals().isEmpty());
        QVERIFY(h.panel->showsEmptyNote());
        QVERIFY(!h.panel->shownView());
    }

    void themeSwitchRecoloursTheTerminal()
    {
        Harness h(backend.url().toString());
        QVERIFY(h.start());
        h.app->openTerminal(std::nullopt);
        h.app->openTerminal(qint64(2));
        // Returns to the first terminal, so the switch is tested with a second session in the
        // background.
        h.app->setActiveTerminal(0);
        TerminalView *view = h.panel->shownView();
        TermSession *session = h.panel->shownSession();
        // Waits for the shell's banner. The same text is checked after each switch to show that
        // recolouring leaves the screen contents alone.
        QTRY_VERIFY_WITH_TIMEOUT(session->lineText(0).startsWith(QStringLiteral("velquora")), waitMs);
        // Dark comes first because the suite starts light, so both passes really change the theme;
        // the second also restores it for what runs next.
        for (bool dark : {true, false}) {
            ThemeManager::instance().setDark(dark);
            const TerminalTheme &scheme = TerminalTheme::forScheme(dark);
            // The same pointer means the view was recoloured in place and not replaced.
            QCOMPARE(h.panel->shownView(), view);
            QCOMPARE(view->theme().background.rgba(), scheme.background.rgba());
            const QImage body = h.panel->body()->grab().toImage();
            QCOMPARE(body.pixelColor(2, 2).rgba(), scheme.background.rgba());
            const QImage terminal = view->grab().toImage();
            // Measured from the grid's right edge, not the widget's, so a blank cell area near the
            // bottom is sampled and nothing drawn beside the grid.
            QCOMPARE(terminal.pixelColor(view->gridRect().width() - 4, view->height() - 4).rgba(), scheme.background.rgba());
            QVERIFY(session->lineText(0).startsWith(QStringLiteral("velquora")));
            QVERIFY(!session->ended());
            const QString dir = qEnvironmentVariable("VELQUORA_BINARY_DIR", QDir::tempPath()) + QStringLiteral("/screenshots");
            QVERIFY(QDir().mkpath(dir));
            // What is built anew on a theme switch is on screen at once.
            for (QWidget *t : h.panel->tabs())
                QVERIFY(t->isVisible());
            QVERIFY(h.panel->newTerminalControl()->isVisible());
            QVERIFY(h.panel->grab().save(dir + (dark ? QStringLiteral("/terminal_panel_dark.png") : QStringLiteral("/terminal_panel_light.png"))));
        }
    }
};

QTEST_MAIN(TestTerminalPanel)
#include "tst_terminal_panel.moc"
