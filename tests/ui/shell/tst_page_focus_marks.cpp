// The Tab cycles of the dialogs and the project panels, by keyboard alone: every stop lies in view
// and shows its mark, in a window where the page fits and in one small enough to scroll. A page
// that scrolls is a stop only while it has something to scroll.
#include "tests/support/dialog_state.h"
#include "tests/support/tab_cycle.h"
#include "tests/ui/shell/centre_harness.h"

#include "ui/kit/backend_dialogs.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/fields.h"
#include "ui/kit/page_scroll.h"
#include "ui/kit/style.h"
#include "ui/kit/widgets.h"
#include "ui/project/files/refs_check.h"
#include "ui/project/panels/knowledge_panel.h"
#include "ui/project/panels/locks_panel.h"
#include "ui/project/panels/panel_table.h"
#include "ui/project/panels/plan_panel.h"
#include "ui/project/panels/usage_panel.h"
#include "ui/work/team/agents_panel.h"
#include "ui/work/team/team_roster.h"
#include "ui/setup/settings/sections.h"
#include "ui/setup/settings/settings_window.h"
#include "ui/teams/new_team/new_session_dialog.h"
#include "ui/teams/new_team/new_team_dialog.h"

#include <QApplication>
#include <QCursor>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QTextBrowser>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace centre_test;

namespace {
// A kit form of `fields` text rows under a paragraph of reading matter.
FormDialog *kitForm(QWidget *context, int fields)
{
    const FormBuilder build = [fields](FormDialog *dialog) {
        auto *form = new QWidget(dialog);
        auto *v = new QVBoxLayout(form);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(6);
        auto *note = new QLabel(QStringLiteral("What the form is for, at some length. ").repeated(6), form);
        note->setWordWrap(true);
        v->addWidget(note);
        QLineEdit *first = nullptr;
        for (int i = 0; i < fields; ++i) {
            auto *edit = dec(new QLineEdit(form));
            first = first ? first : edit;
            v->addWidget(new FieldRow(QStringLiteral("Field %1").arg(i + 1), edit, {}, form));
        }
        if (first)
            first->setFocus();
        return form;
    };
    return formDialog(context, build, [](FormReply r) { r.accept(); }, QStringLiteral("Save"), QStringLiteral("A form"));
}

} // namespace

class TestPageFocusMarks : public QObject {
    Q_OBJECT
    TestBackend m_backend;
    std::unique_ptr<Harness> m_h;
    std::unique_ptr<QWidget> m_main;

    // A project panel filling a window of `size`; answers the window once it is active.
    template <typename Panel>
    QWidget *openPanel(QSize size)
    {
        QCursor::setPos(-100, -100);   // no row under the pointer: a hover wash is not a focus mark
        m_main = std::make_unique<QWidget>();
        m_main->resize(size);
        auto *v = new QVBoxLayout(m_main.get());
        v->setContentsMargins(0, 0, 0, 0);
        v->addWidget(new Panel(m_h->app.get(), m_main.get()));
        m_main->show();
        if (!QTest::qWaitForWindowActive(m_main.get()))
            return nullptr;
        m_main->setFocus(Qt::OtherFocusReason);
        QCoreApplication::sendPostedEvents();
        return m_main.get();
    }

    // Opens `which` over a main window of `mainSize` (or a panel in a window of that size);
    // answers the dialog, or the panel's window, once it holds the focus.
    QWidget *open(const QString &which, QSize mainSize)
    {
        if (which == QLatin1String("plan panel"))
            return openPanel<PlanPanel>(mainSize);
        if (which == QLatin1String("knowledge panel"))
            return openPanel<KnowledgePanel>(mainSize);
        if (which == QLatin1String("locks panel"))
            return openPanel<LocksPanel>(mainSize);
        if (which == QLatin1String("usage panel"))
            return openPanel<UsagePanel>(mainSize);
        if (which == QLatin1String("team roster"))
            return openPanel<TeamRoster>(mainSize);
        if (which == QLatin1String("agents panel"))
            return openPanel<AgentsPanel>(mainSize);
        m_main = std::make_unique<QWidget>();
        m_main->resize(mainSize);
        m_main->show();
        if (!QTest::qWaitForWindowExposed(m_main.get()))
            return nullptr;
        if (which == QLatin1String("short form"))
            kitForm(m_main.get(), 2);
        else if (which == QLatin1String("long form"))
            kitForm(m_main.get(), 16);
        else if (which == QLatin1String("new session"))
            newSessionDialog(m_main.get(), m_h->app.get());
        else if (which == QLatin1String("new team"))
            newTeamDialog(m_main.get(), m_h->app.get());
        else if (which == QLatin1String("licences"))
            licensesDialog(m_main.get());
        else if (which == QLatin1String("backend log"))
            backendLogDialog(m_main.get(), m_h->app.get());
        else if (which == QLatin1String("refs results")) {
            const QJsonObject answer = QJsonDocument::fromJson(
                R"({"count": {"verified": 1, "mismatch": 0, "not_found": 1}, "section": true, "results": [)"
                R"({"ref": "Smith 2020. A real paper.", "result": {"status": "verified", "record": {"title": "A real paper",)"
                R"( "journal": "Nature", "year": 2020, "url": "https://doi.org/10.1/x"}}},)"
                R"({"ref": "Jones 2019", "result": {"status": "not_found"}}]})").object();
            if (!m_backend.control("POST", QStringLiteral("refs/answer"), QJsonObject{{"answer", answer}}).isBool())
                return nullptr;
            (new RefsResultDialog(m_main.get(), m_h->app.get(), *m_h->app->sid(), QString(), QStringLiteral("x")))->show();
        }
        else
            settingsWindow(m_main.get(), m_h->app.get())->showSection(which.mid(int(sizeof("settings ")) - 1));
        QWidget *d = nullptr;
        if (!QTest::qWaitFor([&] { return (d = openDialog()) != nullptr; }, waitMs) || !QTest::qWaitForWindowActive(d))
            return nullptr;
        // The dialog holds the focus as it does when it opens from a click.
        if (!QTest::qWaitFor([d] { return QApplication::focusWidget() && d->isAncestorOf(QApplication::focusWidget()); },
                             waitMs))
            d->setFocus(Qt::OtherFocusReason);
        QCoreApplication::sendPostedEvents();
        return d;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(startConnected(m_backend, m_h), qPrintable(m_backend.errorString()));
        // The program's palette and style sheet: text fields draw their focus frame from it.
        ThemeManager::instance().applyTo(qApp);
    }
    void cleanup()
    {
        for (int i = 0; i < 3; ++i) {
            if (auto *d = qobject_cast<ModalDialog *>(openDialog()))
                d->finish(QDialog::Rejected);
            QCoreApplication::processEvents();
        }
        QTRY_VERIFY(!openDialog());
        m_main.reset();
    }
    void cleanupTestCase()
    {
        m_h.reset();
    }

    void everyTabStopShowsItsFocus_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QSize>("main");
        QTest::addColumn<bool>("scrolls");   // whether the body has something to scroll
        QTest::addColumn<bool>("forward");
        const QSize normal(1200, 900), small(400, 300);
        QTest::newRow("short form") << "short form" << normal << false << true;
        QTest::newRow("long form") << "long form" << normal << true << true;
        QTest::newRow("long form, backwards") << "long form" << normal << true << false;
        QTest::newRow("new session") << "new session" << normal << false << true;
        QTest::newRow("new team") << "new team" << normal << true << true;
        QTest::newRow("new team, backwards") << "new team" << normal << true << false;
        // Each settings section, and whether it scrolls in a normal and in a small window.
        const struct {
            const char *id;
            bool normal, small;
        } sections[] = {{"appearance", true, true},
                        {"agents", false, true},
                        {"display", true, true},
                        {"connection", false, false},
                        {"help", false, false}};
        for (const auto &s : sections) {
            const QString name = QStringLiteral("settings ") + QLatin1String(s.id);
            QTest::newRow(qPrintable(name)) << name << normal << s.normal << true;
            QTest::newRow(qPrintable(name + QStringLiteral(", small"))) << name << small << s.small << true;
        }
        // The plan panel, in a roomy window and in a small one.
        QTest::newRow("plan panel") << "plan panel" << QSize(1100, 900) << false << true;
        QTest::newRow("plan panel, small") << "plan panel" << QSize(420, 320) << true << true;
        QTest::newRow("plan panel, small, backwards") << "plan panel" << QSize(420, 320) << true << false;
        // The knowledge page: its painted list marks the entry the keyboard stands on.
        // The knowledge, locks and usage pages: the painted list marks the entry the keyboard
        // stands on; a table wider than its card scrolls sideways, a stop of its own then.
        for (const char *panel : {"knowledge panel", "locks panel", "usage panel"}) {
            const QSize roomy(1100, QLatin1String(panel) == QLatin1String("usage panel") ? 1400 : 900);
            QTest::newRow(panel) << panel << roomy << false << true;
            QTest::newRow(qPrintable(QLatin1String(panel) + QStringLiteral(", small"))) << panel << QSize(420, 320) << true << true;
            QTest::newRow(qPrintable(QLatin1String(panel) + QStringLiteral(", small, backwards")))
                << panel << QSize(420, 320) << true << false;
        }
        // The team's roster and agent cards, in a side pane's width.
        for (const char *panel : {"team roster", "agents panel"}) {
            QTest::newRow(panel) << panel << QSize(QLatin1String(panel) == QLatin1String("team roster") ? 360 : 1100, 900)
                                 << false << true;
            QTest::newRow(qPrintable(QLatin1String(panel) + QStringLiteral(", small"))) << panel << QSize(360, 200) << true << true;
            QTest::newRow(qPrintable(QLatin1String(panel) + QStringLiteral(", small, backwards"))) << panel << QSize(360, 200) << true << false;
        }
        QTest::newRow("settings display, small, backwards") << "settings display" << small << true << false;
    }
    void everyTabStopShowsItsFocus()
    {
        QFETCH(QString, dialog);
        QFETCH(QSize, main);
        QFETCH(bool, scrolls);
        QFETCH(bool, forward);
        QWidget *d = open(dialog, main);
        QVERIFY(d);
        auto *settings = qobject_cast<SettingsWindow *>(d);
        QScrollArea *body = settings ? settings->scrollArea() : d->findChild<QScrollArea *>();
        if (d == m_main.get())   // a panel: its page, found before a table's sideways scroller
            body = d->findChild<QScrollArea *>();
        QVERIFY(body);
        QCOMPARE(body->verticalScrollBar()->maximum() > 0, scrolls);
        const tab_cycle::Walk walk = tab_cycle::walk(d, forward);
        QVERIFY2(walk.fault.isEmpty(), walk.fault.constData());
        QVERIFY(walk.stops.size() >= 2);
        // The body is a stop exactly while it has something to scroll.
        QCOMPARE(walk.stops.contains(body), scrolls);
        // So is a table's sideways scroller; in a small window the tables are wider than their cards.
        int sideways = 0;
        for (QScrollArea *area : d->findChildren<QScrollArea *>()) {
            if (!qobject_cast<PanelTable *>(area->widget()) || !area->isVisible())
                continue;
            const bool wide = area->horizontalScrollBar()->maximum() > 0;
            QCOMPARE(walk.stops.contains(area), wide);
            sideways += wide ? 1 : 0;
        }
        const bool tables = dialog == QLatin1String("locks panel") || dialog == QLatin1String("usage panel");
        QCOMPARE(sideways > 0, tables && main.width() < 500);
    }

    // Dialogs of read-only text: the text views are stops, and show it.
    void textViewsShowTheirFocus_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<bool>("forward");
        for (const char *dialog : {"licences", "backend log", "refs results"}) {
            QTest::newRow(dialog) << dialog << true;
            QTest::newRow(qPrintable(QLatin1String(dialog) + QStringLiteral(", backwards"))) << dialog << false;
        }
    }
    void textViewsShowTheirFocus()
    {
        QFETCH(QString, dialog);
        QFETCH(bool, forward);
        QWidget *d = open(dialog, QSize(1200, 900));
        QVERIFY(d);
        // The results' links are stops inside the view (Tab walks them, as in a browser), which a
        // walk that takes the focus away at each stop would restart: the view is checked alone.
        if (auto *refs = qobject_cast<RefsResultDialog *>(d)) {
            QTRY_VERIFY_WITH_TIMEOUT(refs->phase() != QLatin1String("pending"), waitMs);
            QWidget *results = refs->results();
            // The results come in after the dialog is shown: it lays them out on a later turn.
            QTRY_VERIFY_WITH_TIMEOUT(tab_cycle::shownWhole(results), waitMs);
            QVERIFY(results->focusPolicy() & Qt::TabFocus);
            results->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            const QByteArray fault = tab_cycle::stopFault(results, d, forward, {});
            QVERIFY2(fault.isEmpty(), fault.constData());
            return;
        }
        // The log's caret is no mark: it blinks, and in a long log it stands out of view at the top.
        if (auto *log = d->findChild<BackendLogView *>())
            log->setCursorWidth(0);
        const tab_cycle::Walk walk = tab_cycle::walk(d, forward);
        QVERIFY2(walk.fault.isEmpty(), walk.fault.constData());
        QVERIFY(walk.stops.size() >= 2);
        // Each text view is one of the stops.
        for (QAbstractScrollArea *text : d->findChildren<QAbstractScrollArea *>())
            if (text->isVisible())
                QVERIFY2(walk.stops.contains(text), text->metaObject()->className());
    }

    // The other project panels' pages, stop by stop: their lists and tables are checked apart.
    void panelPageShowsItsFocus_data()
    {
        QTest::addColumn<QString>("panel");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("scrolls");
        for (const char *panel : {"knowledge panel", "locks panel", "usage panel"}) {
            const QSize roomy(1100, QLatin1String(panel) == QLatin1String("usage panel") ? 1400 : 900);
            QTest::newRow(panel) << panel << roomy << false;
            QTest::newRow(qPrintable(QLatin1String(panel) + QStringLiteral(", small"))) << panel << QSize(420, 320) << true;
        }
    }
    void panelPageShowsItsFocus()
    {
        QFETCH(QString, panel);
        QFETCH(QSize, window);
        QFETCH(bool, scrolls);
        QWidget *w = open(panel, window);
        QVERIFY(w);
        auto *page = w->findChild<QScrollArea *>();
        QVERIFY(page);
        QCOMPARE(page->verticalScrollBar()->maximum() > 0, scrolls);
        QCOMPARE(bool(page->focusPolicy() & Qt::TabFocus), scrolls);
        if (scrolls) {
            page->setFocus(Qt::TabFocusReason);
            const QByteArray fault = tab_cycle::stopFault(page, w, true, {});
            QVERIFY2(fault.isEmpty(), fault.constData());
        }
    }
};

QTEST_MAIN(TestPageFocusMarks)
#include "tst_page_focus_marks.moc"
