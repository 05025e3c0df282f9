// The chat's rules as tables: fan-out merging, recipients, senders, system texts, the slot
// filter, continuation and collapse thresholds, the message delta, the stream's incremental
// rows, and the composer's pure rules (mention at the end, what stays after a send, the body).
#include "core/model/dashboard_state.h"
#include "core/text/clock.h"
#include "core/text/i18n.h"
#include "tests/support/bare_names.h"
#include "ui/kit/plain_text.h"
#include "ui/work/chat/chat_items.h"
#include "ui/work/chat/chat_stream.h"
#include "ui/work/chat/composer_logic.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QTimeZone>

// Qt Test keeps table columns as meta types, and chatDeltaOfControllerDelta_data has a column of
// this type.
Q_DECLARE_METATYPE(MessageDelta)

namespace {

// The offsets passed to at() and msg() count in milliseconds from this moment.
const qint64 base = 1767607200000;  // 2026-01-05T10:00:00Z

// The milliseconds have to stay in the text: at(4900) gives "2026-01-05T10:00:04.900Z", and whole
// seconds would blur the tables' cases just below and exactly at a limit.
QString at(qint64 offsetMs)
{
    return QDateTime::fromMSecsSinceEpoch(base + offsetMs, QTimeZone::utc()).toString(Qt::ISODateWithMs);
}

// Entries in extra are inserted last and so replace a field of the same name. Without extra the
// message has neither a type nor a recipient.
QJsonObject msg(qint64 id, const QString &from, qint64 offsetMs, const QString &text, const QJsonObject &extra = {})
{
    QJsonObject m{{QStringLiteral("id"), id},
                  {QStringLiteral("from_id"), from},
                  {QStringLiteral("text"), text},
                  {QStringLiteral("sent_at"), at(offsetMs)}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        m.insert(it.key(), it.value());
    return m;
}

// The three slots differ on purpose in what they can be found by: Ada has a role and a peer id,
// Linus a peer id but no role, and Fang neither, so Fang can be matched by slot id alone.
QJsonArray slotsJson()
{
    return QJsonArray{
        QJsonObject{{QStringLiteral("id"), 1}, {QStringLiteral("display_name"), QStringLiteral("Ada")},
                    {QStringLiteral("role"), QStringLiteral("Lead")}, {QStringLiteral("peer_id"), QStringLiteral("peer-ada")}},
        QJsonObject{{QStringLiteral("id"), 2}, {QStringLiteral("display_name"), QStringLiteral("Linus")},
                    {QStringLiteral("peer_id"), QStringLiteral("peer-linus")}},
        QJsonObject{{QStringLiteral("id"), 3}, {QStringLiteral("display_name"), QStringLiteral("Fang")}},
    };
}

// A parameter named slots compiles only with Qt's lower-case keyword macros switched off; the
// class below accordingly writes Q_SLOTS.
DashboardState stateWith(const QJsonArray &messages, const QJsonArray &slots = slotsJson())
{
    return DashboardState(QJsonObject{
        {QStringLiteral("sessionId"), QStringLiteral("s1")},
        {QStringLiteral("session"), QJsonObject{{QStringLiteral("id"), QStringLiteral("s1")}}},
        {QStringLiteral("slots"), slots},
        {QStringLiteral("messages"), messages},
    });
}

// Meant as the extra argument of msg(), to address a message to one slot.
QJsonObject toSlot(qint64 slot)
{
    return {{QStringLiteral("to_slot_id"), slot}};
}

} // namespace

// These tests need no backend: stateWith() wraps JSON in a DashboardState, which goes straight to
// the free functions or to a ChatStream. Some test slots share a name with the function they test,
// so inside the class those calls need a leading "::"; without it the name would mean the slot.
class TestChatItems : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The expected texts, such as "everyone" and "1 message", are English.
    void initTestCase() { setAppLang(QStringLiteral("en")); }

    void fanOut_data()
    {
        QTest::addColumn<QJsonArray>("messages");
        QTest::addColumn<QStringList>("recipients");  // per item, joined as the row shows them
        const QString t = QStringLiteral("Please review");
        // 4900 ms lies just inside the window; the row with 5000 ms shows that the limit itself is
        // already outside.
        QTest::newRow("two copies 4.9 s apart merge") << QJsonArray{msg(1, QStringLiteral("human"), 0, t, toSlot(1)),
                                                                    msg(2, QStringLiteral("human"), 4900, t, toSlot(2))}
                                                      << QStringList{QStringLiteral("Ada, Linus")};
        // These copies go to all three slots of slotsJson(), and the list of names gives way to
        // one word.
        QTest::newRow("a third copy within 5 s reads everyone")
            << QJsonArray{msg(1, QStringLiteral("human"), 0, t, toSlot(1)), msg(2, QStringLiteral("human"), 2000, t, toSlot(2)),
                          msg(3, QStringLiteral("human"), 4000, t, toSlot(3))}
            << QStringList{QStringLiteral("everyone")};
        QTest::newRow("5 s apart stay apart") << QJsonArray{msg(1, QStringLiteral("human"), 0, t, toSlot(1)),
                                                            msg(2, QStringLiteral("human"), 5000, t, toSlot(2))}
                                              << QStringList{QStringLiteral("Ada"), QStringLiteral("Linus")};
        // The second message is 3 s earlier than the first, so the distance counts in both
        // directions. The names keep the order of the messages, not of their times.
        QTest::newRow("earlier copy within 5 s merges") << QJsonArray{msg(1, QStringLiteral("human"), 3000, t, toSlot(1)),
                                                                      msg(2, QStringLiteral("human"), 0, t, toSlot(2))}
                                                        << QStringList{QStringLiteral("Ada, Linus")};
        QTest::newRow("another sender with the same text stays apart")
            << QJsonArray{msg(1, QStringLiteral("human"), 0, t, toSlot(1)), msg(2, QStringLiteral("peer-ada"), 100, t, toSlot(2))}
            << QStringList{QStringLiteral("Ada"), QStringLiteral("Linus")};
        QTest::newRow("other text stays apart") << QJsonArray{msg(1, QStringLiteral("human"), 0, t, toSlot(1)),
                                                              msg(2, QStringLiteral("human"), 100, t + u'!', toSlot(2))}
                                                << QStringList{QStringLiteral("Ada"), QStringLiteral("Linus")};
        QTest::newRow("other type stays apart")
            << QJsonArray{msg(1, QStringLiteral("human"), 0, t, toSlot(1)),
                          msg(2, QStringLiteral("human"), 100, t,
                              QJsonObject{{QStringLiteral("to_slot_id"), 2}, {QStringLiteral("msg_type"), QStringLiteral("feedback")}})}
            << QStringList{QStringLiteral("Ada"), QStringLiteral("Linus")};
        // The window is measured from the first copy, not from the latest: the third message comes
        // 3 s after the second but 6 s after the first, so it opens an item of its own. Otherwise
        // a steady run of copies could grow without end.
        QTest::newRow("three copies 3 s apart: the third starts anew")
            << QJsonArray{msg(1, QStringLiteral("human"), 0, t, toSlot(1)), msg(2, QStringLiteral("human"), 3000, t, toSlot(2)),
                          msg(3, QStringLiteral("human"), 6000, t, toSlot(3))}
            << QStringList{QStringLiteral("Ada, Linus"), QStringLiteral("Fang")};
        // The copies are just 200 ms apart, yet the reply between them keeps them separate. The
        // reply names no recipient, hence the empty text in the middle.
        QTest::newRow("only the preceding item takes copies")
            << QJsonArray{msg(1, QStringLiteral("human"), 0, t, toSlot(1)), msg(2, QStringLiteral("peer-ada"), 100, QStringLiteral("ok")),
                          msg(3, QStringLiteral("human"), 200, t, toSlot(2))}
            << QStringList{QStringLiteral("Ada"), QString(), QStringLiteral("Linus")};
        // The message type decides here, although a slot id names Ada alone.
        QTest::newRow("broadcast with one recipient reads everyone")
            << QJsonArray{msg(1, QStringLiteral("human"), 0, t,
                              QJsonObject{{QStringLiteral("to_slot_id"), 1}, {QStringLiteral("msg_type"), QStringLiteral("broadcast")}})}
            << QStringList{QStringLiteral("everyone")};
    }

    void fanOut()
    {
        QFETCH(QJsonArray, messages);
        QFETCH(QStringList, recipients);
        const DashboardState state = stateWith(messages);
        // The empty filter leaves system messages out and limits the items to no slot.
        const QList<ChatItem> items = chatItems(state, {});
        QStringList shown;
        // The names come isolated from their neighbours; the table reads them bare.
        for (const ChatItem &item : items)
            shown.append(recipientText(item).remove(QChar(0x2068)).remove(QChar(0x2069)));
        QCOMPARE(shown, recipients);
    }

    void recipientAndSender()
    {
        const DashboardState state = stateWith({});
        // The state holds no messages: a recipient is worked out from the message and the slots
        // alone.
        auto recipient = [&](const QJsonObject &m) { return recipientOf(state, Message(m)); };
        // Both fields are given, and the slot id wins over "human".
        QCOMPARE(recipient({{QStringLiteral("to_slot_id"), 2}, {QStringLiteral("to_id"), QStringLiteral("human")}}),
                 shownName(QStringLiteral("Linus")));
        // Fixed words such as "You" are compared as they are, while names taken from data go
        // through shownName().
        QCOMPARE(recipient({{QStringLiteral("to_id"), QStringLiteral("human")}}), QStringLiteral("You"));
        QCOMPARE(recipient({{QStringLiteral("to_id"), QStringLiteral("__orchestrator__")}}), QStringLiteral("Orchestrator"));
        QCOMPARE(recipient({{QStringLiteral("to_id"), QStringLiteral("x")}, {QStringLiteral("to_display_name"), QStringLiteral("Xu")}}),
                 shownName(QStringLiteral("Xu")));
        // With no slot and no display name the raw id is shown; with no recipient fields at all
        // the text is empty.
        QCOMPARE(recipient({{QStringLiteral("to_id"), QStringLiteral("x")}}), shownName(QStringLiteral("x")));
        QCOMPARE(recipient({}), QString());

        // By slot id, then by peer id (the last match), else the display name in grey.
        const ChatSender bySlot = senderOf(state, Message({{QStringLiteral("from_id"), QStringLiteral("zz")},
                                                           {QStringLiteral("from_slot_id"), QStringLiteral("3")}}));
        // The slot id matches although it came as the string "3", and it is enough by itself,
        // since "zz" is no slot's peer id.
        QCOMPARE(bySlot.key, QStringLiteral("slot:3"));
        // There is no slot 99, so the search goes on to the peer id, which belongs to slot 2.
        const ChatSender byPeer = senderOf(state, Message({{QStringLiteral("from_id"), QStringLiteral("peer-linus")},
                                                           {QStringLiteral("from_slot_id"), 99}}));
        QCOMPARE(byPeer.key, QStringLiteral("slot:2"));
        QCOMPARE(byPeer.name, shownName(QStringLiteral("Linus")));
        // written keeps the name as the data has it, while name is the form prepared for display.
        QCOMPARE(byPeer.written, QStringLiteral("Linus"));
        const ChatSender stranger = senderOf(state, Message({{QStringLiteral("from_id"), QStringLiteral("p9")},
                                                             {QStringLiteral("from_display_name"), QStringLiteral("Visitor")}}));
        // A sender that matches no slot gets a key of another form, so it cannot be mixed up with
        // a slot's key.
        QCOMPARE(stranger.key, QStringLiteral("peer:p9"));
        QCOMPARE(stranger.name, shownName(QStringLiteral("Visitor")));
        QCOMPARE(stranger.written, QStringLiteral("Visitor"));
        QVERIFY(!stranger.slot);
        QCOMPARE(senderOf(state, Message({{QStringLiteral("from_id"), QStringLiteral("human")}})).isHuman, true);
        // As a sender it is written "orchestrator", while the recipient above is
        // "__orchestrator__".
        QCOMPARE(senderOf(state, Message({{QStringLiteral("from_id"), QStringLiteral("orchestrator")}})).role,
                 std::optional<QString>(QStringLiteral("system")));
        QCOMPARE(senderOf(state, Message({{QStringLiteral("from_id"), QStringLiteral("cli")}})).name, QStringLiteral("CLI"));
    }

    // Names and roles are shown on one line in the row header, as names: line and paragraph
    // separators, line feeds and carriage returns in them show as escapes, isolated.
    void namesAndRolesOnOneLine_data()
    {
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("shown");
        // The first text holds the real separator character. The doubled backslash in the second
        // makes it the visible letters of the escape.
        QTest::newRow("line separator") << QStringLiteral("Lead\u2028Architect") << shownName("Lead\\u2028Architect");
        QTest::newRow("paragraph separator") << QStringLiteral("Lead\u2029Architect") << shownName("Lead\\u2029Architect");
        // Each of the two characters gets its own escape; the pair is not folded into one.
        QTest::newRow("CR LF") << "Lead\r\nArchitect" << shownName("Lead\\r\\nArchitect");
        QTest::newRow("next line, form feed, vertical tab") << QStringLiteral("a\u0085b\fc\vd") << shownName("a\\u0085b\\x0cc\\x0bd");
        QTest::newRow("plain") << "Lead Architect" << shownName("Lead Architect");
    }
    void namesAndRolesOnOneLine()
    {
        QFETCH(QString, written);
        QFETCH(QString, shown);
        // The same text is both name and role, so one row of the table covers both fields. The
        // slot has no peer id, and the messages reach it by slot id 7.
        const DashboardState state = stateWith({}, QJsonArray{QJsonObject{{QStringLiteral("id"), 7},
                                                                          {QStringLiteral("display_name"), written},
                                                                          {QStringLiteral("role"), written}}});
        const ChatSender slot = senderOf(state, Message({{QStringLiteral("from_slot_id"), 7}}));
        QCOMPARE(slot.name, shown);
        QCOMPARE(slot.role, std::optional<QString>(shown));
        QCOMPARE(recipientOf(state, Message({{QStringLiteral("to_slot_id"), 7}})), shown);
        // A peer without a slot takes its name from the message itself, which is another way in
        // for the same characters, so it is checked for the sender and for the recipient.
        const ChatSender peer = senderOf(state, Message({{QStringLiteral("from_id"), QStringLiteral("p1")},
                                                         {QStringLiteral("from_display_name"), written}}));
        QCOMPARE(peer.name, shown);
        QCOMPARE(recipientOf(state, Message({{QStringLiteral("to_id"), QStringLiteral("p1")},
                                             {QStringLiteral("to_display_name"), written}})),
                 shown);
    }

    void systemText_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("control with reason") << "control" << R"({"action":"pause","reason":"budget"})" << "pause — budget";
        QTest::newRow("control without reason") << "control" << R"({"action":"resume"})" << "resume";
        QTest::newRow("role") << "role_assignment" << R"({"role":"QA"})" << "role set to QA";
        QTest::newRow("rename") << "rename" << R"({"display_name":"Bo"})" << "renamed to Bo";
        // An object without a known field is shown as its own text with only the blanks folded. It
        // is not written out anew as compact JSON, which would drop the space after the colon.
        QTest::newRow("unmatched object folds") << "system" << R"({"a":  1})" << R"({"a": 1})";
        // The marker at the start picks the fixed sentence, and the rest of the message is not
        // shown.
        QTest::newRow("hold") << "system" << "[HOLD — Q&A MODE] stop" << "Q&A mode started — work is on hold";
        QTest::newRow("resume") << "system" << "[RESUME] go" << "Q&A mode ended — work resumes";
        // A run of blanks, tabs and line feeds becomes one space, at the end too: the text is
        // folded but not trimmed.
        QTest::newRow("blanks fold") << "system" << "a\n\n  b\tc " << "a b c ";
        // Text that does not parse falls back to folding even for a type that normally carries
        // JSON.
        QTest::newRow("broken json folds") << "control" << "{oops\n x" << "{oops x";
    }

    void systemText()
    {
        QFETCH(QString, type);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        // The "::" reaches the free function; the plain name would mean this test slot.
        QCOMPARE(::systemText(Message({{QStringLiteral("msg_type"), type}, {QStringLiteral("text"), text}})), shown);
    }

    void slotFilter()
    {
        // The messages tie to a slot in different ways: 1 by the recipient's slot id, 2 by the
        // sender's peer id, 3 by a peer id as recipient, and 4 by the sender's slot id and peer
        // id. Message 5 is a system message.
        const DashboardState state = stateWith(QJsonArray{
            msg(1, QStringLiteral("human"), 0, QStringLiteral("a"), toSlot(1)),
            msg(2, QStringLiteral("peer-ada"), 1000, QStringLiteral("b")),
            msg(3, QStringLiteral("human"), 2000, QStringLiteral("c"), {{QStringLiteral("to_id"), QStringLiteral("peer-ada")}}),
            msg(4, QStringLiteral("peer-linus"), 3000, QStringLiteral("d"), {{QStringLiteral("from_slot_id"), 2}}),
            msg(5, QStringLiteral("system"), 4000, QStringLiteral("e"), {{QStringLiteral("msg_type"), QStringLiteral("system")}}),
        });
        auto ids = [&](const ChatFilter &f) {
            QList<qint64> out;
            for (const ChatItem &i : chatItems(state, f))
                out.append(i.message.id());
            return out;
        };
        QCOMPARE(ids({}), (QList<qint64>{1, 2, 3, 4}));
        // The filter's first value lets system messages through, the second limits the list to one
        // slot.
        QCOMPARE(ids({true, std::nullopt}), (QList<qint64>{1, 2, 3, 4, 5}));
        // The peer id of the filtered slot counts as the slot, both ways.
        QCOMPARE(ids({false, 1}), (QList<qint64>{1, 2, 3}));
        // Only message 4 comes from or goes to Linus. Nothing involves Fang, so the next list is
        // empty.
        QCOMPARE(ids({false, 2}), (QList<qint64>{4}));
        QCOMPARE(ids({false, 3}), (QList<qint64>{}));
    }

    void continuation_data()
    {
        QTest::addColumn<qint64>("gapMs");
        QTest::addColumn<int>("recipients");
        QTest::addColumn<QString>("previousTo");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("continues");
        const QString linus = QStringLiteral("Linus");
        // 179 s is still below the three-minute limit; exactly 180 s is not.
        QTest::newRow("2:59 later") << qint64(179000) << 1 << linus << linus << true;
        QTest::newRow("exactly 3 min") << qint64(180000) << 1 << linus << linus << false;
        // Only a gap that is too long breaks the run, so a message stamped ten minutes earlier
        // still continues it.
        QTest::newRow("earlier") << qint64(-600000) << 1 << linus << linus << true;
        // A merged message needs its own header to name its recipients, even when sender, time and
        // first recipient agree.
        QTest::newRow("two recipients") << qint64(1000) << 2 << linus << linus << false;
        // In the rows from here on the gap is a harmless 27 s, so the change of recipient alone
        // must break the run.
        QTest::newRow("to one agent after everyone") << qint64(27000) << 1 << QStringLiteral("everyone") << linus << false;
        QTest::newRow("to everyone after one agent") << qint64(27000) << 1 << linus << QStringLiteral("everyone") << false;
        QTest::newRow("to another agent") << qint64(27000) << 1 << QStringLiteral("Ada") << linus << false;
    }

    void continuation()
    {
        QFETCH(qint64, gapMs);
        QFETCH(int, recipients);
        QFETCH(QString, previousTo);
        QFETCH(QString, to);
        QFETCH(bool, continues);
        const QDateTime first = QDateTime::fromMSecsSinceEpoch(base);
        const QDateTime second = QDateTime::fromMSecsSinceEpoch(base + gapMs);
        const QString slot1 = QStringLiteral("slot:1");
        QCOMPARE(isContinuation(slot1, first, previousTo, slot1, second, to, recipients), continues);
        // In the rows that do continue, the sender is the only thing changed here, so this shows
        // that the key counts by itself. The next check has no row before it, and there is nothing
        // to continue.
        QVERIFY(!isContinuation(QStringLiteral("slot:2"), first, to, slot1, second, to, 1));
        QVERIFY(!isContinuation(std::nullopt, first, to, slot1, second, to, 1));
    }

    // What was seen live: a message to all, then one to Linus 27 s later. The second one gets a
    // header of its own naming Linus; a third to Linus continues under it.
    void privateMessageAfterOneToEveryoneHasItsOwnHeader()
    {
        const DashboardState state = stateWith(QJsonArray{
            msg(1, QStringLiteral("human"), 0, QStringLiteral("status, everyone?"), {{QStringLiteral("to_id"), QStringLiteral("all")}}),
            msg(2, QStringLiteral("human"), 27000, QStringLiteral("Linus, only you: hold the merge"), toSlot(2)),
            msg(3, QStringLiteral("human"), 40000, QStringLiteral("and tell me when"), toSlot(2)),
        });
        ChatStream stream;
        stream.rebuild(state, {false, std::nullopt});
        // Only message rows are collected, without the day row in front. The gaps are 27 s and 13
        // s and the sender stays the same, so a header can come only from the change of recipient.
        QList<std::pair<QString, bool>> rows;
        for (const ChatRow &r : stream.rows())
            if (r.kind == ChatRow::Kind::Message)
                rows.append({bare(r.to), r.continuation});
        // "all" is neither a slot nor one of the fixed ids, so the first row shows the id itself.
        QCOMPARE(rows, (QList<std::pair<QString, bool>>{{QStringLiteral("all"), false},
                                                          {QStringLiteral("Linus"), false},
                                                          {QStringLiteral("Linus"), true}}));
    }

    void rowsBreakContinuation()
    {
        // A system row or a day separator ends a run; a hidden system message does not.
        const QJsonObject sys{{QStringLiteral("msg_type"), QStringLiteral("system")}};
        // With system rows shown: day, a, the system row, b with a new header, c continuing, a new
        // day, and the last message with a header. With them hidden, b comes 2 s after a and
        // continues it.
        const DashboardState state = stateWith(QJsonArray{
            msg(1, QStringLiteral("peer-ada"), 0, QStringLiteral("a")),
            msg(2, QStringLiteral("system"), 1000, QStringLiteral("s"), sys),
            msg(3, QStringLiteral("peer-ada"), 2000, QStringLiteral("b")),
            msg(4, QStringLiteral("peer-ada"), 3000, QStringLiteral("c")),
            msg(5, QStringLiteral("peer-ada"), 86400000, QStringLiteral("next day")),
        });
        // One letter per row: D for a day, S for a system row, c for a continuation, M for a
        // message with its own header.
        auto shape = [&](bool showSystem) {
            ChatStream stream;
            stream.rebuild(state, {showSystem, std::nullopt});
            QString out;
            for (const ChatRow &r : stream.rows())
                out += r.kind == ChatRow::Kind::Day ? u'D' : r.kind == ChatRow::Kind::System ? u'S' : r.continuation ? u'c' : u'M';
            return out;
        };
        QCOMPARE(shape(true), QStringLiteral("DMSMcDM"));
        QCOMPARE(shape(false), QStringLiteral("DMccDM"));
    }

    // A separator stands wherever the local date changes between two shown rows, however
    // short the gap; a long gap within one date brings none. Whole builds and appends alike.
    void daySeparators_data()
    {
        QTest::addColumn<QList<QDateTime>>("times"); // local wall-clock times of one sender's messages
        QTest::addColumn<QString>("shape");
        const QDate day(2026, 1, 5);
        // Dates are judged in local time, so the times are built in the local zone; fixed UTC
        // times would cross midnight at another place on another machine.
        const auto local = [](QDate d, int h, int m, int sec = 0) { return QDateTime(d, QTime(h, m, sec), Qt::LocalTime); };
        QTest::newRow("across midnight, 20 minutes apart")
            << QList<QDateTime>{local(day, 23, 50), local(day.addDays(1), 0, 10)} << QStringLiteral("DMDM");
        QTest::newRow("across midnight, a minute apart")
            << QList<QDateTime>{local(day, 23, 59, 30), local(day.addDays(1), 0, 0, 30)} << QStringLiteral("DMDM");
        // The long gap gives the second message a new header but no separator, as the date is the
        // same.
        QTest::newRow("one date, 23 hours apart")
            << QList<QDateTime>{local(day, 0, 10), local(day, 23, 40)} << QStringLiteral("DMM");
        QTest::newRow("one date, a minute apart")
            << QList<QDateTime>{local(day, 12, 0), local(day, 12, 1)} << QStringLiteral("DMc");
        QTest::newRow("the next date, more than a day later")
            << QList<QDateTime>{local(day, 9, 0), local(day.addDays(1), 9, 30)} << QStringLiteral("DMDM");
        // The second message is earlier than the first, but its date differs, and that is all a
        // separator needs.
        QTest::newRow("back across midnight")
            << QList<QDateTime>{local(day.addDays(1), 0, 5), local(day, 23, 58)} << QStringLiteral("DMDM");
        // The step from 0:30 to 23:50 stays on one date and gives a plain M; both steps across
        // midnight give DM.
        QTest::newRow("three dates within an hour and a day")
            << QList<QDateTime>{local(day, 23, 30), local(day.addDays(1), 0, 30), local(day.addDays(1), 23, 50),
                                local(day.addDays(2), 0, 20)}
            << QStringLiteral("DMDMMDM");
    }

    void daySeparators()
    {
        QFETCH(QList<QDateTime>, times);
        QFETCH(QString, shape);
        QJsonArray messages;
        // The messages share one sender and name no recipient, so only the date and the gap can
        // shape the rows.
        for (qsizetype i = 0; i < times.size(); ++i)
            messages.append(QJsonObject{{QStringLiteral("id"), i + 1},
                                        {QStringLiteral("from_id"), QStringLiteral("peer-ada")},
                                        {QStringLiteral("text"), QStringLiteral("m%1").arg(i)},
                                        {QStringLiteral("sent_at"), times.at(i).toUTC().toString(Qt::ISODateWithMs)}});
        const auto shapeOf = [](const ChatStream &stream) {
            QString out;
            for (const ChatRow &r : stream.rows())
                out += r.kind == ChatRow::Kind::Day ? u'D' : r.continuation ? u'c' : u'M';
            return out;
        };
        const DashboardState whole = stateWith(messages);
        ChatStream built;
        built.rebuild(whole, {});
        // A separator also ends a run, so the row after a D is an M even when the messages are a
        // minute apart.
        QCOMPARE(shapeOf(built), shape);
        // Each day row stands before the first row of its date.
        for (size_t r = 0; r < built.rows().size(); ++r) {
            // Reading the next row stays in range because a day row is made for a message and so
            // is never the last row.
            if (built.rows()[r].kind == ChatRow::Kind::Day)
                QCOMPARE(built.rows()[r].time.date(), built.rows()[r + 1].time.date());
        }
        // The same, one message at a time as pushes bring them.
        ChatStream appended;
        // shown is the state the stream last took in. It has to move on after every step, since
        // the next delta is worked out against it; an older one would report messages again that
        // the stream already has.
        DashboardState shown = stateWith(QJsonArray{messages.first()});
        appended.rebuild(shown, {});
        QJsonArray sent{messages.first()};
        for (qsizetype n = 1; n < messages.size(); ++n) {
            sent.append(messages.at(n));
            const DashboardState next = stateWith(sent);
            appended.apply(next, {}, ::messageDelta(shown.messages(), next.messages()));
            shown = next;
        }
        // Both ways must agree, because a separator depends on the last row already there and not
        // only on the new message.
        QCOMPARE(shapeOf(appended), shape);
    }

    void longText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("collapses");
        // 1476 letters and 24 line feeds make exactly 1500 characters, so this text sits on both
        // limits at once and still stays open. The other two rows each go one past a single limit.
        QTest::newRow("1500 chars and 24 line feeds") << QString(1476, u'a') + QString(24, u'\n') << false;
        QTest::newRow("1501 chars") << QString(1501, u'a') << true;
        QTest::newRow("25 line feeds") << QString(25, u'\n') << true;
    }

    void longText()
    {
        QFETCH(QString, text);
        QFETCH(bool, collapses);
        QCOMPARE(isLongText(text), collapses);
    }

    void labelsAndKeys()
    {
        QCOMPARE(messageCountText(1), QStringLiteral("1 message"));
        // Zero takes the plural; only one is singular.
        QCOMPARE(messageCountText(0), QStringLiteral("0 messages"));
        QCOMPARE(messageCountText(2), QStringLiteral("2 messages"));
        QCOMPARE(livePhaseLabel(QStringLiteral("tool"), QStringLiteral("Bash")), QStringLiteral("Running Bash"));
        // A tool phase without a name gets a general wording, and a phase that is not known falls
        // back to "Working".
        QCOMPARE(livePhaseLabel(QStringLiteral("tool"), std::nullopt), QStringLiteral("Running a tool"));
        QCOMPARE(livePhaseLabel(QStringLiteral("writing"), std::nullopt), QStringLiteral("Writing a reply"));
        QCOMPARE(livePhaseLabel(QStringLiteral("odd"), std::nullopt), QStringLiteral("Working"));
        // Messages without an id never share expansion state.
        const Message a({{QStringLiteral("text"), QStringLiteral("x")}});
        const Message b({{QStringLiteral("text"), QStringLiteral("y")}});
        // Without an id the key takes in the position, so the same message at positions 0 and 3
        // has two keys. With an id the position plays no part: id 7 at position 3 gives "#7".
        QVERIFY(expansionKey(a, 0) != expansionKey(b, 1));
        QVERIFY(expansionKey(a, 0) != expansionKey(a, 3));
        QCOMPARE(expansionKey(Message({{QStringLiteral("id"), 7}}), 3), QStringLiteral("#7"));
    }

    void messageDelta()
    {
        // The lists cover the ways a push can differ: the same, longer at the end, edited in
        // place, and shorter at the front or at the end. Only growth at the end can be followed
        // step by step; the other changes ask for a reset.
        const QJsonArray two{msg(1, QStringLiteral("human"), 0, QStringLiteral("a")), msg(2, QStringLiteral("human"), 1, QStringLiteral("b"))};
        QJsonArray three = two;
        three.append(msg(3, QStringLiteral("human"), 2, QStringLiteral("c")));
        QJsonArray edited = two;
        edited.replace(1, msg(2, QStringLiteral("human"), 1, QStringLiteral("b edited")));
        QJsonArray trimmed = three;
        trimmed.removeFirst();
        // The states are built separately, so "same" rests on equal messages and not on a shared
        // object.
        const auto kind = [](const QJsonArray &x, const QJsonArray &y) {
            return ::messageDelta(stateWith(x).messages(), stateWith(y).messages());
        };
        QCOMPARE(kind(two, two).kind, ChatDelta::Kind::Same);
        QCOMPARE(kind(two, three).kind, ChatDelta::Kind::Append);
        // from is the index of the first new message, which is the length of the old list.
        QCOMPARE(kind(two, three).from, 2);
        QCOMPARE(kind(two, edited).kind, ChatDelta::Kind::Reset);
        // Both lists end with the same message, but its index moved from 2 to 1, so rows made
        // earlier no longer fit.
        QCOMPARE(kind(three, trimmed).kind, ChatDelta::Kind::Reset);
        QCOMPARE(kind(three, two).kind, ChatDelta::Kind::Reset);
        QCOMPARE(kind({}, {}).kind, ChatDelta::Kind::Same);
    }

    // The controller's per-push delta as the stream follows it.
    void chatDeltaOfControllerDelta_data()
    {
        QTest::addColumn<MessageDelta>("delta");
        QTest::addColumn<int>("kind"); // ChatDelta::Kind
        QTest::addColumn<int>("from");
        // A delta built by default means a reset, so the flag has to be cleared before the other
        // cases can be described. The "reset" row uses the default as it is.
        MessageDelta none;
        none.reset = false;
        MessageDelta appended = none;
        appended.appended = {5, 6};
        appended.appendedIds = {15, 16};
        MessageDelta changed = none;
        changed.changed = {2};
        changed.changedIds = {12};
        MessageDelta removed = none;
        removed.removed = {0};
        removed.removedIds = {10};
        // This starts as a copy of the pure append. The removal shifts the messages behind it, so
        // the append can no longer be followed alone.
        MessageDelta both = appended;
        both.removed = {1};
        both.removedIds = {11};
        QTest::newRow("reset") << MessageDelta{} << int(ChatDelta::Kind::Reset) << 0;
        QTest::newRow("nothing") << none << int(ChatDelta::Kind::Same) << 0;
        QTest::newRow("appended") << appended << int(ChatDelta::Kind::Append) << 5;
        QTest::newRow("changed in place") << changed << int(ChatDelta::Kind::Reset) << 0;
        QTest::newRow("removed") << removed << int(ChatDelta::Kind::Reset) << 0;
        QTest::newRow("removed and appended") << both << int(ChatDelta::Kind::Reset) << 0;
    }

    void chatDeltaOfControllerDelta()
    {
        QFETCH(MessageDelta, delta);
        QFETCH(int, kind);
        QFETCH(int, from);
        const ChatDelta d = chatDeltaOf(delta);
        // The table holds the kind as an int, hence the casts. For a reset and for no change from
        // is 0.
        QCOMPARE(int(d.kind), kind);
        QCOMPARE(int(d.from), from);
    }

    // Before the append the rows are D, M, c: the day, "hi" with its header, and "same" continuing
    // it to the same recipient.
    void streamAppends_data()
    {
        QTest::addColumn<QJsonArray>("added");
        QTest::addColumn<QString>("shape");     // rows after the append
        QTest::addColumn<int>("firstRow");      // first row re-made
        const QString t = QStringLiteral("same");
        // Rows 0 to 2 stay as they are, and row 3 is the new one.
        QTest::newRow("new message appends one row") << QJsonArray{msg(3, QStringLiteral("peer-linus"), 10000, QStringLiteral("x"))}
                                                     << QStringLiteral("DMcM") << 3;
        // The copy comes 2 s after message 2 and merges into it, so no row is added. Row 2 must
        // still be made again: with two recipients it turns from a continuation into a row with
        // its own header.
        QTest::newRow("a copy re-makes only the last row") << QJsonArray{msg(3, QStringLiteral("human"), 3000, t, toSlot(2))}
                                                           << QStringLiteral("DMM") << 2;  // two recipients: a full row
    }

    void streamAppends()
    {
        QFETCH(QJsonArray, added);
        QFETCH(QString, shape);
        QFETCH(int, firstRow);
        QJsonArray before{msg(1, QStringLiteral("human"), 0, QStringLiteral("hi"), toSlot(1)),
                          msg(2, QStringLiteral("human"), 1000, QStringLiteral("same"), toSlot(1))};
        const DashboardState s1 = stateWith(before);
        ChatStream stream;
        stream.rebuild(s1, {});
        // The counter keeps running over the stream's life, so the cost of the append is a
        // difference: one row in both cases, 4 - 3 and 3 - 2.
        const quint64 made = stream.rowsMade();
        QJsonArray after = before;
        for (const QJsonValue &v : added)
            after.append(v);
        const DashboardState s2 = stateWith(after);
        // The delta must lead from the state the stream was built with to the one handed over.
        const ChatStream::Update u = stream.apply(s2, {}, ::messageDelta(s1.messages(), s2.messages()));
        QCOMPARE(u.kind, ChatStream::Update::Kind::Tail);
        QCOMPARE(u.firstRow, firstRow);
        QString out;
        for (const ChatRow &r : stream.rows())
            out += r.kind == ChatRow::Kind::Day ? u'D' : r.continuation ? u'c' : u'M';
        QCOMPARE(out, shape);
        QCOMPARE(stream.rowsMade() - made, quint64(stream.rows().size()) - quint64(firstRow));
        // The incremental result equals a rebuild.
        ChatStream fresh;
        fresh.rebuild(s2, {});
        QCOMPARE(fresh.items().size(), stream.items().size());
        QCOMPARE(recipientText(fresh.items().last()), recipientText(stream.items().last()));
        // A push with the same messages touches nothing.
        QCOMPARE(stream.apply(s2, {}, ::messageDelta(s2.messages(), stateWith(after).messages())).kind,
                 ChatStream::Update::Kind::None);
    }

    // Rows made from the end first and the rest put in front of them slice by slice come out as
    // a whole build makes them: day separators, continuations across a slice's edge, system rows,
    // merged copies; and an append after that goes on as it would after a whole build.
    void streamFromTheEndMatchesAWholeBuild_data()
    {
        QTest::addColumn<int>("tail");
        QTest::addColumn<int>("slice");
        // The 13 messages below make 12 items, since two copies merge. A tail of 12 is therefore
        // complete at once, while the shorter ones cut the list inside a run, at a system row or
        // at a change of date. A slice of 100 puts the whole rest in front in one step.
        for (int tail : {1, 2, 3, 5, 8, 12})
            for (int slice : {1, 2, 4, 100})
                QTest::addRow("last %d, slices of %d", tail, slice) << tail << slice;
    }

    void streamFromTheEndMatchesAWholeBuild()
    {
        QFETCH(int, tail);
        QFETCH(int, slice);
        const QJsonObject sys{{QStringLiteral("msg_type"), QStringLiteral("system")}};
        const qint64 day = 86400000;
        const QString copy = QStringLiteral("Please review");
        // Laid out so that a cut can fall in each delicate place: 1 and 2 form a run, 3 breaks it,
        // 5 and 6 merge, 7 and 9 each open a new day, 10 and 11 are system rows side by side, and
        // 12 and 13 are a run at the end.
        const QJsonArray messages{
            msg(1, QStringLiteral("peer-ada"), 0, QStringLiteral("a")),
            msg(2, QStringLiteral("peer-ada"), 60000, QStringLiteral("b")),
            msg(3, QStringLiteral("system"), 61000, QStringLiteral("s"), sys),
            msg(4, QStringLiteral("peer-ada"), 62000, QStringLiteral("c")),
            msg(5, QStringLiteral("human"), 63000, copy, toSlot(1)),
            msg(6, QStringLiteral("human"), 64000, copy, toSlot(2)),
            msg(7, QStringLiteral("peer-linus"), day, QStringLiteral("next day")),
            msg(8, QStringLiteral("peer-linus"), day + 1000, QStringLiteral("again")),
            msg(9, QStringLiteral("peer-linus"), 2 * day, QStringLiteral("day three")),
            msg(10, QStringLiteral("system"), 2 * day + 1000, QStringLiteral("t"), sys),
            msg(11, QStringLiteral("system"), 2 * day + 2000, QStringLiteral("u"), sys),
            msg(12, QStringLiteral("peer-x"), 2 * day + 3000, QStringLiteral("peer")),
            msg(13, QStringLiteral("peer-x"), 2 * day + 4000, QStringLiteral("peer again")),
        };
        const ChatFilter filter{true, std::nullopt};
        // The item index and the key are part of the text, so rows that look alike but point at
        // another item count as different.
        const auto shape = [](const ChatStream &stream) {
            QStringList out;
            for (const ChatRow &r : stream.rows())
                out.append(QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                               .arg(int(r.kind)).arg(r.item).arg(r.key).arg(r.continuation)
                               .arg(r.to, r.sender.key).arg(r.time.toMSecsSinceEpoch()));
            return out;
        };
        const DashboardState state = stateWith(messages);
        ChatStream whole;
        whole.rebuild(state, filter);
        QVERIFY(whole.complete());

        ChatStream stream;
        const ChatStream::Update first = stream.rebuild(state, filter, tail);
        QCOMPARE(first.kind, ChatStream::Update::Kind::Rebuilt);
        // All messages are grouped into items at once; what is put off is making the rows of the
        // earlier ones.
        QCOMPARE(stream.items().size(), whole.items().size());
        QCOMPARE(stream.complete(), tail >= whole.items().size());
        const QStringList end = shape(stream);
        // Each call must bring the head further, or this loop would not end.
        while (!stream.complete()) {
            const ChatStream::Update u = stream.extendHead(state, slice);
            if (stream.complete()) {
                QCOMPARE(u.kind, ChatStream::Update::Kind::Head);
                // The tail's rows stay, and the finished head comes in front of them in one piece.
                // headRows tells how many rows came in, which is how far the old ones moved down.
                QCOMPARE(qsizetype(stream.rows().size()), qsizetype(end.size()) + u.headRows);
            } else {
                // Nothing shows until the head is whole.
                QCOMPARE(u.kind, ChatStream::Update::Kind::None);
                QCOMPARE(shape(stream), end);
            }
        }
        // Equal here means that the row at the join is right too: whether it continues a run, and
        // whether a day row stands before it.
        QCOMPARE(shape(stream), shape(whole));
        QCOMPARE(stream.extendHead(state, slice).kind, ChatStream::Update::Kind::None);

        // Appending a copy that merges into the last item re-makes that item's rows as after a
        // whole build, with the head half made or not begun.
        QJsonArray more = messages;
        // Same sender and text, 500 ms after message 13, so it merges into the last item instead
        // of adding one.
        more.append(msg(14, QStringLiteral("peer-x"), 2 * day + 4500, QStringLiteral("peer again"), toSlot(2)));
        const DashboardState next = stateWith(more);
        ChatStream fromEnd;
        fromEnd.rebuild(state, filter, tail);
        fromEnd.extendHead(state, 1);  // with the head begun, not joined yet
        const ChatDelta delta = ::messageDelta(state.messages(), next.messages());
        const ChatStream::Update appended = fromEnd.apply(next, filter, delta);
        // The append touches only the end, so it reports a tail update even while the head is
        // still missing.
        QCOMPARE(appended.kind, ChatStream::Update::Kind::Tail);
        // From here on the stream follows next, so the remaining slices must be read from that
        // state and no longer from state.
        while (!fromEnd.complete())
            fromEnd.extendHead(next, slice);
        ChatStream wholeNext;
        wholeNext.rebuild(next, filter);
        QCOMPARE(shape(fromEnd), shape(wholeNext));
    }

    void timelessMessageIsToday()
    {
        // Now is set three days after the first message, so the second one, which has no time,
        // must land on another date. The override has to stay in scope while the stream is built
        // and until the date is compared.
        const ClockOverride clock(base + 3 * 86400000LL);
        const DashboardState state = stateWith(QJsonArray{msg(1, QStringLiteral("human"), 0, QStringLiteral("old")),
                                                          QJsonObject{{QStringLiteral("id"), 2}, {QStringLiteral("from_id"), QStringLiteral("human")},
                                                                      {QStringLiteral("text"), QStringLiteral("now")}}});
        ChatStream stream;
        stream.rebuild(state, {});
        // The rows are D, M, D, M, so index 2 is the separator before the message without a time.
        // The cast is needed because QCOMPARE wants the same type on both sides.
        QCOMPARE(stream.rows().size(), size_t(4));
        QCOMPARE(stream.rows()[2].kind, ChatRow::Kind::Day);
        QCOMPARE(stream.rows()[2].time.date(), currentLocalDateTime().date());
    }

    void mention_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("result");
        // A space goes in front only when it is needed to part the mention from a word. A blank, a
        // line feed or an empty text needs none, while a tab does not count as a blank and gets a
        // space too.
        QTest::newRow("after a letter") << "hello" << "hello @ada ";
        QTest::newRow("after a blank") << "hello " << "hello @ada ";
        QTest::newRow("after a line feed") << "hi\n" << "hi\n@ada ";
        QTest::newRow("empty") << "" << "@ada ";
        QTest::newRow("after a tab") << "hi\t" << "hi\t @ada ";
    }

    void mention()
    {
        QFETCH(QString, text);
        QFETCH(QString, result);
        const composer::Insertion ins = composer::appendMention(text, QStringLiteral("@ada"));
        QCOMPARE(ins.text, result);
        // The caret goes behind the trailing space, so typing can go on at once.
        QCOMPARE(ins.caret, int(result.size()));
    }

    void remainder_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("rest");
        QTest::newRow("unchanged") << "hello" << "hello" << "";
        // The sent text is cut from the front along with the line feed after it, so the rest
        // starts with a word. If only blanks follow, nothing remains.
        QTest::newRow("typed on") << "hello\nmore words" << "hello" << "more words";
        QTest::newRow("only blanks added") << "hello  " << "hello" << "";
        // The current text no longer starts with what was sent, so it is kept whole instead of
        // being cut at a guess.
        QTest::newRow("edited: nothing lost") << "goodbye" << "hello" << "goodbye";
    }

    void remainder()
    {
        QFETCH(QString, current);
        QFETCH(QString, sent);
        QFETCH(QString, rest);
        QCOMPARE(composer::remainderAfterSend(current, sent), rest);
    }

    void sendBody_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("interrupt");
        // A JSON value keeps the types apart: "all" goes out as a string, but the target "2" as
        // the number 2.
        QTest::addColumn<QJsonValue>("slot");
        QTest::addColumn<bool>("sentInterrupt");
        QTest::newRow("everyone never interrupts") << "all" << false << true << QJsonValue(QStringLiteral("all")) << false;
        QTest::newRow("slot with switch") << "2" << true << true << QJsonValue(2) << true;
        // The switch was left on but is not visible for this target, so its value must not be
        // sent.
        QTest::newRow("hidden switch never interrupts") << "2" << false << true << QJsonValue(2) << false;
    }

    void sendBody()
    {
        QFETCH(QString, target);
        QFETCH(bool, shown);
        QFETCH(bool, interrupt);
        QFETCH(QJsonValue, slot);
        QFETCH(bool, sentInterrupt);
        const QJsonObject body = composer::sendBody(QStringLiteral("s1"), target, QStringLiteral("  hi \n"), shown, interrupt);
        QCOMPARE(body.value(QStringLiteral("slot_id")), slot);
        // A missing entry reads as false as well, so this accepts a body that leaves the field
        // out.
        QCOMPARE(body.value(QStringLiteral("interrupt")).toBool(), sentInterrupt);
        QCOMPARE(body.value(QStringLiteral("text")).toString(), QStringLiteral("hi"));
        QCOMPARE(body.value(QStringLiteral("session_id")).toString(), QStringLiteral("s1"));
    }

    void addressee()
    {
        QJsonArray slots = slotsJson();
        // at() hands out a copy, so the changed object has to be put back with replace(), or the
        // state would not see it.
        QJsonObject released = slots.at(2).toObject();
        released.insert(QStringLiteral("task_state"), QStringLiteral("released"));
        slots.replace(2, released);
        QJsonObject online = slots.at(0).toObject();
        online.insert(QStringLiteral("status"), QStringLiteral("connected"));
        slots.replace(0, online);
        const DashboardState state = stateWith({}, slots);
        QCOMPARE(composer::resolvedTarget(state, QStringLiteral("1")), QStringLiteral("1"));
        // Three ways a target can fail, all ending in "all": a released slot, an id with no slot,
        // and a text that is not a number.
        QCOMPARE(composer::resolvedTarget(state, QStringLiteral("3")), QStringLiteral("all"));
        QCOMPARE(composer::resolvedTarget(state, QStringLiteral("42")), QStringLiteral("all"));
        QCOMPARE(composer::resolvedTarget(state, QStringLiteral("junk")), QStringLiteral("all"));
        // Only Ada was given a connected status; the other two slots have none.
        QCOMPARE(composer::addresseeStatus(state, QStringLiteral("all")), QStringLiteral("1 online"));
        QVERIFY(composer::interruptShown(state, QStringLiteral("1")));
        QVERIFY(!composer::interruptShown(state, QStringLiteral("3")));
    }
};

QTEST_MAIN(TestChatItems)
#include "tst_chat_items.moc"
#include "ui/kit/plain_text.h"
