/*
 * Checks the dropdown from its arithmetic up to its behaviour in a window. The first tests feed
 * numbers to the placement and width functions, with no widget involved. The later ones open menus
 * from trigger buttons and pick, dismiss or hover entries, and the last looks at the overlay layer
 * above the window's other content. Closing a menu is animated and its deletion deferred, so these
 * tests finish the animations and send the deferred deletes before asking whether it is gone.
 */
#include "ui/kit/dropdown.h"
#include "ui/kit/style.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QtTest>

class TstDropdown : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Rows give the input first and the expected placement after it. In the rows that open downward
  // the anchor is 6 below the trigger: its bottom at 50 + 24 = 74 gives 80. A limit of 510 from
  // there ends at 590, which is 10 short of the 600 high overlay.
  void placement_data() {
    QTest::addColumn<QRectF>("trigger");
    QTest::addColumn<QSizeF>("overlay");
    QTest::addColumn<int>("items");
    QTest::addColumn<double>("menuWidth");
    QTest::addColumn<bool>("match");
    QTest::addColumn<double>("required");
    QTest::addColumn<bool>("upward");
    QTest::addColumn<double>("maxHeight");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("anchorY");
    // Room below 100, above 300, natural height 3*32+12 = 108: opens upward, at most 300 high.
    QTest::newRow("near bottom opens up") << QRectF(100, 316, 40, 24) << QSizeF(800, 456) << 3 << 160.0 << false << 36.0
                                          << true << 308.0 << 160.0 << 100.0 << 310.0;
    QTest::newRow("plenty below opens down") << QRectF(100, 50, 40, 24) << QSizeF(800, 600) << 3 << 160.0 << false
                                             << 36.0 << false << 510.0 << 160.0 << 100.0 << 80.0;
    // Only 36 is free below the trigger and 20 above, but the limit does not fall under 60, so the
    // menu stays usable and scrolls.
    QTest::newRow("both rooms tiny keep 60") << QRectF(100, 20, 40, 24) << QSizeF(800, 80) << 5 << 160.0 << false << 36.0
                                             << false << 60.0 << 160.0 << 100.0 << 50.0;
    // The trigger's middle, 620, lies right of the overlay's middle, 400. The menu therefore ends
    // at the trigger's right edge: 640 - 160 = 480.
    QTest::newRow("right half aligns right edge") << QRectF(600, 50, 40, 24) << QSizeF(800, 600) << 2 << 160.0 << false
                                                  << 36.0 << false << 510.0 << 160.0 << 480.0 << 80.0;
    // Aligned to the trigger the menu would start at 800 - 160 = 640 and touch the edge; keeping
    // 12 free moves it to 628.
    QTest::newRow("right edge keeps 12") << QRectF(770, 50, 30, 24) << QSizeF(800, 600) << 2 << 160.0 << false << 36.0
                                         << false << 510.0 << 160.0 << 628.0 << 80.0;
    QTest::newRow("label widens menu") << QRectF(20, 50, 40, 24) << QSizeF(800, 600) << 2 << 160.0 << false << 300.0
                                       << false << 510.0 << 300.0 << 20.0 << 80.0;
    // The label asks for 900, but a 400 wide overlay allows 400 - 24 = 376, which leaves 12 on
    // either side.
    QTest::newRow("never beyond window less 24") << QRectF(20, 50, 40, 24) << QSizeF(400, 600) << 2 << 160.0 << false
                                                 << 900.0 << false << 510.0 << 376.0 << 12.0 << 80.0;
    // Matching the width takes the trigger's 180 over the asked 160 and keeps the left edges
    // together, even in the right half.
    QTest::newRow("picker matches trigger left") << QRectF(600, 50, 180, 24) << QSizeF(800, 600) << 2 << 160.0 << true
                                                 << 36.0 << false << 510.0 << 180.0 << 600.0 << 80.0;
    // From 700 a width of 180 would reach 880, so the left edge moves back to 800 - 12 - 180 =
    // 608.
    QTest::newRow("picker clamped to window") << QRectF(700, 50, 180, 24) << QSizeF(800, 600) << 2 << 160.0 << true
                                              << 36.0 << false << 510.0 << 180.0 << 608.0 << 80.0;
    QTest::newRow("left edge clamps to 12") << QRectF(2, 50, 30, 24) << QSizeF(800, 600) << 2 << 160.0 << false << 36.0
                                            << false << 510.0 << 160.0 << 12.0 << 80.0;
  }
  void placement() {
    QFETCH(QRectF, trigger);
    QFETCH(QSizeF, overlay);
    QFETCH(int, items);
    QFETCH(double, menuWidth);
    QFETCH(bool, match);
    QFETCH(double, required);
    QFETCH(bool, upward);
    QFETCH(double, maxHeight);
    QFETCH(double, width);
    QFETCH(double, left);
    QFETCH(double, anchorY);
    MenuPlacementInput in;
    in.trigger = trigger;
    in.overlay = overlay;
    in.itemCount = items;
    in.menuWidth = menuWidth;
    in.matchWidth = match;
    in.requiredWidth = required;
    const MenuPlacement p = placeMenu(in);
    QCOMPARE(p.upward, upward);
    QCOMPARE(p.maxHeight, maxHeight);
    QCOMPARE(p.width, width);
    QCOMPARE(p.left, left);
    QCOMPARE(p.anchorY, anchorY);
    // Holds in every row: a menu takes its natural height until the limit cuts it.
    QCOMPARE(p.height, std::min(p.naturalHeight, p.maxHeight));
  }

  void requiredWidth_grows() {
    // With no entries only the fixed part of the width is left.
    QCOMPARE(requiredMenuWidth({}), 36.0);
    GlassDropdownItem a{1, QStringLiteral("Short"), {}, {}, true, false};
    GlassDropdownItem b = a;
    b.icon = QStringLiteral("check");
    // Subtracting two widths with the same label cancels the text, whose width depends on the
    // font, and leaves just the share of the icon.
    QCOMPARE(requiredMenuWidth({b}) - requiredMenuWidth({a}), 20.0);
  }

  // Covers three triggers that must refuse: one without entries, a disabled icon and a disabled
  // custom child. Each returns null from showDropdown(), so callers have to check the result.
  void emptyOrDisabledTriggerDoesNotOpen() {
    QWidget win;
    win.resize(400, 300);
    auto *empty = new GlassDropdownButton(&win);
    auto *disabled = new GlassDropdownButton(&win);
    disabled->setItems({{1, QStringLiteral("One"), {}, {}, true, false}});
    disabled->setEnabledFlag(false);
    auto *face = new QLabel(QStringLiteral("face"));
    auto *disabledChild = new GlassDropdownButton(&win);
    disabledChild->setChild(face);
    disabledChild->setItems({{1, QStringLiteral("One"), {}, {}, true, false}});
    disabledChild->setEnabledFlag(false);
    win.show();
    // A disabled child trigger is drawn faded; a disabled icon trigger is not.
    auto *fx = qobject_cast<QGraphicsOpacityEffect *>(face->graphicsEffect());
    QVERIFY(fx);
    QCOMPARE(fx->opacity(), 0.45);
    QVERIFY(!disabled->graphicsEffect());
    QVERIFY(!disabledChild->showDropdown());
    QCOMPARE(disabledChild->cursor().shape(), Qt::ArrowCursor);
    QVERIFY(!empty->tappable());
    QCOMPARE(empty->cursor().shape(), Qt::ArrowCursor);
    QVERIFY(!empty->showDropdown());
    QVERIFY(!disabled->showDropdown());
    QTest::mouseClick(empty, Qt::LeftButton);
    // Neither the direct calls nor the click may have left anything on the overlay layer.
    QVERIFY(OverlayLayer::of(&win)->entries().isEmpty());
  }

  void menuChoosesClosesAndMarksSelection() {
    QWidget win;
    win.resize(600, 500);
    auto *btn = new GlassDropdownButton(&win);
    btn->setGeometry(20, 20, 34, 34);
    QVariant chosen;
    int calls = 0;
    btn->setItems({{1, QStringLiteral("Rename"), QStringLiteral("check"), {}, true, false},
                   {2, QStringLiteral("Archive"), {}, {}, false, false},
                   {3, QStringLiteral("Delete"), QStringLiteral("close"), StatusColor::red(), true, true}});
    // The selection goes by the entry's value and not by its position: value 1 marks row 0.
    btn->setValue(1);
    btn->setOnChanged([&](const QVariant &v) {
      chosen = v;
      ++calls;
    });
    win.show();
    QTest::mouseClick(btn, Qt::LeftButton);
    DropdownMenu *m = btn->openMenu();
    QVERIFY(m);
    QCOMPARE(m->rows().size(), 3);
    QVERIFY(m->rows().at(0)->selected());
    QVERIFY(!m->rows().at(1)->selected());
    // A disabled entry keeps the menu open.
    QTest::mouseClick(m->rows().at(1), Qt::LeftButton);
    // The click on the disabled entry must not reach the callback.
    QCOMPARE(calls, 0);
    QVERIFY(btn->openMenu());
    // A red entry keeps its red label when hovered; its icon turns to the accent.
    auto *red = m->rows().at(2);
    // The event is sent directly instead of moving a pointer, so the hover does not depend on
    // where the real mouse is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(red, &enter);
    QVERIFY(red->active());
    QCOMPARE(red->labelColor().rgba(), StatusColor::red().rgba());
    QCOMPARE(red->iconColor().rgba(), theme().accent.rgba());
    QTest::mouseClick(red, Qt::LeftButton);
    QCOMPARE(calls, 1);
    QCOMPARE(chosen, QVariant(3));
    // The order matters: the closing animation has to end before the menu can be up for deletion,
    // and only the delete event then clears openMenu().
    AnimationClock::instance().finishAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!btn->openMenu());
  }

  void valueMatchingNoEntryMarksNone_andEscapeDismisses() {
    QWidget win;
    win.resize(600, 500);
    auto *btn = new GlassDropdownButton(&win);
    btn->setGeometry(500, 400, 34, 34);
    int calls = 0;
    btn->setItems({{1, QStringLiteral("One"), {}, {}, true, false}, {2, QStringLiteral("Two"), {}, {}, true, false}});
    // No entry has this value, so no row may be marked, not even the first as a fallback.
    btn->setValue(7);
    btn->setOnChanged([&](const QVariant &) { ++calls; });
    win.show();
    DropdownMenu *m = btn->showDropdown();
    QVERIFY(m);
    for (auto *r : m->rows())
      QVERIFY(!r->selected());
    // The trigger ends at 434 in a 500 high window and sits right of its middle, so the menu opens
    // upward and aligns to the right.
    QVERIFY(m->placement().upward);
    QVERIFY(m->placement().rightAligned);
    QTest::keyClick(m, Qt::Key_Escape);
    AnimationClock::instance().finishAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!btn->openMenu());
    QCOMPARE(calls, 0);
    // A click on the barrier closes without choosing too.
    m = btn->showDropdown();
    // The menu widget itself takes clicks beside its rows; (5, 5) is far from the panel, which
    // sits near the bottom right.
    QTest::mouseClick(m, Qt::LeftButton, {}, QPoint(5, 5));
    AnimationClock::instance().finishAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!btn->openMenu());
    QCOMPARE(calls, 0);
  }

  // A window has one overlay layer, created on first use and returned again afterwards.
  void overlayLayer_staysOnTopAndLetsClicksThroughOutsideEntries() {
    QWidget win;
    win.resize(400, 300);
    OverlayLayer *layer = OverlayLayer::of(&win);
    QCOMPARE(OverlayLayer::of(&win), layer);
    auto *popup = new QWidget;
    popup->setGeometry(10, 10, 50, 50);
    layer->addEntry(popup, false);
    win.show();
    auto *late = new QWidget(&win);
    late->show();
    // Qt draws the last child on top. The new widget was added after the layer, so the layer has
    // to put itself last again.
    QCOMPARE(win.children().last(), layer);
    // The mask covers the entries only. Outside it the layer does not take the mouse, so widgets
    // beneath stay clickable.
    QVERIFY(layer->mask().contains(QPoint(20, 20)));
    QVERIFY(!layer->mask().contains(QPoint(200, 200)));
    // Deleted without telling the layer first. The layer has to notice, and hides once its last
    // entry is gone.
    delete popup;
    QVERIFY(layer->isHidden());
  }
};

QTEST_MAIN(TstDropdown)
#include "tst_dropdown.moc"
