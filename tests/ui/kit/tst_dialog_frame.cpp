// The dialog frame with and without a compositor: without one the window is drawn opaque to
// its edges (a translucent shadow margin would be drawn black), with one it keeps its shadow.
#include "ui/kit/compositing.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/style.h"
#include "ui/kit/widgets.h"

#include <QApplication>
#include <QtTest>

class TstDialogFrame : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QtTest calls this after each data row, also one that failed halfway, so a forced answer
    // cannot leak into the next row.
    void cleanup()
    {
        Compositing::setOverride(std::nullopt);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void frameFollowsCompositing_data()
    {
        QTest::addColumn<bool>("composites");
        QTest::addColumn<bool>("dark");
        for (bool c : {false, true})
            for (bool d : {false, true})
                QTest::addRow("%s, %s", c ? "compositor" : "no compositor", d ? "dark" : "light") << c << d;
    }
    void frameFollowsCompositing()
    {
        QFETCH(bool, composites);
        QFETCH(bool, dark);
        ThemeManager::instance().setDark(dark);
        // Forced before the dialog is made, so the dialog is built under this answer and not under
        // the one of the desktop the test runs on.
        Compositing::setOverride(composites);
        QWidget window;
        window.resize(800, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        ConfirmDialog *d = confirmDialog(&window, QStringLiteral("OK"), QStringLiteral("Body"), QStringLiteral("Title"));
        QVERIFY(QTest::qWaitForWindowExposed(d));
        QCOMPARE(d->translucent(), composites);
        QCOMPARE(d->testAttribute(Qt::WA_TranslucentBackground), composites);
        // grab() renders the widget into an image of its own, so its alpha can be read whatever
        // the screen does with it.
        const QImage img = d->grab().toImage();
        const QColor corner = img.pixelColor(3, 3);
        if (composites) {
            QCOMPARE(corner.alpha(), 0);
        } else {
            // The corner has no transparent pixel, and 8 pixels down the middle the surface colour
            // has already begun, so no margin is left.
            QCOMPARE(corner.alpha(), 255);
            QCOMPARE(img.pixelColor(img.width() / 2, 8), theme().surface);
        }
        // Closes the dialog while the local parent window still exists.
        d->cancelButton->click();
    }
};

QTEST_MAIN(TstDialogFrame)
#include "tst_dialog_frame.moc"
