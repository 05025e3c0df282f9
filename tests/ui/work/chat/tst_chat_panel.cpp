// The chat tab against the test backend: pushes cost what changed (an appended message makes
// one row, an identical push none), expansion and the reader's place survive pushes, the end
// is followed only while the reader is there, the empty note gives way to a live row, rows can
// be copied, id-less messages keep their own expansion, a long history shown from its end behaves
// as one made whole, and the chat at rest paints nothing but its dots.
#include "chat_harness.h"
#include "tests/support/hostile_texts.h"
#include "tests/support/paint_log.h"

#include "core/text/clock.h"
#include "core/text/i18n.h"
#include "tests/support/bare_names.h"
#include "ui/kit/rich_md.h"
#include "ui/kit/style.h"
#include "ui/kit/widgets.h"
#include "ui/work/chat/chat_list.h"
#include "ui/work/chat/chat_panel.h"
#include "ui/work/chat/chat_toolbar.h"
#include "ui/work/chat/composer.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTimer>

using namespace chat_test;

namespace {

QJsonArray manyMessages(int n, qint64 now, int firstId = 1)
{
    QJsonArray out;
    for (int i = 0; i < n; ++i) {
        const QString from = i % 2 ? QStringLiteral("human") : QStringLiteral("peer-ada");
        QJsonObject extra;
        if (i % 2 == 0)
            extra.insert(QStringLiteral("from_slot_id"), 1);
        out.append(message(firstId + i, from,
                           QStringLiteral("Message %1 with a few words of **Markdown** so that it wraps a little.").arg(i),
                           now - (n - i) * 1000, extra));
    }
    return out;
}

QString longText(const QString &tag)
{
    QString s = tag + u'\n';
    for (int i = 0; i < 40; ++i)
        s += QStringLiteral("line %1\n").arg(i);
    return s;
}

// Ten short lines: far taller than a row's estimate, and still shown whole.
QString tallText(int i)
{
    QString s = QStringLiteral("Tall %1").arg(i);
    for (int line = 0; line < 10; ++line)
        s += QStringLiteral("\nline %1").arg(line);
    return s;
}

void click(ChatList *list, const QPoint &at)
{
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

// The demo's four agents busy, each with a reply long enough to fill its expanded box, so
// that the live rows fill the list's view below the last message.
QJsonObject busyAgents(qint64 now, const QString &draft)
{
    QJsonObject live;
    for (int slot = 1; slot <= 4; ++slot) {
        QString text = QStringLiteral("%1 %2: ").arg(draft).arg(slot);
        for (int line = 0; line < 30; ++line)
            text += QStringLiteral("Checked the charge endpoint and the retries, step %1 of the plan. ").arg(line);
        live.insert(QString::number(slot),
                    QJsonObject{{QStringLiteral("busy"), true},
                                {QStringLiteral("phase"), slot % 2 ? QStringLiteral("writing") : QStringLiteral("thinking")},
                                {QStringLiteral("text"), text},
                                {QStringLiteral("since"), now - 65000 * slot}});
    }
    return live;
}

// 600 messages a second apart, ending now, from the person and an agent in turns; every third
// is tall, the others one short line (`shortText` with the message's number).
QJsonArray longHistory(const QString &shortText)
{
    const qint64 now = currentMsSinceEpoch();
    QJsonArray messages;
    for (int i = 0; i < 600; ++i)
        messages.append(message(i + 1, i % 2 ? QStringLiteral("human") : QStringLiteral("peer-ada"),
                                i % 3 ? shortText.arg(i) : tallText(i), now - (600 - i) * 1000));
    return messages;
}

} // namespace

class TestChatPanel : public QObject {
    Q_OBJECT

    TestBackend m_backend;

    // A panel over the selected session holding these messages, shown at 800 × 700.
    using Fixture = PanelFixture;
    Fixture open(const QJsonArray &messages, const QJsonObject &live = {}) { return openPanel(m_backend, messages, live); }

private Q_SLOTS:
    void initTestCase()
    {
        I18n::load();
        setAppLang(QStringLiteral("en"));
        QVERIFY2(m_backend.start(), qPrintable(m_backend.errorString()));
    }

    void pushCostFollowsChange()
    {
        const qint64 now = currentMsSinceEpoch();
        Fixture f = open(manyMessages(300, now));
        QVERIFY(f.panel);
        ChatList *list = f.panel->list();
        QCOMPARE(f.panel->stream().items().size(), 300);
        // Only what is in view was laid out.
        QVERIFY(list->layoutsMade() < 40);

        // The page above is laid out on idle time, apart from the pushes: that is done first,
        // and each push's own work is read as soon as its notification has been handled.
        QTRY_VERIFY_WITH_TIMEOUT(!list->aheadPending(), waitMs);
        quint64 afterPush = 0;
        connect(f.h->app.get(), &AppController::changed, list, [&] { afterPush = list->layoutsMade(); });
        const quint64 rows = f.panel->stream().rowsMade();
        const quint64 layouts = list->layoutsMade();
        QVERIFY(pushSameAndWait(m_backend, *f.h->app));
        QCOMPARE(f.panel->stream().rowsMade(), rows);
        QCOMPARE(afterPush, layouts);

        QVERIFY(appendAndWait(m_backend, *f.h->app, QJsonArray{message(301, QStringLiteral("human"), QStringLiteral("one more"), now)}));
        QCOMPARE(f.panel->stream().rowsMade(), rows + 1);
        QCOMPARE(f.panel->stream().items().size(), 301);
        // The new row is laid out, and the rows it pushed up are the ones already in view.
        QVERIFY2(afterPush - layouts <= 2, qPrintable(QString::number(afterPush - layouts)));
        QVERIFY(list->isLaidOut(list->rowCount() - 1));
        QCOMPARE(f.panel->toolbar()->countText(), QStringLiteral("301 messages"));
    }

    // The toolbar and the composer follow only what they show: a push of other sections, or
    // of nothing new, leaves them alone; an appended message changes the toolbar's count only;
    // a renamed agent reaches both.
    void toolbarAndComposerSkipWhatTheyDoNotShow()
    {
        const qint64 now = currentMsSinceEpoch();
        Fixture f = open(manyMessages(20, now));
        QVERIFY(f.panel);
        ChatToolbar *toolbar = f.panel->toolbar();
        Composer *composer = f.panel->composer();
        const int toolbarSyncs = toolbar->syncs(), composerSyncs = composer->controlSyncs();

        QVERIFY(pushSameAndWait(m_backend, *f.h->app));
        QCOMPARE(toolbar->syncs(), toolbarSyncs);
        QCOMPARE(composer->controlSyncs(), composerSyncs);

        QVERIFY(appendAndWait(m_backend, *f.h->app, QJsonArray{message(21, QStringLiteral("human"), QStringLiteral("one more"), now)}));
        QCOMPARE(toolbar->syncs(), toolbarSyncs + 1);
        QCOMPARE(toolbar->countText(), QStringLiteral("21 messages"));
        QCOMPARE(composer->controlSyncs(), composerSyncs);

        QVERIFY(loadAndWait(m_backend, *f.h->app, editedModel(m_backend, [](QJsonObject &entry) {
            QJsonArray slots = entry.value(QStringLiteral("slots")).toArray();
            QJsonObject first = slots.at(0).toObject();
            first.insert(QStringLiteral("display_name"), QStringLiteral("Renamed Ada"));
            slots.replace(0, first);
            entry.insert(QStringLiteral("slots"), slots);
        })));
        QCOMPARE(toolbar->syncs(), toolbarSyncs + 2);
        QCOMPARE(composer->controlSyncs(), composerSyncs + 1);
        bool listed = false;
        for (const PickItem &item : composer->addressee()->items())
            listed = listed || bare(item.label).startsWith(QStringLiteral("Renamed Ada"));
        QVERIFY(listed);
        listed = false;
        for (const PickItem &item : toolbar->slotFilter()->items())
            listed = listed || bare(item.label).startsWith(QStringLiteral("Renamed Ada"));
        QVERIFY(listed);
    }

    // Opening a long history lays out only the bottom; scrolling to the top still reaches the
    // first message, each row laid out as it comes into view.
    void scrollingToTheTopReachesTheFirstMessage()
    {
        Fixture f = open(longHistory(QStringLiteral("Short %1.")));
        QVERIFY(f.panel);
        ChatList *list = f.panel->list();
        QVERIFY(list->layoutsMade() < 40);
        QVERIFY(!list->isLaidOut(1));

        QScrollBar *bar = list->verticalScrollBar();
        bar->triggerAction(QAbstractSlider::SliderToMinimum);
        QCoreApplication::processEvents();
        QCOMPARE(bar->value(), 0);
        QCOMPARE(list->visibleRows().first, 0);
        QVERIFY(list->isLaidOut(1));
        QCOMPARE(list->rowText(1), tallText(0));

        // Paging up from the end gets there too, one page at a time.
        list->toBottom();
        QCoreApplication::processEvents();
        int pages = 0;
        while (bar->value() > 0 && pages < 2000) {
            bar->triggerAction(QAbstractSlider::SliderPageStepSub);
            QCoreApplication::processEvents();
            ++pages;
        }
        QCOMPARE(bar->value(), 0);
        QCOMPARE(list->visibleRows().first, 0);
        const auto [first, last] = list->visibleRows();
        for (qsizetype row = first; row <= last; ++row)
            QVERIFY(list->isLaidOut(row));
    }

    // A long history is shown from its end: only the last items have rows at first, the rest
    // come above them on idle time without moving the view, and a reader who goes to the top
    // before that finds the first message there.
    void longHistoryShowsItsEndFirst()
    {
        const qint64 now = currentMsSinceEpoch();
        Fixture f = open(manyMessages(2000, now));
        QVERIFY(f.panel);
        QTRY_VERIFY_WITH_TIMEOUT(f.panel->stream().complete(), waitMs);
        const qsizetype allRows = f.panel->list()->rowCount();

        ChatPanel panel(f.h->app.get());
        QVERIFY(!panel.stream().complete());
        QCOMPARE(panel.stream().items().size(), 2000);
        QVERIFY(qsizetype(panel.stream().rows().size()) < allRows / 2);
        panel.resize(800, 700);
        panel.show();
        QCoreApplication::sendPostedEvents();
        ChatList *list = panel.list();
        QScrollBar *bar = list->verticalScrollBar();
        QCOMPARE(bar->value(), bar->maximum());
        const int lastTop = list->rowRect(list->rowCount() - 1).top();
        QTRY_VERIFY_WITH_TIMEOUT(panel.stream().complete(), waitMs);
        QCOMPARE(list->rowCount(), allRows);
        QVERIFY(list->pinned());
        QCOMPARE(list->rowRect(list->rowCount() - 1).top(), lastTop);
        QCOMPARE(panel.toolbar()->countText(), QStringLiteral("2000 messages"));

        ChatPanel early(f.h->app.get());
        early.resize(800, 700);
        early.show();
        QCoreApplication::sendPostedEvents();
        QVERIFY(!early.stream().complete());
        QScrollBar *earlyBar = early.list()->verticalScrollBar();
        earlyBar->triggerAction(QAbstractSlider::SliderToMinimum);
        QVERIFY(early.stream().complete());
        QCOMPARE(earlyBar->value(), 0);
        QCOMPARE(early.list()->visibleRows().first, 0);
        QCOMPARE(early.list()->rowText(1), manyMessages(2000, now).at(0).toObject().value(QStringLiteral("text")).toString());
    }

    // A filter looks through the whole history, not only the rows made first: the only
    // messages of one agent, both far above the last items, are what the filtered list shows,
    // and system rows shown again are found at the very top.
    void filtersSeeTheWholeHistory()
    {
        const qint64 now = currentMsSinceEpoch();
        QJsonArray messages = manyMessages(2000, now);
        const QString sys = QStringLiteral("Linus joined the session");
        messages.replace(0, message(1, QStringLiteral("system"), sys, now - 2000 * 1000,
                                    {{QStringLiteral("msg_type"), QStringLiteral("system")}}));
        const QString early = QStringLiteral("Linus: the payment API takes idempotency keys");
        const QString later = QStringLiteral("Linus: retries are capped at three");
        messages.replace(5, message(6, QStringLiteral("peer-linus"), early, now - 1995 * 1000,
                                    {{QStringLiteral("from_slot_id"), 2}}));
        messages.replace(900, message(901, QStringLiteral("peer-linus"), later, now - 1100 * 1000,
                                      {{QStringLiteral("from_slot_id"), 2}}));
        Fixture f = open(messages);
        QVERIFY(f.panel);
        f.panel.reset();
        ChatPanel panel(f.h->app.get());
        panel.resize(800, 700);
        panel.show();
        QCoreApplication::sendPostedEvents();
        QVERIFY(!panel.stream().complete());
        ChatList *list = panel.list();
        const auto texts = [&] {
            QStringList out;
            for (qsizetype row = 0; row < list->rowCount(); ++row)
                if (panel.stream().rows()[size_t(row)].kind != ChatRow::Kind::Day)
                    out.append(list->rowText(row));
            return out;
        };

        f.h->app->setChatSlotFilter(2);
        QCOMPARE(texts(), (QStringList{early, later}));
        QCOMPARE(panel.toolbar()->countText(), QStringLiteral("2 messages"));
        QCOMPARE(list->verticalScrollBar()->value(), list->verticalScrollBar()->maximum());

        // Back to everything, with system rows: the history is shown from its end again, and
        // the top of it is the system row the filter had hidden.
        f.h->app->setChatSlotFilter(std::nullopt);
        f.h->app->setShowSystem(true);
        QCOMPARE(panel.stream().items().size(), 2000);
        QCOMPARE(panel.toolbar()->countText(), QStringLiteral("2000 messages"));
        QVERIFY(!panel.stream().complete());
        list->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
        QVERIFY(panel.stream().complete());
        QCOMPARE(list->visibleRows().first, 0);
        QCOMPARE(panel.stream().rows()[1].kind, ChatRow::Kind::System);
        QVERIFY(list->rowText(1).contains(sys));
        QVERIFY(texts().contains(early));
        f.h->app->setShowSystem(false);
    }

    // A history shown from its end looks and behaves as one made whole: at the end the rows in
    // view have the same places and heights; the rest joins above a reader scrolled up without
    // moving what they read; the "New messages" button still appears and takes them to the end.
    void historyFromItsEndMatchesAWholeOne()
    {
        const qint64 now = currentMsSinceEpoch();
        QJsonArray messages;
        for (int i = 0; i < 1200; ++i)
            messages.append(message(i + 1, i % 2 ? QStringLiteral("human") : QStringLiteral("peer-ada"),
                                    i % 3 ? QStringLiteral("Short **%1**.").arg(i) : tallText(i), now - (1200 - i) * 1000,
                                    i % 2 ? QJsonObject{} : QJsonObject{{QStringLiteral("from_slot_id"), 1}}));
        Fixture f = open(messages);
        QVERIFY(f.panel);
        QTRY_VERIFY_WITH_TIMEOUT(f.panel->stream().complete(), waitMs);
        ChatList *whole = f.panel->list();
        QVERIFY(whole->pinned());

        ChatPanel panel(f.h->app.get());
        QVERIFY(!panel.stream().complete());
        panel.resize(f.panel->size());
        panel.show();
        QCoreApplication::sendPostedEvents();
        ChatList *list = panel.list();
        QCOMPARE(list->viewport()->size(), whole->viewport()->size());
        const qsizetype shift = whole->rowCount() - list->rowCount();
        QVERIFY(shift > 0);
        const auto [first, last] = whole->visibleRows();
        QVERIFY(first <= last);
        QCOMPARE(list->visibleRows(), std::make_pair(first - shift, last - shift));
        for (qsizetype row = first; row <= last; ++row) {
            QCOMPARE(list->rowRect(row - shift), whole->rowRect(row));
            QCOMPARE(list->rowText(row - shift), whole->rowText(row));
        }

        // Scrolled up a few pages before the rest has joined: it joins above the reader, whose
        // row stays where it was.
        QScrollBar *bar = list->verticalScrollBar();
        bar->setValue(bar->maximum() - 3 * list->viewport()->height());
        QCoreApplication::sendPostedEvents();
        QVERIFY(!list->pinned());
        QVERIFY(!panel.stream().complete());
        const qsizetype read = list->visibleRows().first;
        const qsizetype readFromEnd = list->rowCount() - read;
        const QString readText = list->rowText(read);
        const int readTop = list->rowRect(read).top();
        QTRY_VERIFY_WITH_TIMEOUT(panel.stream().complete(), waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!list->aheadPending(), waitMs);
        QCOMPARE(list->rowCount(), whole->rowCount());
        QCOMPARE(list->rowText(list->rowCount() - readFromEnd), readText);
        QCOMPARE(list->rowRect(list->rowCount() - readFromEnd).top(), readTop);
        QCOMPARE(list->rowText(1), tallText(0));

        // A new message brings the button, which goes to the end.
        QVERIFY(appendAndWait(m_backend, *f.h->app, QJsonArray{message(1201, QStringLiteral("human"), QStringLiteral("one more"), now)}));
        QVERIFY(panel.newBelow());
        QVERIFY(panel.newMessagesButton()->isVisible());
        qsizetype readNow = list->rowCount() - 1;
        while (readNow >= 0 && list->rowText(readNow) != readText)
            --readNow;
        QCOMPARE(list->rowRect(readNow).top(), readTop);
        panel.newMessagesButton()->click();
        QCOMPARE(bar->value(), bar->maximum());
        QVERIFY(list->pinned());
        QCOMPARE(list->rowText(list->rowCount() - 1), QStringLiteral("one more"));
    }

    // Rows above the reader trade their estimates for real heights as they come into view;
    // the row the reader was looking at moves by exactly the distance scrolled.
    void viewStaysAnchoredWhileRowsAboveAreLaidOut()
    {
        const qint64 now = currentMsSinceEpoch();
        QJsonArray messages;
        for (int i = 0; i < 400; ++i)
            messages.append(message(i + 1, i % 2 ? QStringLiteral("human") : QStringLiteral("peer-ada"),
                                    i % 2 ? tallText(i) : QStringLiteral("Short %1.").arg(i), now - (400 - i) * 1000));
        Fixture f = open(messages);
        QVERIFY(f.panel);
        ChatList *list = f.panel->list();
        QScrollBar *bar = list->verticalScrollBar();
        // No idle time between the steps (posted events only, no timers): the rows above come
        // into view as they are, not laid out ahead.
        bar->setValue(bar->maximum() / 2);
        QCoreApplication::sendPostedEvents();
        QVERIFY(!list->pinned());
        bool measuredOnTheWay = false;
        for (int step = 0; step < 20; ++step) {
            const auto [first, last] = list->visibleRows();
            QVERIFY(first > 0);
            const qsizetype watched = list->isLaidOut(first) ? first : first + 1;
            QVERIFY(list->isLaidOut(watched));
            const bool aboveUnmeasured = !list->isLaidOut(first - 1);
            const int top = list->rowRect(watched).top();
            bar->setValue(bar->value() - 30);
            QCoreApplication::sendPostedEvents();
            QCOMPARE(list->rowRect(watched).top(), top + 30);
            const auto [nowFirst, nowLast] = list->visibleRows();
            for (qsizetype row = nowFirst; row <= nowLast; ++row)
                QVERIFY2(list->isLaidOut(row), qPrintable(QString::number(row)));
            // A row not measured before came into view above the watched one.
            measuredOnTheWay = measuredOnTheWay || (aboveUnmeasured && nowFirst < first);
        }
        QVERIFY(measuredOnTheWay);
    }

    // Idle time lays out the page beyond the view in the reading direction (toward the history
    // at the end) without moving or repainting what is shown; a page scrolled that way then has
    // nothing left to lay out.
    void idleTimeLaysOutThePageAhead()
    {
        Fixture f = open(longHistory(QStringLiteral("Short **%1**.")));
        QVERIFY(f.panel);
        ChatList *list = f.panel->list();
        QScrollBar *bar = list->verticalScrollBar();
        const int vh = list->viewport()->height();
        QTRY_VERIFY_WITH_TIMEOUT(!list->aheadPending(), waitMs);
        QVERIFY(list->pinned());
        auto [first, last] = list->visibleRows();
        for (qsizetype row = first - 1; row >= 0 && list->rowRect(row).bottom() > -vh; --row)
            QVERIFY2(list->isLaidOut(row), qPrintable(QString::number(row)));
        QVERIFY(!list->isLaidOut(1));
        quint64 made = list->layoutsMade();
        bar->triggerAction(QAbstractSlider::SliderPageStepSub);
        QCOMPARE(list->layoutsMade(), made);

        // Into the middle, then a step toward the end: the page below is laid out.
        bar->setValue(bar->maximum() / 2);
        bar->setValue(bar->value() + 40);
        QCoreApplication::sendPostedEvents();
        PaintLog log(list->viewport());
        std::tie(first, last) = list->visibleRows();
        const int top = list->rowRect(first).top();
        QTRY_VERIFY_WITH_TIMEOUT(!list->aheadPending(), waitMs);
        QCOMPARE(list->rowRect(first).top(), top);
        QVERIFY(log.paints.isEmpty());
        for (qsizetype row = last + 1; row < list->rowCount() && list->rowRect(row).top() < 2 * vh; ++row)
            QVERIFY2(list->isLaidOut(row), qPrintable(QString::number(row)));
        made = list->layoutsMade();
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        QCOMPARE(list->layoutsMade(), made);
    }

    // Pushes that edit or remove a message before the last show the list as the state has it;
    // a push that only appends keeps the rows made.
    void editsAndRemovalsBeforeTheEndShow_data()
    {
        QTest::addColumn<int>("editAt");   // index of the message whose text changes, -1 none
        QTest::addColumn<int>("removeAt"); // index of the message removed, -1 none
        QTest::newRow("edit in the middle") << 2 << -1;
        QTest::newRow("edit of the first") << 0 << -1;
        QTest::newRow("removal in the middle") << -1 << 3;
        QTest::newRow("edit and removal") << 1 << 4;
    }

    void editsAndRemovalsBeforeTheEndShow()
    {
        QFETCH(int, editAt);
        QFETCH(int, removeAt);
        const qint64 now = currentMsSinceEpoch();
        const QJsonArray before = manyMessages(8, now);
        Fixture f = open(before);
        QVERIFY(f.panel);
        QJsonArray after = before;
        if (editAt >= 0) {
            QJsonObject m = after.at(editAt).toObject();
            m.insert(QStringLiteral("text"), QStringLiteral("Edited text"));
            after.replace(editAt, m);
        }
        if (removeAt >= 0)
            after.removeAt(removeAt);
        QVERIFY(loadAndWait(m_backend, *f.h->app, editedModel(m_backend, [&](QJsonObject &entry) {
            entry.insert(QStringLiteral("messages"), after);
        })));
        QStringList shown, expected;
        for (const ChatItem &item : f.panel->stream().items())
            shown.append(item.message.json().value(QStringLiteral("text")).toString());
        for (const QJsonValue &v : std::as_const(after))
            expected.append(v.toObject().value(QStringLiteral("text")).toString());
        QCOMPARE(shown, expected);
    }

    void expansionSurvivesPushes()
    {
        const qint64 now = currentMsSinceEpoch();
        QJsonArray messages = manyMessages(3, now - 60000);
        messages.append(message(50, QStringLiteral("peer-fang"), longText(QStringLiteral("long")), now - 1000,
                                {{QStringLiteral("from_slot_id"), 3}}));
        Fixture f = open(messages);
        QVERIFY(f.panel);
        ChatList *list = f.panel->list();
        const qsizetype row = list->rowCount() - 1;
        QVERIFY(list->isCollapsed(row));
        const QRect more = list->showMoreRect(row);
        QVERIFY(!more.isEmpty());
        QCOMPARE(list->rowRect(row).height(), 12 + 24 + 280 + 16);
        click(list, more.center());
        QVERIFY(!list->isCollapsed(row));
        QVERIFY(list->rowRect(row).height() > 400);

        QVERIFY(appendAndWait(m_backend, *f.h->app, QJsonArray{message(51, QStringLiteral("human"), QStringLiteral("next"), now)}));
        QVERIFY(!list->isCollapsed(row));
        QVERIFY(pushSameAndWait(m_backend, *f.h->app));
        QVERIFY(!list->isCollapsed(row));

        // Another session and back: expansion starts afresh.
        f.h->app->selectSession(QStringLiteral("demo-paper"));
        QTRY_COMPARE_WITH_TIMEOUT(f.h->app->sid(), std::optional<QString>(QStringLiteral("demo-paper")), waitMs);
        f.h->app->selectSession(QStringLiteral("demo-web"));
        QTRY_COMPARE_WITH_TIMEOUT(f.h->app->sid(), std::optional<QString>(QStringLiteral("demo-web")), waitMs);
        QTRY_VERIFY(list->isCollapsed(row));
    }

    // Whatever an agent writes, the chat opens at once: a long message collapsed to its first
    // lines (only those laid out), readable within the width, and "Show more" laying out one
    // part at a time; a live reply of any size shows its end.
    void hostileMessagesStayBounded_data() { hostile::addRows(); }
    void hostileMessagesStayBounded()
    {
        QFETCH(QString, text);
        QFETCH(QString, readable);
        const qint64 now = currentMsSinceEpoch();
        const QJsonObject live{{QStringLiteral("1"), QJsonObject{{QStringLiteral("busy"), true},
                                                                 {QStringLiteral("phase"), QStringLiteral("writing")},
                                                                 {QStringLiteral("text"), text},
                                                                 {QStringLiteral("since"), now - 1000}}}};
        const quint64 laidOut = MdCache::instance().charactersLaidOut();
        Fixture f = open(QJsonArray{message(7, QStringLiteral("peer-ada"), text, now - 1000, {{QStringLiteral("from_slot_id"), 1}})},
                         live);
        QVERIFY(f.panel);
        ChatList *list = f.panel->list();
        const qsizetype row = list->rowCount() - 1;
        QTRY_VERIFY(list->isLaidOut(row));
        QVERIFY(list->isCollapsed(row));
        QCOMPARE(list->rowRect(row).height(), 12 + 24 + 280 + 16);
        QVERIFY2(list->bodyLength(row) < mdPartChars, qPrintable(QString::number(list->bodyLength(row))));
        QVERIFY(MdCache::instance().charactersLaidOut() - laidOut <= quint64(2 * mdPartChars));
        QVERIFY2(list->bodyShown(row).contains(readable), qPrintable(list->bodyShown(row).left(200)));
        QVERIFY(list->liveRect(0).height() < 400);
        // "Show more": the first part, then the next.
        click(list, list->showMoreRect(row).center());
        QVERIFY(!list->isCollapsed(row));
        QVERIFY(list->hasMore(row));
        const int first = list->bodyLength(row);
        QVERIFY2(first > 0 && first < mdPartChars * 11 / 10, qPrintable(QString::number(first)));
        QScrollBar *bar = list->verticalScrollBar();
        bar->setValue(bar->value() + list->showMoreRect(row).top() - list->viewport()->height() / 2);
        click(list, list->showMoreRect(row).center());
        QVERIFY(list->bodyLength(row) > first);
    }

    void idlessMessagesKeepTheirOwnExpansion()
    {
        const qint64 now = currentMsSinceEpoch();
        QJsonObject a = message(0, QStringLiteral("peer-ada"), longText(QStringLiteral("first")), now - 2000, {{QStringLiteral("from_slot_id"), 1}});
        QJsonObject b = message(0, QStringLiteral("peer-linus"), longText(QStringLiteral("second")), now - 1000, {{QStringLiteral("from_slot_id"), 2}});
        a.remove(QStringLiteral("id"));
        b.remove(QStringLiteral("id"));
        Fixture f = open(QJsonArray{a, b});
        QVERIFY(f.panel);
        ChatList *list = f.panel->list();
        const qsizetype last = list->rowCount() - 1;
        QVERIFY(list->isCollapsed(last) && list->isCollapsed(last - 1));
        click(list, list->showMoreRect(last).center());
        QVERIFY(!list->isCollapsed(last));
        list->verticalScrollBar()->setValue(0);
        QCoreApplication::processEvents();
        QVERIFY(list->isCollapsed(last - 1));
    }

    void followsTheEndOnlyAtTheEnd()
    {
        const qint64 now = currentMsSinceEpoch();
        Fixture f = open(manyMessages(80, now - 100000));
        QVERIFY(f.panel);
        ChatList *list = f.panel->list();
        QScrollBar *bar = list->verticalScrollBar();
        QCOMPARE(bar->value(), bar->maximum());

        QVERIFY(appendAndWait(m_backend, *f.h->app, QJsonArray{message(81, QStringLiteral("human"), QStringLiteral("a"), now)}));
        QCOMPARE(bar->value(), bar->maximum());
        QVERIFY(!f.panel->newBelow());

        // Scrolled up: the list stays, the reader's row stays put, the button appears. (Idle
        // time first lays out the page above, keeping the reader's row where it is.)
        bar->setValue(bar->maximum() / 3);
        QTRY_VERIFY_WITH_TIMEOUT(!list->aheadPending(), waitMs);
        const auto [first, last] = list->visibleRows();
        Q_UNUSED(last);
        const int top = list->rowRect(first).top();
        const int value = bar->value();
        QVERIFY(appendAndWait(m_backend, *f.h->app, QJsonArray{message(82, QStringLiteral("human"), QStringLiteral("b"), now + 1)}));
        QCOMPARE(bar->value(), value);
        QCOMPARE(list->rowRect(first).top(), top);
        QVERIFY(f.panel->newBelow());
        QVERIFY(f.panel->newMessagesButton()->isVisible());

        // Back within 80 px of the end: the button goes.
        bar->setValue(bar->maximum() - 40);
        QTRY_VERIFY(!f.panel->newBelow());
        QVERIFY(!f.panel->newMessagesButton()->isVisible());

        // The button itself jumps to the end.
        bar->setValue(0);
        QVERIFY(appendAndWait(m_backend, *f.h->app, QJsonArray{message(83, QStringLiteral("human"), QStringLiteral("c"), now + 2)}));
        QVERIFY(f.panel->newBelow());
        f.panel->newMessagesButton()->click();
        QCOMPARE(bar->value(), bar->maximum());
        QVERIFY(!f.panel->newBelow());
    }

    void emptyNoteGivesWayToLiveRow()
    {
        Fixture f = open(QJsonArray{});
        QVERIFY(f.panel);
        QVERIFY(f.panel->showsEmptyNote());
        QCOMPARE(f.panel->toolbar()->countText(), QStringLiteral("0 messages"));
        const qint64 now = currentMsSinceEpoch();
        QVERIFY(!m_backend.control("POST", QStringLiteral("chat/live"),
                                   QJsonObject{{QStringLiteral("live"),
                                                QJsonObject{{QStringLiteral("2"),
                                                             QJsonObject{{QStringLiteral("busy"), true},
                                                                         {QStringLiteral("phase"), QStringLiteral("writing")},
                                                                         {QStringLiteral("text"), QStringLiteral("Draft so far")},
                                                                         {QStringLiteral("since"), now - 5000}}}}}})
                        .isUndefined());
        QTRY_VERIFY_WITH_TIMEOUT(!f.panel->showsEmptyNote(), waitMs);
        QCOMPARE(f.panel->list()->live().size(), 1);
        QVERIFY(!f.panel->list()->liveToggleRect(0).isEmpty());
        // The toggle flips the controller's setting; the live row follows it.
        const bool expanded = f.h->app->liveExpanded();
        const int tall = f.panel->list()->liveRect(0).height();
        click(f.panel->list(), f.panel->list()->liveToggleRect(0).center());
        QCOMPARE(f.h->app->liveExpanded(), !expanded);
        QVERIFY(f.panel->list()->liveRect(0).height() <= tall);
    }

    // At rest (pinned at the end, live rows filling the view, nothing changing) the list paints
    // nothing but a frame of the dots now and then, and each such frame only the dots' strips.
    void restingChatPaintsOnlyItsDots()
    {
        const qint64 now = currentMsSinceEpoch();
        Fixture f = open(manyMessages(40, now), busyAgents(now, QStringLiteral("Draft")));
        QVERIFY(f.panel);
        ChatList *list = f.panel->list();
        QTRY_COMPARE_WITH_TIMEOUT(list->live().size(), 4, waitMs);
        // A new width leaves every message row to be laid out again, and none of them is in view.
        f.panel->resize(f.panel->width() + 40, f.panel->height());
        QCoreApplication::sendPostedEvents();
        QVERIFY(list->pinned());
        const auto [first, last] = list->visibleRows();
        QVERIFY2(last < first, "the live rows should fill the view");
        QVERIFY(list->dotsRunning());

        PaintLog log(list->viewport());
        const quint64 settled = list->dotFrames();
        QVERIFY(QTest::qWaitFor([&] { return list->dotFrames() > settled; }, waitMs));
        QCoreApplication::sendPostedEvents();
        log.paints.clear();
        const quint64 from = list->dotFrames();
        const quint64 liveRev = f.h->app->revisions().live, stateRev = f.h->app->revisions().state;
        QVERIFY(QTest::qWaitFor([&] { return list->dotFrames() >= from + 3; }, waitMs));
        QCoreApplication::sendPostedEvents();
        const quint64 frames = list->dotFrames() - from;
        QCOMPARE(f.h->app->revisions().live, liveRev);
        QCOMPARE(f.h->app->revisions().state, stateRev);
        QVERIFY(!log.paints.isEmpty());
        QVERIFY2(quint64(log.paints.size()) <= frames,
                 qPrintable(QStringLiteral("%1 paints in %2 frames of the dots").arg(log.paints.size()).arg(frames)));
        QRegion strips;
        for (int i = 0; i < list->live().size(); ++i)
            strips += list->liveStatusRect(i);
        for (const QRegion &painted : std::as_const(log.paints))
            QVERIFY2((painted - strips).isEmpty(), "a frame of the dots painted more than their strips");

        // A paint asks for no further paint: after one, the event loop turns without painting
        // until the next frame of the dots (a turn that a frame fell into is taken again).
        bool quiet = false;
        for (int attempt = 0; attempt < 5 && !quiet; ++attempt) {
            const quint64 frame = list->dotFrames();
            list->viewport()->repaint();
            const qsizetype painted = log.paints.size();
            for (int turn = 0; turn < 20; ++turn)
                QCoreApplication::processEvents();
            if (list->dotFrames() != frame)
                continue;
            QCOMPARE(log.paints.size(), painted);
            quiet = true;
        }
        QVERIFY(quiet);

        // Scrolled up into the history, no live row is in view: the dots stop.
        list->verticalScrollBar()->setValue(0);
        QVERIFY(!list->dotsRunning());
        list->toBottom();
        QVERIFY(list->dotsRunning());
    }

    // A live row's text is shaped when it arrives and again only when it changes: not for
    // pushes, ticks, frames of the dots, repaints or a collapsed box.
    void liveTextIsShapedUntilItChanges()
    {
        const qint64 now = currentMsSinceEpoch();
        Fixture f = open(manyMessages(40, now), busyAgents(now, QStringLiteral("Draft")));
        QVERIFY(f.panel);
        ChatList *list = f.panel->list();
        QTRY_COMPARE_WITH_TIMEOUT(list->live().size(), 4, waitMs);
        const quint64 made = list->liveLayoutsMade();
        QVERIFY(made >= 4);

        QVERIFY(pushSameAndWait(m_backend, *f.h->app));
        QVERIFY(appendAndWait(m_backend, *f.h->app, QJsonArray{message(41, QStringLiteral("human"), QStringLiteral("ok"), now)}));
        const quint64 ticks = f.h->app->revisions().tick;
        QVERIFY(QTest::qWaitFor([&] { return f.h->app->revisions().tick > ticks; }, waitMs));
        const quint64 frame = list->dotFrames();
        QVERIFY(QTest::qWaitFor([&] { return list->dotFrames() > frame; }, waitMs));
        list->viewport()->repaint();
        QCOMPARE(list->liveLayoutsMade(), made);

        // One agent's reply grows: that row alone is shaped again.
        QJsonObject live = busyAgents(now, QStringLiteral("Draft"));
        QJsonObject grown = live.value(QStringLiteral("2")).toObject();
        grown.insert(QStringLiteral("text"), QString(grown.value(QStringLiteral("text")).toString() + QStringLiteral(" And more.")));
        live.insert(QStringLiteral("2"), grown);
        const quint64 liveRev = f.h->app->revisions().live;
        QVERIFY(!m_backend.control("POST", QStringLiteral("chat/live"), QJsonObject{{QStringLiteral("live"), live}})
                     .isUndefined());
        QVERIFY(QTest::qWaitFor([&] { return f.h->app->revisions().live > liveRev; }, waitMs));
        QCOMPARE(list->liveLayoutsMade(), made + 1);
        QVERIFY(list->live().at(1).activity.text().endsWith(QStringLiteral("And more.")));

        // Collapsed, each box shows less of the same shaped text.
        const int tall = list->liveRect(0).height();
        click(list, list->liveToggleRect(list->live().size() - 1).center());
        QTRY_VERIFY_WITH_TIMEOUT(list->liveRect(0).height() < tall, waitMs);
        QCOMPARE(list->liveLayoutsMade(), made + 1);
        f.h->app->toggleLiveExpanded();
    }

    void systemRowsToggleAndFilter()
    {
        const qint64 now = currentMsSinceEpoch();
        QString words;
        for (int i = 0; i < 80; ++i)
            words += QStringLiteral("word%1 ").arg(i);
        Fixture f = open(QJsonArray{message(1, QStringLiteral("system"), words, now - 1000,
                                            {{QStringLiteral("msg_type"), QStringLiteral("system")}}),
                                    message(2, QStringLiteral("human"), QStringLiteral("hi"), now)});
        QVERIFY(f.panel);
        QCOMPARE(f.panel->stream().items().size(), 1);
        f.h->app->setShowSystem(true);
        QCOMPARE(f.panel->stream().items().size(), 2);
        ChatList *list = f.panel->list();
        qsizetype sys = -1;
        for (qsizetype i = 0; i < qsizetype(f.panel->stream().rows().size()); ++i)
            if (f.panel->stream().rows()[size_t(i)].kind == ChatRow::Kind::System)
                sys = i;
        QVERIFY(sys >= 0);
        const int closed = list->rowRect(sys).height();
        click(list, list->rowRect(sys).center());
        QVERIFY(list->rowRect(sys).height() > closed);
        click(list, list->rowRect(sys).center());
        QCOMPARE(list->rowRect(sys).height(), closed);
        f.h->app->setShowSystem(false);
    }

    void copyTextFromTheMenu()
    {
        const qint64 now = currentMsSinceEpoch();
        Fixture f = open(QJsonArray{message(1, QStringLiteral("peer-ada"), QStringLiteral("Use **idempotency** keys"), now,
                                            {{QStringLiteral("from_slot_id"), 1}})});
        QVERIFY(f.panel);
        ChatList *list = f.panel->list();
        const qsizetype row = list->rowCount() - 1;
        QApplication::clipboard()->clear();
        bool triggered = false;
        QTimer::singleShot(50, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction *a : menu->actions()) {
                if (a->text() == QStringLiteral("Copy text")) {
                    a->trigger();
                    triggered = true;
                }
            }
            menu->close();
        });
        const QPoint at = list->rowRect(row).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &event);
        QVERIFY(triggered);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Use **idempotency** keys"));
    }
};

QTEST_MAIN(TestChatPanel)
#include "tst_chat_panel.moc"
