/*
 * Checks font choice, palette colours, button styling and theme switching. AppFonts keeps its
 * platform, installed families and chosen fonts between calls, so the font tests set those first,
 * then choose an id and read back what was resolved. The theme manager is shared too, and the test
 * that switches it puts the earlier theme back. Table-driven tests get their rows from the slot of
 * the same name ending in _data. Many expected colours are fixed ARGB values, so changing a
 * palette entry means changing its row here.
 */
#include "ui/kit/style.h"

#include <QApplication>
#include <QtTest>

class TstStyle : public QObject {
  Q_OBJECT
private:
  // Kept out of the slots section, because QtTest would run a private slot as a test of its own.
  static QStringList ids(const QList<AppFont> &fonts) {
    QStringList out;
    for (const AppFont &f : fonts)
      out.append(f.id);
    return out;
  }

private Q_SLOTS:
  // QtTest calls this before each test function and again before each data row, so a platform or
  // font chosen by one row cannot reach the next. Passing nullopt clears the installed set and
  // both choices.
  void init() {
    AppFonts::setPlatform(QStringLiteral("mac"));
    AppFonts::setInstalled(std::nullopt);
    AppFonts::use(std::nullopt);
    AppFonts::useLatin(std::nullopt);
  }

  void noInstalledSet_offersEveryMacFont() {
    // These counts pin the size of the mac tables: adding or removing a mac font has to change
    // them. The Latin count takes in the "same" entry if the table offers it as a choice.
    QCOMPARE(AppFonts::offered().size(), 10);
    QCOMPARE(AppFonts::latinOffered().size(), 13);
    for (const AppFont &f : AppFonts::offered())
      QVERIFY(f.platforms.contains(QStringLiteral("mac")));
    QVERIFY(!ids(AppFonts::offered()).contains(QStringLiteral("noto-serif")));
    QVERIFY(!ids(AppFonts::latinOffered()).contains(QStringLiteral("win-segoe")));
  }

  void use_data() {
    QTest::addColumn<QStringList>("installed");  // empty: no set reported
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("picked");
    // Songti's family is missing from this set, so asking for songti gives heiti, even though
    // Kaiti SC is installed as well.
    const QStringList noSongti{QStringLiteral("PingFang SC"), QStringLiteral("Kaiti SC")};
    // No offered family matches this set, so the lookup goes back to the whole table: kaiti is
    // still found there, and an unknown id ends at songti.
    const QStringList noCjk{QStringLiteral("Arial")};
    QTest::newRow("lacks songti, has pingfang") << noSongti << "mac" << "songti" << "heiti";
    QTest::newRow("none installed, kaiti from whole table") << noCjk << "mac" << "kaiti" << "kaiti";
    QTest::newRow("none installed, unknown id") << noCjk << "mac" << "nope" << "songti";
    QTest::newRow("no set, known id") << QStringList() << "mac" << "libian" << "libian";
    QTest::newRow("linux, noto installed") << QStringList{QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Serif CJK SC")}
                                           << "linux" << "songti" << "noto-serif";
    QTest::newRow("linux, sans chosen") << QStringList{QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Serif CJK SC")}
                                        << "linux" << "noto-sans" << "noto-sans";
  }
  void use() {
    QFETCH(QStringList, installed);
    QFETCH(QString, platform);
    QFETCH(QString, id);
    QFETCH(QString, picked);
    AppFonts::setPlatform(platform);
    // An empty row becomes nullopt, meaning no set was reported, which differs from a reported set
    // that is empty. With nullopt a known id such as libian is taken as it is.
    AppFonts::setInstalled(installed.isEmpty() ? std::nullopt
                                               : std::optional<QSet<QString>>(QSet<QString>(installed.begin(), installed.end())));
    AppFonts::use(id);
    QCOMPARE(AppFonts::current().id, picked);
  }

  void useLatin_data() {
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("picked");
    // Having no installed set does not lift the platform limit: win-segoe is refused on mac and
    // the choice stays at "same".
    QTest::newRow("windows font on mac") << QStringList() << "win-segoe" << "same";
    QTest::newRow("georgia, no set") << QStringList() << "georgia" << "georgia";
    QTest::newRow("georgia installed") << QStringList{QStringLiteral("Georgia")} << "georgia" << "georgia";
    QTest::newRow("georgia missing") << QStringList{QStringLiteral("Didot")} << "georgia" << "same";
  }
  void useLatin() {
    QFETCH(QStringList, installed);
    QFETCH(QString, id);
    QFETCH(QString, picked);
    AppFonts::setInstalled(installed.isEmpty() ? std::nullopt
                                               : std::optional<QSet<QString>>(QSet<QString>(installed.begin(), installed.end())));
    AppFonts::useLatin(id);
    QCOMPARE(AppFonts::latin().id, picked);
  }

  void serifAndFallbacks() {
    // With "same", the serif family is the chosen CJK font and the fallbacks are that font's own
    // list. A separate Latin font goes in front, and the CJK family moves to the head of the
    // fallbacks: Didot, then Kaiti SC, then the rest. Losing that step would leave Chinese text
    // without its chosen font.
    AppFonts::use(QStringLiteral("kaiti"));
    AppFonts::useLatin(QStringLiteral("same"));
    QCOMPARE(AppFonts::serif(), QStringLiteral("Kaiti SC"));
    QCOMPARE(AppFonts::serifFallback(), AppFonts::current().fallbacks);
    AppFonts::useLatin(QStringLiteral("didot"));
    QCOMPARE(AppFonts::serif(), QStringLiteral("Didot"));
    QCOMPARE(AppFonts::serifFallback().first(), QStringLiteral("Kaiti SC"));
    QCOMPARE(AppFonts::serifFallback().mid(1), AppFonts::current().fallbacks);
    const QFont t = AppFonts::title(19);
    QCOMPARE(t.families().first(), QStringLiteral("Didot"));
    QCOMPARE(t.weight(), QFont::DemiBold);
  }

  void linuxLoad_offersInstalledFamiliesOnly() {
    // Reads the fonts of the machine running the test, and the next line expects that machine to
    // be Linux. If none of the table's families is installed, the loop has nothing to check.
    AppFonts::loadAvailableFonts();
    QCOMPARE(AppFonts::platform(), QStringLiteral("linux"));
    for (const AppFont &f : AppFonts::offered())
      QVERIFY2(AppFonts::installed()->contains(f.family), qPrintable(f.family));
    // "same" needs no family of its own, so it leads the Latin list whatever is installed.
    QVERIFY(ids(AppFonts::latinOffered()).startsWith(QStringLiteral("same")));
  }

  void paletteSlot_data() {
    QTest::addColumn<qint64>("id");
    QTest::addColumn<QRgb>("argb");
    // The slot is the last decimal digit of the id without its sign: 3, -13 and -3 all give slot
    // 3. A plain C++ remainder would give -3 for -13, which cannot index a table. The qint64 casts
    // are needed because QtTest checks that a value has its column's exact type.
    QTest::newRow("3") << qint64(3) << QRgb(0xFFB0602F);
    QTest::newRow("-13") << qint64(-13) << QRgb(0xFFB0602F);
    QTest::newRow("-3") << qint64(-3) << QRgb(0xFFB0602F);
    QTest::newRow("0") << qint64(0) << QRgb(0xFF2E5A87);
    QTest::newRow("10") << qint64(10) << QRgb(0xFF2E5A87);
    QTest::newRow("9") << qint64(9) << QRgb(0xFFB23A2E);
    // The smallest qint64 has no positive counterpart in the same type, so negating it before the
    // remainder would overflow.
    QTest::newRow("min") << std::numeric_limits<qint64>::min() << QRgb(0xFF4A6E8F);  // |...808| mod 10 = 8
    QTest::newRow("max") << std::numeric_limits<qint64>::max() << QRgb(0xFF5B4E8C);  // ...807 mod 10 = 7
  }
  void paletteSlot() {
    QFETCH(qint64, id);
    QFETCH(QRgb, argb);
    QCOMPARE(Palette::slot(id).rgba(), argb);
  }

  void paletteTask_data() {
    QTest::addColumn<QString>("state");
    QTest::addColumn<QRgb>("argb");
    QTest::newRow("working") << "working" << StatusColor::blue().rgba();
    QTest::newRow("review") << "done_pending_review" << StatusColor::purple().rgba();
    QTest::newRow("feedback") << "addressing_feedback" << StatusColor::orange().rgba();
    QTest::newRow("approved") << "approved" << StatusColor::green().rgba();
    QTest::newRow("released") << "released" << StatusColor::grey().rgba();
    // State names are matched by exact case; an unmatched or empty name gives grey rather than an
    // error.
    QTest::newRow("case") << "Working" << StatusColor::grey().rgba();
    QTest::newRow("empty") << "" << StatusColor::grey().rgba();
  }
  void paletteTask() {
    QFETCH(QString, state);
    QFETCH(QRgb, argb);
    QCOMPARE(Palette::task(state).rgba(), argb);
  }

  void onColour_data() {
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QRgb>("on");
    QTest::newRow("gold is light") << QColor::fromRgba(0xFFC9A96E) << QRgb(0xFF1C2230);
    QTest::newRow("navy is dark") << QColor::fromRgba(0xFF1F3A5F) << QRgb(0xFFFFFDF8);
    QTest::newRow("white") << QColor(Qt::white) << QRgb(0xFF1C2230);
  }
  void onColour() {
    QFETCH(QColor, color);
    QFETCH(QRgb, on);
    QCOMPARE(AppButtons::on(color).rgba(), on);
  }

  void onColour_luminanceExactlyPointFour_isLightText() {
    // Find a grey whose luminance is as close to 0.4 as 8-bit channels allow, then check the
    // rule is "greater than": the boundary itself gives the light foreground.
    QColor at;
    // Walks the greys from black upwards and keeps the last one not above 0.4, which relies on
    // luminance rising with v.
    for (int v = 0; v < 256; ++v) {
      const QColor c(v, v, v);
      if (relativeLuminance(c) > 0.4)
        break;
      at = c;
    }
    QVERIFY(relativeLuminance(at) <= 0.4);
    QCOMPARE(AppButtons::on(at).rgba(), QRgb(0xFFFFFDF8));
  }

  void buttonStates() {
    const QColor c = QColor::fromRgba(0xFF1F3A5F);
    // The flags are hovered, pressed, focused, disabled in that order. Pressed also sets hovered,
    // as a real press does, so the checks show that pressed wins: alpha is 46 (0.18 * 255 = 45.9),
    // not the 23 of hover alone.
    ButtonState pressed{true, true, false, false};
    ButtonState hovered{true, false, false, false};
    ButtonState focused{false, false, true, false};
    ButtonState disabled{true, true, false, true};
    QCOMPARE(AppButtons::wash(c, pressed).alpha(), qRound(0.18 * 255));
    QCOMPARE(AppButtons::wash(c, hovered).alpha(), qRound(0.09 * 255));
    QCOMPARE(AppButtons::wash(c, focused).alpha(), qRound(0.09 * 255));
    QCOMPARE(AppButtons::wash(c, {}).alpha(), 0);
    // Disabled wins over pressed and hovered.
    QCOMPARE(AppButtons::fill(c, disabled).alpha(), qRound(0.35 * 255));
    QVERIFY(AppButtons::fill(c, pressed).lightness() < c.lightness());
    QVERIFY(AppButtons::fill(c, hovered).lightness() > c.lightness());
    QVERIFY(!AppButtons::outlinedColored(std::nullopt).has_value());
    QVERIFY(AppButtons::outlinedColored(c).has_value());
    // Outlined border: hover colour while hovered, else the colour at 0.6.
    const ButtonStyle o = AppButtons::outlined(c);
    QCOMPARE(o.look(hovered).border.rgba(), QRgb(0xFFA8864A));
    QCOMPARE(o.look({}).border.alpha(), qRound(0.6 * 255));
    const ButtonStyle f = AppButtons::filled(c);
    QCOMPARE(f.look(hovered).elevation, 2.0);
    QCOMPARE(f.look(pressed).elevation, 0.0);
  }

  void themeSwitch_bumpsGenerationAndNotifies() {
    // The manager outlives this test, so the starting theme is saved and restored. Only a real
    // change sends the signal: two switches give a count of 2, and the repeated call leaves it
    // there.
    auto &tm = ThemeManager::instance();
    const bool was = tm.isDark();
    const quint64 g = tm.generation();
    QSignalSpy spy(&tm, &ThemeManager::changed);
    tm.setDark(!was);
    QCOMPARE(spy.count(), 1);
    QVERIFY(tm.generation() > g);
    QCOMPARE(AppColors::accent().rgba(), tm.isDark() ? QRgb(0xFFC9A96E) : QRgb(0xFFA8864A));
    tm.setDark(was);
    QCOMPARE(spy.count(), 2);
    tm.setDark(was);  // same theme again: nothing changes
    QCOMPARE(spy.count(), 2);
    // The theme is passed in here, so both values hold whichever one is active.
    QCOMPARE(AppColors::cardBackground(true).rgba(), QRgb(0xFF181B23));
    QCOMPARE(AppColors::cardBackground(false).rgba(), QRgb(0xFFFFFDF8));
  }
};

// Supplies main() and the application object that fonts need. The moc file is included below
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TstStyle)
#include "tst_style.moc"
