// The tours over the real workspace: the shell on the test backend's demo state, the splash
// finished and no setup wizard open. Each step's hole must sit on the control that carries its
// key and the card must stand inside the window clear of the hole. The first step of each tour
// is written as a PNG to <build>/screenshots/, in light and dark.
#include "tests/ui/shell/shell_harness.h"

#include "core/text/i18n.h"
#include "ui/kit/anim.h"
#include "ui/shell/session_centre.h"
#include "ui/shell/session_list.h"
#include "ui/services/setup_gate.h"
#include "ui/shell/shell.h"
#include "ui/onboarding/splash.h"
#include "ui/kit/style.h"
#include "ui/onboarding/tour_card.h"
#include "ui/onboarding/tour_controller.h"
#include "ui/kit/tour_keys.h"
#include "ui/onboarding/tour_overlay.h"
#include "ui/shell/left_pane.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QImage>

namespace {

QString shotPath(const QString &name)
{
    const QString dir = qEnvironmentVariable("VELQUORA_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name;
}

void applyLook(bool dark)
{
    setAppLang(QStringLiteral("en"));
    ThemeManager::instance().setDark(dark);
    ThemeManager::instance().applyTo(qApp);
}

// The control's rectangle in the overlay's coordinates, read from the widget itself rather
// than from the overlay, so that a wrong mapping in the overlay shows.
QRectF controlRect(const QWidget *control, const QWidget *overlay)
{
    const QPoint topLeft = control->mapTo(control->window(), QPoint(0, 0));
    return QRectF(overlay->mapFrom(control->window(), topLeft), QSizeF(control->size()));
}

bool sameRect(const QRectF &a, const QRectF &b)
{
    return qAbs(a.left() - b.left()) < 0.5 && qAbs(a.top() - b.top()) < 0.5 && qAbs(a.right() - b.right()) < 0.5
           && qAbs(a.bottom() - b.bottom()) < 0.5;
}

// The card's own rectangle (its widget grows by a margin for the shadow).
QRectF cardRect(const TourOverlay *o)
{
    const int m = TourCard::margin;
    return QRectF(o->card()->geometry()).adjusted(m, m, -m, -m);
}

QStringList labels(const QList<TourStep> &steps)
{
    QStringList out;
    for (const TourStep &s : steps)
        out << (s.target ? s.target->label() : QStringLiteral("-"));
    return out;
}

} // namespace

class TestTourWorkspace : public QObject {
    Q_OBJECT

    TestBackend m_backend;

    // Walks every step of the open tour: the hole glides onto the control that carries the
    // step's key, and the card stands in the window without covering the hole.
    void checkSteps(TourOverlay *o)
    {
        for (int i = 0; i < o->stepCount(); ++i) {
            if (i > 0)
                o->go(i);
            QTRY_COMPARE_WITH_TIMEOUT(o->index(), i, shellWaitMs);
            const TourKey *key = o->tourSteps().at(i).target;
            QVERIFY(key && key->widget());
            QWidget *control = key->widget();
            QVERIFY2(control->isVisible(), qPrintable(key->label()));
            const QRectF expected = controlRect(control, o).adjusted(-6, -6, 6, 6);
            QTRY_VERIFY2_WITH_TIMEOUT(sameRect(o->hole(), expected), qPrintable(key->label()), shellWaitMs);
            QTRY_VERIFY2_WITH_TIMEOUT(!o->card()->geometry().isEmpty(), qPrintable(key->label()), shellWaitMs);
            QTRY_VERIFY2_WITH_TIMEOUT(QRectF(o->rect()).contains(cardRect(o)), qPrintable(key->label()), shellWaitMs);
            QVERIFY2(!cardRect(o).intersects(expected), qPrintable(key->label()));
            QCOMPARE(o->card()->counterText(), QStringLiteral("%1 / %2").arg(i + 1).arg(o->stepCount()));
        }
    }

    void shoot(Shell &shell, TourOverlay *o, const QString &name)
    {
        o->go(0);
        QTRY_COMPARE_WITH_TIMEOUT(o->index(), 0, shellWaitMs);
        const TourKey *key = o->tourSteps().first().target;
        const QRectF expected = controlRect(key->widget(), o).adjusted(-6, -6, 6, 6);
        QTRY_VERIFY_WITH_TIMEOUT(sameRect(o->hole(), expected), shellWaitMs);
        // The picture shows the resting card: the glide, the card's fade and the diamonds done.
        QTRY_VERIFY_WITH_TIMEOUT(o->atRest(), shellWaitMs);
        o->refreshFrame();
        QVERIFY(!o->card()->graphicsEffect());
        const QImage img = shell.grab().toImage();
        QVERIFY(img.save(shotPath(name)));
        // Inside the hole the workspace shows as it is; outside, the veil darkens it.
        const QPoint inHole = expected.center().toPoint();
        const QRectF card = cardRect(o);
        QPoint veiled(int(o->width()) - 3, int(o->height()) - 3);
        if (card.contains(veiled) || expected.contains(veiled))
            veiled = QPoint(3, int(o->height()) - 3);
        const QImage bare = [&] {
            o->hide();
            const QImage plain = shell.grab().toImage();
            o->show();
            return plain;
        }();
        const qreal dpr = img.devicePixelRatio();
        auto at = [dpr](const QImage &im, QPoint p) { return im.pixelColor(int(p.x() * dpr), int(p.y() * dpr)); };
        QCOMPARE(at(img, inHole), at(bare, inHole));
        QVERIFY(at(img, veiled).lightness() < at(bare, veiled).lightness());
    }

private Q_SLOTS:
    void initTestCase()
    {
        I18n::load();
        AppFonts::loadAvailableFonts();
        QVERIFY2(m_backend.start(), qPrintable(m_backend.errorString()));
        LaunchSplash::finished().set(true);
        setupOpen().set(false);
        QCursor::setPos(-100, -100);
    }

    void cleanupTestCase() { applyLook(false); }

    void home_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    // The demo state has a session open, so the welcome view's "New Team" is not on screen and
    // the home tour starts at the left pane; its second step is the right pane.
    void home()
    {
        QFETCH(bool, dark);
        applyLook(dark);
        ShellHarness h(m_backend.url().toString());
        h.prefs->remove(TourController::prefKey(QStringLiteral("home")));
        h.connect();
        QTRY_COMPARE_WITH_TIMEOUT(h.app->wsStatus(), WsStatus::Live, shellWaitMs);
        Shell shell(h.app.get());
        shell.resize(1440, 900);
        shell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell));
        QTRY_VERIFY_WITH_TIMEOUT(shell.tours()->overlay(), shellWaitMs);
        TourOverlay *o = shell.tours()->overlay();
        QCOMPARE(TourController::activeTourId(), QStringLiteral("home"));
        // The test backend serves no plan usage, so the plan meter stays hidden and the step
        // that would point at it is left out rather than shown over mid-window.
        QVERIFY(TourKeys::planMeter.widget() && !TourKeys::planMeter.widget()->isVisible());
        QCOMPARE(labels(o->tourSteps()), QStringList({QStringLiteral("tour-sidebar"), QStringLiteral("tour-preview"),
                                                      QStringLiteral("tour-settings")}));
        QCOMPARE(TourKeys::sidebar.widget(), static_cast<QWidget *>(shell.leftPane()));
        QCOMPARE(TourKeys::preview.widget(), static_cast<QWidget *>(shell.rightPane()));
        checkSteps(o);
        shoot(shell, o, QStringLiteral("tour-workspace-%1.png").arg(dark ? QStringLiteral("dark") : QStringLiteral("light")));
        o->go(1);
        QTRY_COMPARE_WITH_TIMEOUT(o->index(), 1, shellWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(o->atRest(), shellWaitMs);
        o->refreshFrame();
        QVERIFY(shell.grab().save(
            shotPath(QStringLiteral("tour-workspace-preview-%1.png").arg(dark ? QStringLiteral("dark") : QStringLiteral("light")))));
        QTest::keyClick(o, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(TourController::activeTourId().isEmpty(), shellWaitMs);
        QCOMPARE(h.prefs->flag(TourController::prefKey(QStringLiteral("home"))), std::optional<bool>(true));
    }

    void session_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    // Selecting the terminal tab in an open session runs the session tour over the real tab
    // strip and session bar, then the terminal tab's tour over the real terminal panel.
    void session()
    {
        QFETCH(bool, dark);
        applyLook(dark);
        ShellHarness h(m_backend.url().toString());
        h.prefs->remove(TourController::prefKey(QStringLiteral("session")));
        h.prefs->remove(TourController::prefKey(QStringLiteral("tab_terminal")));
        h.connect();
        QTRY_COMPARE_WITH_TIMEOUT(h.app->wsStatus(), WsStatus::Live, shellWaitMs);
        Shell shell(h.app.get());
        shell.resize(1440, 900);
        shell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell));
        h.app->setTab(QStringLiteral("terminal"));
        QTRY_VERIFY_WITH_TIMEOUT(shell.tours()->overlay(), shellWaitMs);
        TourOverlay *o = shell.tours()->overlay();
        QCOMPARE(TourController::activeTourId(), QStringLiteral("session"));
        // The chat composer is not part of the workspace yet, so its step is left out.
        QCOMPARE(labels(o->tourSteps()),
                 QStringList({QStringLiteral("tour-tabs"), QStringLiteral("tour-session-bar")}));
        checkSteps(o);
        shoot(shell, o, QStringLiteral("tour-session-%1.png").arg(dark ? QStringLiteral("dark") : QStringLiteral("light")));
        QTest::keyClick(o, Qt::Key_Escape);

        // Then the terminal tab's own tour: no terminal is open, so only the new-terminal control.
        QTRY_COMPARE_WITH_TIMEOUT(TourController::activeTourId(), QStringLiteral("tab_terminal"), shellWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(shell.tours()->overlay() && shell.tours()->overlay() != o, shellWaitMs);
        o = shell.tours()->overlay();
        QCOMPARE(labels(o->tourSteps()), QStringList({QStringLiteral("tour-term-new")}));
        checkSteps(o);
        shoot(shell, o, QStringLiteral("tour-terminal-%1.png").arg(dark ? QStringLiteral("dark") : QStringLiteral("light")));
        QTest::keyClick(o, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(TourController::activeTourId().isEmpty(), shellWaitMs);
    }
};

QTEST_MAIN(TestTourWorkspace)
#include "tst_tour_workspace.moc"
