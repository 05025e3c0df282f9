// The terminal session without a socket: frames are handed to its frame handlers directly.
#include "core/terminal/term_session.h"

#include "core/net/api_client.h"

#include <QSignalSpy>
#include <QTest>

#include <malloc.h>

using Frames = QList<QByteArray>;

// Each test builds its own TermSession and feeds it terminal bytes through handleBinaryFrame() or
// messages through handleTextFrame(), then reads back cells, lines, cursor, modes or signals. Rows
// count from 0 at the top of the screen, and negative rows reach into the history, with -1 the
// newest line there. Escape sequences count rows and columns from 1, so expected positions are one
// less than the numbers sent. Most sessions pass no slot number, as the slot plays no part in
// decoding.
class TestTermModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row gives the frames in order of arrival and the text row 0 must then show.
    void binaryFramesDecodeAcrossSplits_data()
    {
        QTest::addColumn<Frames>("frames");
        QTest::addColumn<QString>("expected");
        const QByteArray grin("\xF0\x9F\x98\x80"); // U+1F600, four bytes
        // Covers the three inner boundaries. With a cut of 1 the frames are "a" with F0, then 9F
        // 98 80 with "b".
        for (int cut = 1; cut < 4; ++cut)
            QTest::addRow("four-byte character cut after %d", cut) << Frames{"a" + grin.left(cut), grin.mid(cut) + "b"}
                                                                   << QString::fromUtf8("a\xF0\x9F\x98\x80" "b");
        QTest::newRow("four-byte character over three frames")
            << Frames{grin.left(1), grin.mid(1, 2), grin.mid(3)} << QString::fromUtf8(grin);
        QTest::newRow("three-byte character cut after 2")
            << Frames{"x\xE2\x82", "\xAC"} << QString::fromUtf8("x\xE2\x82\xAC");
        // The middle frame both completes one character and begins the next, so the held bytes
        // must be cleared and refilled within one call.
        QTest::newRow("two-byte characters cut in the middle")
            << Frames{"\xC3", "\xA9\xC3", "\xA9"} << QString::fromUtf8("\xC3\xA9\xC3\xA9");
        // The literal is written in two pieces because a hex escape takes in the hex digits that
        // follow, and "b" is one.
        QTest::newRow("invalid byte becomes a replacement character")
            << Frames{"a\xFF" "b"} << QString::fromUtf16(u"a\uFFFDb");
        // Each of the two held bytes gets its own replacement character, and the "b" that broke
        // the sequence is still shown.
        QTest::newRow("unfinished sequence before plain text")
            << Frames{"a\xE2\x82", "b"} << QString::fromUtf16(u"a\uFFFD\uFFFDb");
        // The held bytes add up over frames: F0, then 9F 98, make three replacement characters
        // once "x" shows that the fourth byte is not coming.
        QTest::newRow("unfinished sequence over two frames before plain text")
            << Frames{"a\xF0", "\x9F\x98", "x"} << QString::fromUtf16(u"a\uFFFD\uFFFD\uFFFDx");
        // A new lead byte ends the unfinished sequence and is itself read as the start of a
        // character, so C3 A9 still gives one letter.
        QTest::newRow("unfinished sequence then a new character")
            << Frames{"\xE2\x82", "\xC3\xA9"} << QString::fromUtf16(u"\uFFFD\uFFFD\u00E9");
        QTest::newRow("lone continuation byte") << Frames{"\x80z"} << QString::fromUtf16(u"\uFFFDz");
        QTest::newRow("empty frames change nothing") << Frames{"", "ok", ""} << QStringLiteral("ok");
    }
    void binaryFramesDecodeAcrossSplits()
    {
        QFETCH(Frames, frames);
        QFETCH(QString, expected);
        TermSession session(std::nullopt, QStringLiteral("Project folder"));
        for (const QByteArray &frame : frames)
            session.handleBinaryFrame(frame);
        QCOMPARE(session.lineText(0), expected);
    }

    // Wherever a frame boundary falls, the text shown is the same as for one frame.
    void everySplitDecodesLikeTheWhole()
    {
        // Holds complete characters of two, three and four bytes, a byte that is invalid anywhere,
        // two sequences broken off by a space, and a lead byte left open at the end. That is 22
        // bytes.
        const QByteArray bytes("ok \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80 \xFF\xE2\x82 \xF0\x9F z\xC3");
        TermSession whole(std::nullopt, QStringLiteral("t"));
        whole.handleBinaryFrame(bytes);
        const QString expected = whole.lineText(0);
        // Anchors the reference to known text. Without it, whole and split could agree on the same
        // wrong result.
        QVERIFY(expected.startsWith(QString::fromUtf8("ok \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80 \xEF\xBF\xBD")));
        // The cuts satisfy 0 <= a <= b <= 22, which makes 276 splits. Where a equals b, or a cut
        // lies at an end, one of the three frames is empty, so that case is covered as well.
        for (int a = 0; a <= bytes.size(); ++a) {
            for (int b = a; b <= bytes.size(); ++b) {
                TermSession split(std::nullopt, QStringLiteral("t"));
                split.handleBinaryFrame(bytes.left(a));
                split.handleBinaryFrame(bytes.mid(a, b - a));
                split.handleBinaryFrame(bytes.mid(b));
                QCOMPARE(split.lineText(0), expected);
            }
        }
    }

    // The character's text sits in its left cell with width 2, and the right cell is a filler with
    // width 0. The "|" therefore lands in column 2 and leaves the cursor in column 3, even though
    // the character came in two frames.
    void wideCharacterTakesTwoCells()
    {
        TermSession session(std::nullopt, QStringLiteral("t"));
        session.handleBinaryFrame("\xF0\x9F\x98");
        session.handleBinaryFrame("\x80|");
        const TermCell first = session.cell(0, 0);
        QCOMPARE(first.text, QString::fromUtf8("\xF0\x9F\x98\x80"));
        QCOMPARE(first.width, 2);
        QCOMPARE(session.cell(0, 1).width, 0);
        QCOMPARE(session.cell(0, 2).text, QStringLiteral("|"));
        QCOMPARE(session.cursor().col, 3);
    }

    // A text frame that parses as one complete JSON value is taken as a message and not shown;
    // anything else is terminal output. The rows walk along that border and then through the forms
    // of the exit message.
    void textFrames_data()
    {
        QTest::addColumn<QStringList>("frames");
        QTest::addColumn<QString>("firstLine");
        QTest::addColumn<QString>("secondLine");
        QTest::addColumn<bool>("ended");
        QTest::newRow("plain text is written") << QStringList{"hello"} << "hello" << "" << false;
        QTest::newRow("text that only looks like JSON is written")
            << QStringList{"{not json"} << "{not json" << "" << false;
        // Starts like the number 1 but has more behind it, so as a whole it is not JSON and has to
        // be shown.
        QTest::newRow("two values are not one JSON value") << QStringList{"1,2"} << "1,2" << "" << false;
        // The counterpart of the row above: a lone number is valid JSON, and being no known
        // message it leaves no trace.
        QTest::newRow("a JSON number is ignored") << QStringList{"5"} << "" << "" << false;
        QTest::newRow("an object without t is ignored") << QStringList{R"({"code":1})"} << "" << "" << false;
        QTest::newRow("another message kind is ignored") << QStringList{R"({"t":"i","d":"x"})"} << "" << "" << false;
        QTest::newRow("a JSON string is ignored") << QStringList{R"("exit")"} << "" << "" << false;
        // The end line stands on row 1 although row 0 is empty, so a line break is written ahead
        // of it.
        QTest::newRow("exit with a code")
            << QStringList{R"({"t":"exit","code":130})"} << "" << "[The shell ended (130)]" << true;
        // Zero is a code like the others and must not be treated as missing.
        QTest::newRow("exit with code 0") << QStringList{R"({"t":"exit","code":0})"} << ""
                                          << "[The shell ended (0)]" << true;
        QTest::newRow("exit with an error and no code")
            << QStringList{R"({"t":"exit","error":"pty failed"})"} << "" << "[The shell ended · pty failed]" << true;
        // A null code counts as no code. The second exit comes after the end, so neither its code
        // nor its error may change the line or add another.
        QTest::newRow("exit with a null code and both parts")
            << QStringList{R"({"t":"exit","code":null})", R"({"t":"exit","code":2,"error":"late"})"} << ""
            << "[The shell ended]" << true;
        QTest::newRow("exit with a text code") << QStringList{R"({"t":"exit","code":"SIGHUP"})"} << ""
                                               << "[The shell ended (SIGHUP)]" << true;
    }
    void textFrames()
    {
        QFETCH(QStringList, frames);
        QFETCH(QString, firstLine);
        QFETCH(QString, secondLine);
        QFETCH(bool, ended);
        TermSession session(std::nullopt, QStringLiteral("t"));
        QSignalSpy endSpy(&session, &TermSession::endedChanged);
        for (const QString &frame : frames)
            session.handleTextFrame(frame);
        QCOMPARE(session.lineText(0), firstLine);
        QCOMPARE(session.lineText(1), secondLine);
        // Shows that nothing follows the end line, such as a second one from a repeated exit.
        QCOMPARE(session.lineText(2), QString());
        QCOMPARE(session.ended(), ended);
        // The signal comes once per session, also in the row that sends two exit messages.
        QCOMPARE(endSpy.count(), ended ? 1 : 0);
    }

    void endLineIsDim()
    {
        TermSession session(std::nullopt, QStringLiteral("t"));
        // Puts the end line on row 1 and leaves the cursor on row 2, where the next write starts.
        session.handleTextFrame(QStringLiteral(R"({"t":"exit","code":1})"));
        // The line after the end message starts with normal text again.
        session.write(QStringLiteral("after"));
        QCOMPARE(session.lineText(1), QStringLiteral("[The shell ended (1)]"));
        QVERIFY(session.cell(1, 0).dim);
        QVERIFY(!session.cell(2, 0).dim);
        // The end line differs by its dim flag alone; its foreground is the same default colour as
        // normal text.
        QVERIFY(session.cell(1, 0).fg == session.cell(2, 0).fg);
        QCOMPARE(session.lineText(2), QStringLiteral("after"));
    }

    // close() marks the session ended without emitting endedChanged, and frames handed in
    // afterwards are dropped. An exit message that follows therefore neither prints the end line
    // nor emits the signal.
    void closeWritesNothing()
    {
        TermSession session(2, QStringLiteral("agent"));
        QSignalSpy endSpy(&session, &TermSession::endedChanged);
        session.close();
        QVERIFY(session.ended());
        session.handleTextFrame(QStringLiteral(R"({"t":"exit","code":1})"));
        session.handleBinaryFrame("late output");
        QCOMPARE(endSpy.count(), 0);
        QCOMPARE(session.lineText(0), QString());
        QCOMPARE(session.lineText(1), QString());
    }

    void socketUrl_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("session");
        // A table column needs a plain value, so -1 stands for no slot and is turned into
        // std::nullopt before the call.
        QTest::addColumn<int>("slot"); // -1: none
        QTest::addColumn<QString>("expected");
        // With no slot and an empty token, both parameters are left out rather than sent empty.
        QTest::newRow("project folder, no token")
            << "http://127.0.0.1:7900" << "" << "s1" << -1
            << "ws://127.0.0.1:7900/ws/term?session_id=s1&cols=80&rows=24";
        // The trailing slash of the base must not lead to a double slash before "ws". The slot
        // goes ahead of the size and the token comes last; the compare is on the whole text, so
        // this order is fixed.
        QTest::newRow("agent with a token")
            << "http://127.0.0.1:7900/" << "t0k" << "s1" << 3
            << "ws://127.0.0.1:7900/ws/term?session_id=s1&slot_id=3&cols=80&rows=24&token=t0k";
        QTest::newRow("https base gives wss, path prefix kept")
            << "https://example.test/x/" << "" << "s1" << -1
            << "wss://example.test/x/ws/term?session_id=s1&cols=80&rows=24";
        // Left as they are, "&" and "=" would split the value, "#" would start a fragment, and "+"
        // may be read as a space. Letters outside ASCII are escaped byte by byte as UTF-8, so C3
        // A9 becomes %C3%A9.
        QTest::newRow("reserved characters are escaped")
            << "http://127.0.0.1:1" << "a+b &c=d#e/\xC3\xA9" << "s 1&x" << -1
            << "ws://127.0.0.1:1/ws/term?session_id=s%201%26x&cols=80&rows=24&token=a%2Bb%20%26c%3Dd%23e%2F%C3%A9";
        // Guards against a test for zero in place of a test for a missing slot.
        QTest::newRow("slot 0 is a slot") << "http://h:2" << "" << "s" << 0
                                          << "ws://h:2/ws/term?session_id=s&slot_id=0&cols=80&rows=24";
    }
    void socketUrl()
    {
        QFETCH(QString, base);
        QFETCH(QString, token);
        QFETCH(QString, session);
        QFETCH(int, slot);
        QFETCH(QString, expected);
        const std::optional<int> slotId = slot < 0 ? std::nullopt : std::optional<int>(slot);
        const ApiClient api(base, token);
        const QUrl url = TermSession::socketUrl(api, session, slotId, 80, 24);
        // The fully encoded form is compared because QUrl's default text form may show some
        // escapes decoded, which would hide a difference.
        QCOMPARE(url.toString(QUrl::FullyEncoded), expected);
    }

    void scrollbackKeepsTheNewestTenThousandLines()
    {
        TermSession session(std::nullopt, QStringLiteral("t"));
        QSignalSpy sbSpy(&session, &TermSession::scrollbackChanged);
        QByteArray out;
        // Goes 500 lines past the limit, so the history has to drop its oldest lines. With a limit
        // of 10,000 that is 10,500 printed lines.
        const int total = TermSession::scrollbackLimit + 500;
        for (int i = 0; i < total; ++i)
            out += "line " + QByteArray::number(i) + "\r\n";
        session.handleBinaryFrame(out);
        // 24 rows: the last printed line is on row 22, row 23 holds the cursor.
        QCOMPARE(session.lineText(22), QStringLiteral("line %1").arg(total - 1));
        QCOMPARE(session.scrollbackCount(), TermSession::scrollbackLimit);
        // Each line ends in a line break, so the output takes total + 1 rows including the
        // cursor's. 24 stay on the screen and total - 23 scroll off, which is 10,477 of 10,500.
        // This count is not capped by the history limit.
        QCOMPARE(session.scrolledLines(), qint64(total - 23));
        QCOMPARE(session.lineText(-1), QStringLiteral("line %1").arg(total - 24));
        const int oldestKept = total - 23 - TermSession::scrollbackLimit;
        QCOMPARE(session.lineText(-TermSession::scrollbackLimit), QStringLiteral("line %1").arg(oldestKept));
        // Just a lower bound: how many signals one large frame causes is left open.
        QVERIFY(sbSpy.count() >= 1);
        // Out of range rows read as blank.
        QCOMPARE(session.lineText(-TermSession::scrollbackLimit - 1), QString());
        QCOMPARE(session.lineText(24), QString());
    }

    // Growing the screen moves the newest history lines back to its top, and shrinking it pushes
    // the top lines out again. Both counters must follow in both directions.
    void growingTheScreenPullsLinesBack()
    {
        TermSession session(std::nullopt, QStringLiteral("t"));
        QByteArray out;
        for (int i = 0; i < 30; ++i)
            out += "row " + QByteArray::number(i) + "\r\n";
        session.handleBinaryFrame(out);
        // 30 lines and the cursor's empty row make 31 rows; less the 24 on the screen, 7 are in
        // the history.
        QCOMPARE(session.scrollbackCount(), 7);
        QCOMPARE(session.scrolledLines(), 7);
        session.resize(80, 30);
        QCOMPARE(session.rows(), 30);
        // Six more rows take back six of the seven lines, which leaves "row 0" in the history and
        // "row 1" at the top of the screen.
        QCOMPARE(session.scrollbackCount(), 1);
        QCOMPARE(session.scrolledLines(), 1);
        QCOMPARE(session.lineText(0), QStringLiteral("row 1"));
        QCOMPARE(session.lineText(-1), QStringLiteral("row 0"));
        // Of the 31 rows the last 10 stay visible, from "row 21" to the cursor's empty row, so
        // "row 20" is the newest line in the history. The text is short enough that 40 columns cut
        // nothing off.
        session.resize(40, 10);
        QCOMPARE(session.columns(), 40);
        QCOMPARE(session.rows(), 10);
        QCOMPARE(session.lineText(-1), QStringLiteral("row 20"));
    }

    void damageIsTakenOnce()
    {
        TermSession session(std::nullopt, QStringLiteral("t"));
        // Throws away what building the session may have marked, so the later list comes from the
        // frame under test.
        session.takeDamage();
        QSignalSpy changedSpy(&session, &TermSession::changed);
        // Moves to row 5, column 10, then prints three characters. Counted from 0 these are
        // columns 9 to 11 of row 4, the rectangle looked for below.
        session.handleBinaryFrame("\x1b[5;10Habc");
        // One signal for the whole frame, though it holds a cursor move and three characters.
        QCOMPARE(changedSpy.count(), 1);
        const QList<QRect> damage = session.takeDamage();
        QVERIFY(!damage.isEmpty());
        bool covered = false;
        // One rectangle has to hold all three cells; pieces that cover them between them would not
        // pass.
        for (const QRect &r : damage)
            covered = covered || r.contains(QRect(9, 4, 3, 1));
        QVERIFY2(covered, "the written cells are damaged");
        // Growing one rectangle by a cell on each side makes it meet any neighbour it touches,
        // corners included. The pairs must therefore be at least a full cell apart, so close areas
        // have to be merged.
        for (int i = 0; i < damage.size(); ++i)
            for (int j = i + 1; j < damage.size(); ++j)
                QVERIFY(!damage[i].adjusted(-1, -1, 1, 1).intersects(damage[j]));
        // Taking the damage also clears it, so a painter that asks twice does not paint the same
        // cells twice.
        QVERIFY(session.takeDamage().isEmpty());
    }

    void cellAttributesAndColours_data()
    {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("italic");
        QTest::addColumn<int>("underline");
        QTest::addColumn<bool>("reverse");
        QTest::addColumn<int>("fgKind");
        QTest::addColumn<int>("fgIndex");
        // Zero means the resolved colour is not compared. A real colour here has an alpha of ff,
        // so it cannot be mistaken for that.
        QTest::addColumn<uint>("fgArgb");
        QTest::addColumn<int>("bgKind");
        QTest::newRow("plain") << QByteArray("X") << false << false << 0 << false << int(TermColor::Default) << 0
                               << 0u << int(TermColor::Default);
        QTest::newRow("bold red") << QByteArray("\x1b[1;31mX") << true << false << 0 << false
                                  << int(TermColor::Indexed) << 1 << 0u << int(TermColor::Default);
        // In the 256-colour table the cube starts at 16, and 196 is 16 + 36 * 5: full red with no
        // green or blue. An indexed colour thus carries its index and its resolved value together.
        QTest::newRow("italic underlined, 256 colours")
            << QByteArray("\x1b[3;4;38;5;196;48;5;21mX") << false << true << 1 << false << int(TermColor::Indexed)
            << 196 << 0xffff0000u << int(TermColor::Indexed);
        QTest::newRow("true colour, reverse")
            << QByteArray("\x1b[7;38;2;1;2;3mX") << false << false << 0 << true << int(TermColor::Rgb) << 0
            << 0xff010203u << int(TermColor::Default);
    }
    void cellAttributesAndColours()
    {
        QFETCH(QByteArray, output);
        QFETCH(bool, bold);
        QFETCH(bool, italic);
        QFETCH(int, underline);
        QFETCH(bool, reverse);
        QFETCH(int, fgKind);
        QFETCH(int, fgIndex);
        QFETCH(uint, fgArgb);
        QFETCH(int, bgKind);
        TermSession session(std::nullopt, QStringLiteral("t"));
        session.handleBinaryFrame(output);
        const TermCell c = session.cell(0, 0);
        QCOMPARE(c.text, QStringLiteral("X"));
        QCOMPARE(c.bold, bold);
        QCOMPARE(c.italic, italic);
        QCOMPARE(c.underline, underline);
        QCOMPARE(c.reverse, reverse);
        QCOMPARE(int(c.fg.kind), fgKind);
        // The index has a meaning for indexed colours alone, so it is left unchecked for the other
        // kinds.
        if (fgKind == TermColor::Indexed)
            QCOMPARE(c.fg.index, fgIndex);
        if (fgArgb)
            QCOMPARE(c.fg.argb, quint32(fgArgb));
        QCOMPARE(int(c.bg.kind), bgKind);
        // The cell after it is blank and back to the default colours.
        QCOMPARE(session.cell(0, 1).text, QString());
    }

    void titleAndCursor()
    {
        TermSession session(std::nullopt, QStringLiteral("Project folder"));
        QSignalSpy titleSpy(&session, &TermSession::windowTitleChanged);
        // This sequence sets the window title and is closed by the BEL byte. title() keeps the
        // name given to the constructor, so a program in the terminal cannot rename the session.
        session.handleBinaryFrame("\x1b]2;build logs\x07");
        QCOMPARE(titleSpy.count(), 1);
        QCOMPARE(session.windowTitle(), QStringLiteral("build logs"));
        QCOMPARE(session.title(), QStringLiteral("Project folder"));
        // Row 3, column 7 reads back as 2 and 6. The second sequence hides the cursor, which must
        // keep its position.
        session.handleBinaryFrame("\x1b[3;7H\x1b[?25l");
        QCOMPARE(session.cursor().row, 2);
        QCOMPARE(session.cursor().col, 6);
        QVERIFY(!session.cursor().visible);
        session.handleBinaryFrame("\x1b[?25h");
        QVERIFY(session.cursor().visible);
    }

    // Fifty lines scroll the alternate screen well past its height, yet none may enter the
    // history. Leaving it brings back the main screen as it was.
    void alternateScreenLeavesNoScrollback()
    {
        TermSession session(std::nullopt, QStringLiteral("t"));
        session.handleBinaryFrame("main\r\n");
        session.handleBinaryFrame("\x1b[?1049h");
        QVERIFY(session.altScreen());
        QByteArray out;
        for (int i = 0; i < 50; ++i)
            out += "full screen app\r\n";
        session.handleBinaryFrame(out);
        QCOMPARE(session.scrollbackCount(), 0);
        session.handleBinaryFrame("\x1b[?1049l");
        QVERIFY(!session.altScreen());
        QCOMPARE(session.lineText(0), QStringLiteral("main"));
    }

    // ncurses programs switch several private modes in one sequence; every one of them counts,
    // also when the sequence is cut between two frames.
    void combinedModeSequences_data()
    {
        QTest::addColumn<Frames>("frames");
        // 0 is off, 1 reports clicks (mode 1000), 2 adds drags (1002) and 3 adds all motion
        // (1003). Mode 1006 just selects how reports are encoded and must not alter this value,
        // whichever side of the other mode it stands on.
        QTest::addColumn<int>("mouseMode");
        QTest::addColumn<bool>("altScreen");
        QTest::newRow("SGR encoding, then clicks") << Frames{"\x1b[?1006;1000h"} << 1 << false;
        QTest::newRow("clicks, then SGR encoding") << Frames{"\x1b[?1000;1006h"} << 1 << false;
        QTest::newRow("drags") << Frames{"\x1b[?1006;1002h"} << 2 << false;
        QTest::newRow("all motion") << Frames{"\x1b[?1006;1003h"} << 3 << false;
        // Both cuts fall inside a number: 10|06 and 10|00. The digits must be joined across frames
        // before the modes are read, and the text around the sequence stays on the row.
        QTest::newRow("cut inside the sequence") << Frames{"ab\x1b[?10", "06;10", "00hcd"} << 1 << false;
        QTest::newRow("cut after the escape") << Frames{"\x1b", "[?1006;1000h"} << 1 << false;
        QTest::newRow("switched off together") << Frames{"\x1b[?1000h", "\x1b[?1006;1000l"} << 0 << false;
        QTest::newRow("screen and mouse together") << Frames{"\x1b[?1049;1000h"} << 1 << true;
        // The part before the semicolon is empty; it must not stop the mode after it from being
        // read.
        QTest::newRow("empty entry skipped") << Frames{"\x1b[?;1000h"} << 1 << false;
    }
    void combinedModeSequences()
    {
        QFETCH(Frames, frames);
        QFETCH(int, mouseMode);
        QFETCH(bool, altScreen);
        TermSession session(std::nullopt, QStringLiteral("t"));
        for (const QByteArray &frame : frames)
            session.handleBinaryFrame(frame);
        QCOMPARE(session.mouseMode(), mouseMode);
        QCOMPARE(session.altScreen(), altScreen);
        // Nothing of the sequences shows as text.
        const QString text = session.lineText(0);
        QVERIFY2(!text.contains(QLatin1Char('[')) && !text.contains(QLatin1Char('?')), qPrintable(text));
    }

    // Output written to break the terminal: the session lives through it and shows what a
    // terminal would. Sequences with more arguments than the model holds are split (text
    // attributes) or dropped; over-long ones are dropped whole; huge frames reach the model in
    // slices.
    void hostileOutput_data()
    {
        QTest::addColumn<Frames>("frames");
        QTest::addColumn<QString>("text");  // the cursor's row after the output
        QTest::addColumn<bool>("bold");     // the character before the cursor
        QTest::addColumn<uint>("fgArgb");   // of that character; 0: not checked
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("scrollback"); // -1: not checked
        const auto repeat = [](const QByteArray &unit, int n) { return unit.repeated(n); };
        // Sixteen ones with semicolons and a last one make 17 arguments. The X must still be bold,
        // so such a list is applied and not dropped.
        QTest::newRow("17 arguments") << Frames{"\x1b[" + repeat("1;", 16) + "1mX"} << "X" << true << 0u << "" << -1;
        // The 99 zeros reset the attributes and the last argument sets bold. Cutting the list
        // short instead of splitting it would lose that last one.
        QTest::newRow("100 arguments") << Frames{"\x1b[" + repeat("0;", 99) + "1mX"} << "X" << true << 0u << "" << -1;
        // About 20 KB in a single sequence, too long to keep, so the X comes out without bold.
        QTest::newRow("10,000 arguments") << Frames{"\x1b[" + repeat("1;", 9999) + "1mX"} << "X" << false << 0u << ""
                                           << -1;
        QTest::newRow("17 colon sub-arguments") << Frames{"\x1b[4" + repeat(":1", 16) + "mX"} << "X" << false << 0u
                                                << "" << -1;
        // The first argument brings 15 sub-arguments, then come 15 resets and a final 1. Bold must
        // come from that last argument, after the resets have undone the first.
        QTest::newRow("colon arguments among many")
            << Frames{"\x1b[1" + repeat(":1", 15) + ";" + repeat("0;", 15) + "1mX"} << "X" << true << 0u << "" << -1;
        // A plain cut after 16 arguments would leave 38;2 on one side and 1;2;3 on the other. The
        // cut has to fall outside the colour for the X to get 0xff010203.
        QTest::newRow("a colour kept whole when split")
            << Frames{"\x1b[" + repeat("1;", 14) + "38;2;1;2;3mX"} << "X" << true << 0xff010203u << "" << -1;
        // The first move puts the cursor in column 4. The second has too many arguments and cannot
        // be split like attributes, so it is dropped and the X lands after four blanks rather than
        // at the top left.
        QTest::newRow("17 arguments to a cursor move")
            << Frames{"\x1b[3;5H\x1b[" + repeat("1;", 16) + "1HX"} << "    X" << false << 0u << "" << -1;
        QTest::newRow("17 arguments cut over frames")
            << Frames{"\x1b[" + repeat("1;", 8), repeat("1;", 8), "1mX"} << "X" << true << 0u << "" << -1;
        // A terminal carries out a control character inside a sequence and then reads on. The line
        // feed moves the cursor down, which is why the test looks at the cursor's row and not at
        // row 0.
        QTest::newRow("a line feed inside the arguments")
            << Frames{"\x1b[" + repeat("1;", 8) + "\n" + repeat("1;", 8) + "1mX"} << "X" << true << 0u << "" << -1;
        QTest::newRow("a carriage return after the escape")
            << Frames{"\x1b\r[" + repeat("1;", 16) + "1mX"} << "X" << true << 0u << "" << -1;
        QTest::newRow("300 bytes of one argument") << Frames{"\x1b[" + repeat("9", 300) + "mX"} << "X" << false << 0u
                                                   << "" << -1;
        QTest::newRow("17 private modes") << Frames{"\x1b[?" + repeat("25;", 16) + "25lX"} << "X" << false << 0u << ""
                                          << -1;
        // Makes some 43,000 lines of about 73 bytes, several times what the history keeps.
        QByteArray lines;
        for (int i = 0; lines.size() < 3 * 1024 * 1024; ++i)
            lines += "line " + QByteArray::number(i) + " " + QByteArray(60, 'x') + "\r\n";
        QTest::newRow("a 3 MB frame") << Frames{lines + "end"} << "end" << false << 0u << ""
                                      << TermSession::scrollbackLimit;
        // Three bytes a character and no line break before the end, so the rows fill by wrapping
        // while the input is taken in slices.
        QTest::newRow("a 3 MB frame of wide characters")
            << Frames{repeat("\xe4\xb8\xad", 1024 * 1024) + "\r\nend"} << "end" << false << 0u << "" << -1;
        // Repeats the 3 MB block 17 times. The expected end state is that of a single block, as
        // the history is full in both cases.
        QTest::newRow("a 50 MB frame") << Frames{lines.repeated(17) + "end"} << "end" << false << 0u << ""
                                       << TermSession::scrollbackLimit;
        QTest::newRow("a 100 KB title") << Frames{"\x1b]2;" + repeat("t", 100000) + "\x07X"} << "X" << false << 0u
                                        << "" << -1;
        // Each half is 3,000 bytes, so the length has to be summed over frames for the title to be
        // dropped as too long.
        QTest::newRow("a long title over two frames")
            << Frames{"\x1b]2;" + repeat("t", 3000), repeat("t", 3000) + "\x1b\\X"} << "X" << false << 0u << "" << -1;
        QTest::newRow("a 100 KB device string") << Frames{"\x1bP" + repeat("q", 100000) + "\x1b\\X"} << "X" << false
                                                << 0u << "" << -1;
        // The escape that opens the next sequence closes the title. Both must count: the title is
        // "ab" and the X is bold.
        QTest::newRow("a title ended by another sequence")
            << Frames{"\x1b]2;ab\x1b[1mX"} << "X" << true << 0u << "ab" << -1;
        QTest::newRow("a short title counts") << Frames{"\x1b]2;ok\x07X"} << "X" << false << 0u << "ok" << -1;
    }
    void hostileOutput()
    {
        QFETCH(Frames, frames);
        QFETCH(QString, text);
        QFETCH(bool, bold);
        QFETCH(uint, fgArgb);
        QFETCH(QString, title);
        QFETCH(int, scrollback);
        TermSession session(std::nullopt, QStringLiteral("t"));
        for (const QByteArray &frame : frames)
            session.handleBinaryFrame(frame);
        const TermCursor cursor = session.cursor();
        // The rows end on different screen lines, so the text is looked up by the cursor. The
        // character checked next is the one just left of it, which requires each row to print
        // something last.
        QCOMPARE(session.lineText(cursor.row), text);
        const TermCell last = session.cell(cursor.row, cursor.col - 1);
        QCOMPARE(last.bold, bold);
        if (fgArgb)
            QCOMPARE(last.fg.argb, quint32(fgArgb));
        QCOMPARE(session.windowTitle(), title);
        if (scrollback >= 0)
            QCOMPARE(session.scrollbackCount(), scrollback);
        // Nothing of a dropped sequence shows as text.
        for (int row = 0; row < session.rows(); ++row)
            QVERIFY2(!session.lineText(row).contains(QLatin1Char(';')), qPrintable(session.lineText(row)));
    }

    // A sequence that arrives whole in one frame is read as one cut into single bytes is: the
    // same cells, looks and modes.
    void sequencesReadAlikeWholeOrByteByByte_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("plain attributes") << QByteArray("a\x1b[1;4;31mb\x1b[0mc\x1b[mdone");
        QTest::newRow("faint among others") << QByteArray("\x1b[1;2;34mX\x1b[22mY");
        // The arguments are compared by value, not by spelling: 02 is faint, and 008 is hidden
        // after the 0 has reset the pen.
        QTest::newRow("faint written with a zero") << QByteArray("\x1b[02mX\x1b[0;008mY");
        QTest::newRow("hidden, then revealed") << QByteArray("\x1b[8mX\x1b[28mY");
        QTest::newRow("a program's font") << QByteArray("\x1b[2mA\x1b[11mX");
        // Here 2, 8 and 22 are colour indices behind 38;5, 48;5 and 58;5, and must not be read as
        // faint, hidden or normal intensity.
        QTest::newRow("indexed colours of 2 and 8") << QByteArray("\x1b[38;5;2mX\x1b[48;5;8mY\x1b[58;5;22mZ");
        QTest::newRow("true colour holding 2, 8 and 22") << QByteArray("\x1b[38;2;2;8;22mX\x1b[48;2;28;2;2;2mY");
        // The colour takes its own arguments and the one after it is an attribute again: 2 after
        // 38;2;1;2;3 is faint, and 8 after 48;5;9 is hidden.
        QTest::newRow("faint right after a colour") << QByteArray("\x1b[38;2;1;2;3;2mX\x1b[48;5;9;8mY");
        QTest::newRow("a colour of one argument") << QByteArray("\x1b[38;7;2mX");
        // The colour code has no arguments behind it, so looking for them must stop at the end of
        // the sequence.
        QTest::newRow("colour codes at the end") << QByteArray("\x1b[1;38mX\x1b[2;48mY");
        QTest::newRow("sub-parameters") << QByteArray("\x1b[4:3mX\x1b[38:2::1:2:3mY");
        QTest::newRow("17 arguments") << QByteArray("\x1b[1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;4mX");
        QTest::newRow("17 arguments to a cursor move") << QByteArray("\x1b[3;5H\x1b[1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1HX");
        QTest::newRow("modes together") << QByteArray("\x1b[?1049;1000hX\x1b[?25;7lY");
        QTest::newRow("cursor, erase, scroll region") << QByteArray("abc\x1b[2;3Hd\x1b[K\x1b[1;5r\x1b[2J\x1b[HX");
        // The ">" marks a private sequence, so its 4 and 2 are not underline and faint even though
        // it ends in "m".
        QTest::newRow("a private attribute") << QByteArray("\x1b[>4;2mX");
        QTest::newRow("an intermediate byte") << QByteArray("\x1b[2 qX\x1b[!pY");
        QTest::newRow("a control inside the arguments") << QByteArray("\x1b[1\n;2mX");
        // The sequence is still open when the input ends, in both ways of feeding it, and the X
        // before it must show the same.
        QTest::newRow("a sequence left open at the end") << QByteArray("X\x1b[1;3");
    }
    // The two sessions are checked against each other and not against fixed values. The rows prove
    // that framing makes no difference, while the right looks are covered by the tests with
    // expected values.
    void sequencesReadAlikeWholeOrByteByByte()
    {
        QFETCH(QByteArray, bytes);
        TermSession whole(std::nullopt, QStringLiteral("t"));
        whole.handleBinaryFrame(bytes);
        TermSession bytewise(std::nullopt, QStringLiteral("t"));
        for (char c : bytes)
            bytewise.handleBinaryFrame(QByteArray(1, c));
        QCOMPARE(whole.altScreen(), bytewise.altScreen());
        QCOMPARE(whole.mouseMode(), bytewise.mouseMode());
        QCOMPARE(whole.cursor().row, bytewise.cursor().row);
        QCOMPARE(whole.cursor().col, bytewise.cursor().col);
        QCOMPARE(whole.cursor().visible, bytewise.cursor().visible);
        for (int row = 0; row < whole.rows(); ++row) {
            for (int col = 0; col < whole.columns(); ++col) {
                const TermCell a = whole.cell(row, col);
                const TermCell b = bytewise.cell(row, col);
                // Names the differing cell in the failure message, since the loop goes over the
                // whole screen.
                const QByteArray where = "row " + QByteArray::number(row) + ", column " + QByteArray::number(col);
                QVERIFY2(a.text == b.text && a.width == b.width && a.fg == b.fg && a.bg == b.bg, where.constData());
                QVERIFY2(a.bold == b.bold && a.italic == b.italic && a.underline == b.underline && a.dim == b.dim
                             && a.hidden == b.hidden && a.reverse == b.reverse && a.strike == b.strike
                             && a.blink == b.blink,
                         where.constData());
            }
        }
    }

    // Faint and hidden text are kept per cell, each ended on its own; colour arguments that hold
    // a 2 or an 8 are not mistaken for them, and a program's own font choice changes neither.
    void faintAndHiddenText_data()
    {
        // The X is the character examined. An A before it, where there is one, was printed with
        // the earlier attributes.
        QTest::addColumn<Frames>("frames");
        QTest::addColumn<bool>("dim");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<uint>("fgArgb"); // 0: not checked
        QTest::newRow("faint") << Frames{"\x1b[2mX"} << true << false << false << 0u;
        QTest::newRow("bold and faint") << Frames{"\x1b[1;2mX"} << true << false << true << 0u;
        QTest::newRow("normal intensity ends it") << Frames{"\x1b[2mA\x1b[22mX"} << false << false << false << 0u;
        QTest::newRow("reset ends it") << Frames{"\x1b[2mA\x1b[mX"} << false << false << false << 0u;
        QTest::newRow("colour index 2") << Frames{"\x1b[38;5;2mX"} << false << false << false << 0u;
        // 38;2 is followed by red 2, green 22 and blue 2, and 22 is hex 16, hence 0xff021602.
        // Neither the 2s nor the 22 may touch the faint flag.
        QTest::newRow("true colour with 2 and 22")
            << Frames{"\x1b[38;2;2;22;2mX"} << false << false << false << 0xff021602u;
        QTest::newRow("faint and true colour") << Frames{"\x1b[2;38;2;1;2;3mX"} << true << false << false << 0xff010203u;
        // The first 2 after 48;5 is the colour index and the second is faint.
        QTest::newRow("background colour 2, then faint") << Frames{"\x1b[48;5;2;2mX"} << true << false << false << 0u;
        QTest::newRow("cut in the parameters") << Frames{"\x1b[", "2", "mX"} << true << false << false << 0u;
        QTest::newRow("hidden") << Frames{"\x1b[8mX"} << false << true << false << 0u;
        QTest::newRow("revealed ends it") << Frames{"\x1b[8mA\x1b[28mX"} << false << false << false << 0u;
        QTest::newRow("reset ends hidden") << Frames{"\x1b[8mA\x1b[0mX"} << false << false << false << 0u;
        QTest::newRow("faint and hidden") << Frames{"\x1b[2;8mX"} << true << true << false << 0u;
        QTest::newRow("hidden, then faint") << Frames{"\x1b[8mA", "\x1b[2mX"} << true << true << false << 0u;
        // 22 ends bold and faint but has no effect on hidden; the next row shows the reverse with
        // 28.
        QTest::newRow("faint ends, hidden stays") << Frames{"\x1b[8;2mA\x1b[22mX"} << false << true << false << 0u;
        QTest::newRow("hidden ends, faint stays") << Frames{"\x1b[2;8mA\x1b[28mX"} << true << false << false << 0u;
        QTest::newRow("colour index 8") << Frames{"\x1b[38;5;8mX"} << false << false << false << 0u;
        QTest::newRow("a program's font") << Frames{"\x1b[2mA\x1b[10mX"} << true << false << false << 0u;
        // The saved cursor brings its pen back: what is added to it builds on that pen.
        QTest::newRow("restored faint pen") << Frames{"\x1b[2m\x1b" "7\x1b[0mA\x1b" "8\x1b[8mX"} << true << true
                                            << false << 0u;
    }
    void faintAndHiddenText()
    {
        QFETCH(Frames, frames);
        QFETCH(bool, dim);
        QFETCH(bool, hidden);
        QFETCH(bool, bold);
        QFETCH(uint, fgArgb);
        TermSession session(std::nullopt, QStringLiteral("t"));
        for (const QByteArray &frame : frames)
            session.handleBinaryFrame(frame);
        // Searched for because the X is in column 0 or 1 depending on the row. Hidden text is
        // still found, as it stays in the line and is just flagged.
        const int col = session.lineText(0).indexOf(QLatin1Char('X'));
        QVERIFY(col >= 0);
        const TermCell c = session.cell(0, col);
        QCOMPARE(c.dim, dim);
        QCOMPARE(c.hidden, hidden);
        QCOMPARE(c.bold, bold);
        if (fgArgb)
            QCOMPARE(c.fg.argb, quint32(fgArgb));
    }

    // The reverse screen mode shows in every cell, so the painter needs no mode of its own.
    void reverseScreenReversesEveryCell()
    {
        TermSession session(std::nullopt, QStringLiteral("t"));
        // "plain " fills columns 0 to 5, so column 6 is the first reversed cell.
        session.handleBinaryFrame("plain \x1b[7mreversed\x1b[0m");
        QVERIFY(!session.cell(0, 0).reverse);
        QVERIFY(session.cell(0, 6).reverse);
        // The screen mode and the cell's own attribute cancel each other: plain cells turn
        // reversed and reversed ones turn plain, without any text being written again.
        session.handleBinaryFrame("\x1b[?5h");
        QVERIFY(session.reverseVideo());
        QVERIFY(session.cell(0, 0).reverse);
        QVERIFY(!session.cell(0, 6).reverse);
        session.handleBinaryFrame("\x1b[?5l");
        QVERIFY(!session.cell(0, 0).reverse);
    }

    // Lines in the history read back exactly as they were on the screen.
    void scrollbackKeepsEveryCell()
    {
        // Columns: "red" 0 to 2, "dim" 4 to 6, "rgb" 8 to 10, two wide characters 12 to 15, the
        // accented e in 17, "rev" 19 to 21. Three plain blanks follow, then two with a blue
        // background at 25 and 26, which must not be trimmed like empty space.
        TermSession session(std::nullopt, QStringLiteral("t"));
        session.handleBinaryFrame(QStringLiteral("\x1b[1;31mred\x1b[0m \x1b[2;4mdim\x1b[0m \x1b[38;2;1;2;3;48;5;200mrgb\x1b[0m "
                                                 "中文 e\u0301 \x1b[7mrev\x1b[0m   \x1b[44m  \x1b[0m")
                                      .toUtf8());
        // A copy taken while the line is still on the screen; it is the reference for both later
        // comparisons.
        QList<TermCell> before = session.line(0);
        // One line and 30 more make 31 rows, so 7 leave the 24-row screen. The styled line is the
        // oldest of them, at row -7.
        for (int i = 0; i < 30; ++i)
            session.handleBinaryFrame("\r\nfiller");
        QVERIFY(session.scrollbackCount() >= 7);
        const int row = -session.scrollbackCount();
        const QList<TermCell> after = session.line(row);
        // The history must give back the full width, even if the unused end of the line is not
        // stored.
        QCOMPARE(after.size(), before.size());
        for (int col = 0; col < before.size(); ++col) {
            const TermCell &a = before[col];
            const TermCell &b = after[col];
            const QByteArray where = "column " + QByteArray::number(col);
            QVERIFY2(a.text == b.text && a.width == b.width, where.constData());
            QVERIFY2(a.bold == b.bold && a.italic == b.italic && a.underline == b.underline && a.dim == b.dim
                         && a.reverse == b.reverse && a.strike == b.strike && a.blink == b.blink,
                     where.constData());
            QVERIFY2(a.fg == b.fg && a.bg == b.bg, where.constData());
        }
        QCOMPARE(after[0].text, QStringLiteral("r"));
        QVERIFY(after[0].bold);
        QVERIFY(after[4].dim);
        QCOMPARE(after[12].width, 2);
        QCOMPARE(after[13].width, 0);
        // A combining accent takes no column of its own: the e and U+0301 share one cell.
        QCOMPARE(after[17].text, QStringLiteral("e\u0301"));
        // Pulled back onto a taller screen, the line is whole again.
        session.resize(80, 60);
        bool found = false;
        for (int r = 0; r < session.rows() && !found; ++r) {
            // The line is found by its text, so the check does not depend on where resizing puts
            // it.
            if (!session.lineText(r).startsWith(QStringLiteral("red dim")))
                continue;
            found = true;
            const QList<TermCell> back = session.line(r);
            QVERIFY(back[0].bold && back[4].dim && back[17].text == QStringLiteral("e\u0301"));
            QVERIFY(back[8].fg == before[8].fg && back[8].bg == before[8].bg);
        }
        QVERIFY(found);
    }

    // A full history of coloured lines costs a few megabytes, not a cell record per column.
    void fullScrollbackIsCompact()
    {
        // Counts the heap bytes in use for the whole process, so the difference below also holds
        // the test's own buffers. Those are small: the burst is about 100 KB.
        const size_t before = mallinfo2().uordblks;
        {
            TermSession session(std::nullopt, QStringLiteral("t"));
            session.resize(120, 24);
            QByteArray line;
            // Each pass adds 18 bytes, of which 9 are visible. Ten passes and 20 letters make 200
            // bytes but 110 columns, so a line fits into 120 columns and takes one row.
            for (int i = 0; i < 10; ++i)
                line += "\x1b[3" + QByteArray::number(i % 8) + "mcolumn " + QByteArray::number(i) + "\x1b[0m ";
            while (line.size() < 200)
                line += "abcdefghij";
            line = line.left(200);
            QByteArray burst;
            for (int i = 0; i < 500; ++i)
                burst += line + "\r\n";
            // 21 bursts of 500 make 10,500 lines, enough to fill the history and have it drop old
            // lines.
            for (int i = 0; i < 21; ++i)
                session.handleBinaryFrame(burst);
            QCOMPARE(session.scrollbackCount(), TermSession::scrollbackLimit);
            // Read while the session is alive, as its history would be freed at the end of this
            // block.
            const size_t used = mallinfo2().uordblks - before;
            // 8 MB over 10,000 lines is about 838 bytes a line, or under 7 bytes for each of 120
            // columns. A stored record per cell, with text, colours and flags, would not fit into
            // that.
            QVERIFY2(used < size_t(8) * 1024 * 1024, qPrintable(QStringLiteral("%1 bytes").arg(used)));
        }
    }
};

// Runs with a QCoreApplication and no display, which is enough because the tests read the model
// and paint nothing.
QTEST_GUILESS_MAIN(TestTermModel)
#include "tst_term_model.moc"
