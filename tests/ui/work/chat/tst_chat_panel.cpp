// The chat tab against the test backend: pushes cost what changed (an appended message makes
// one row, an identical push none), expansion and the reader's place survive pushes, the end
// is followed only while the reader is there, the empty note gives way to a live row, rows can
// be copied, and id-less messages keep their own expansion.
#include "chat_harness.h"

#include "core/text/clock.h"
#include "core/text/i18n.h"
#include "ui/kit/style.h"
#include "ui/kit/widgets.h"
#include "ui/work/chat/chat_list.h"
#include "ui/work/chat/chat_panel.h"
#include "ui/work/chat/chat_toolbar.h"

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

void click(ChatList *list, const QPoint &at)
{
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

} // namespace

class TestChatPanel : public QObject {
    Q_OBJECT

    TestBackend m_backend;

    // A panel over the selected session holding these messages, shown at 800 × 700.
    struct Fixture {
        std::unique_ptr<Harness> h;
        std::unique_ptr<ChatPanel> panel;
    };
    Fixture open(const QJsonArray &messages, const QJsonObject &live = {})
    {
        Fixture f;
        m_backend.reset();
        f.h = std::make_unique<Harness>(m_backend.url().toString());
        if (!f.h->connect())
            return f;
        const bool loaded = loadAndWait(m_backend, *f.h->app, editedModel(m_backend, [&](QJsonObject &entry) {
            entry.insert(QStringLiteral("messages"), messages);
            entry.insert(QStringLiteral("live"), live);
        }));
        if (!loaded)
            return f;
        f.panel = std::make_unique<ChatPanel>(f.h->app.get());
        f.panel->resize(800, 700);
        f.panel->show();
        if (!QTest::qWaitForWindowExposed(f.panel.get()))
            f.panel.reset();
        return f;
    }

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

        const quint64 rows = f.panel->stream().rowsMade();
        const quint64 layouts = list->layoutsMade();
        QVERIFY(pushSameAndWait(m_backend, *f.h->app));
        QCOMPARE(f.panel->stream().rowsMade(), rows);
        QCOMPARE(list->layoutsMade(), layouts);

        QVERIFY(appendAndWait(m_backend, *f.h->app, QJsonArray{message(301, QStringLiteral("human"), QStringLiteral("one more"), now)}));
        QCOMPARE(f.panel->stream().rowsMade(), rows + 1);
        QCOMPARE(f.panel->stream().items().size(), 301);
        // The new row is laid out, and the rows it pushed up are the ones already in view.
        QVERIFY2(list->layoutsMade() - layouts <= 2, qPrintable(QString::number(list->layoutsMade() - layouts)));
        QVERIFY(list->isLaidOut(list->rowCount() - 1));
        QCOMPARE(f.panel->toolbar()->countText(), QStringLiteral("301 messages"));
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
        QTest::qWait(10);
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

        // Scrolled up: the list stays, the reader's row stays put, the button appears.
        bar->setValue(bar->maximum() / 3);
        QTest::qWait(10);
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
