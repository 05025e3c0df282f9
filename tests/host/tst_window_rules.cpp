/*
 * Checks the window rules as functions from values to values: a screen area, margins, a language
 * list or a palette goes in, and a rectangle, a title or a colour comes out. Each rule has a table
 * of rows and a test that runs once per row. An area may start away from 0,0, as on a second
 * screen or below a panel, and results must keep that offset. fitFrame() works on the client
 * rectangle, with the decorations counted around it.
 */
#include "host/window_rules.h"

#include <QPalette>
#include <QtTest>

class TestWindowRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initialFrame_data();
    void initialFrame();
    void fitFrame_data();
    void fitFrame();
    void windowTitle_data();
    void windowTitle();
    void background_data();
    void background();
};

using OptionalRect = std::optional<QRect>;
// Test columns look their type up in Qt's meta-type system; the optional is declared there so that
// a row can also say "no screen".
Q_DECLARE_METATYPE(OptionalRect)

void TestWindowRules::initialFrame_data()
{
    QTest::addColumn<OptionalRect>("available");
    QTest::addColumn<QRect>("expected");
    QTest::newRow("1280x760 is covered exactly") << OptionalRect(QRect(0, 0, 1280, 760)) << QRect(0, 0, 1280, 760);
    QTest::newRow("1280x760 below a top bar") << OptionalRect(QRect(0, 32, 1280, 760)) << QRect(0, 32, 1280, 760);
    // The leftover is halved on both axes: (2560 - 1440) / 2 = 560 and (1400 - 900) / 2 = 250. The
    // next row adds the area's own left edge: 1920 + 560 = 2480.
    QTest::newRow("2560x1400 gives 1440x900 centred")
        << OptionalRect(QRect(0, 0, 2560, 1400)) << QRect(560, 250, 1440, 900);
    QTest::newRow("second screen to the right")
        << OptionalRect(QRect(1920, 0, 2560, 1400)) << QRect(2480, 250, 1440, 900);
    QTest::newRow("exactly 1440x900") << OptionalRect(QRect(0, 0, 1440, 900)) << QRect(0, 0, 1440, 900);
    // Width and height are limited separately: the height shrinks to 700 and starts at 0, while
    // the width stays 1440, centred at (3000 - 1440) / 2 = 780.
    QTest::newRow("wide but short") << OptionalRect(QRect(0, 0, 3000, 700)) << QRect(780, 0, 1440, 700);
    QTest::newRow("odd leftover rounds down") << OptionalRect(QRect(0, 0, 1441, 901)) << QRect(0, 0, 1440, 900);
    QTest::newRow("no screen") << OptionalRect() << QRect(0, 0, 1440, 900);
}

void TestWindowRules::initialFrame()
{
    QFETCH(OptionalRect, available);
    QFETCH(QRect, expected);
    QCOMPARE(windowrules::initialFrame(available), expected);
}

void TestWindowRules::fitFrame_data()
{
    QTest::addColumn<QRect>("client");
    QTest::addColumn<QMargins>("decorations");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("expected");
    // Left, top, right, bottom: a frame is 2 wider and 29 taller than its client, so a 1440x900
    // area leaves at most 1438x871.
    const QMargins titleBar(1, 28, 1, 1);
    QTest::newRow("inside stays") << QRect(100, 100, 900, 600) << titleBar << QRect(0, 0, 1440, 900)
                                  << QRect(100, 100, 900, 600);
    // A window that covered the area exactly: with a title bar above it, it ran past the bottom.
    QTest::newRow("area-sized window under a title bar")
        << QRect(0, 0, 1440, 900) << titleBar << QRect(0, 0, 1440, 900) << QRect(1, 28, 1438, 871);
    QTest::newRow("below a top panel") << QRect(0, 32, 1280, 760) << titleBar << QRect(0, 32, 1280, 760)
                                       << QRect(1, 60, 1278, 731);
    // The size is kept and the position gives way: 900 - 1 - 600 = 299. The next row does the same
    // across: 1440 - 1 - 900 = 539.
    QTest::newRow("runs past the bottom: moves up") << QRect(200, 400, 900, 600) << titleBar << QRect(0, 0, 1440, 900)
                                                    << QRect(200, 299, 900, 600);
    QTest::newRow("runs past the right: moves left") << QRect(1000, 100, 900, 600) << titleBar << QRect(0, 0, 1440, 900)
                                                     << QRect(539, 100, 900, 600);
    // The title bar has to fit below the area's top edge, so the client starts at 32 + 28 = 60.
    QTest::newRow("above the area: moves down") << QRect(100, 10, 900, 600) << titleBar << QRect(0, 32, 1440, 868)
                                                << QRect(100, 60, 900, 600);
    QTest::newRow("second screen") << QRect(1920, 0, 1440, 900) << titleBar << QRect(1920, 0, 2560, 1400)
                                   << QRect(1921, 28, 1440, 900);
    QTest::newRow("no decorations") << QRect(0, 0, 1440, 900) << QMargins() << QRect(0, 0, 1440, 900)
                                    << QRect(0, 0, 1440, 900);
    // The area wins over the 760x520 minimum the test passes in: 700 - 2 = 698 and 500 - 29 = 471.
    QTest::newRow("area smaller than the minimum") << QRect(0, 0, 800, 600) << titleBar << QRect(0, 0, 700, 500)
                                                   << QRect(1, 28, 698, 471);
}

void TestWindowRules::fitFrame()
{
    QFETCH(QRect, client);
    QFETCH(QMargins, decorations);
    QFETCH(QRect, available);
    QFETCH(QRect, expected);
    const QRect got = windowrules::fitFrame(client, decorations, available, QSize(760, 520));
    QCOMPARE(got, expected);
    // A second check that does not rest on the table's numbers: client plus decorations must lie
    // within the area. contains() accepts shared edges, which a window filling the area needs.
    const QRect frame = got.marginsAdded(decorations);
    QVERIFY(available.contains(frame));
}

void TestWindowRules::windowTitle_data()
{
    QTest::addColumn<QStringList>("languages");
    QTest::addColumn<QString>("title");
    const QString zh = QStringLiteral("维舟");
    const QString en = QStringLiteral("Velquora");
    QTest::newRow("zh-Hans-CN") << QStringList{QStringLiteral("zh-Hans-CN")} << zh;
    QTest::newRow("zh-TW then en") << QStringList{QStringLiteral("zh-TW"), QStringLiteral("en")} << zh;
    QTest::newRow("bare zh") << QStringList{QStringLiteral("zh")} << zh;
    // The first entry decides alone: a Chinese entry further down does not count, not even behind
    // an empty first one.
    QTest::newRow("en-US first, zh-Hans second")
        << QStringList{QStringLiteral("en-US"), QStringLiteral("zh-Hans")} << en;
    QTest::newRow("de-DE") << QStringList{QStringLiteral("de-DE")} << en;
    QTest::newRow("empty list") << QStringList{} << en;
    QTest::newRow("empty first entry") << QStringList{QString(), QStringLiteral("zh-CN")} << en;
}

void TestWindowRules::windowTitle()
{
    QFETCH(QStringList, languages);
    QFETCH(QString, title);
    QCOMPARE(windowrules::windowTitle(languages), title);
}

void TestWindowRules::background_data()
{
    QTest::addColumn<QColor>("window");
    QTest::addColumn<QColor>("expected");
    const QColor dark(0x11, 0x13, 0x19);
    const QColor light(0xF6, 0xF1, 0xE7);
    QTest::newRow("black window") << QColor(Qt::black) << dark;
    QTest::newRow("dark grey window") << QColor(0x2d, 0x2d, 0x2d) << dark;
    QTest::newRow("white window") << QColor(Qt::white) << light;
    QTest::newRow("light grey window") << QColor(0xef, 0xef, 0xef) << light;
    // Narrows down the limit between the two colours: 0x2d is still dark, 0x80 already light.
    QTest::newRow("mid grey counts as light") << QColor(0x80, 0x80, 0x80) << light;
}

void TestWindowRules::background()
{
    QFETCH(QColor, window);
    QFETCH(QColor, expected);
    QPalette palette;
    palette.setColor(QPalette::Window, window);
    QCOMPARE(windowrules::background(windowrules::isDark(palette)), expected);
}

// This main creates a QCoreApplication without a GUI, so the rules have to work from their
// arguments and cannot ask for a screen.
QTEST_GUILESS_MAIN(TestWindowRules)
#include "tst_window_rules.moc"
