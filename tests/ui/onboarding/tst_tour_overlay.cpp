#include "tests/ui/onboarding/tour_harness.h"
#include "ui/kit/spaced_label.h"

#include <QDir>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>

namespace {

QString screenshotPath(const QString &name)
{
    const QString dir = qEnvironmentVariable("VELQUORA_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name;
}

QRectF grown(QRectF r, double by)
{
    return r.adjusted(-by, -by, by, by);
}

// Clicks where the window would deliver the click: the topmost child under the point.
void clickAt(QWidget *window, QPoint pos)
{
    QWidget *target = window->childAt(pos);
    if (!target)
        target = window;
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(window, pos));
}

} // namespace

class TestTourOverlay : public QObject {
    Q_OBJECT
private:
    // Opens the given steps straight away over the stand-in workspace.
    TourOverlay *open(TourHarness &h, const QList<TourStep> &steps)
    {
        h.tours.showTourIfNeeded(QStringLiteral("test"), steps);
        h.clock.advance(450);
        h.clock.advance(0);
        return h.tours.overlay();
    }

private Q_SLOTS:
    void keyboard()
    {
        TourHarness h;
        auto *input = h.ws.composer->findChild<QLineEdit *>();
        input->setFocus();
        TourOverlay *o = open(h, Tours::session());
        QVERIFY(o);
        QVERIFY(o->hasFocus());
        h.press(Qt::Key_Left); // nothing before the first step
        QCOMPARE(o->index(), 0);
        h.press(Qt::Key_Right);
        QCOMPARE(o->index(), 1);
        h.press(Qt::Key_Enter);
        QCOMPARE(o->index(), 2);
        QCOMPARE(o->card()->counterText(), QStringLiteral("3 / 3"));
        QCOMPARE(o->card()->nextButton()->text(), QStringLiteral("Got it"));
        QVERIFY(o->card()->backButton()->isVisible());
        h.press(Qt::Key_Left);
        QCOMPARE(o->index(), 1);
        QCOMPARE(o->card()->nextButton()->text(), QStringLiteral("Next"));
        // Typing does not reach the controls beneath.
        h.press(Qt::Key_A);
        QCOMPARE(o->index(), 1);
        QCOMPARE(input->text(), QString());
        QVERIFY(!h.shown(QStringLiteral("test")));
        // Closing hands the keyboard back to where it was.
        h.press(Qt::Key_Escape);
        QVERIFY(input->hasFocus());
    }

    // A tap anywhere on the veil moves on, the hole included; taps on the card do not.
    void tapsOnTheVeilAndTheCard()
    {
        TourHarness h;
        TourOverlay *o = open(h, Tours::session());
        QVERIFY(o);
        h.clock.advance(400);
        o->refreshFrame();
        const QRect card = o->card()->geometry().adjusted(TourCard::margin, TourCard::margin, -TourCard::margin,
                                                           -TourCard::margin);
        clickAt(&h.ws, card.center());
        QCOMPARE(o->index(), 0);
        clickAt(&h.ws, QPoint(5, h.ws.height() - 5));
        QCOMPARE(o->index(), 1);
        // Inside the hole: the highlighted control is not usable while the tour runs.
        const QPoint inHole = o->hole().center().toPoint();
        clickAt(&h.ws, inHole);
        QCOMPARE(o->index(), 2);
    }

    // On a step change the hole glides for 380 ms from the old control to the new one.
    void holeGlidesBetweenSteps()
    {
        TourHarness h;
        TourOverlay *o = open(h, Tours::session());
        QVERIFY(o);
        const QRectF from = *o->rectOf(&TourKeys::tabs);
        const QRectF to = *o->rectOf(&TourKeys::sessionBar);
        QCOMPARE(o->hole(), grown(from, 6));
        h.press(Qt::Key_Right);
        const QRectF mid = o->hole();
        QCOMPARE(mid, grown(from, 6)); // the move starts at the old place
        h.clock.advance(190);
        const QRectF half = o->hole();
        QVERIFY(half != grown(from, 6));
        QVERIFY(half != grown(to, 6));
        QVERIFY(qAbs(half.top() - (from.top() + to.top()) / 2 + 6) < 1.0);
        h.clock.advance(190);
        QCOMPARE(o->hole(), grown(to, 6));
    }

    // The frame is at rest once the hole has reached its control, the card has faded in and its
    // diamonds have moved: what a picture of a step waits for.
    void comesToRestAfterEachMove()
    {
        TourHarness h;
        h.tours.showTourIfNeeded(QStringLiteral("test"), Tours::session());
        for (int i = 0; i < 100 && !h.tours.overlay(); ++i)
            h.clock.advance(5);
        TourOverlay *o = h.tours.overlay();
        QVERIFY(o);
        QVERIFY(!o->atRest()); // fading in
        h.clock.advance(TourOverlay::fadeInMs);
        QVERIFY(o->atRest());
        h.press(Qt::Key_Right);
        QVERIFY(!o->atRest()); // gliding, the diamonds moving
        h.clock.advance(TourOverlay::moveMs - 1);
        QVERIFY(!o->atRest());
        h.clock.advance(1);
        QVERIFY(o->atRest());
    }

    // A control that disappears while its step is shown shrinks the hole to the window's
    // centre; the card stays usable.
    void vanishedControlShrinksTheHole()
    {
        TourHarness h;
        TourOverlay *o = open(h, Tours::session());
        QVERIFY(o);
        h.ws.tabs->hide();
        const QPointF centre(h.ws.width() / 2.0, h.ws.height() / 2.0);
        QCOMPARE(o->hole(), grown(QRectF(centre, QSizeF(0, 0)), 6));
        o->refreshFrame();
        QVERIFY(o->card()->isVisible());
        o->card()->nextButton()->click();
        QCOMPARE(o->index(), 1);
    }

    // Moving to a step whose control is scrolled away scrolls it to 0.35 of the viewport,
    // over 320 ms, before the step becomes current.
    void revealScrollsTheTargetIntoView()
    {
        TourHarness h;
        h.ws.selectTab(QStringLiteral("plan"));
        QScrollBar *bar = h.ws.planScroll->verticalScrollBar();
        QCOMPARE(bar->value(), 0);
        QVERIFY(bar->maximum() > 0);
        TourOverlay *o = open(h, Tours::tab(QStringLiteral("plan")));
        QVERIFY(o);
        // The first step's control was revealed after the first frame.
        h.clock.advance(TourOverlay::revealMs);
        const int first = bar->value();
        QVERIFY(first > 0);
        const QWidget *vp = h.ws.planScroll->viewport();
        const int top = h.ws.planList->mapTo(vp, QPoint(0, 0)).y();
        const int expected = qRound(0.35 * (vp->height() - h.ws.planList->height()));
        QVERIFY2(qAbs(top - expected) <= 1 || first == bar->maximum(), qPrintable(QString::number(top)));

        h.press(Qt::Key_Right);
        QCOMPARE(o->index(), 0); // waits for the scroll
        h.clock.advance(TourOverlay::revealMs);
        QCOMPARE(o->index(), 1);
        QVERIFY(o->rectOf(&TourKeys::planAdd));
    }

    // Nothing animates once the tour has closed.
    void idleAfterClose()
    {
        TourHarness h;
        TourOverlay *o = open(h, Tours::session());
        QVERIFY(o);
        QVERIFY(o->isAnimating());
        QPointer<TourOverlay> guard(o);
        h.press(Qt::Key_Escape);
        QVERIFY(guard.isNull());
        QVERIFY(!h.tours.overlay());
    }

    // The glow breathes by repainting only its band; the window then holds exactly what one
    // full paint of the veil, its one hole and the card would give, with nothing left behind
    // around the glow or under the card.
    void partialRepaintsLeaveOneVeil_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void partialRepaintsLeaveOneVeil()
    {
        QFETCH(bool, dark);
        TourHarness h(dark);
        h.ws.newTeam->hide();
        TourOverlay *o = open(h, Tours::session());
        QVERIFY(o);
        h.clock.advance(TourOverlay::fadeInMs + TourOverlay::moveMs);
        o->refreshFrame();
        QApplication::processEvents();
        // Breathing frames at odd times, each painted before the next.
        for (int i = 0; i < 12; ++i) {
            h.clock.advance(137);
            o->refreshFrame();
            o->card()->repaint();
            h.ws.repaint(o->hole().toAlignedRect().adjusted(-40, -40, 40, 40));
            QApplication::processEvents();
        }
        const QImage onScreen = QGuiApplication::primaryScreen()->grabWindow(h.ws.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        const QImage whole = h.ws.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(onScreen.size(), whole.size());
        int differing = 0;
        for (int y = 0; y < whole.height(); ++y)
            for (int x = 0; x < whole.width(); ++x)
                differing += qAbs(qGray(onScreen.pixel(x, y)) - qGray(whole.pixel(x, y))) > 3;
        QCOMPARE(differing, 0);
    }

    // The card's body has a line height of 1.7 times its font's size, as a paragraph should,
    // not 1.7 times the font's own (already wide) line spacing.
    void cardBodyLineHeight()
    {
        TourHarness h(false);
        TourOverlay *o = open(h, Tours::session());
        QVERIFY(o);
        SpacedLabel *body = o->card()->bodyLabel();
        QVERIFY(!body->text().isEmpty());
        QCOMPARE(body->textFormat(), Qt::PlainText);
        const double px = body->font().pixelSize() > 0 ? body->font().pixelSize() : body->font().pointSizeF() / 0.75;
        QVERIFY2(std::abs(body->lineBox() - 1.7 * px) < 1.0 || body->lineBox() == QFontMetricsF(body->font()).height(),
                 qPrintable(QStringLiteral("%1 for %2 px").arg(body->lineBox()).arg(px)));
        const int lines = body->lineCount(body->width());
        QVERIFY(lines >= 2);
        QVERIFY(body->height() >= int(lines * body->lineBox()));
        QVERIFY(body->height() < int((lines + 1) * body->lineBox()));
    }

    void screenshot_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("tour");
        QTest::addColumn<int>("step");
        QTest::newRow("light, tab strip") << false << "session" << 0;
        QTest::newRow("dark, tab strip") << true << "session" << 0;
        QTest::newRow("light, side pane") << false << "home" << 0;
        QTest::newRow("dark, composer") << true << "session" << 2;
    }
    void screenshot()
    {
        QFETCH(bool, dark);
        QFETCH(QString, tour);
        QFETCH(int, step);
        TourHarness h(dark);
        h.ws.newTeam->hide();
        TourOverlay *o = open(h, tour == QLatin1String("home") ? Tours::home() : Tours::session());
        QVERIFY(o);
        for (int i = 0; i < step; ++i) {
            h.press(Qt::Key_Right);
            h.clock.advance(TourOverlay::moveMs);
        }
        h.clock.advance(1200);
        o->refreshFrame();
        const QImage img = h.ws.grab().toImage();
        const QString name = QStringLiteral("tour_%1_step%2_%3.png").arg(tour).arg(step + 1).arg(dark ? QStringLiteral("dark") : QStringLiteral("light"));
        QVERIFY(img.save(screenshotPath(name)));
        // The veil darkens the window outside the hole; inside the hole the window shows as is.
        const QImage plain = [&] {
            o->hide();
            QImage i = h.ws.grab().toImage();
            o->show();
            return i;
        }();
        const QPoint outside(h.ws.width() - 3, h.ws.height() - 3);
        QVERIFY(img.pixelColor(outside).lightness() < plain.pixelColor(outside).lightness());
        const QPoint inside = o->hole().center().toPoint();
        if (!o->card()->geometry().contains(inside))
            QCOMPARE(img.pixelColor(inside), plain.pixelColor(inside));
    }
};

QTEST_MAIN(TestTourOverlay)
#include "tst_tour_overlay.moc"
