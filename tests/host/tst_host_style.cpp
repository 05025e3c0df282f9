// The program's style: the menu bar's overflow chevron is drawn, not read from an image file;
// every other standard icon is the platform style's.
#include "host/host_style.h"

#include <QApplication>
#include <QPixmap>
#include <QtTest>

namespace {

// The bounding box of the pixels an icon paints.
QRect inkOf(const QIcon &icon)
{
    const QImage image = icon.pixmap(QSize(16, 16)).toImage();
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 40)
                ink |= QRect(x, y, 1, 1);
    return ink;
}

} // namespace

class TestHostStyle : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void overflowChevronsAreDrawn();
    void otherIconsAreThePlatformStyles();
};

void TestHostStyle::overflowChevronsAreDrawn()
{
    HostStyle style;
    const QRect across = inkOf(style.standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton));
    const QRect down = inkOf(style.standardIcon(QStyle::SP_ToolBarVerticalExtensionButton));
    QVERIFY(!across.isEmpty());
    QVERIFY(!down.isEmpty());
    // The horizontal chevron points right: wider than tall; the vertical one is it turned down.
    QVERIFY2(across.width() > across.height(), qPrintable(QStringLiteral("%1x%2").arg(across.width()).arg(across.height())));
    QVERIFY2(down.height() > down.width(), qPrintable(QStringLiteral("%1x%2").arg(down.width()).arg(down.height())));
}

void TestHostStyle::otherIconsAreThePlatformStyles()
{
    HostStyle style;
    for (const QStyle::StandardPixmap icon : {QStyle::SP_DialogOkButton, QStyle::SP_TitleBarCloseButton,
                                              QStyle::SP_ArrowRight}) {
        const QImage ours = style.standardIcon(icon).pixmap(QSize(16, 16)).toImage();
        QVERIFY(!ours.isNull());
        QCOMPARE(ours, style.baseStyle()->standardIcon(icon).pixmap(QSize(16, 16)).toImage());
    }
}

QTEST_MAIN(TestHostStyle)
#include "tst_host_style.moc"
