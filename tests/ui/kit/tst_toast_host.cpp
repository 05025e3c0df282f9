#include "ui/kit/toast_host.h"
#include "ui/kit/style_toast.h"

#include "ui/kit/style.h"

#include <QDir>
#include <QTest>

class TestToastHost : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lifetimes_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("withAction");
        QTest::addColumn<int>("interval");  // 0: stays until acted on
        QTest::newRow("info") << int(ToastKind::Info) << false << 4500;
        QTest::newRow("ok") << int(ToastKind::Ok) << false << 4500;
        QTest::newRow("warn") << int(ToastKind::Warn) << false << 4500;
        QTest::newRow("error") << int(ToastKind::Error) << false << 9000;
        QTest::newRow("error with action") << int(ToastKind::Error) << true << 0;
        QTest::newRow("info with action") << int(ToastKind::Info) << true << 0;
    }
    void lifetimes()
    {
        QFETCH(int, kind);
        QFETCH(bool, withAction);
        QFETCH(int, interval);
        QWidget window;
        window.resize(900, 600);
        ToastHost host(&window);
        window.show();
        ToastRequest t{QStringLiteral("Saved"), ToastKind(kind), withAction ? QStringLiteral("Undo") : QString(), {}};
        host.show(t);
        QVERIFY(host.showing());
        QCOMPARE(host.cardRect().width(), ToastStyle::width);
        QCOMPARE(host.timerActive(), interval != 0);
        if (interval != 0)
            QCOMPARE(host.timerInterval(), interval);
        // Centred near the window's bottom edge.
        const QRect card = host.cardRect().translated(host.pos());
        QCOMPARE(card.x(), (900 - ToastStyle::width) / 2);
        QVERIFY(card.bottom() < 600);
        QVERIFY(card.bottom() > 500);
    }

    void queueShowsOneAtATime()
    {
        QWidget window;
        window.resize(800, 600);
        ToastHost host(&window);
        int undone = 0;
        host.show({QStringLiteral("Deleted"), ToastKind::Info, QStringLiteral("Undo"), [&undone] { ++undone; }});
        host.show({QStringLiteral("Second"), ToastKind::Ok, {}, {}});
        host.show({QStringLiteral("Third"), ToastKind::Error, {}, {}});
        QCOMPARE(host.current()->text, QStringLiteral("Deleted"));
        QCOMPARE(host.queued(), 2);
        // The action toast waits for its action; pressing it runs the callback once.
        host.triggerAction();
        QCOMPARE(undone, 1);
        QCOMPARE(host.current()->text, QStringLiteral("Second"));
        host.dismiss();
        QCOMPARE(host.current()->text, QStringLiteral("Third"));
        host.dismiss();
        QVERIFY(!host.showing());
        // Idle: nothing is timed while nothing is shown.
        QVERIFY(!host.timerActive());
        QVERIFY(host.isHidden());
    }

    void looksOnBothThemes_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void looksOnBothThemes()
    {
        QFETCH(bool, dark);
        ThemeManager::instance().setDark(dark);
        QWidget window;
        window.setAutoFillBackground(true);
        window.setPalette(QPalette(theme().surface));
        window.resize(700, 220);
        ToastHost host(&window);
        window.show();
        host.show({QStringLiteral("Agent Ada paused"), ToastKind::Ok, QStringLiteral("Undo"), [] {}});
        const QImage image = window.grab().toImage();
        // A picture for people reviewing the look.
        const QString dir = qEnvironmentVariable("VELQUORA_BINARY_DIR") + QStringLiteral("/gallery");
        QDir().mkpath(dir);
        image.save(dir + (dark ? QStringLiteral("/toast-dark.png") : QStringLiteral("/toast-light.png")));
        // The toast's own colour shows in its middle, the window's surface outside it.
        const QRect card = host.cardRect().translated(host.pos());
        const QPoint inside(card.center().x(), card.top() + 4);
        QCOMPARE(image.pixelColor(inside).rgb(), ToastStyle::background(ToastKind::Ok).rgb());
        QCOMPARE(image.pixelColor(5, 5).rgb(), theme().surface.rgb());
    }

    void colours()
    {
        QCOMPARE(ToastStyle::background(ToastKind::Info).rgba(), 0xFF1C2230u);
        QCOMPARE(ToastStyle::background(ToastKind::Ok).rgba(), 0xFF3E7B5Cu);
        QCOMPARE(ToastStyle::background(ToastKind::Warn).rgba(), 0xFFA9782Bu);
        QCOMPARE(ToastStyle::background(ToastKind::Error).rgba(), 0xFFB23A2Eu);
        QCOMPARE(ToastStyle::actionColor().rgba(), 0xFFE8D3A2u);
    }
};

QTEST_MAIN(TestToastHost)
#include "tst_toast_host.moc"
