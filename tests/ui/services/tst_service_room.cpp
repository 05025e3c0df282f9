// The service room in a program that links the screens but names neither a screen family nor the
// shell: each call reaches the dialog, window or view of the family that owns it, because the shell
// hands the implementations in when the application object is made.
#include "tests/support/controller_harness.h"
#include "tests/support/bare_names.h"

#include "core/model/dashboard_state.h"
#include "ui/kit/dialogs.h"
#include "ui/services/centre_actions.h"
#include "ui/services/shell_services.h"
#include "ui/services/work_services.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QtTest>

#include <functional>
#include <map>

using namespace harness;

namespace {

// The open dialogs and windows: each one's class and the texts of its labels.
QStringList openWindowTexts()
{
    QStringList out;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *d = qobject_cast<QDialog *>(w);
        // Two kinds of window are told apart here: any visible QDialog counts as open, but one of
        // the kit's own dialogs counts only until it has finished, so a dialog on its way out is
        // not taken for an open one.
        const auto *kit = qobject_cast<ModalDialog *>(w);
        if (!d || !d->isVisible() || (kit && kit->finished()))
            continue;
        // The class name comes first, so a window can be recognised by its type where no label is
        // awaited; the rows for "SettingsWindow" and "SetupWizard" rely on that.
        QStringList texts{QString::fromLatin1(d->metaObject()->className())};
        for (QLabel *l : d->findChildren<QLabel *>())
            texts << bare(l->text());
        out << texts.join(QLatin1Char('\n'));
    }
    return out;
}

// Leaves no window behind for the next row. A kit dialog is finished as rejected, and any other
// visible dialog is left through its skip button. A dialog that fits neither case stays open, and
// the next row then fails on its first check, that nothing is open.
void closeWindows()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *kit = qobject_cast<ModalDialog *>(w); kit && !kit->finished())
            kit->finish(QDialog::Rejected);
        else if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible())
            // The setup wizard closes through its own buttons only.
            for (QAbstractButton *b : d->findChildren<QAbstractButton *>())
                if (b->isVisible() && b->text() == QStringLiteral("Skip setup for now"))
                    b->click();
    }
    // processEvents() alone does not destroy widgets that were handed to deleteLater(), so their
    // DeferredDelete events are sent explicitly. Without this, closed dialogs would outlive the
    // test that opened them.
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class TestServiceRoom : public QObject {
    Q_OBJECT
    TestBackend m_backend;
    // Filled by startConnected() and dropped in cleanupTestCase(), so the controller is gone
    // before the backend member it talks to is destroyed.
    std::unique_ptr<Harness> m_h;
    QWidget m_context;

    AppController &app() { return *m_h->app; }
    // Needs a connected controller whose state holds slot 2. The texts expected below, such as
    // "Rename Linus" and the "codex" label, depend on that slot.
    Slot linus() { return *app().state()->slotById(2); }

    // A data row carries plain values, so it names its call and this table turns the name into
    // one. Building the table runs nothing: linus() is read only when the chosen entry is called,
    // which is why those entries capture this as well.
    void call(const QString &name)
    {
        QWidget *c = &m_context;
        AppController *a = &app();
        const QString sid = QStringLiteral("demo-web");
        const std::map<QString, std::function<void()>> calls{
            {QStringLiteral("settingsWindow"), [=] { ShellServices::settingsWindow(c, a); }},
            {QStringLiteral("newTeamDialog"), [=] { ShellServices::newTeamDialog(c, a); }},
            {QStringLiteral("newSessionDialog"), [=] { ShellServices::newSessionDialog(c, a); }},
            {QStringLiteral("providersDialog"), [=] { ShellServices::providersDialog(c, a); }},
            {QStringLiteral("clisDialog"), [=] { ShellServices::clisDialog(c, a); }},
            {QStringLiteral("checkReferencesDialog"), [=] { ShellServices::checkReferencesDialog(c, a); }},
            {QStringLiteral("backendLogDialog"), [=] { ShellServices::backendLogDialog(c, a); }},
            {QStringLiteral("brokerDialog"), [=] { ShellServices::brokerDialog(c, a); }},
            {QStringLiteral("showSetupWizard"), [=] { ShellServices::showSetupWizard(c, a, true, {}); }},
            {QStringLiteral("addAgentDialog"), [=] { CentreActions::addAgentDialog(c, a, sid); }},
            {QStringLiteral("roleDialog"), [=, this] { CentreActions::roleDialog(c, a, sid, linus()); }},
            {QStringLiteral("settingsDialog"), [=, this] { CentreActions::settingsDialog(c, a, sid, linus()); }},
            {QStringLiteral("sendBackDialog"), [=] { CentreActions::sendBackDialog(c, a, sid, 2); }},
            {QStringLiteral("gateRelease"), [=] { CentreActions::gateRelease(c, a, sid, false); }},
            {QStringLiteral("agentAction"),
             [=, this] { WorkServices::agentAction(c, a, QStringLiteral("rename"), linus()); }},
        };
        // at() throws for a name that is not in the table, so a misspelt row fails loudly instead
        // of opening nothing.
        calls.at(name)();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(startConnected(m_backend, m_h), qPrintable(m_backend.errorString()));
        m_context.resize(1000, 760);
        m_context.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_context));
    }
    void cleanupTestCase() { m_h.reset(); }
    void init() { QVERIFY(resetAndPush(m_backend, app())); }
    void cleanup() { closeWindows(); }

    void eachCallOpensItsFamilysWindow_data()
    {
        // Each row pairs a call with a text its window must contain: a class name for the settings
        // window and the setup wizard, a label text for the others. The cells are plain literals,
        // which QtTest stores as QString, matching the columns' type.
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("shows");
        QTest::newRow("settings window") << "settingsWindow" << "SettingsWindow";
        QTest::newRow("new team") << "newTeamDialog" << "New team";
        QTest::newRow("new session") << "newSessionDialog" << "New empty session";
        QTest::newRow("model providers") << "providersDialog" << "Model providers";
        QTest::newRow("agent CLIs") << "clisDialog" << "Agent CLIs";
        QTest::newRow("references check") << "checkReferencesDialog" << "Check references";
        QTest::newRow("backend log") << "backendLogDialog" << "Backend log";
        QTest::newRow("broker") << "brokerDialog" << "Broker";
        QTest::newRow("setup wizard") << "showSetupWizard" << "SetupWizard";
        QTest::newRow("add agent") << "addAgentDialog" << "Add agent";
        QTest::newRow("role") << "roleDialog" << "Change role of Linus";
        QTest::newRow("agent settings") << "settingsDialog" << "Settings · Linus";
        QTest::newRow("send back") << "sendBackDialog" << "Send back for revision";
        QTest::newRow("release gate") << "gateRelease" << "Release ALL agents?";
        QTest::newRow("agent action") << "agentAction" << "Rename Linus";
    }
    void eachCallOpensItsFamilysWindow()
    {
        QFETCH(QString, call);
        QFETCH(QString, shows);
        // A window left over from an earlier row could satisfy the checks below in place of the
        // one this call opens.
        QVERIFY(openWindowTexts().isEmpty());
        // The fetched local variable hides the method of the same name, hence the explicit this.
        this->call(call);
        // Reached only because the call returns while its window is open; a dialog that ran its
        // own blocking loop would hold the test one line earlier. Waiting for exactly one window
        // gives a late one time to appear and fails when a call opens two.
        QTRY_VERIFY_WITH_TIMEOUT(openWindowTexts().size() == 1, waitMs);
        QVERIFY2(openWindowTexts().first().contains(shows), qPrintable(openWindowTexts().first()));
    }

    // The views and texts of the work family, and the tours' flags, answer through the room too.
    void workViewsAndToursAnswerThroughTheRoom()
    {
        QCOMPARE(WorkServices::agentTypeLabel(&app(), linus()), QStringLiteral("codex"));

        bool closed = false;
        // The QPointer turns null if the pane is destroyed during the close click, so the delete
        // at the end of this block does nothing in that case instead of deleting twice.
        QPointer<QWidget> pane = WorkServices::diffPane(
            &app(), QJsonObject{{QStringLiteral("path"), QStringLiteral("src/api/charge.ts")}},
            [&closed] { closed = true; }, &m_context);
        QVERIFY(pane);
        QCOMPARE(pane->metaObject()->className(), "DiffPane");
        QStringList labels;
        for (QLabel *l : pane->findChildren<QLabel *>())
            labels << bare(l->text());
        QVERIFY2(labels.contains(QStringLiteral("src/api/charge.ts")), qPrintable(labels.join(u'|')));
        // The pane is reached through the room as a plain QWidget, so its button is found by
        // tooltip. Clicking it has to run the callback passed in above.
        QAbstractButton *close = nullptr;
        for (QAbstractButton *b : pane->findChildren<QAbstractButton *>())
            if (b->toolTip() == QStringLiteral("Close"))
                close = b;
        QVERIFY(close);
        close->click();
        QVERIFY(closed);
        delete pane;

        PreferencesStore &prefs = *app().prefs();
        // Both flags are switched on first, so that the false answers after the reset come from
        // the reset and not from flags that were unset all along.
        prefs.setFlag(QStringLiteral("tour_shown_home"), true);
        prefs.setFlag(QStringLiteral("tour_shown_tab_chat"), true);
        ShellServices::resetTours(prefs);
        QVERIFY(!prefs.flag(QStringLiteral("tour_shown_home")));
        QVERIFY(!prefs.flag(QStringLiteral("tour_shown_tab_chat")));
        // The reset clears the tours only: the connection mode kept in the same preferences is
        // still there.
        QCOMPARE(prefs.string(QStringLiteral("mode")).value_or(QString()), QStringLiteral("remote"));
    }
};

QTEST_MAIN(TestServiceRoom)
#include "tst_service_room.moc"
