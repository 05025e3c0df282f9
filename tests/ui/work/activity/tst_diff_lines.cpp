// The diff builders as one table: each case names a builder, its input and the rows or blocks it
// must give, written compactly ("add|+x" for a row, "file|prefix|path" for a block).
#include "core/text/i18n.h"
#include "ui/work/activity/diff_lines.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {
// Each row becomes its kind name, a bar and the row's text with its own marker, so "add|+x" checks
// the kind and the leading plus separately. A builder that set the right kind but lost the marker
// would fail.
QStringList describe(const QList<DiffLine> &rows)
{
    QStringList out;
    for (const DiffLine &r : rows)
        out.append(DiffLine::kindName(r.kind) + QLatin1Char('|') + r.text);
    return out;
}

// A diff block gives one summary entry and then its leading rows, the others one entry each.
// Expected lists therefore pin the size of a long diff but only the wording of its start.
QStringList describe(const QList<InputBlock> &blocks)
{
    QStringList out;
    for (const InputBlock &b : blocks) {
        switch (b.kind) {
        case InputBlock::Kind::FileLine: out.append(QStringLiteral("file|") + b.prefix + QLatin1Char('|') + b.text); break;
        case InputBlock::Kind::Command: out.append(QStringLiteral("command|") + b.text); break;
        case InputBlock::Kind::Description: out.append(QStringLiteral("description|") + b.text); break;
        case InputBlock::Kind::Json: out.append(QStringLiteral("json|") + b.text); break;
        case InputBlock::Kind::Diff:
            // The list of lines holds hidden rows too, so the shown count is derived: 100 rows
            // with 40 hidden give 60 shown.
            out.append(QStringLiteral("diff|%1 rows|%2 shown|%3 hidden")
                           .arg(b.lines.size()).arg(b.lines.size() - b.hiddenRows()).arg(b.hiddenRows()));
            // Three rows at most; a shorter diff gives just the rows it has, as with the two-row
            // edits below.
            for (const DiffLine &r : b.lines.mid(0, 3))
                out.append(DiffLine::kindName(r.kind) + QLatin1Char('|') + r.text);
            break;
        }
    }
    return out;
}

// Text that doesn't parse, or isn't an object, gives an empty object and no error, so a typo in a
// case shows up as missing blocks.
QJsonObject obj(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// Both ends are included and no newline follows the last line, so numbered(1, 100) splits into
// exactly 100 rows.
QString numbered(int from, int to)
{
    QStringList lines;
    for (int i = from; i <= to; ++i)
        lines.append(QStringLiteral("line %1").arg(i));
    return lines.join(QLatin1Char('\n'));
}

QJsonObject writeOf(int lines)
{
    return QJsonObject{{QStringLiteral("file_path"), QStringLiteral("a.txt")}, {QStringLiteral("content"), numbered(1, lines)}};
}
} // namespace

class TestDiffLines : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { setAppLang(QStringLiteral("en")); }

    // The inputs are variants because a text can be absent, which a plain string column couldn't
    // tell from an empty one.
    void lineBuilders_data()
    {
        QTest::addColumn<QString>("builder");
        QTest::addColumn<QVariant>("a");
        QTest::addColumn<QVariant>("b");
        QTest::addColumn<QStringList>("expected");
        // An invalid variant stands for an absent text; the test turns it into nullopt for the
        // line builder. The unified builder takes one text, so its second column is ignored.
        const QVariant none;
        QTest::newRow("unified: empty text") << "unified" << QVariant(QString()) << none << QStringList{"ctx|"};
        // The final newline leaves an empty piece after it, which is expected as a context row of
        // its own.
        QTest::newRow("unified: hunk, del, add, final newline")
            << "unified" << QVariant(QStringLiteral("@@ -1 +1 @@\n-old\n+new\n")) << none
            << QStringList{"hunk|@@ -1 +1 @@", "del|-old", "add|+new", "ctx|"};
        // File headers begin with the same characters as removed and added lines, so they have to
        // be told apart first, while a lone plus or minus still counts as a change.
        QTest::newRow("unified: headers are context, bare markers are not")
            << "unified" << QVariant(QStringLiteral("--- a/x\n+++ b/x\n+\n-\ndiff --git a/x b/x")) << none
            << QStringList{"ctx|--- a/x", "ctx|+++ b/x", "add|+", "del|-", "ctx|diff --git a/x b/x"};
        QTest::newRow("unified: carriage return stays")
            << "unified" << QVariant(QStringLiteral("+a\r\n b")) << none << QStringList{"add|+a\r", "ctx| b"};
        // All five lines match and nothing follows them, so only the last two matching lines
        // remain as context.
        QTest::newRow("line: equal five lines") << "line" << QVariant(numbered(1, 5)) << QVariant(numbered(1, 5))
                                                << QStringList{"ctx| line 4", "ctx| line 5"};
        // An absent text counts as one empty line, hence the bare "del|-" before the addition.
        QTest::newRow("line: absent before") << "line" << none << QVariant(QStringLiteral("hello"))
                                             << QStringList{"del|-", "add|+hello"};
        QTest::newRow("line: both absent") << "line" << none << none << QStringList{"ctx| "};
        QString changed = numbered(1, 20);
        changed.replace(QStringLiteral("line 10\n"), QStringLiteral("LINE TEN\n"));
        // Nine lines match before the change and ten after it; two on each side are kept, 8 and 9,
        // then 11 and 12.
        QTest::newRow("line: one of twenty differs") << "line" << QVariant(numbered(1, 20)) << QVariant(changed)
            << QStringList{"ctx| line 8", "ctx| line 9", "del|-line 10", "add|+LINE TEN", "ctx| line 11", "ctx| line 12"};
        QTest::newRow("line: three appended") << "line" << QVariant(numbered(1, 5)) << QVariant(numbered(1, 8))
            << QStringList{"ctx| line 4", "ctx| line 5", "add|+line 6", "add|+line 7", "add|+line 8"};
        // Only the common start (a) and end (e) are matched. Everything between is removed and
        // then added as a whole, so c and d appear on both sides although both texts have them.
        QTest::newRow("line: removal and addition far apart")
            << "line" << QVariant(QStringLiteral("a\nb\nc\nd\ne")) << QVariant(QStringLiteral("a\nc\nd\nX\ne"))
            << QStringList{"ctx| a", "del|-b", "del|-c", "del|-d", "add|+c", "add|+d", "add|+X", "ctx| e"};
        // The common start uses up both old lines. The end could match them again, but must not:
        // no old line is left, and 3 - 2 = 1 line is added.
        QTest::newRow("line: prefix and suffix never overlap")
            << "line" << QVariant(QStringLiteral("a\na")) << QVariant(QStringLiteral("a\na\na"))
            << QStringList{"ctx| a", "ctx| a", "add|+a"};
    }

    void lineBuilders()
    {
        QFETCH(QString, builder);
        QFETCH(QVariant, a);
        QFETCH(QVariant, b);
        QFETCH(QStringList, expected);
        const auto opt = [](const QVariant &v) { return v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt; };
        // Any builder name other than "unified" runs the line builder, so a misspelt name in a
        // case isn't reported as such.
        const QList<DiffLine> rows = builder == QLatin1String("unified") ? unifiedDiff(a.toString()) : lineDiff(opt(a), opt(b));
        QCOMPARE(describe(rows), expected);
    }

    // The approval flag selects the card form over the timeline form. It changes how many rows of
    // a Write show and whether a Read gives JSON or just its file.
    void toolInput_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QJsonObject>("input");
        QTest::addColumn<bool>("approval");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("Edit top-level strings")
            << "Edit" << obj(R"({"file_path":"src/__init__.py","old_string":"a","new_string":"b"})") << false
            << QStringList{"file||src/__init__.py", "diff|2 rows|2 shown|0 hidden", "del|-a", "add|+b"};
        // Each edit gets its own diff block. The 7 is skipped, and the last edit's missing old
        // text counts as one empty line.
        QTest::newRow("MultiEdit skips non-objects")
            << "MultiEdit" << obj(R"({"file_path":"x","edits":[{"old_string":"1","new_string":"2"},7,{"new_string":"n"}]})") << true
            << QStringList{"file||x", "diff|2 rows|2 shown|0 hidden", "del|-1", "add|+2",
                           "diff|2 rows|2 shown|0 hidden", "del|-", "add|+n"};
        QTest::newRow("Edit with a number keeps its text form")
            << "Edit" << obj(R"({"file_path":12,"old_string":3,"new_string":4.5})") << false
            << QStringList{"file||12", "diff|2 rows|2 shown|0 hidden", "del|-3", "add|+4.5"};
        QTest::newRow("Write 100 lines in a card: 60 shown, the rest announced")
            << "Write" << writeOf(100) << true
            << QStringList{"file||a.txt", "diff|100 rows|60 shown|40 hidden", "add|+line 1", "add|+line 2", "add|+line 3"};
        QTest::newRow("Write 100 lines in the timeline") << "Write" << writeOf(100) << false
            << QStringList{"file||a.txt", "diff|100 rows|100 shown|0 hidden", "add|+line 1", "add|+line 2", "add|+line 3"};
        // The timeline shows up to 200 rows of a Write, so 300 - 200 = 100 are hidden; the
        // 100-line case above stays whole.
        QTest::newRow("Write 300 lines in the timeline") << "Write" << writeOf(300) << false
            << QStringList{"file||a.txt", "diff|300 rows|200 shown|100 hidden", "add|+line 1", "add|+line 2", "add|+line 3"};
        QTest::newRow("Bash with description") << "Bash" << obj(R"({"command":"ls -la","description":"List"})") << true
                                               << QStringList{"command|ls -la", "description|List"};
        QTest::newRow("shell without description") << "shell" << obj(R"({"command":"make"})") << false
                                                   << QStringList{"command|make"};
        // The key's presence decides, not its value: null still gives a description block, with
        // empty text.
        QTest::newRow("Bash description null is present") << "Bash" << obj(R"({"command":"x","description":null})") << false
                                                           << QStringList{"command|x", "description|"};
        // A change without a kind is an "update". A missing or non-string diff leaves just the
        // file line, and the 3 is skipped because it isn't an object.
        QTest::newRow("apply_patch changes")
            << "apply_patch"
            << obj(R"({"changes":[{"path":"a.c","kind":"add","diff":"+x"},{"path":"b.c"},3,{"path":"c.c","diff":7}]})") << false
            << QStringList{"file|add|a.c", "diff|1 rows|1 shown|0 hidden", "add|+x", "file|update|b.c", "file|update|c.c"};
        QTest::newRow("apply_patch without a list shows JSON")
            << "apply_patch" << obj(R"({"changes":"oops"})") << false << QStringList{"json|{\n  \"changes\": \"oops\"\n}"};
        // This literal is escaped by hand because the path contains a closing parenthesis followed
        // by a quote, which would end a raw string early.
        QTest::newRow("Read in the timeline is the file") << "Read" << obj("{\"file_path\":\"[a](http://x)\"}") << false
                                                          << QStringList{"file||[a](http://x)"};
        QTest::newRow("Read in a card is JSON") << "Read" << obj(R"({"file_path":"r.txt"})") << true
                                                << QStringList{"json|{\n  \"file_path\": \"r.txt\"\n}"};
        QTest::newRow("unknown tool, empty input") << "Grep" << QJsonObject() << false << QStringList{};
        // Two spaces per level and no final newline, unlike Qt's own indented JSON, which uses
        // four spaces and ends with a newline.
        QTest::newRow("unknown tool, nested JSON two-space indent")
            << "Grep" << obj(R"({"a":{"b":[1,2]}})") << false
            << QStringList{"json|{\n  \"a\": {\n    \"b\": [\n      1,\n      2\n    ]\n  }\n}"};
        QTest::newRow("names compare exactly") << "edit" << obj(R"({"file_path":"x"})") << false
                                               << QStringList{"json|{\n  \"file_path\": \"x\"\n}"};
    }

    void toolInput()
    {
        QFETCH(QString, tool);
        QFETCH(QJsonObject, input);
        QFETCH(bool, approval);
        QFETCH(QStringList, expected);
        // The leading :: is needed: inside the class the plain name finds this test slot, not the
        // builder.
        QCOMPARE(describe(::toolInput(tool, input, approval)), expected);
    }

    void bigEditIsAnnounced()
    {
        // An edit past the row limit shows its first 400 rows and says how many more there are.
        const QJsonObject input{{QStringLiteral("file_path"), QStringLiteral("x")},
                                {QStringLiteral("old_string"), numbered(1, 300)},
                                {QStringLiteral("new_string"), numbered(1001, 1300)}};
        const QList<InputBlock> blocks = ::toolInput(QStringLiteral("Edit"), input);
        QCOMPARE(blocks.size(), 2);
        // The two ranges share no line, so 300 removed and 300 added rows make 600, and 600 - 400
        // = 200 are hidden.
        QCOMPARE(blocks[1].lines.size(), 600);
        QCOMPARE(blocks[1].hiddenRows(), 200);
    }

    // Lengths count UTF-16 units. A cut text keeps at most 20000 and gains a newline and "…",
    // giving 20002. With the pair at the edge 19999 are kept, giving 20001.
    void outputBlock_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("shownLength");
        QTest::addColumn<bool>("cut");
        QTest::newRow("empty") << QString() << 0 << false;
        QTest::newRow("exactly the limit") << QString(20000, QLatin1Char('x')) << 20000 << false;
        QTest::newRow("one past") << QString(20001, QLatin1Char('x')) << 20002 << true;
        QTest::newRow("a megabyte") << QString(1 << 20, QLatin1Char('y')) << 20002 << true;
        // A surrogate pair straddling the cut is kept out whole rather than split.
        QTest::newRow("pair at the edge") << (QString(19999, QLatin1Char('x')) + QStringLiteral("😀tail")) << 20001 << true;
    }

    void outputBlock()
    {
        QFETCH(QString, text);
        QFETCH(int, shownLength);
        QFETCH(bool, cut);
        const OutputBlock b = ::outputBlock(QStringLiteral("Result"), text, true);
        QCOMPARE(b.label, QStringLiteral("Result"));
        QVERIFY(b.error);
        QCOMPARE(b.cut, cut);
        QCOMPARE(b.text.size(), shownLength);
        if (cut) {
            QVERIFY(b.text.endsWith(QStringLiteral("\n…")));
            // The last two units are the newline and "…", so the third from the end is the last
            // one kept from the text; a high surrogate there would be half a character.
            QVERIFY(!b.text.at(b.text.size() - 3).isHighSurrogate());
        } else {
            QCOMPARE(b.text, text);
        }
    }

    // A row is drawn up to its cap and then "…"; tabs show as four blanks.
    void rowText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("drawn");
        const QString cap(diffRowChars, QLatin1Char('x'));
        QTest::newRow("short") << QStringLiteral("+a\tb") << QStringLiteral("+a    b");
        QTest::newRow("exactly the cap") << cap << cap;
        QTest::newRow("one past") << cap + QStringLiteral("y") << cap + QStringLiteral("…");
        QTest::newRow("5 MB unbroken") << QString(5 << 20, QLatin1Char('x')) << cap + QStringLiteral("…");
        // The emoji takes two units and only one is left under the cap, so it is dropped whole and
        // the row ends one short.
        QTest::newRow("pair at the edge") << QString(diffRowChars - 1, QLatin1Char('x')) + QStringLiteral("😀tail")
                                          << QString(diffRowChars - 1, QLatin1Char('x')) + QStringLiteral("…");
        // The cap counts the tab as one character, before it widens. The tab and cap - 1 letters
        // are kept, so the drawn text is longer than the cap.
        QTest::newRow("tabs before the cut") << QStringLiteral("\t") + cap << QStringLiteral("    ") + cap.left(diffRowChars - 1) + QStringLiteral("…");
    }

    void rowText()
    {
        QFETCH(QString, text);
        QFETCH(QString, drawn);
        QCOMPARE(diffRowText(text), drawn);
    }
};

// No GUI application is created, so tests added here can't use widgets.
QTEST_GUILESS_MAIN(TestDiffLines)
#include "tst_diff_lines.moc"
