/*
 * Exercises the widget kit from both ends: plain functions such as initials and usageLevel run
 * against tables of inputs, while real widgets are built, shown, clicked and read back. Widgets
 * report through callbacks that write to local counters or variables, which the test then
 * compares. The picker tests go furthest, following a value from the button text through the
 * opened menu to the callback, and comparing the painted face with the widget's pixels. The
 * animation clock is reached through a shared instance, so its test waits for it to fall idle.
 */
#include "tests/support/bare_names.h"
#include "ui/kit/anim.h"
#include "ui/kit/dropdown.h"
#include "ui/kit/style.h"
#include "ui/kit/tour_keys.h"
#include "ui/kit/widgets.h"

#include <QPainter>
#include <QtTest>

#include <cmath>
#include <limits>

// Qt Test runs each private slot as a test and calls a slot of the same name plus _data first to
// fill its table. QFETCH finds a column by its name and type, so both must match the addColumn
// call.
class TstWidgets : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void initials_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("out");
    QTest::newRow("blanks") << "   " << "?";
    QTest::newRow("empty") << "" << "?";
    QTest::newRow("one word") << "bob" << "BO";
    QTest::newRow("one letter") << "x" << "X";
    QTest::newRow("hyphen") << "mary-ann" << "MA";
    QTest::newRow("underscore") << "tech_lead" << "TL";
    QTest::newRow("blanks between") << "  ada   lovelace " << "AL";
    QTest::newRow("diaeresis") << QStringLiteral("ölaf ünal") << QStringLiteral("ÖÜ");
    // The fox takes two UTF-16 units. Cutting after two units would return the emoji alone, so
    // this row requires counting whole characters: the fox, then F.
    QTest::newRow("emoji first") << QStringLiteral("🦊fox") << QStringLiteral("🦊F");
    // A flag is two code points, four UTF-16 units in all, yet counts as one letter here. The T
    // comes from the second word.
    QTest::newRow("flag emoji") << QStringLiteral("🇨🇳 team") << QStringLiteral("🇨🇳T");
    // The accent is a separate code point after the e. It has to stay with its base letter and
    // must not use up the second place, which belongs to M.
    QTest::newRow("combining mark") << QStringLiteral("e\u0301mile") << QStringLiteral("E\u0301M");
    QTest::newRow("chinese") << QStringLiteral("张三") << QStringLiteral("张三");
    // What draws as nothing is no letter of a name.
    QTest::newRow("reordering mark") << QStringLiteral("Invoice \u202Egnp.exe") << "IG";
    QTest::newRow("zero-width space first") << QStringLiteral("\u200Bbob") << "BO";
    QTest::newRow("joiners inside") << QStringLiteral("r\u200Co\u200Dse") << "RO";
    QTest::newRow("byte-order mark") << QStringLiteral("\uFEFFada lovelace") << "AL";
    // Only the escape character itself is dropped. The rest of the sequence is visible text, so
    // the first two characters left are "[" and "3".
    QTest::newRow("escape character") << QStringLiteral("\x1b[31mred") << "[3";
  }
  void initials() {
    QFETCH(QString, name);
    QFETCH(QString, out);
    // The leading :: is needed because the slot has the same name as the function under test.
    // Without it the lookup would stop at the member, which takes no arguments.
    QCOMPARE(::initials(name), out);
  }

  void usageLevel_data() {
    QTest::addColumn<double>("percent");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("tone");
    QTest::addColumn<QString>("tooltip");
    const int acc = int(UsageLevel::Tone::Accent), amb = int(UsageLevel::Tone::Amber), red = int(UsageLevel::Tone::Red);
    // The tone follows the exact value and the tooltip the rounded one: 79.6 reads "80%" but is
    // still below the amber limit of 80.
    QTest::newRow("79.6") << 79.6 << 79.6 << acc << "80%";
    QTest::newRow("80") << 80.0 << 80.0 << amb << "80%";
    QTest::newRow("95") << 95.0 << 95.0 << red << "95%";
    QTest::newRow("140") << 140.0 << 100.0 << red << "100%";
    QTest::newRow("-5") << -5.0 << 0.0 << acc << "0%";
    // 12.5 tells rounding half up from rounding to even, which would give 12.
    QTest::newRow("half up") << 12.5 << 12.5 << acc << "13%";
    QTest::newRow("zero") << 0.0 << 0.0 << acc << "0%";
    // NaN compares false with every number, so plain range checks would let it through. It has to
    // end as 0 with the accent tone.
    QTest::newRow("nan") << std::nan("") << 0.0 << acc << "0%";
    QTest::newRow("+inf") << std::numeric_limits<double>::infinity() << 100.0 << red << "100%";
    QTest::newRow("-inf") << -std::numeric_limits<double>::infinity() << 0.0 << acc << "0%";
  }
  void usageLevel() {
    QFETCH(double, percent);
    QFETCH(double, value);
    QFETCH(int, tone);
    QFETCH(QString, tooltip);
    const UsageLevel l = ::usageLevel(percent);
    QCOMPARE(l.value, value);
    QCOMPARE(int(l.tone), tone);
    QCOMPARE(l.tooltip, tooltip);
    // The bar gets the raw percentage, not the clamped value, and must arrive at the same tooltip
    // by itself.
    UsageBar bar(percent);
    QCOMPARE(bar.toolTip(), tooltip);
  }

  void avatarGlyphs_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("glyph");
    QTest::newRow("claude") << "claude" << QStringLiteral("✳");
    QTest::newRow("codex") << "codex" << QStringLiteral("◎");
    QTest::newRow("gemini") << "gemini" << QStringLiteral("✦");
    QTest::newRow("api") << "api" << QStringLiteral("⚙");
    QTest::newRow("custom") << "custom" << QStringLiteral("▸");
    // An unknown type has no glyph. QString compares null and empty as equal, so either result
    // passes.
    QTest::newRow("openai") << "openai" << QString();
    QTest::newRow("none") << "" << QString();
  }
  void avatarGlyphs() {
    QFETCH(QString, type);
    QFETCH(QString, glyph);
    Avatar a(QStringLiteral("Ada"), Palette::slot(1), 32, type);
    QCOMPARE(a.glyph(), glyph);
  }

  void avatarSlot_missingTypeIsClaude() {
    // No type at all falls back to the claude glyph, whereas a type that is given but unknown, as
    // below, leaves the glyph empty. The returned avatar is held by the unique_ptr, which deletes
    // it.
    std::unique_ptr<Avatar> a(Avatar::slot(QStringLiteral("Lead"), 7, std::nullopt));
    QCOMPARE(a->glyph(), QStringLiteral("✳"));
    std::unique_ptr<Avatar> b(Avatar::slot(QStringLiteral("Lead"), 7, QStringLiteral("openai")));
    QCOMPARE(b->glyph(), QString());
  }

  void connBadge_data() {
    QTest::addColumn<QVariant>("status");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRgb>("color");
    QTest::newRow("connected") << QVariant(QStringLiteral("connected")) << "online" << StatusColor::green().rgba();
    QTest::newRow("disconnected") << QVariant(QStringLiteral("disconnected")) << "offline" << StatusColor::grey().rgba();
    QTest::newRow("none") << QVariant() << "offline" << StatusColor::grey().rgba();
  }
  void connBadge() {
    QFETCH(QVariant, status);
    QFETCH(QString, text);
    QFETCH(QRgb, color);
    // An invalid QVariant in the table stands for a missing status and becomes nullopt here, since
    // a string column could not tell missing from empty.
    std::unique_ptr<PillBadge> b(::connBadge(status.isValid() ? std::optional<QString>(status.toString()) : std::nullopt));
    QCOMPARE(b->text(), text);
    QCOMPARE(b->color().rgba(), color);
  }

  void taskBadge_tooltipAndColour() {
    std::unique_ptr<PillBadge> b(::taskBadge(QStringLiteral("working")));
    QCOMPARE(b->toolTip(), QStringLiteral("task_state: working"));
    QCOMPARE(b->color().rgba(), StatusColor::blue().rgba());
  }

  void badge_tapAndTooltip() {
    int taps = 0;
    PillBadge b(QStringLiteral("3 open"), StatusColor::amber(), QStringLiteral("open items"), [&] { ++taps; });
    b.show();
    QCOMPARE(b.toolTip(), QStringLiteral("open items"));
    QCOMPARE(b.cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(&b, Qt::LeftButton);
    QCOMPARE(taps, 1);
    PillBadge plain(QStringLiteral("x"), StatusColor::amber());
    QCOMPARE(plain.cursor().shape(), Qt::ArrowCursor);
  }

  void pick_data() {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("selected");
    // An invalid QVariant is a value like the others: it matches the "All" item, so that label
    // wins over the hint and counts as a selection.
    QTest::newRow("none selects the none item") << QVariant() << "Pick" << "All" << true;
    QTest::newRow("value") << QVariant(2) << "Pick" << "Two" << true;
    QTest::newRow("no match shows hint") << QVariant(9) << "Pick" << "Pick" << false;
    QTest::newRow("no match no hint") << QVariant(9) << "" << "" << false;
  }
  void pick() {
    QFETCH(QVariant, value);
    QFETCH(QString, hint);
    QFETCH(QString, text);
    QFETCH(bool, selected);
    const QList<PickItem> items{{QVariant(), QStringLiteral("All")}, {1, QStringLiteral("One")}, {2, QStringLiteral("Two")}};
    Pick p(value, items, [](const QVariant &) {}, hint);
    QCOMPARE(p.buttonText(), text);
    QCOMPARE(p.hasSelection(), selected);
  }

  void pick_labelOfAndChoosing() {
    QWidget win;
    win.resize(500, 400);
    QVariant chosen;
    const QList<PickItem> items{{1, QStringLiteral("One long label")}, {2, QStringLiteral("Two")}};
    // The list holding 2 asks for a divider at the item with that value, which is checked on the
    // second row below. The last function may replace the button's label.
    auto *p = new Pick(1, items, [&](const QVariant &v) { chosen = v; }, {}, {QVariant(2)},
                       [](const QVariant &v) -> std::optional<QString> {
                         // Only value 1 gets a short label. The button then shows "One" although
                         // the item's own label is "One long label".
                         return v.toInt() == 1 ? std::optional<QString>(QStringLiteral("One")) : std::nullopt;
                       },
                       &win);
    p->setGeometry(20, 20, 200, 30);
    win.show();
    QCOMPARE(p->buttonText(), QStringLiteral("One"));
    DropdownMenu *m = p->button()->showDropdown();
    QVERIFY(m);
    QCOMPARE(m->rows().size(), 2);
    QVERIFY(m->rows().at(0)->selected());
    QVERIFY(m->rows().at(1)->item().divider);
    QTest::mouseClick(m->rows().at(1), Qt::LeftButton);
    QCOMPARE(chosen, QVariant(2));
  }

  // A list that paints its rows' pickers (the plan's tasks) draws the very face of a boxed Pick:
  // one kind of drop-down on a card.
  void paintedPickFaceIsThePicksFace() {
    QWidget host;
    auto *pick = new Pick(QStringLiteral("b"), {{QStringLiteral("a"), QStringLiteral("pending")}, {QStringLiteral("b"), QStringLiteral("in progress")}},
                          [](const QVariant &) {});
    QWidget *box = boxed(pick, &host);
    box->resize(150, box->sizeHint().height());
    host.resize(200, 80);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    const QImage widget = box->grab().toImage();
    QImage painted(widget.size(), QImage::Format_ARGB32_Premultiplied);
    // With the ratio set before painting, the painter works in the same logical coordinates as the
    // widget, so both images line up on scaled screens too.
    painted.setDevicePixelRatio(widget.devicePixelRatio());
    // A new QImage holds undefined pixels. Filling it with the window colour gives the face the
    // background that the grabbed widget has.
    painted.fill(box->palette().color(QPalette::Window));
    {
      QPainter p(&painted);
      paintPickFace(p, QRectF(QPointF(0, 0), QSizeF(box->size())), QStringLiteral("in progress"), true, true, false);
    }
    const QImage a = widget.convertToFormat(QImage::Format_ARGB32);
    const QImage b = painted.convertToFormat(QImage::Format_ARGB32);
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x) {
        const QColor ca = a.pixelColor(x, y), cb = b.pixelColor(x, y);
        // A pixel counts as differing when its three channel differences add up to more than 60,
        // so 20 + 20 + 20 still passes. This tolerates small antialiasing differences.
        differing += std::abs(ca.red() - cb.red()) + std::abs(ca.green() - cb.green()) + std::abs(ca.blue() - cb.blue()) > 60;
      }
    // Fewer than one pixel in a hundred may differ. For an image of 150 by 30 the limit is 45, so
    // 44 pass and 45 fail.
    QVERIFY2(differing < a.width() * a.height() / 100, qPrintable(QString::number(differing)));
  }

  void pick_withoutOnChangedDoesNotOpen() {
    QWidget win;
    win.resize(300, 300);
    // The empty third argument is the change callback. Without it the picker is disabled even
    // though value 1 matches an item.
    auto *p = new Pick(1, {{1, QStringLiteral("One")}}, {}, {}, {}, {}, &win);
    win.show();
    QVERIFY(!p->isPickEnabled());
    QVERIFY(!p->button()->tappable());
    QVERIFY(!p->button()->showDropdown());
  }

  void pressable_tapsAndAnimationClockGoesIdle() {
    int taps = 0;
    Pressable p(new QWidget, [&] { ++taps; });
    p.resize(80, 30);
    p.show();
    // Press and release are sent separately so that the pressed state and the running clock can be
    // seen between them.
    QTest::mousePress(&p, Qt::LeftButton);
    QVERIFY(p.pressed());
    QVERIFY(AnimationClock::instance().running());
    QTest::mouseRelease(&p, Qt::LeftButton);
    QCOMPARE(taps, 1);
    // The release animation needs time to end, so this keeps processing events until the clock
    // stops instead of checking once.
    QTRY_VERIFY(!AnimationClock::instance().running());
    QCOMPARE(AnimationClock::instance().liveCount(), 0);
  }

  void cardBox_carriesItsTourKey() {
    // The key is declared outside the block so that it outlives the card. Once the card is
    // destroyed the key must have let go of it, or it would keep a dangling pointer.
    TourKey key("card");
    {
      CardBox card(QStringLiteral("Plan"), nullptr, new QWidget, {14, 12, 14, 12}, &key);
      QCOMPARE(key.widget(), &card);
    }
    QVERIFY(!key.isAttached());
  }

  void hoverInk_withoutTapReactsToNothing() {
    HoverInk ink(new QWidget);
    QCOMPARE(ink.cursor().shape(), Qt::ArrowCursor);
    int taps = 0;
    HoverInk tappable(new QWidget, [&] { ++taps; });
    tappable.resize(40, 20);
    tappable.show();
    QCOMPARE(tappable.cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(&tappable, Qt::LeftButton);
    QCOMPARE(taps, 1);
  }
};

// The macro supplies main with the application object that widgets need. The .moc include after it
// is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TstWidgets)
#include "tst_widgets.moc"
