#include "ui/onboarding/tour_placement.h"

#include <QTest>

Q_DECLARE_METATYPE(TourPointer)

class TestTourPlacement : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // One row per branch of the placement, in a 1200 × 800 window unless said otherwise.
    void place_data()
    {
        QTest::addColumn<QRectF>("hole");
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<double>("left");
        QTest::addColumn<double>("y");
        QTest::addColumn<TourPointer>("pointer");
        QTest::addColumn<double>("pointerAt");
        const QSizeF win(1200, 800);
        // A tall left pane with room on its right: the card stands to the right.
        QTest::newRow("tall, room on the right")
            << QRectF(0, 40, 270, 760) << win << 284.0 << 310.0 << TourPointer::Left << 110.0;
        // A tall right pane: the card stands to its left, clamped into the window.
        QTest::newRow("tall, no room on the right")
            << QRectF(900, 40, 300, 760) << win << 556.0 << 310.0 << TourPointer::Right << 110.0;
        // A small control near the top: below it, pointer up.
        QTest::newRow("room below")
            << QRectF(500, 10, 200, 30) << win << 435.0 << 54.0 << TourPointer::Up << 165.0;
        // A composer at the bottom: above it, pointer down, bottom edge 14 above the target.
        QTest::newRow("room above only")
            << QRectF(400, 700, 400, 80) << win << 435.0 << 686.0 << TourPointer::Down << 165.0;
        // A target that leaves room neither above nor below: pinned near the bottom.
        QTest::newRow("no room above or below")
            << QRectF(20, 250, 120, 100) << QSizeF(1200, 600) << 16.0 << 334.0 << TourPointer::Up << 64.0;
        // Clamps: a target at the left edge keeps the card 16 in and the pointer 22 in.
        QTest::newRow("clamped to the left edge")
            << QRectF(0, 0, 20, 20) << win << 16.0 << 34.0 << TourPointer::Up << 22.0;
        // A target at the right edge keeps the card 346 from the edge and the pointer at most 308 in.
        QTest::newRow("clamped to the right edge")
            << QRectF(1180, 0, 20, 20) << win << 854.0 << 34.0 << TourPointer::Up << 308.0;
        // A tall target whose centre is low: top clamped to H − 260, pointer at most 180 down.
        QTest::newRow("tall, low centre")
            << QRectF(0, 300, 200, 500) << win << 214.0 << 440.0 << TourPointer::Left << 110.0;
        QTest::newRow("tall, pointer clamped")
            << QRectF(0, 390, 200, 410) << QSizeF(1200, 700) << 214.0 << 440.0 << TourPointer::Left << 155.0;
    }
    void place()
    {
        QFETCH(QRectF, hole);
        QFETCH(QSizeF, window);
        QFETCH(double, left);
        QFETCH(double, y);
        QFETCH(TourPointer, pointer);
        QFETCH(double, pointerAt);
        const TourCardPlacement got = placeTourCard(hole, window);
        QCOMPARE(int(got.pointer), int(pointer));
        QCOMPARE(got.left, left);
        QCOMPARE(got.y, y);
        QCOMPARE(got.pointerAt, pointerAt);
    }

    void downAnchorsTheBottomEdge()
    {
        const TourCardPlacement p = placeTourCard(QRectF(400, 700, 400, 80), QSizeF(1200, 800));
        QCOMPARE(p.rect(200), QRectF(435, 486, 330, 200));
        const TourCardPlacement up = placeTourCard(QRectF(500, 10, 200, 30), QSizeF(1200, 800));
        QCOMPARE(up.rect(200), QRectF(435, 54, 330, 200));
    }

    // Smaller than the card and its margins: the card keeps its top-left margin.
    void tinyWindowKeepsTheMargin()
    {
        const TourCardPlacement p = placeTourCard(QRectF(10, 10, 50, 20), QSizeF(300, 200));
        QCOMPARE(p.left, 16.0);
        QCOMPARE(p.y, 16.0);
    }
};

QTEST_APPLESS_MAIN(TestTourPlacement)
#include "tst_tour_placement.moc"
