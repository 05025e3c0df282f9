// The workspace with the keyboard, against the test backend: the picker and the session menu
// give the focus back and keep Tab inside; a push never moves the focus; the window's keys
// reach it from a focused terminal; the pane resizer follows the pointer back from its limit.
#include "centre_harness.h"
#include "shell_harness.h"

#include "core/terminal/term_session.h"
#include "core/text/i18n.h"
#include "ui/kit/dropdown.h"
#include "ui/kit/widgets.h"
#include "ui/shell/banners.h"
#include "ui/shell/session_bar.h"
#include "ui/shell/session_centre.h"
#include "ui/shell/session_list.h"
#include "ui/shell/shell.h"
#include "ui/shell/top_bar.h"
#include "ui/terminal/terminal_view.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>

using centre_test::editedModel;
using centre_test::loadAndWait;

namespace {

std::unique_ptr<Shell> showShell(AppController *app, int width, int height = 800)
{
    auto shell = std::make_unique<Shell>(app);
    shell->resize(width, height);
    shell->show();
    shell->activateWindow();
    if (!QTest::qWaitForWindowActive(shell.get()))
        return nullptr;
    QApplication::processEvents();
    return shell;
}

void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QWidget *target = QApplication::focusWidget();
    QVERIFY(target);
    QTest::keyClick(target, Qt::Key(k), mods);
}

// The selected session's entry with its session's "status" set.
void setStatus(QJsonObject &entry, const QString &status)
{
    QJsonObject session = entry.value(QStringLiteral("session")).toObject();
    session.insert(QStringLiteral("status"), status);
    entry.insert(QStringLiteral("session"), session);
}

void flush()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

void mouse(QWidget *w, QEvent::Type type, const QPointF &global)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, w->mapFromGlobal(global), global, button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

} // namespace

class TestWorkspaceFocus : public QObject {
    Q_OBJECT

    TestBackend m_backend;

private Q_SLOTS:
    void initTestCase()
    {
        I18n::load();
        QVERIFY2(m_backend.start(), qPrintable(m_backend.errorString()));
    }

    void init()
    {
        QVERIFY(m_backend.reset());
        setAppLang(QStringLiteral("en"));
    }

    // The picker (Ctrl+K) keeps Tab inside and gives the focus back on Escape and on a pick,
    // after which the window's keys work again without a click.
    void pickerGivesFocusBackAndKeepsTab_data()
    {
        QTest::addColumn<bool>("pick");
        QTest::newRow("escape") << false;
        QTest::newRow("enter picks") << true;
    }
    void pickerGivesFocusBackAndKeepsTab()
    {
        QFETCH(bool, pick);
        ShellHarness h(m_backend.url().toString());
        h.connect();
        auto shell = showShell(h.app.get(), 1400);
        QVERIFY(shell);
        QWidget *start = shell->topBar()->findChild<QAbstractButton *>();
        QVERIFY(start);
        start->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), start);
        key(Qt::Key_K, Qt::ControlModifier);
        auto *picker = shell->window()->findChild<SessionPicker *>();
        QVERIFY(picker);
        for (int i = 0; i < 4; ++i) {
            key(Qt::Key_Tab);
            QVERIFY(picker->isAncestorOf(QApplication::focusWidget()));
        }
        key(Qt::Key_Space);   // typed into the search field, never a press on a control below
        QVERIFY(shell->leftOpen());
        picker->searchField()->clear();
        key(pick ? Qt::Key_Return : Qt::Key_Escape);
        flush();
        QVERIFY(!shell->window()->findChild<SessionPicker *>());
        QCOMPARE(QApplication::focusWidget(), start);
        key(Qt::Key_B, Qt::ControlModifier);
        QVERIFY(!shell->leftOpen());
    }

    // The session menu of a row gives the focus back where it was when it closes.
    void sessionMenuGivesFocusBack()
    {
        ShellHarness h(m_backend.url().toString());
        h.connect();
        auto shell = showShell(h.app.get(), 1400);
        QVERIFY(shell);
        auto *list = shell->findChild<SessionList *>();
        QVERIFY(list);
        shell->setFocus(Qt::OtherFocusReason);
        int row = 0;
        while (list->sessionModel()->row(row).heading)
            ++row;
        DropdownMenu *menu = list->openMenu(row);
        QVERIFY(menu);
        QVERIFY(menu->isAncestorOf(QApplication::focusWidget()));
        key(Qt::Key_Escape);
        QCOMPARE(QApplication::focusWidget(), shell.get());
    }

    // A push that disables the focused button, or takes away the banner whose button has the
    // focus, leaves the focus in the centre instead of moving it to the next control.
    void pushNeverMovesFocus_data()
    {
        QTest::addColumn<QString>("focused");
        QTest::newRow("Pause turns disabled") << "pause";
        QTest::newRow("banner goes away") << "banner";
    }
    void pushNeverMovesFocus()
    {
        QFETCH(QString, focused);
        centre_test::Harness h(m_backend.url().toString());
        h.app->connect();
        QTRY_VERIFY_WITH_TIMEOUT(h.app->state(), centre_test::waitMs);
        QVERIFY(loadAndWait(m_backend, *h.app, editedModel(m_backend, [](QJsonObject &e) {
            setStatus(e, QStringLiteral("active"));
            e.insert(QStringLiteral("qaMode"), true);
        })));
        SessionCentre centre(h.app.get());
        centre.resize(1300, 700);
        centre.show();
        centre.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&centre));
        QWidget *target = nullptr;
        if (focused == QLatin1String("pause")) {
            target = centre.bar()->button(SessionBar::Pause);
        } else {
            for (BannerView *v : centre.banners()->views())
                if (v->kind() == centre::BannerKind::QaMode)
                    target = v->buttons().first();
        }
        QVERIFY(target);
        QVERIFY(target->isEnabled());
        target->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), target);
        QVERIFY(loadAndWait(m_backend, *h.app, editedModel(m_backend, [](QJsonObject &e) {
            setStatus(e, QStringLiteral("paused"));
            e.insert(QStringLiteral("qaMode"), false);
        })));
        flush();
        QWidget *now = QApplication::focusWidget();
        QVERIFY(now);
        // Not handed on to another control (which would show a ring and take Space): it rests
        // on a container that Tab never stops at.
        QVERIFY2(now->focusPolicy() == Qt::NoFocus, now->metaObject()->className());
        QVERIFY(centre.isAncestorOf(now));
    }

    // From a focused terminal, Ctrl+Shift+B/J/K reach the window's actions.
    void windowKeysFromAFocusedTerminal_data()
    {
        QTest::addColumn<int>("k");
        QTest::newRow("Ctrl+Shift+B hides the sessions pane") << int(Qt::Key_B);
        QTest::newRow("Ctrl+Shift+J hides the preview pane") << int(Qt::Key_J);
        QTest::newRow("Ctrl+Shift+K opens the picker") << int(Qt::Key_K);
    }
    void windowKeysFromAFocusedTerminal()
    {
        QFETCH(int, k);
        ShellHarness h(m_backend.url().toString());
        h.connect();
        auto shell = showShell(h.app.get(), 1400);
        QVERIFY(shell);
        TermSession session(std::nullopt, QStringLiteral("t"));
        auto *term = new TerminalView(&session, shell->centre());
        term->setGeometry(10, 10, 300, 200);
        term->show();
        term->setFocus();
        QTRY_VERIFY(term->hasFocus());
        QTest::keyClick(term, Qt::Key(k), Qt::ControlModifier | Qt::ShiftModifier);
        if (k == Qt::Key_B)
            QVERIFY(!shell->leftOpen());
        else if (k == Qt::Key_J)
            QVERIFY(!shell->rightOpen());
        else
            QVERIFY(shell->window()->findChild<SessionPicker *>());
        delete term;
    }

    // A pane that stopped at its limit follows the pointer again as soon as it comes back:
    // dragged 400 right (the pane stops at 480) and 300 back, the pane is 100 wider than before.
    void resizerFollowsThePointerBackFromItsLimit()
    {
        ShellHarness h(m_backend.url().toString());
        h.connect();
        auto shell = showShell(h.app.get(), 1500);
        QVERIFY(shell);
        QCOMPARE(shell->leftWidth(), 270.0);
        Resizer *r = shell->leftResizer();
        const QPointF g = r->mapToGlobal(QPointF(2, 20));
        mouse(r, QEvent::MouseButtonPress, g);
        mouse(r, QEvent::MouseMove, g + QPointF(400, 0));
        QCOMPARE(shell->leftWidth(), 480.0);
        mouse(r, QEvent::MouseMove, g + QPointF(100, 0));
        QCOMPARE(shell->leftWidth(), 370.0);
        mouse(r, QEvent::MouseMove, g + QPointF(-300, 0));
        QCOMPARE(shell->leftWidth(), 200.0);
        mouse(r, QEvent::MouseMove, g + QPointF(-20, 0));
        QCOMPARE(shell->leftWidth(), 250.0);
        mouse(r, QEvent::MouseButtonRelease, g + QPointF(-20, 0));
        QCOMPARE(h.prefs->number(QStringLiteral("leftW")), std::optional<double>(250.0));
    }

    // The "menu open" mark follows the session when a push reorders the list.
    void menuMarkFollowsItsSession()
    {
        ShellHarness h(m_backend.url().toString());
        h.connect();
        SessionList list(h.app.get());
        list.resize(300, 600);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        auto rowOf = [&list](const QString &id) {
            for (int i = 0; i < list.sessionModel()->rowCount(); ++i)
                if (!list.sessionModel()->row(i).heading && list.sessionModel()->row(i).session.id() == id)
                    return i;
            return -1;
        };
        const QString research = QStringLiteral("demo-paper");
        QVERIFY(rowOf(research) >= 0);
        QVERIFY(list.openMenu(rowOf(research)));
        QCOMPARE(list.menuOpenRow(), rowOf(research));
        const int before = rowOf(research);
        // The other session is archived: it moves below, and the research session moves up.
        QVERIFY(loadAndWait(m_backend, *h.app, editedModel(m_backend, [](QJsonObject &e) {
            setStatus(e, QStringLiteral("archived"));
        })));
        list.sync();
        QVERIFY(rowOf(research) != before);
        QCOMPARE(list.menuOpenRow(), rowOf(research));
    }
};

QTEST_MAIN(TestWorkspaceFocus)
#include "tst_workspace_focus.moc"
