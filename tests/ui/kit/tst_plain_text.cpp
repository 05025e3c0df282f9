// Names written by agents are drawn as what they are: every invisible or reordering character
// shows, the name stays on one line, and it cannot reorder the text it stands in.

#include "ui/kit/plain_text.h"

#include <QFontMetrics>
#include <QTextLayout>
#include <QtTest>

namespace {
// U+2068 opens a first-strong isolate and U+2069 closes it. Both are invisible, so they are
// written by number.
const QChar fsi(0x2068), pdi(0x2069);
QString isolated(const QString &s) { return fsi + s + pdi; }
QString u(const char16_t *s) { return QStringView(s).toString(); }
} // namespace

// The tables state the exact output of visibleControls and shownName; the tests after them measure
// real text layouts, because order on screen and width cannot be read from the string.
class TstPlainText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void visibleControlsTable_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("plain") << "report.txt" << "report.txt";
        QTest::newRow("empty") << "" << "";
        // A no-break space between letters stays; at the end of a name, in a row below, it is
        // escaped.
        QTest::newRow("inner blanks") << "a b\u00a0c" << u(u"a b\u00a0c");
        QTest::newRow("line feed") << "two\nlines" << "two\\nlines";
        QTest::newRow("tab and cr") << "a\tb\r" << "a\\tb\\r";
        QTest::newRow("escape") << "a\x1b[31m" << "a\\x1b[31m";
        QTest::newRow("delete") << "a\x7f" << "a\\x7f";
        QTest::newRow("next line") << u(u"a\u0085b") << "a\\u0085b";
        QTest::newRow("right-to-left override") << u(u"Invoice \u202Egnp.exe") << "Invoice \\u202egnp.exe";
        QTest::newRow("embeddings") << u(u"\u202A\u202B\u202C\u202D") << "\\u202a\\u202b\\u202c\\u202d";
        QTest::newRow("isolates") << u(u"\u2066\u2067\u2068\u2069") << "\\u2066\\u2067\\u2068\\u2069";
        QTest::newRow("marks") << u(u"\u200E\u200F\u061C") << "\\u200e\\u200f\\u061c";
        QTest::newRow("zero-width space") << u(u"a.html\u200B") << "a.html\\u200b";
        // Joiners are judged by their neighbours: between Latin letters they are escaped, while
        // the emoji, Persian and Devanagari rows keep them.
        QTest::newRow("zero-width joiners in latin") << u(u"pay\u200Cpa\u200Dl") << "pay\\u200cpa\\u200dl";
        QTest::newRow("word joiner") << u(u"a\u2060b") << "a\\u2060b";
        QTest::newRow("byte-order mark") << u(u"\uFEFFname") << "\\ufeffname";
        QTest::newRow("soft hyphen") << u(u"ad\u00ADmin") << "ad\\u00admin";
        QTest::newRow("separators") << u(u"a\u2028b\u2029c") << "a\\u2028b\\u2029c";
        QTest::newRow("hangul filler") << u(u"\u3164") << "\\u3164";
        // One code point stored as two UTF-16 units, so it must give a single eight-digit escape
        // and not two of four digits.
        QTest::newRow("tag character") << u(u"a\U000E0041") << "a\\U000e0041";
        // Each blank at the end becomes U+2423, the open box, one for one; blanks inside a name
        // stay as they are.
        QTest::newRow("trailing blank") << "a.html " << u(u"a.html\u2423");
        QTest::newRow("trailing blanks") << "Fix bug  " << u(u"Fix bug\u2423\u2423");
        QTest::newRow("trailing no-break space") << u(u"Fix\u00a0") << "Fix\\u00a0";
        QTest::newRow("only blanks") << "  " << u(u"\u2423\u2423");
        QTest::newRow("trailing line feed") << "a\n" << "a\\n";
        // What a name really looks like stays.
        QTest::newRow("family emoji") << u(u"\U0001F468\u200D\U0001F469\u200D\U0001F467 team")
                                      << u(u"\U0001F468\u200D\U0001F469\u200D\U0001F467 team");
        QTest::newRow("rainbow flag") << u(u"\U0001F3F3\uFE0F\u200D\U0001F308") << u(u"\U0001F3F3\uFE0F\u200D\U0001F308");
        QTest::newRow("skin tone") << u(u"\U0001F469\U0001F3FD\u200D\U0001F4BB") << u(u"\U0001F469\U0001F3FD\u200D\U0001F4BB");
        // Tag characters are kept here because they follow a black flag and end with U+E007F; the
        // lone one after a letter above is escaped.
        QTest::newRow("flag of a region") << u(u"\U0001F3F4\U000E0067\U000E0062\U000E007F")
                                          << u(u"\U0001F3F4\U000E0067\U000E0062\U000E007F");
        QTest::newRow("persian non-joiner") << u(u"\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645")
                                            << u(u"\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645");
        QTest::newRow("devanagari joiner") << u(u"\u0915\u094D\u200D\u0937") << u(u"\u0915\u094D\u200D\u0937");
        QTest::newRow("hebrew") << u(u"\u05D0\u05D1 1") << u(u"\u05D0\u05D1 1");
        QTest::newRow("chinese") << u(u"张三") << u(u"张三");
        // With nothing after it the joiner joins nothing, so it is escaped although an emoji
        // precedes it.
        QTest::newRow("lone joiner at end") << u(u"\U0001F468\u200D") << u(u"\U0001F468\\u200d");
    }
    void visibleControlsTable()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(visibleControls(in), out);
    }

    // Hostile names through the one helper: isolated, one line, nothing hidden, bounded.
    void shownNameTable_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("plain") << "alice" << isolated("alice");
        // An empty name gets no isolates either, so the result is still empty for a caller that
        // tests for that.
        QTest::newRow("empty") << "" << "";
        QTest::newRow("override") << u(u"Invoice \u202Egnp.exe") << isolated("Invoice \\u202egnp.exe");
        QTest::newRow("zero-width") << u(u"ali\u200Bce") << isolated("ali\\u200bce");
        QTest::newRow("trailing blanks") << "alice  " << isolated(u(u"alice\u2423\u2423"));
        QTest::newRow("line separator") << u(u"a\u2028b") << isolated("a\\u2028b");
        QTest::newRow("paragraph separator") << u(u"a\u2029b") << isolated("a\\u2029b");
        QTest::newRow("newline") << "a\nb" << isolated("a\\nb");
        // Left as it is, this character would close the isolate early and y would stand outside
        // it; escaped, only the final one closes.
        QTest::newRow("closing isolate inside") << u(u"x\u2069y") << isolated("x\\u2069y");
        // The cap counts the name's own characters: kNameCap letters are kept, and the ellipsis
        // and the two isolates come on top.
        QTest::newRow("long") << QString(10000, QLatin1Char('w'))
                              << isolated(QString(kNameCap, QLatin1Char('w')) + QChar(0x2026));
        // A cut never splits a character made of two code units.
        QTest::newRow("long emoji") << u(u"\U0001F98A").repeated(5000)
                                    << isolated(u(u"\U0001F98A").repeated(kNameCap / 2) +
                                                QChar(0x2026));
    }
    void shownNameTable()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        const QString shown = shownName(in);
        QCOMPARE(shown, out);
        for (const QChar c : shown)
            QVERIFY2(c != u'\n' && c != QChar(0x2028) && c != QChar(0x2029), "a name is one line");
    }

    // A right-to-left name keeps to itself: the number after it stays after it.
    void isolationKeepsNeighboursInPlace()
    {
        const QString name = u(u"\u05D0\u05D1");
        // Lays the text out on one line and gives the x of a logical position, so comparing two
        // positions shows their order on screen.
        const auto xOf = [](const QString &text, qsizetype pos) {
            QTextLayout layout(text, QFont());
            layout.beginLayout();
            QTextLine line = layout.createLine();
            layout.endLayout();
            return line.cursorToX(int(pos));
        };
        const QString bare = QStringLiteral("from ") + name + QStringLiteral(" 12 steps");
        const QString shown = QStringLiteral("from ") + shownName(name) + QStringLiteral(" 12 steps");
        // Bare, the number is pulled into the right-to-left run, left of the name's end.
        QVERIFY(xOf(bare, bare.indexOf(QLatin1String("12"))) < xOf(bare, bare.indexOf(QLatin1String(" 12"))));
        // Isolated, the name no longer draws the digits into its direction, so the number starts
        // to the right of the blank before it.
        QVERIFY(xOf(shown, shown.indexOf(QLatin1String("12"))) > xOf(shown, shown.indexOf(QLatin1String(" 12"))));
    }

    void elidedNameFitsAndStaysIsolated_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("width");
        QTest::newRow("fits") << "alice" << 400;
        QTest::newRow("10,000 characters") << QString(10000, QLatin1Char('m')) << 120;
        QTest::newRow("override") << QString::fromUtf16(u"\u202E") + QString(300, QLatin1Char('x')) << 80;
        // Each line feed is shown as two characters, so 2,000 of them make a name of 4,000 to cut.
        QTest::newRow("newlines") << QString(2000, QLatin1Char('\n')) << 90;
    }
    void elidedNameFitsAndStaysIsolated()
    {
        QFETCH(QString, name);
        QFETCH(int, width);
        // Braces, because with parentheses this line would declare a function.
        const QFontMetrics fm{QFont()};
        const QString e = elidedName(name, fm, width);
        QVERIFY(fm.horizontalAdvance(e) <= width);
        QCOMPARE(e.front(), fsi);
        QCOMPARE(e.back(), pdi);
        if (fm.horizontalAdvance(shownName(name)) > width) {
            QVERIFY(e.contains(QChar(0x2026)));
            // Chopping two takes off the ellipsis and the closing isolate. What is left must begin
            // the full shown name, so the cut is at the end and works on the escaped text.
            QVERIFY(shownName(name).startsWith(e.chopped(2)));
        } else {
            QCOMPARE(e, shownName(name));
        }
    }
};

QTEST_MAIN(TstPlainText)
#include "tst_plain_text.moc"
