/*
 * Checks how toasts are timed, queued, placed and painted over a window. A request passed to the
 * host is shown at once or waits behind the current one; an action or a dismissal brings up the
 * next. Placement is tested twice, first as plain geometry through placeToastCard and then on real
 * widgets, where editable fields and marked boxes must stay uncovered. The host reports its card
 * in its own coordinates, so the tests add the host's position before comparing it with anything
 * in the window.
 */
#include "ui/kit/toast_host.h"
#include "ui/kit/style_toast.h"

#include "ui/kit/style.h"

#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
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
        // The kind travels as an int, which QtTest can store without registering the enum, and is
        // cast back in the test. An action overrides the kind's own lifetime: an error lasts 9000
        // ms alone but has no timer once it offers Undo.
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
        // Declared after its parent window so that it is destroyed first and leaves the parent's
        // child list; in the opposite order the window would delete an object on the stack.
        ToastHost host(&window);
        window.show();
        // The callback is empty in every row, so it is the action label alone that keeps the toast
        // up.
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

    // Where the card goes: near the bottom unless that covers a field; then above the fields it
    // would cover; with no free place, at least off the focused field.
    void placeCard_data()
    {
        QTest::addColumn<QList<QRect>>("clear");
        QTest::addColumn<QRect>("focused");   // null: none
        QTest::addColumn<int>("top");          // expected top of a 460x50 card in 900x600
        const QRect composer(0, 480, 900, 120);
        // The usual place is 18 above the bottom edge: top 532, covering 532 to 581.
        QTest::newRow("nothing to keep clear") << QList<QRect>() << QRect() << 600 - 18 - 50;
        // The composer starts at 480, so the card goes 8 above it, at top 422.
        QTest::newRow("a composer along the bottom") << QList<QRect>{composer} << QRect() << 480 - 8 - 50;
        // The card spans x 220 to 679, and this field ends at 149, so sharing the same height is
        // no conflict.
        QTest::newRow("a field beside the card's column") << QList<QRect>{QRect(0, 500, 150, 30)} << QRect() << 600 - 18 - 50;
        // Moving above the composer gives top 422, which would cover the field at 440, so the
        // search goes on to 382.
        QTest::newRow("a field just above the composer too")
            << QList<QRect>{composer, QRect(300, 440, 300, 30)} << QRect() << 440 - 8 - 50;
        // Each move runs into the next field: 532, 422, 242, and finally 92, which is free.
        QTest::newRow("fields stacked up the window, a gap at the top")
            << QList<QRect>{composer, QRect(200, 300, 500, 170), QRect(200, 150, 500, 140)} << QRect() << 150 - 8 - 50;
        // The two fields fill the window, so one has to be covered. The focused one is spared: the
        // card goes to the top margin, 18, when the lower half has focus, and stays at 532 when
        // the upper half has it.
        QTest::newRow("no free place: off the focused field at the bottom")
            << QList<QRect>{QRect(0, 0, 900, 300), QRect(0, 300, 900, 300)} << QRect(0, 300, 900, 300) << 18;
        QTest::newRow("no free place: off the focused field at the top")
            << QList<QRect>{QRect(0, 0, 900, 300), QRect(0, 300, 900, 300)} << QRect(0, 0, 900, 300) << 600 - 18 - 50;
    }
    void placeCard()
    {
        QFETCH(QList<QRect>, clear);
        QFETCH(QRect, focused);
        QFETCH(int, top);
        const QRect area(0, 0, 900, 600);
        const QRect card = placeToastCard(area, QSize(460, 50), 18, clear,
                                          focused.isNull() ? std::nullopt : std::optional<QRect>(focused));
        QCOMPARE(card.top(), top);
        QCOMPARE(card.left(), (900 - 460) / 2);
        QVERIFY(area.contains(card));
        if (!focused.isNull())
            QVERIFY(!card.intersects(focused));
    }

    // On a window: the card keeps off editable fields (read-only text does not count) and off
    // a box marked to be kept clear; a field that takes the keyboard under a shown toast makes
    // it step aside.
    void keepsOffTheFields()
    {
        QWidget window;
        window.resize(900, 600);
        // Fills the whole window, so if read-only text counted as a field there would be no free
        // place at all. The window owns this and the other child widgets.
        auto *log = new QPlainTextEdit(&window);
        log->setReadOnly(true);
        log->setGeometry(0, 0, 900, 600);
        auto *box = new QWidget(&window);
        box->setGeometry(20, 470, 860, 120);
        // Marks the box as a whole, so the card must avoid its empty parts as well as the input
        // inside it.
        ToastHost::keepClear(box);
        auto *input = new QPlainTextEdit(box);
        input->setGeometry(10, 10, 700, 60);
        auto *search = new QLineEdit(&window);
        search->setGeometry(300, 420, 300, 30);
        ToastHost host(&window);
        window.show();
        window.activateWindow();
        // Focus only takes effect in an active window; without this wait the later hasFocus check
        // could fail.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        host.show({QStringLiteral("Saved"), ToastKind::Ok, {}, {}});
        // A lambda rather than a stored rectangle, because the card moves during the test and each
        // check needs its present position.
        const auto card = [&host] { return host.cardRect().translated(host.pos()); };
        const auto on = [&window](QWidget *w) { return QRect(w->mapTo(&window, QPoint(0, 0)), w->size()); };
        QVERIFY(!card().intersects(on(box)));
        QVERIFY(!card().intersects(on(search)));
        QVERIFY(card().bottom() < on(search).top());
        QVERIFY(window.rect().contains(card()));

        // A field shown later under the toast takes the keyboard: the toast moves off it.
        auto *late = new QLineEdit(&window);
        // Set 40 in from the sides and 10 from the top and bottom of the current card, so the
        // field is certain to lie under it.
        late->setGeometry(card().adjusted(40, 10, -40, -10));
        // A child added to a window that is already visible stays hidden until it is shown, and a
        // hidden widget cannot hold the focus.
        late->show();
        late->setFocus();
        QVERIFY(late->hasFocus());
        // No events are processed after setFocus, so the host has to move the card during the
        // focus change itself.
        QVERIFY2(!card().intersects(on(late)), qPrintable(QStringLiteral("card top %1, field top %2").arg(card().top()).arg(on(late).top())));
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
        // The count leaves out the toast on screen: three requests, one shown, two waiting.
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
        // The window is never shown here, so isVisible would be false in any case; isHidden tells
        // whether the host itself was hidden.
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
        // Set before the window is built, because its palette copies the surface colour of the
        // active theme.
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
        // Neither the directory nor the save is checked, so the result depends only on the pixels
        // compared below.
        QDir().mkpath(dir);
        image.save(dir + (dark ? QStringLiteral("/toast-dark.png") : QStringLiteral("/toast-light.png")));
        // The toast's own colour shows in its middle, the window's surface outside it.
        const QRect card = host.cardRect().translated(host.pos());
        // Near the top edge and halfway across, away from the corners and from the text, whose
        // pixels would have another colour. Points are in window coordinates, which match image
        // pixels at a device pixel ratio of 1.
        const QPoint inside(card.center().x(), card.top() + 4);
        QCOMPARE(image.pixelColor(inside).rgb(), ToastStyle::background(ToastKind::Ok).rgb());
        QCOMPARE(image.pixelColor(5, 5).rgb(), theme().surface.rgb());
    }

    void colours()
    {
        // In a full run this follows the dark row above, so these values have to hold with the
        // dark theme active.
        QCOMPARE(ToastStyle::background(ToastKind::Info).rgba(), 0xFF1C2230u);
        QCOMPARE(ToastStyle::background(ToastKind::Ok).rgba(), 0xFF3E7B5Cu);
        QCOMPARE(ToastStyle::background(ToastKind::Warn).rgba(), 0xFFA9782Bu);
        QCOMPARE(ToastStyle::background(ToastKind::Error).rgba(), 0xFFB23A2Eu);
        QCOMPARE(ToastStyle::actionColor().rgba(), 0xFFE8D3A2u);
    }
};

QTEST_MAIN(TestToastHost)
#include "tst_toast_host.moc"
