#include "tests/support/manual_clock.h"
#include "tests/support/paint_log.h"
#include "ui/onboarding/splash.h"
#include "ui/kit/frame_ticker.h"
#include "ui/kit/style.h"
#include "ui/onboarding/style_tour.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

void applyTheme(bool dark)
{
    ThemeManager::instance().setDark(dark);
    ThemeManager::instance().applyTo(qApp);
}

// Colours within a small distance count as equal (antialiasing, rounding of alpha).
bool near(QColor a, QColor b, int tol = 6)
{
    return qAbs(a.red() - b.red()) <= tol && qAbs(a.green() - b.green()) <= tol && qAbs(a.blue() - b.blue()) <= tol;
}

struct Fixture {
    ManualClock clock;
    qint64 t0 = clock.now();
    NotifyingFlag finished;
    QWidget window;
    LaunchSplash *splash;
    QPushButton *button;
    int clicks = 0;

    explicit Fixture(bool dark = true)
    {
        window.resize(900, 620);
        applyTheme(dark);
        auto *lay = new QVBoxLayout(&window);
        lay->setContentsMargins(0, 0, 0, 0);
        splash = new LaunchSplash(&window, clock, finished);
        lay->addWidget(splash);
        button = new QPushButton(QStringLiteral("beneath"));
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        splash->setChild(button);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qFatal("the test window was never exposed");
    }

    void at(qint64 ms) { clock.advanceTo(t0 + ms); }
};

QString screenshotPath(const QString &name)
{
    const QString dir = qEnvironmentVariable("VELQUORA_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name;
}

} // namespace

class TestLaunchSplash : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void childWaitsForReadyOrTheLimit_data()
    {
        QTest::addColumn<bool>("remote");
        QTest::newRow("local: built only once ready") << false;
        QTest::newRow("remote: built from the first frame") << true;
    }
    void childWaitsForReadyOrTheLimit()
    {
        QFETCH(bool, remote);
        Fixture f;
        if (remote)
            f.splash->setReady(true);
        QCOMPARE(f.button->isVisible(), remote);
        f.at(5000);
        QCOMPARE(f.button->isVisible(), remote);
        if (!remote) {
            // Never ready: the safety limit builds the view and fades the card over it.
            f.at(27199);
            QVERIFY(!f.button->isVisible());
            f.at(27200);
            QVERIFY(f.button->isVisible());
            QCOMPARE(f.splash->timeline().phase(), SplashTimeline::Phase::Fading);
        }
    }

    void finishedFlagAndIdleClock()
    {
        Fixture f;
        QSignalSpy changed(&f.finished, &NotifyingFlag::changed);
        QVERIFY(f.splash->isAnimating());
        f.splash->setReady(true);
        f.at(2719);
        QVERIFY(!f.finished.value());
        QVERIFY(f.splash->card());
        f.at(2720);
        QVERIFY(f.finished.value());
        QCOMPARE(changed.count(), 1);
        // Done: the child alone, and no animation timer left running.
        QVERIFY(!f.splash->isAnimating());
        QVERIFY(!f.splash->card());
        QVERIFY(f.button->isVisible());
        // A later splash in the same process does not set the flag back.
        f.splash->setReady(false);
        QVERIFY(f.finished.value());
    }

    void clicksReachTheViewOnlyLateInTheFade_data()
    {
        QTest::addColumn<qint64>("at");
        QTest::addColumn<bool>("reaches");
        QTest::newRow("during the intro") << qint64(1200) << false;
        QTest::newRow("first 30 % of the fade") << qint64(2200 + 100) << false;
        QTest::newRow("later in the fade") << qint64(2200 + 300) << true;
        QTest::newRow("after the fade") << qint64(4000) << true;
    }
    void clicksReachTheViewOnlyLateInTheFade()
    {
        QFETCH(qint64, at);
        QFETCH(bool, reaches);
        Fixture f;
        f.splash->setReady(true);
        f.at(at);
        // Route the click as the window would: to the topmost child that takes pointer events.
        const QPoint pos(450, 310);
        QWidget *target = f.window.childAt(pos);
        QVERIFY(target);
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(&f.window, pos));
        QCOMPARE(f.clicks, reaches ? 1 : 0);
    }

    // During the intro a frame repaints the band the column of the card lies in, not the whole
    // card: the view beneath, already painted, is painted again only under that band.
    void introRepaintsOnlyItsBand()
    {
        Fixture f;
        f.splash->setReady(true);
        f.at(600);
        QWidget *card = f.splash->card();
        QVERIFY(card);
        QCoreApplication::sendPostedEvents();
        PaintLog log(card);
        QTRY_VERIFY_WITH_TIMEOUT(log.paints.size() >= 3, 10000);
        QCOMPARE(f.splash->timeline().phase(), SplashTimeline::Phase::Intro);
        for (const QRegion &r : std::as_const(log.paints)) {
            QCOMPARE(r.boundingRect().width(), card->width());
            QVERIFY2(r.boundingRect().height() < card->height() * 2 / 3,
                     qPrintable(QStringLiteral("%1 of %2").arg(r.boundingRect().height()).arg(card->height())));
        }
    }

    // The first frames, before the ring has drawn a visible part of a degree, are the
    // background alone: the clock's frames repaint nothing then (and the window's first frame
    // needs no font). A moment later the intro shows and the frames paint it.
    void firstFramesShowOnlyTheBackground()
    {
        Fixture f(true);
        f.at(20);
        QWidget *card = f.splash->card();
        QVERIFY(card);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        const QImage img = card->grab().toImage();
        for (int y = 0; y < img.height(); y += 2)
            for (int x = 0; x < img.width(); x += 2)
                QVERIFY(near(img.pixelColor(x, y), TourStyle::splashBackground(true), 2));
        auto *ticker = f.splash->findChild<FrameTicker *>();
        QVERIFY(ticker && ticker->isRunning());
        QSignalSpy frames(ticker, &FrameTicker::frame);
        PaintLog log(card);
        QTRY_VERIFY(frames.count() >= 3);
        QCOMPARE(log.paints.size(), 0);
        f.at(400);
        QTRY_VERIFY(!log.paints.isEmpty());
    }

    void themeSwitchRecoloursAtOnce()
    {
        Fixture f(true);
        f.at(600);
        QImage img = f.splash->grab().toImage();
        QVERIFY(near(img.pixelColor(5, 5), TourStyle::splashBackground(true)));
        applyTheme(false);
        img = f.splash->grab().toImage();
        QVERIFY(near(img.pixelColor(5, 5), TourStyle::splashBackground(false)));
    }

    void screenshotMidIntro_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void screenshotMidIntro()
    {
        QFETCH(bool, dark);
        Fixture f(dark);
        f.at(1700);
        const QImage img = f.window.grab().toImage();
        QVERIFY(img.save(screenshotPath(dark ? QStringLiteral("splash_intro_dark.png")
                                             : QStringLiteral("splash_intro_light.png"))));
        QVERIFY(near(img.pixelColor(5, 5), TourStyle::splashBackground(dark)));
        // The ring is complete by now: its topmost point is drawn in the accent.
        const QRect r = f.splash->rect();
        bool ringFound = false;
        for (int y = 0; y < r.height() / 2 && !ringFound; ++y) {
            const QColor c = img.pixelColor(r.width() / 2, y);
            ringFound = !near(c, TourStyle::splashBackground(dark), 20);
        }
        QVERIFY(ringFound);
    }
};

QTEST_MAIN(TestLaunchSplash)
#include "tst_launch_splash.moc"
