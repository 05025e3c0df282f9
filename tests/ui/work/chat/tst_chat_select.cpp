// One selection across the chat's rows against the test backend: drags within a row, across
// rows, from a header and from above the list, backwards, Shift+click and Ctrl+A copy the rows
// in reading order ("name · time" then the text as it shows); the selection holds on to its
// messages while pushes append rows or re-make the last one, and while a drag past the top edge
// scrolls through rows not laid out yet; ten thousand messages select and copy without laying
// each one out. Pictures of a selection, light and dark, go to <build>/screenshots.
#include "chat_harness.h"
#include "tests/support/context_menu.h"
#include "tests/support/screenshot_looks.h"

#include "core/text/clock.h"
#include "core/text/format.h"
#include "core/text/i18n.h"
#include "tests/support/bare_names.h"
#include "ui/kit/style.h"
#include "ui/work/chat/chat_list.h"
#include "ui/work/chat/chat_panel.h"

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>

using namespace chat_test;

namespace {

QJsonObject from(const QString &id, const QString &name)
{
    return {{QStringLiteral("from_display_name"), name}, {QStringLiteral("to_id"), QStringLiteral("human")},
            {QStringLiteral("from_id"), id}};
}

// Three messages from three senders a second apart: each row shows its header.
struct Three {
    qint64 t1, t2, t3;
    QJsonArray messages;
};

Three three()
{
    Three f;
    // Well inside today, whatever the time: the rows share one day.
    const qint64 now = currentMsSinceEpoch();
    f.t1 = now - 3000;
    f.t2 = now - 2000;
    f.t3 = now - 1000;
    f.messages = QJsonArray{
        message(1, QStringLiteral("ext-ada"), QStringLiteral("Alpha one\nsecond line"), f.t1, from(QStringLiteral("ext-ada"), QStringLiteral("Ada"))),
        message(2, QStringLiteral("ext-bo"), QStringLiteral("Bravo **two**"), f.t2, from(QStringLiteral("ext-bo"), QStringLiteral("Bo"))),
        message(3, QStringLiteral("human"), QStringLiteral("Charlie\n\n- x\n- y"), f.t3),
    };
    return f;
}

QString timeOf(qint64 ms)
{
    return fmtTime(localDateTimeAt(ms));
}

enum class Spot { BodyStart, BodyLine2, BodyEnd, HeaderStart, HeaderEnd, AboveAll };

QPoint spot(ChatList *list, qsizetype row, Spot where)
{
    const QRect body = list->bodyRect(row);
    const QRect head = list->headerRect(row);
    switch (where) {
    case Spot::BodyStart:
        return body.topLeft() + QPoint(1, 4);
    case Spot::BodyLine2:
        // Lines are some 30 px apart: this is well inside the second.
        return body.topLeft() + QPoint(1, 44);
    case Spot::BodyEnd:
        return QPoint(body.right() - 1, body.bottom() + 6);
    case Spot::HeaderStart:
        return head.topLeft() + QPoint(0, 10);
    case Spot::HeaderEnd:
        return QPoint(head.right() - 2, head.top() + 10);
    case Spot::AboveAll:
        return QPoint(40, 2);
    }
    return {};
}

void drag(ChatList *list, const QPoint &a, const QPoint &b, Qt::KeyboardModifiers mods = {})
{
    QTest::mousePress(list->viewport(), Qt::LeftButton, mods, a);
    QTest::mouseMove(list->viewport(), (a + b) / 2);
    QTest::mouseMove(list->viewport(), b);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, mods, b);
}

QString copied(ChatList *list)
{
    QApplication::clipboard()->clear();
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    // The names come isolated from their neighbours; the expected texts read them bare.
    return bare(QApplication::clipboard()->text());
}

// `n` messages `spacingMs` apart, ending now, from Ada and the person in turns (each row shows
// its header); `text` takes the message's number.
QJsonArray alternating(int n, qint64 now, qint64 spacingMs, const QString &text)
{
    QJsonArray out;
    for (int i = 0; i < n; ++i)
        out.append(message(i + 1, i % 2 ? QStringLiteral("human") : QStringLiteral("ext-ada"), text.arg(i),
                           now - (n - i) * spacingMs, i % 2 ? QJsonObject() : from(QStringLiteral("ext-ada"), QStringLiteral("Ada"))));
    return out;
}

// The message rows of the list, in order.
QList<qsizetype> messageRows(const ChatPanel &panel)
{
    QList<qsizetype> rows;
    const auto &all = panel.stream().rows();
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].kind == ChatRow::Kind::Message)
            rows.append(qsizetype(i));
    return rows;
}

} // namespace

class TestChatSelect : public QObject {
    Q_OBJECT

    TestBackend m_backend;

    // The panel, and its list with the keyboard focus.
    struct Fixture {
        std::unique_ptr<Harness> h;
        std::unique_ptr<ChatPanel> panel;
        ChatList *list = nullptr;
    };
    Fixture open(const QJsonArray &messages, QSize size = QSize(800, 700))
    {
        PanelFixture opened = openPanel(m_backend, messages, {}, size);
        Fixture f{std::move(opened.h), std::move(opened.panel), nullptr};
        if (f.panel) {
            f.list = f.panel->list();
            f.list->setFocus();
        }
        return f;
    }

private Q_SLOTS:
    void initTestCase()
    {
        I18n::load();
        setAppLang(QStringLiteral("en"));
        QVERIFY2(m_backend.start(), qPrintable(m_backend.errorString()));
    }

    void dragsCopyInReadingOrder_data()
    {
        QTest::addColumn<int>("fromMessage");
        QTest::addColumn<int>("fromSpot");
        QTest::addColumn<int>("toMessage");
        QTest::addColumn<int>("toSpot");
        QTest::addColumn<QString>("expected");
        // In `expected`, {1} {2} {3} stand for the three times and {day} for the day's label.
        const auto row = [](const char *name, int a, Spot sa, int b, Spot sb, const char *text) {
            QTest::newRow(name) << a << int(sa) << b << int(sb) << QString::fromUtf8(text);
        };
        row("within a row", 0, Spot::BodyStart, 0, Spot::BodyLine2, "Alpha one\n");
        row("rest of a row", 0, Spot::BodyLine2, 0, Spot::BodyEnd, "second line");
        row("across rows", 0, Spot::BodyLine2, 2, Spot::BodyEnd,
            "second line\nBo · {2}\nBravo two\nYou · {3}\nCharlie\n•\tx\n•\ty");
        row("backwards", 2, Spot::BodyEnd, 0, Spot::BodyLine2,
            "second line\nBo · {2}\nBravo two\nYou · {3}\nCharlie\n•\tx\n•\ty");
        row("from a header", 1, Spot::HeaderStart, 1, Spot::BodyEnd, "Bo · {2}\nBravo two");
        row("header to header", 0, Spot::HeaderStart, 1, Spot::HeaderEnd, "Ada · {1}\nAlpha one\nsecond line\nBo · {2}");
        row("into the next header", 0, Spot::BodyLine2, 1, Spot::HeaderEnd, "second line\nBo · {2}");
        row("from above the list", -1, Spot::AboveAll, 0, Spot::BodyEnd, "{day}\nAda · {1}\nAlpha one\nsecond line");
    }

    void dragsCopyInReadingOrder()
    {
        QFETCH(int, fromMessage);
        QFETCH(int, fromSpot);
        QFETCH(int, toMessage);
        QFETCH(int, toSpot);
        QFETCH(QString, expected);
        const Three t = three();
        Fixture f = open(t.messages);
        QVERIFY(f.panel);
        const QList<qsizetype> rows = messageRows(*f.panel);
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.first(), 1);  // after the day's separator
        expected.replace(QStringLiteral("{1}"), timeOf(t.t1))
            .replace(QStringLiteral("{2}"), timeOf(t.t2))
            .replace(QStringLiteral("{3}"), timeOf(t.t3))
            .replace(QStringLiteral("{day}"), fmtDay(localDateTimeAt(t.t1)));
        const auto at = [&](int message, int where) {
            return spot(f.list, message < 0 ? 0 : rows.at(message), Spot(where));
        };
        drag(f.list, at(fromMessage, fromSpot), at(toMessage, toSpot));
        QVERIFY(f.list->hasSelection());
        QCOMPARE(copied(f.list), expected);

        // The context menu's "Copy" takes the same text.
        QApplication::clipboard()->clear();
        const QPoint point = f.list->bodyRect(rows.at(1)).center();
        QVERIFY(pickFromContextMenu(f.list->viewport(), point, QStringLiteral("Copy")));
        QCOMPARE(bare(QApplication::clipboard()->text()), expected);
    }

    // Shift+click extends from where the selection began; a plain click clears it; Ctrl+A takes
    // every row.
    void shiftClickAndSelectAll()
    {
        const Three t = three();
        Fixture f = open(t.messages);
        QVERIFY(f.panel);
        const QList<qsizetype> rows = messageRows(*f.panel);
        QTest::mouseClick(f.list->viewport(), Qt::LeftButton, {}, spot(f.list, rows.at(0), Spot::BodyLine2));
        QVERIFY(!f.list->hasSelection());
        QTest::mouseClick(f.list->viewport(), Qt::LeftButton, Qt::ShiftModifier, spot(f.list, rows.at(1), Spot::BodyEnd));
        QCOMPARE(copied(f.list), QStringLiteral("second line\nBo · %1\nBravo two").arg(timeOf(t.t2)));
        QTest::mouseClick(f.list->viewport(), Qt::LeftButton, {}, spot(f.list, rows.at(2), Spot::BodyStart));
        QVERIFY(!f.list->hasSelection());

        QTest::keyClick(f.list, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(copied(f.list), QStringLiteral("%1\nAda · %2\nAlpha one\nsecond line\nBo · %3\nBravo two\nYou · %4\nCharlie\n•\tx\n•\ty")
                                     .arg(fmtDay(localDateTimeAt(t.t1)), timeOf(t.t1), timeOf(t.t2), timeOf(t.t3)));
        QTest::keyClick(f.list, Qt::Key_Escape);
        QVERIFY(!f.list->hasSelection());
    }

    // Rows appended while the drag holds can be selected; a copy merging into the last message
    // re-makes its rows, and the selection stays on the same messages.
    void selectionHoldsWhileTheListGrows()
    {
        const Three t = three();
        Fixture f = open(t.messages);
        QVERIFY(f.panel);
        QList<qsizetype> rows = messageRows(*f.panel);
        QTest::mousePress(f.list->viewport(), Qt::LeftButton, {}, spot(f.list, rows.at(1), Spot::HeaderStart));
        QTest::mouseMove(f.list->viewport(), spot(f.list, rows.at(2), Spot::BodyStart));

        const qint64 now = currentMsSinceEpoch();
        QVERIFY(appendAndWait(m_backend, *f.h->app,
                              QJsonArray{message(4, QStringLiteral("ext-ada"), QStringLiteral("Delta four"), now,
                                                 from(QStringLiteral("ext-ada"), QStringLiteral("Ada")))}));
        rows = messageRows(*f.panel);
        QCOMPARE(rows.size(), 4);
        QTRY_VERIFY_WITH_TIMEOUT(f.list->isLaidOut(rows.at(3)), waitMs);
        const QPoint end = spot(f.list, rows.at(3), Spot::BodyEnd);
        QTest::mouseMove(f.list->viewport(), end);
        QTest::mouseRelease(f.list->viewport(), Qt::LeftButton, {}, end);
        const QString whole = QStringLiteral("Bo · %1\nBravo two\nYou · %2\nCharlie\n•\tx\n•\ty\nAda · %3\nDelta four")
                                  .arg(timeOf(t.t2), timeOf(t.t3), timeOf(now));
        QCOMPARE(copied(f.list), whole);

        // A copy of the last message to another agent joins its row, which is made again.
        QJsonObject copy = from(QStringLiteral("ext-ada"), QStringLiteral("Ada"));
        copy.insert(QStringLiteral("to_id"), QStringLiteral("orchestrator"));
        QVERIFY(appendAndWait(m_backend, *f.h->app,
                              QJsonArray{message(5, QStringLiteral("ext-ada"), QStringLiteral("Delta four"), now + 100, copy)}));
        QCOMPARE(f.panel->stream().items().size(), 4);
        QVERIFY(f.list->hasSelection());
        QCOMPARE(copied(f.list), whole);
    }

    // A drag held above the top edge scrolls up through rows never laid out, and the selection
    // runs from the first row to where it began.
    void dragPastTheTopScrollsAndSelects()
    {
        const qint64 now = currentMsSinceEpoch();
        const QJsonArray messages = alternating(400, now, 100, QStringLiteral("Message %1"));
        Fixture f = open(messages);
        QVERIFY(f.panel);
        QVERIFY(f.list->pinned());
        const qsizetype lastRow = f.list->rowCount() - 1;
        const quint64 layouts = f.list->layoutsMade();
        QTest::mousePress(f.list->viewport(), Qt::LeftButton, {}, spot(f.list, lastRow, Spot::BodyEnd));
        QTest::mouseMove(f.list->viewport(), QPoint(100, -600));
        QVERIFY(f.list->dragScrolling());
        QTRY_VERIFY_WITH_TIMEOUT(f.list->verticalScrollBar()->value() == 0 && f.panel->stream().complete(), 30000);
        QTest::mouseRelease(f.list->viewport(), Qt::LeftButton, {}, QPoint(100, -600));
        QVERIFY(!f.list->dragScrolling());
        QVERIFY(f.list->layoutsMade() > layouts);
        const QString text = copied(f.list);
        const QStringList lines = text.split(QLatin1Char('\n'));
        // The day, then each message (a header only where the sender changes: every row here).
        QCOMPARE(lines.first(), fmtDay(localDateTimeAt(now - 40000)));
        QCOMPARE(lines.size(), 1 + 2 * 400);
        for (int i = 0; i < 400; ++i)
            QCOMPARE(lines.at(2 + 2 * i), QStringLiteral("Message %1").arg(i));
    }

    // Ten thousand messages: Ctrl+A and a copy finish, and no row is laid out for them.
    void selectAllOfTenThousandCopiesWithoutLayout()
    {
        const QJsonArray messages = alternating(10000, currentMsSinceEpoch(), 10, QStringLiteral("Message **%1** of the long day"));
        Fixture f = open(messages);
        QVERIFY(f.panel);
        QTRY_VERIFY_WITH_TIMEOUT(f.panel->stream().complete() && !f.list->aheadPending(), 60000);
        const quint64 layouts = f.list->layoutsMade();
        QTest::keyClick(f.list, Qt::Key_A, Qt::ControlModifier);
        const QString text = copied(f.list);
        QCOMPARE(f.list->layoutsMade(), layouts);
        const QStringList lines = text.split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 1 + 2 * 10000);
        QCOMPARE(lines.at(2), QStringLiteral("Message 0 of the long day"));
        QCOMPARE(lines.last(), QStringLiteral("Message 9999 of the long day"));
    }

    void selectionPictures_data() { looks::addThemeRows(); }

    void selectionPictures()
    {
        QFETCH(bool, dark);
        looks::applyLook(dark, QStringLiteral("en"));
        const Three t = three();
        Fixture f = open(t.messages, QSize(700, 520));
        QVERIFY(f.panel);
        const QList<qsizetype> rows = messageRows(*f.panel);
        drag(f.list, spot(f.list, rows.at(0), Spot::BodyLine2) + QPoint(30, 0), spot(f.list, rows.at(2), Spot::BodyLine2) + QPoint(8, 0));
        QVERIFY(f.list->hasSelection());
        looks::settle();
        const QImage img = f.panel->grab().toImage();
        QVERIFY(img.save(looks::shotDir() + QStringLiteral("/chat_selection_%1.png").arg(dark ? "dark" : "light")));
        // The selection colour is laid over the surface behind the header of the middle row.
        const QRect head = f.list->headerRect(rows.at(1));
        const QPoint probe = f.list->viewport()->mapTo(f.panel.get(), head.topLeft() + QPoint(1, 18));
        const QColor seen = img.pixelColor(probe * img.devicePixelRatio());
        const QColor sel = theme().selection, under = theme().surface;
        const auto blend = [&](int s, int u) { return int(std::lround(sel.alphaF() * s + (1 - sel.alphaF()) * u)); };
        QVERIFY2(std::abs(seen.red() - blend(sel.red(), under.red())) <= 3 && std::abs(seen.green() - blend(sel.green(), under.green())) <= 3
                     && std::abs(seen.blue() - blend(sel.blue(), under.blue())) <= 3,
                 qPrintable(seen.name()));
        looks::applyLook(false, QStringLiteral("en"));
    }
};

QTEST_MAIN(TestChatSelect)
#include "tst_chat_select.moc"
