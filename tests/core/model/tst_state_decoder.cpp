// The incremental state decoder: the same records as a whole decode for every pair of pushes
// (hostile ones included), decoding only what changed, and saying what changed.

#include "bench/support/state_compare.h"
#include "core/model/state_decoder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Builds dashboard states as JSON bytes, feeds them to a StateDecoder one after another, and
// compares the outcome with the static whole decode or with expected deltas, statistics and
// footprints. The helpers form a chain: message and stateWith make the objects, compact serialises
// them, push wraps them in the socket envelope, and js and nested supply hand-written or malformed
// bytes. checkAgainstWhole is the common judge of the tables of inputs. The tests share no state
// because each makes its own decoders, but within one decoder the order of pushes matters: reuse,
// changes and statistics are relative to what it saw before, until reset().
QByteArray compact(const QJsonObject &o)
{
    // QJsonObject writes its keys in sorted order, so equal objects give equal bytes and an
    // unchanged section is byte for byte the same in the next push. It also fixes the layout that
    // some rows count on: "messages" comes before "sessionId", and "slots" is last.
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QJsonObject message(qint64 id, const QString &text, const QString &type = QStringLiteral("chat"))
{
    // The sender and the time are constants, so two messages with the same id, text and type
    // serialise identically and count as unchanged between pushes.
    return {{QStringLiteral("id"), id}, {QStringLiteral("text"), text}, {QStringLiteral("msg_type"), type},
            {QStringLiteral("from_id"), 1}, {QStringLiteral("sent_at"), QStringLiteral("2024-03-05T12:00:00.000Z")}};
}

// A small state with `count` messages numbered from `first`.
QJsonObject stateWith(qint64 first, int count, const QString &sid = QStringLiteral("s1"))
{
    QJsonArray messages;
    // The type follows the position, not the id: positions 4, 9, 14 and so on are system messages.
    // Starting at another id therefore shifts the types. Id 5 is a system message in stateWith(1,
    // 12), where it stands at position 4, but a chat message in stateWith(2, 12), where it stands
    // at position 3.
    for (int i = 0; i < count; ++i)
        messages.append(message(first + i, QStringLiteral("hello %1").arg(first + i), i % 5 == 4 ? QStringLiteral("system") : QStringLiteral("chat")));
    QJsonArray sessions;
    // The sessions are always s0, s1 and s2, whatever sid says, so a switch to another session
    // still leaves this section unchanged.
    for (int i = 0; i < 3; ++i)
        sessions.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("s%1").arg(i)},
                                    {QStringLiteral("last_active_at"), 1000 + i}});
    return {
        {QStringLiteral("sessionId"), sid},
        {QStringLiteral("session"), QJsonObject{{QStringLiteral("id"), sid}, {QStringLiteral("name"), QStringLiteral("Paper")}}},
        {QStringLiteral("sessions"), sessions},
        {QStringLiteral("slots"), QJsonArray{QJsonObject{{QStringLiteral("id"), 1}, {QStringLiteral("task_state"), QStringLiteral("working")}}}},
        {QStringLiteral("peers"), QJsonArray{}},
        {QStringLiteral("messages"), messages},
        {QStringLiteral("approvals"), QJsonArray{QJsonObject{{QStringLiteral("id"), 7}}}},
        {QStringLiteral("plan"), QJsonObject{{QStringLiteral("items"), QJsonArray{}}}},
        {QStringLiteral("limits"), QJsonObject{{QStringLiteral("agent_tokens"), 5000}}},
        {QStringLiteral("managedSlots"), QJsonArray{1, QStringLiteral("2")}},
        {QStringLiteral("awaitingHuman"), false},
    };
}

// Bytes the allocator has handed out and not yet had back (-1 where it cannot say).
qint64 heapInUse()
{
#if defined(__GLIBC__)
    return qint64(mallinfo2().uordblks);
#else
    // The one caller treats a negative reading as "cannot measure" and skips the rest of its test.
    return -1;
#endif
}

QByteArray push(const QByteArray &data)
{
    // The data is pasted in unchecked, so broken JSON stays just as broken inside the envelope.
    // Empty data gives {"type":"state","data":}, which is not JSON either.
    return "{\"type\":\"state\",\"data\":" + data + "}";
}

// Test JSON written with single quotes, so that it needs no escapes here.
QByteArray js(const char *text)
{
    // Every single quote is turned into a double one, so test texts written this way cannot
    // contain an apostrophe.
    return QByteArray(text).replace('\'', '"');
}

QByteArray nested(int depth)
{
    // nested(3) is [[[]]]. The depth that counts for a parser also includes the containers around
    // it: three for a value in a message of a bare state (state object, list, message object), and
    // one more inside a push.
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

// The incremental decode of next after previous, checked against the whole decode of next.
void checkAgainstWhole(const QByteArray &previous, const QByteArray &next, bool asPush)
{
    // One decoder takes both inputs, so whatever it keeps from the first is in play when it
    // decodes the second. A fresh decoder for next would test nothing incremental.
    StateDecoder decoder;
    const auto decode = [&](const QByteArray &b) { return asPush ? decoder.decodeMessage(b) : decoder.decodeState(b); };
    // The result is dropped on purpose: previous may be empty or broken, and all that matters is
    // the condition it leaves the decoder in.
    decode(previous);
    const std::shared_ptr<const DashboardState> got = decode(next);
    // The whole decode is static and knows no earlier push, which makes it a reference that kept
    // values cannot influence.
    const std::optional<DashboardState> want =
        asPush ? StateDecoder::decodeMessageWhole(next) : StateDecoder::decodeStateWhole(next);
    // Refusing the input counts as a result too: both must accept it or both must reject it. A
    // failed QCOMPARE normally returns from this helper only, so a caller that makes a second
    // check still gets to it.
    QCOMPARE(bool(got), bool(want));
    if (got)
        QCOMPARE(stateDifference(*got, *want), QString());
}

} // namespace

// Every test slot with a _data partner runs once per row of that table. The rows hold finished
// bytes, so a failing row can be reproduced without the rows before it.
class TestStateDecoder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sameRecordsAsWholeDecode_data()
    {
        QTest::addColumn<QByteArray>("previous");
        QTest::addColumn<QByteArray>("next");

        // The two states differ in one chat message at the end, id 13 at position 12. All the
        // other bytes, those of the sections after the list included, are the same but may lie at
        // other offsets.
        const QByteArray base = compact(stateWith(1, 12));
        const QByteArray grown = compact(stateWith(1, 13));
        // An empty previous is still handed to the decoder, as a push that holds nothing, before
        // the first real state arrives.
        QTest::newRow("first state") << QByteArray() << base;
        QTest::newRow("one message more") << base << grown;
        // More changes here than the two ends: the types move with the positions, so the messages
        // with ids 5 and 10 turn from system to chat, and those with ids 6 and 11 from chat to
        // system.
        QTest::newRow("oldest dropped, one added") << base << compact(stateWith(2, 12));
        QTest::newRow("identical") << base << base;
        QTest::newRow("another session") << base << compact(stateWith(100, 4, QStringLiteral("s2")));
        // Faults in a small new part of a mostly kept state (decoded span by span).
        const auto withNewMessage = [&base](const QByteArray &element) {
            // The element goes in front of message 1 and the rest of the base stays as it was, so
            // nearly everything can be kept and the fault sits in the small new part. The comma is
            // added here, so the element must not end in one.
            return QByteArray(base).replace(QByteArray("\"messages\":["), QByteArray("\"messages\":[" + element + ","));
        };
        QTest::newRow("kept state, invalid UTF-8 in a new message")
            << base << withNewMessage("{\"id\":0,\"text\":\"a\xff\"}");
        QTest::newRow("kept state, missing comma after a new message")
            << base << withNewMessage("{\"id\":0} {\"id\":-1}");
        // 1030 levels plus the three around them make 1033, more than the 1024 that QJsonDocument
        // reads. The push adds a fourth level around them.
        QTest::newRow("kept state, deep nesting in a new message")
            << base << withNewMessage("{\"id\":0,\"x\":" + nested(1030) + "}");
        // 1020 levels plus three make 1023 as a bare state and exactly 1024 inside a push, the
        // deepest that still parses.
        QTest::newRow("kept state, nesting just allowed in a new message")
            << base << withNewMessage("{\"id\":0,\"x\":" + nested(1020) + "}");
        // The indented form puts blanks and line breaks between nearly all tokens, so the sections
        // do not match the base byte for byte although twelve of the thirteen messages have the
        // same values.
        QTest::newRow("blanks everywhere") << base
                                           << QJsonDocument(stateWith(1, 13)).toJson(QJsonDocument::Indented);
        QTest::newRow("empty object") << base << QByteArray("{}");
        QTest::newRow("blank object") << base << QByteArray(" \r\n\t{ \n } \n");
        QTest::newRow("duplicate list key: last wins")
            << base << js("{'messages':[{'id':1}],'sessionId':'a','messages':[{'id':2},{'id':3}]}");
        // The later value is an object and not a list, so elements already found for the first
        // list must not survive in the result.
        QTest::newRow("duplicate key: object then list")
            << base << js("{'messages':[{'id':1}],'messages':{'id':2}}");
        QTest::newRow("duplicate key inside an element")
            << base << js("{'messages':[{'id':1,'text':'a','id':9}]}");
        QTest::newRow("escaped key") << base << js("{'mess\\u0061ges':[{'id':4}],'messages':[{'id':5}]}");
        QTest::newRow("escaped key last") << base << js("{'messages':[{'id':5}],'mess\\u0061ges':[{'id':4}]}");
        // Numbers arrive as texts, one with blanks and a hexadecimal prefix, and limits is a text
        // that itself contains JSON. The expected values are not written down here; the two
        // decodes only have to read them alike.
        QTest::newRow("numbers as text") << base
                                         << QByteArray("{\"messages\":[{\"id\":\"12\",\"to_slot_id\":\" 0x1f \"}],\"managedSlots\":[\"3\",\"x\",4.7],"
                                                       "\"limits\":\"{\\\"agent_tokens\\\":5}\"}");
        // Each section has a shape its records are not built from: an object for a list, a list
        // for an object, a text, a number, and a list that mixes objects with scalars.
        QTest::newRow("wrong types") << base
                                     << js("{'messages':{'0':{'id':1}},'session':[1],'sessions':'x','slots':[1,'a',null,{'id':2}],'plan':7,'limits':[1]}");
        QTest::newRow("lists of scalars") << base << js("{'brokerMissing':['a',5,true,null,2.5],'messages':[1,2,3]}");
        QTest::newRow("empty lists") << base << QByteArray("{\"messages\":[],\"sessions\":[ ],\"slots\":[\n]}");
        // The blank before the b is needed by C++: a hexadecimal escape takes in every hex digit
        // that follows, so without it the b would become part of \xfe.
        QTest::newRow("invalid UTF-8 in a message") << base << QByteArray("{\"messages\":[{\"id\":1,\"text\":\"a\xff\xfe b\"}]}");
        // The byte C3 announces a second byte of the same character, but the closing quote of the
        // key follows instead. The key must not swallow that quote.
        QTest::newRow("truncated UTF-8 in a key") << base << QByteArray("{\"mess\xc3\":[]}");
        QTest::newRow("deep nesting in a message") << base << QByteArray("{\"messages\":[{\"id\":1,\"x\":" + nested(5000) + "}]}");
        QTest::newRow("deep nesting in a section") << base << QByteArray("{\"plan\":" + nested(5000) + "}");
        // The depths lie on both sides of the limit of 1024 levels in each setting. In a message
        // the deepest that parses is 1021 as a bare state and 1020 in a push; in a section, with
        // only the state object around it, 1023 and 1022.
        for (int depth : {1019, 1020, 1021, 1022, 1023, 1024, 1025}) {
            QTest::addRow("nesting %d in a message", depth)
                << base << QByteArray("{\"messages\":[{\"id\":1,\"x\":" + nested(depth) + "}]}");
            QTest::addRow("nesting %d in a section", depth) << base << QByteArray("{\"plan\":" + nested(depth) + "}");
        }
        // One element of more than a million characters outweighs everything else in the state.
        // Its id 4 follows ids 1 to 3, so the list stays in ascending order and only the size is
        // unusual.
        QJsonObject big = stateWith(1, 3);
        QJsonArray withBig = big.value(QStringLiteral("messages")).toArray();
        withBig.append(message(4, QString(1 << 20, QLatin1Char('x'))));
        big.insert(QStringLiteral("messages"), withBig);
        QTest::newRow("a 1 MB message") << base << compact(big);
        // A large first state is parsed by several threads, span by span; faults far into it
        // land in another thread's share than the first.
        const QByteArray large = compact(stateWith(1, 9000));
        const auto lateFault = [&large](const QByteArray &from, const QByteArray &to) {
            // The fault must lie in the second half of the bytes to reach another thread's share.
            // If the text is missing, indexOf gives -1, which fails the same test, so both mishaps
            // yield an empty array for the check below to catch.
            const qsizetype at = large.indexOf(from);
            return at > large.size() / 2 ? QByteArray(large).replace(at, from.size(), to) : QByteArray();
        };
        QTest::newRow("large first state") << QByteArray() << large;
        // As large as the row before, but not a first state: the decoder has already seen the base
        // when it arrives.
        QTest::newRow("large state of another session") << base << compact(stateWith(50000, 9000, QStringLiteral("s2")));
        const QByteArray badUtf8 = lateFault("\"hello 8990\"", "\"hello \xff\"");
        // The text value itself is replaced by the nested lists, so the message remains well
        // formed apart from its depth.
        const QByteArray tooDeep = lateFault("\"hello 8990\"", nested(1030));
        const QByteArray twoTexts = lateFault("\"text\":\"hello 8990\"", "\"text\":\"a\",\"text\":\"b\"");
        // Without this check a change to the size or wording of the messages could turn these rows
        // into empty inputs that pass and test nothing. A failure here ends the table and fails
        // the test.
        QVERIFY(!badUtf8.isEmpty() && !tooDeep.isEmpty() && !twoTexts.isEmpty());
        QTest::newRow("large first state, invalid UTF-8 near its end") << QByteArray() << badUtf8;
        QTest::newRow("large first state, deep nesting near its end") << QByteArray() << tooDeep;
        QTest::newRow("large first state, duplicate key in a late message") << QByteArray() << twoTexts;
        QTest::newRow("not an object") << base << QByteArray("[1,2]");
        QTest::newRow("a text") << base << QByteArray("\"state\"");
        QTest::newRow("not JSON") << base << QByteArray("state");
        QTest::newRow("trailing garbage") << base << js("{'messages':[]}x");
        QTest::newRow("trailing brace") << base << js("{'messages':[]}}");
        // Stray bytes after a list's last element once ran into that element's span.
        QTest::newRow("stray bytes after a message list") << base << js("{'messages':[{}]}]}");
        QTest::newRow("stray bytes after a list of sections") << base << js("{'sessions':[{'id':'a'}],'slots':[1]}]]}");
        QTest::newRow("stray bytes after a kept state") << base << base + js("]}");
        QTest::newRow("missing comma in a list") << base << js("{'messages':[{'id':1} {'id':2}]}");
        QTest::newRow("trailing comma in a list") << base << js("{'messages':[{'id':1},]}");
        QTest::newRow("trailing comma in the object") << base << js("{'messages':[],}");
        QTest::newRow("unclosed list") << base << js("{'messages':[{'id':1}");
        QTest::newRow("mismatched brackets") << base << js("{'messages':[{'id':1]}]");
        // Whether a byte order mark is accepted is left to Qt; wholeDecodeAndReset skips itself
        // where it is not. This row only asks that the two decodes agree.
        QTest::newRow("byte order mark") << base << QByteArray("\xef\xbb\xbf{\"messages\":[]}");
        QTest::newRow("control character in a text") << base << QByteArray("{\"messages\":[{\"text\":\"a\x01\"}]}");
        QTest::newRow("bad escape") << base << QByteArray("{\"messages\":[{\"text\":\"\\x\"}]}");
        QTest::newRow("NUL byte") << base << QByteArray("{\"messages\":[{\"id\":1}]}\0", 22);
        QTest::newRow("number forms") << base << js("{'messages':[{'id':-0},{'id':1e2},{'id':01},{'id':1.}]}");
        // Neither id fits into 64 bits: the first has thirty digits, and the second is one below
        // the smallest qint64.
        QTest::newRow("big numbers") << base << js("{'messages':[{'id':123456789012345678901234567890},{'id':-9223372036854775809}]}");
        QTest::newRow("message types in every form")
            << base << js("{'messages':[{'id':1,'msg_type':'system'},{'id':2,'msg_type':'sys\\u0074em'},{'id':3},"
                          "{'id':4,'msg_type':5},{'id':5,'msg_type':'Release'},{'id':6,'msg_type':'release'},"
                          "{'id':7,'msg_type':'chat','msg_type':'control'},{'id':8,'msg_\\u0074ype':'rename'},"
                          "{'id':9,'msg_type':null},{'id':10,'msg_type' : 'team_change' },{'id':11,'msg_type':'\\u00e9'}]}");
        // New messages are checked, not decoded: what the check reads must be what a decode
        // reads, and what it accepts what QJsonDocument accepts.
        QTest::newRow("kept state, number underflow in a new message") << base << withNewMessage(js("{'id':0,'x':1e-400}"));
        // A double ends near 1.8e308, so this number is well formed but out of range. A check that
        // looked only at the digits could judge it differently from the parser.
        QTest::newRow("kept state, number overflow in a new message") << base << withNewMessage(js("{'id':0,'x':-1e400}"));
        QTest::newRow("kept state, lone surrogate in a new message") << base << withNewMessage(js("{'id':0,'text':'\\ud800'}"));
        QTest::newRow("kept state, nesting 60 in a new message") << base << withNewMessage("{\"id\":0,\"x\":" + nested(60) + "}");
        // 70 levels are more than the message check reads, a fact the test of checks on several
        // threads depends on too, yet far below the parser's limit. The message has to be decoded
        // then, not refused.
        QTest::newRow("kept state, nesting 70 in a new message") << base << withNewMessage("{\"id\":0,\"x\":" + nested(70) + "}");
        // The new element is a list that contains an object with an id. That inner id must not be
        // mistaken for the id of a message.
        QTest::newRow("kept state, a message that is no object") << base << withNewMessage("[1,{\"id\":2}]");
        QTest::newRow("facts of every kind")
            << base << js("{'messages':[{'id':1,'from_id':5,'to_id':null,'from_slot_id':'3','to_slot_id':2.5,'sent_at':true,'text':7},"
                          "{'id':2,'from_id':'a','to_slot_id':[1],'text':''},{'id':3,'from_id':'a','text':{'x':1}},"
                          "{'id':'4','msg_type':false,'sent_at':'2024-03-05T12:00:00Z','to_slot_id':-0,'from_slot_id':-12},"
                          "{'id':5,'sent_at':{'at':1},'text':'same'},{'id':6,'text':'sa\\u006de'},{'id':7,'text':'same','text':'other'},"
                          "{'id':8,'\\u0066rom_id':'b','from_id':'c','text':'other'},{'id':9,'to_id':'human','to_id':7},"
                          "{'id':10,'id':1.5},{'id':11,'from_slot_id':1.0,'to_slot_id':123456789012345678},"
                          "{'id':12,'to_slot_id':1234567890123456789},{'id':13,'text':'\\u00e9\\n'},{'id':14,'text':'é\\u000a'}]}");
        QTest::newRow("only spaces") << base << QByteArray("   ");
        // In the second check of this row the push is {"type":"state","data":}, so an envelope
        // without a value is tried as well.
        QTest::newRow("nothing") << base << QByteArray();
        // The same bytes after a broken push must still decode as the whole decode does.
        QTest::newRow("valid after broken") << js("{'messages':[{'id':1}) '") << base;
    }

    // For each pair (previous, next), next decoded after previous gives exactly what a whole
    // decode of next gives: as the bare state and inside a socket message.
    void sameRecordsAsWholeDecode()
    {
        QFETCH(QByteArray, previous);
        QFETCH(QByteArray, next);
        checkAgainstWhole(previous, next, false);
        // An empty previous stays empty instead of being wrapped, so the rows for a first state
        // start from an equally bare decoder here. next is wrapped even when it is broken, which
        // moves its fault inside the envelope.
        checkAgainstWhole(previous.isEmpty() ? previous : push(previous), push(next), true);
    }

    void messageEnvelopes_data()
    {
        QTest::addColumn<QByteArray>("frame");
        const QByteArray data = compact(stateWith(1, 3));
        QTest::newRow("plain") << push(data);
        // The type comes after the data here, so the decoder passes the whole state before it can
        // know whether this is a state message at all.
        QTest::newRow("data first") << QByteArray("{\"data\":" + data + ",\"type\":\"state\"}");
        QTest::newRow("other type") << QByteArray("{\"type\":\"log\",\"data\":" + data + "}");
        // With a repeated key the last value counts, so this frame is a state message and the next
        // row, with the same two types the other way round, is a log message.
        QTest::newRow("type twice, state last") << QByteArray("{\"type\":\"log\",\"type\":\"state\",\"data\":" + data + "}");
        QTest::newRow("type twice, state first") << QByteArray("{\"type\":\"state\",\"type\":\"log\",\"data\":" + data + "}");
        QTest::newRow("type not text") << QByteArray("{\"type\":1,\"data\":" + data + "}");
        QTest::newRow("no type") << QByteArray("{\"data\":" + data + "}");
        QTest::newRow("data twice") << QByteArray("{\"type\":\"state\",\"data\":{\"sessionId\":\"x\"},\"data\":" + data + "}");
        // The last data is a number, so the full state found first must not be taken for the
        // content.
        QTest::newRow("data then a number") << QByteArray("{\"type\":\"state\",\"data\":" + data + ",\"data\":5}");
        // The escaped key is "data" as well and comes last, so the empty object stands for the
        // state and not the full one before it.
        QTest::newRow("escaped data key") << QByteArray("{\"type\":\"state\",\"data\":" + data + ",\"d\\u0061ta\":{}}");
        QTest::newRow("data as text") << QByteArray("{\"type\":\"state\",\"data\":\"{\\\"sessionId\\\":\\\"x\\\"}\"}");
        QTest::newRow("no data") << js("{'type':'state'}");
        // The fault is outside the data. A decoder that looked only at the type and the data would
        // accept a frame that the whole decode refuses.
        QTest::newRow("broken other member") << QByteArray("{\"type\":\"state\",\"x\":[1,,2],\"data\":" + data + "}");
        // The frame ends in ]}}, since "slots" is the last key: the cut takes the bracket of that
        // list and both closing braces.
        QTest::newRow("truncated") << push(data).chopped(3);
        QTest::newRow("stray bytes after the message") << push(js("{'messages':[{}]}")) + js("]}");
        QTest::newRow("a list") << QByteArray("[" + push(data) + "]");
        QTest::newRow("pong") << QByteArray("pong");
        // Four containers surround the nested value in a push, so 1020 levels reach exactly 1024
        // and are the last to parse. The loop covers two depths below that and three above.
        for (int depth : {1018, 1019, 1020, 1021, 1022, 1023})
            QTest::addRow("nesting %d in a message", depth)
                << push("{\"messages\":[{\"id\":1,\"x\":" + nested(depth) + "}]}");
    }

    void messageEnvelopes()
    {
        QFETCH(QByteArray, frame);
        // The earlier state holds ids 1 and 2 with the same bytes as in the frames, so most of the
        // content can be kept. The second call gives the same frame to a decoder that has no state
        // yet.
        checkAgainstWhole(push(compact(stateWith(1, 2))), frame, true);
        checkAgainstWhole(QByteArray(), frame, true);
    }

    // A large first state whose bulk must be decoded is shared out among threads; the pushes
    // after it, even another session's, are parsed on the decoder's thread alone.
    void largeFirstStateIsSharedOut()
    {
        if (QThread::idealThreadCount() < 2)
            QSKIP("one processor: nothing to share out");
        // The same bulk as knowledge entries: a list that is decoded, not checked.
        const auto asKnowledge = [](qint64 first, int count, const QString &sid) {
            QJsonObject state = stateWith(first, count, sid);
            // take() removes the list from the state as it returns it, so no messages key is left
            // and the whole bulk goes through decoding under its new name.
            state.insert(QStringLiteral("knowledge"), state.take(QStringLiteral("messages")));
            return push(compact(state));
        };
        StateDecoder decoder;
        const auto first = decoder.decodeMessage(asKnowledge(1, 9000, QStringLiteral("s1")));
        QVERIFY(first);
        QVERIFY(decoder.lastStats().atOnce);
        QVERIFY(decoder.lastStats().parseThreads > 1);
        QCOMPARE(first->knowledge().size(), 9000);
        // Only entry 9001 is new and the other 9000 are kept, so there is too little to parse for
        // more than one thread.
        const auto second = decoder.decodeMessage(asKnowledge(1, 9001, QStringLiteral("s1")));
        QVERIFY(second);
        QCOMPARE(decoder.lastStats().parseThreads, 1);
        QCOMPARE(second->changes().sections, StateSections(StateSection::Knowledge));
        QVERIFY(decoder.decodeMessage(asKnowledge(50000, 9000, QStringLiteral("s2"))));
        // Everything is parsed in one go again since hardly anything could be kept, but on one
        // thread: size alone does not bring in the others, the state must also be the decoder's
        // first.
        QVERIFY(decoder.lastStats().atOnce);
        QCOMPARE(decoder.lastStats().parseThreads, 1);
        // reset() makes the next push a first state again, so the same bytes as at the start have
        // to bring the threads back.
        decoder.reset();
        QVERIFY(decoder.decodeMessage(asKnowledge(1, 9000, QStringLiteral("s1"))));
        QVERIFY(decoder.lastStats().parseThreads > 1);
    }

    // So are a large first state's messages: runs of them are checked on several threads and
    // come back in their order, equal to the whole decode. One message the check cannot vouch
    // for (nested deeper than it reads), in the last run, has them all decoded as usual.
    void largeFirstStateChecksMessagesOnSeveralThreads()
    {
        if (QThread::idealThreadCount() < 2)
            QSKIP("one processor: nothing to share out");
        const int count = 9000;
        const QJsonObject plain = stateWith(1, count);
        QJsonObject deep = plain;
        QJsonArray messages = deep.value(QStringLiteral("messages")).toArray();
        QJsonObject late = messages.at(count - 10).toObject();
        // The changed message is at position 8990 of 9000 and has id 8991. Its meta member holds
        // 70 nested lists, which QJsonDocument reads without trouble.
        late.insert(QStringLiteral("meta"), QJsonDocument::fromJson(nested(70)).array());
        messages.replace(count - 10, late);
        deep.insert(QStringLiteral("messages"), messages);
        // The second member is the number of messages expected to pass the check: all 9000, or
        // none, since one message that cannot be checked sends the entire list to the decoder.
        const QList<std::pair<QByteArray, qsizetype>> cases{{push(compact(plain)), count}, {push(compact(deep)), 0}};
        for (const auto &[bytes, checked] : cases) {
            StateDecoder decoder;
            const auto state = decoder.decodeMessage(bytes);
            QVERIFY(state);
            QCOMPARE(decoder.lastStats().checkedMessages, checked);
            // The thread count is asked for only where the check succeeded; where the list was
            // decoded instead, it is left open.
            if (checked)
                QVERIFY(decoder.lastStats().checkThreads > 1);
            QCOMPARE(state->messages().size(), qsizetype(count));
            // The ids run from 1 without a gap, so position i must hold id i + 1. Runs joined in
            // the wrong order would show up here at once, with the position named.
            for (qsizetype i = 0; i < state->messages().size(); ++i)
                QCOMPARE(state->messages().at(i).id(), i + 1);
            const auto whole = StateDecoder::decodeMessageWhole(bytes);
            QVERIFY(whole);
            QCOMPARE(stateDifference(*state, *whole), QString());
        }
    }

    // Messages are checked, not decoded: the chat's and the notifier's reads of every message,
    // and the state's other keys, decode nothing; a message or the state's whole object is
    // decoded when asked for, and equals the whole decode's.
    void messagesDecodedOnFirstUse()
    {
        StateDecoder decoder;
        const QByteArray bytes = push(compact(stateWith(1, 300)));
        const auto state = decoder.decodeMessage(bytes);
        QVERIFY(state);
        QCOMPARE(decoder.lastStats().checkedMessages, 300);
        QVERIFY(!decoder.lastStats().atOnce);
        // The 300 messages are nearly all of the frame. Staying under a tenth of its bytes is
        // possible only if their content was not parsed.
        QVERIFY2(decoder.lastStats().parsedBytes < bytes.size() / 10, QByteArray::number(decoder.lastStats().parsedBytes));
        // Asks each message whether it has been decoded, which does not decode it, so the count
        // can be taken again after every step below.
        const auto decodedCount = [&state] {
            return std::count_if(state->messages().begin(), state->messages().end(),
                                 [](const Message &m) { return m.decoded(); });
        };
        const QList<Message> &messages = state->messages();
        QCOMPARE(messages.size(), 300);
        // These are the reads that have to work from the checked facts alone. They must stay ahead
        // of the json() call further down, or the count of zero after them would prove nothing.
        // Neighbours differ in text, "hello 1" and "hello 2", so sameText must deny each pair.
        for (qsizetype i = 0; i < messages.size(); ++i) {
            const Message &m = messages.at(i);
            QCOMPARE(m.id(), i + 1);
            QCOMPARE(m.field(QLatin1String("from_id")), QJsonValue(1));
            QVERIFY(m.sentAtMs() > 0);
            if (i > 0)
                QVERIFY(!m.sameText(messages.at(i - 1)));
        }
        QCOMPARE(state->sessionId(), QStringLiteral("s1"));
        QCOMPARE(state->value(QLatin1String("sessions")).toArray().size(), 3);
        QCOMPARE(decodedCount(), qsizetype(0));
        QVERIFY(!state->decoded());
        // Position 7 holds id 8 and so the text "hello 8". Asking for its JSON decodes this
        // message and leaves the other 299 alone.
        QCOMPARE(messages.at(7).json().value(QLatin1String("text")), QJsonValue(QStringLiteral("hello 8")));
        QCOMPARE(decodedCount(), qsizetype(1));
        // Unlike the sessions above, the messages list as JSON needs the state's whole object, so
        // this one read flips state->decoded().
        QCOMPARE(state->value(QLatin1String("messages")).toArray().size(), 300);
        QVERIFY(state->decoded());
        const auto whole = StateDecoder::decodeMessageWhole(bytes);
        QVERIFY(whole);
        QCOMPARE(stateDifference(*state, *whole), QString());
        QCOMPARE(decodedCount(), qsizetype(300));
    }

    // A push that adds one message decodes that message only and reports just that.
    void appendDecodesOnlyTheNewMessage()
    {
        StateDecoder decoder;
        const auto first = decoder.decodeMessage(push(compact(stateWith(1, 200))));
        QVERIFY(first);
        QCOMPARE(decoder.lastStats().checkedMessages, 200); // all of it new, the messages checked
        QCOMPARE(first->changes().sections, StateSections(StateSection::All));
        // With no earlier list to compare with, the delta is a reset: a reader has to take the
        // messages as an entirely new list.
        QVERIFY(first->changes().messages.reset);

        const QByteArray next = push(compact(stateWith(1, 201)));
        const auto second = decoder.decodeMessage(next);
        QVERIFY(second);
        QVERIFY(decoder.lastStats().incremental);
        QVERIFY(!decoder.lastStats().atOnce);
        QCOMPARE(decoder.lastStats().checkedMessages, 1);
        // One message alone takes more than 40 bytes, its sent_at text being 24 of them. The limit
        // therefore shows that even the new message was checked and not parsed.
        QVERIFY2(decoder.lastStats().parsedBytes < 40, QByteArray::number(decoder.lastStats().parsedBytes));
        QCOMPARE(second->changes().sections, StateSections(StateSection::Messages));
        const MessageDelta &d = second->changes().messages;
        QVERIFY(!d.reset);
        // Positions count from 0 and ids from 1 here, so the added message is position 200 with id
        // 201.
        QCOMPARE(d.appended, QList<qsizetype>{200});
        QCOMPARE(d.appendedIds, QList<qint64>{201});
        QVERIFY(d.changed.isEmpty());
        QVERIFY(d.removed.isEmpty());
        QCOMPARE(second->messages().size(), 201);
        // Position 200 divides by 5 without remainder, so the new message is a chat message and is
        // counted. A system message, as at position 199, would not suit this comparison.
        QCOMPARE(second->chatMessageCount(), first->chatMessageCount() + 1);
        // Unchanged sections keep their fingerprints; the list's changes.
        QCOMPARE(second->sectionHash(u"sessions"), first->sectionHash(u"sessions"));
        // The hash must not be 0, or the equality above could come from two missing values as well
        // as from two equal ones.
        QVERIFY(second->sectionHash(u"sessions") != 0);
        QVERIFY(second->sectionHash(u"messages") != first->sectionHash(u"messages"));
        QCOMPARE(stateDifference(*second, *StateDecoder::decodeMessageWhole(next)), QString());
    }

    void messageDeltas_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<bool>("reset");
        QTest::addColumn<QList<qsizetype>>("appended");
        QTest::addColumn<QList<qsizetype>>("changed");
        QTest::addColumn<QList<qsizetype>>("removed");
        QTest::addColumn<QList<qint64>>("removedIds");

        // Builds a state with just a session id and chat messages. Everything but id and text is
        // constant, so a message counts as edited exactly when its text differs under the same id.
        const auto list = [](std::initializer_list<std::pair<qint64, const char *>> items) {
            QJsonArray a;
            for (const auto &[id, text] : items)
                a.append(message(id, QString::fromUtf8(text)));
            return compact({{QStringLiteral("sessionId"), QStringLiteral("s")}, {QStringLiteral("messages"), a}});
        };
        using P = QList<qsizetype>;
        using I = QList<qint64>;
        // The positions in appended and changed refer to the new list, those in removed to the old
        // one, whose ids follow in removedIds.
        QTest::newRow("nothing") << list({{1, "a"}, {2, "b"}}) << list({{1, "a"}, {2, "b"}}) << false << P{} << P{} << P{} << I{};
        QTest::newRow("append two") << list({{1, "a"}}) << list({{1, "a"}, {2, "b"}, {3, "c"}}) << false << P{1, 2} << P{} << P{} << I{};
        QTest::newRow("edit in place") << list({{1, "a"}, {2, "b"}}) << list({{1, "a"}, {2, "B"}}) << false << P{} << P{1} << P{} << I{};
        // Old ids 1, 2, 3 become 2, 3, 4. Id 4 is at position 2 of the new list, and id 1 was at
        // position 0 of the old one. The two kept messages have moved but are not reported.
        QTest::newRow("oldest dropped") << list({{1, "a"}, {2, "b"}, {3, "c"}}) << list({{2, "b"}, {3, "c"}, {4, "d"}})
                                        << false << P{2} << P{} << P{0} << I{1};
        QTest::newRow("one deleted in the middle") << list({{1, "a"}, {2, "b"}, {3, "c"}}) << list({{1, "a"}, {3, "c"}})
                                                   << false << P{} << P{} << P{1} << I{2};
        // Having nothing in common is no reason for a reset: the delta can still say that both old
        // messages went and that one came.
        QTest::newRow("all replaced") << list({{1, "a"}, {2, "b"}}) << list({{5, "e"}}) << false << P{0} << P{} << P{0, 1} << I{1, 2};
        // New messages can be reported only at the end of the list. Id 2 lands between two kept
        // ones, so the delta gives up and asks for a reset.
        QTest::newRow("inserted before a kept one") << list({{1, "a"}, {3, "c"}}) << list({{1, "a"}, {2, "b"}, {3, "c"}})
                                                    << true << P{} << P{} << P{} << I{};
        // Id 3 is merely added at the end, but the list before it runs 2, 1. The comparison relies
        // on ascending ids and resets without them.
        QTest::newRow("ids out of order") << list({{2, "a"}, {1, "b"}}) << list({{2, "a"}, {1, "b"}, {3, "c"}}) << true << P{} << P{} << P{} << I{};
    }

    void messageDeltas()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QFETCH(bool, reset);
        StateDecoder decoder;
        QVERIFY(decoder.decodeState(before));
        const auto state = decoder.decodeState(after);
        QVERIFY(state);
        const MessageDelta &d = state->changes().messages;
        QCOMPARE(d.reset, reset);
        // After a reset the lists are not looked at, so the empty ones in the reset rows are only
        // there to fill the columns.
        if (reset)
            return;
        QTEST(d.appended, "appended");
        QTEST(d.changed, "changed");
        QTEST(d.removed, "removed");
        QTEST(d.removedIds, "removedIds");
        // The section flag and the delta have to agree: messages are reported as changed exactly
        // when the delta has something in it.
        QCOMPARE(state->changes().sections.testFlag(StateSection::Messages), !d.isEmpty());
    }

    // The ids the next push's delta compares are those the message records read, however the
    // id is written: the delta of a push that replaces the message names it among the removed.
    void messageIdsAsTheRecordsReadThem_data()
    {
        QTest::addColumn<QByteArray>("element");
        QTest::newRow("plain") << js("{'id':42,'text':'a'}");
        QTest::newRow("negative") << js("{'id':-7}");
        QTest::newRow("minus zero") << js("{'id':-0}");
        QTest::newRow("exponent") << js("{'id':1e2}");
        QTest::newRow("fraction") << js("{'id':41.9}");
        QTest::newRow("fifteen digits") << js("{'id':123456789012345}");
        // This is 2^50 - 1, a value a double still holds exactly and still below the id that
        // replaces it in the test.
        QTest::newRow("sixteen digits") << js("{'id':1125899906842623}");
        QTest::newRow("text") << js("{'id':'12'}");
        QTest::newRow("null") << js("{'id':null}");
        QTest::newRow("absent") << js("{'text':'a'}");
        QTest::newRow("repeated key") << js("{'id':1,'text':'a','id':9}");
        QTest::newRow("escaped key") << js("{'\\u0069d':5,'id':3}");
        QTest::newRow("blanks around") << QByteArray("{ \"id\" :\t17 \n, \"msg_type\" : \"system\" }");
        // The only id sits inside meta. It belongs to that object, so the message itself has none.
        QTest::newRow("nested id only") << js("{'meta':{'id':8}}");
    }

    void messageIdsAsTheRecordsReadThem()
    {
        QFETCH(QByteArray, element);
        const QByteArray before = "{\"sessionId\":\"s\",\"messages\":[" + element + "]}";
        const std::optional<DashboardState> whole = StateDecoder::decodeStateWhole(before);
        QVERIFY(whole && whole->messages().size() == 1);
        const qint64 id = whole->messages().front().id();
        // The replacing message below has id 2^52, which is 4503599627370496. A smaller id here
        // makes the step one removal and one append; an equal or greater one would give another
        // delta.
        QVERIFY(id < (qint64(1) << 52));
        StateDecoder decoder;
        // An ordinary state goes first, so that the element arrives as a new message in a later
        // push and not as part of a first state.
        decoder.decodeState(compact(stateWith(1, 3)));
        const auto first = decoder.decodeState(before);
        QVERIFY(first);
        QCOMPARE(first->chatMessageCount(), whole->chatMessageCount());
        const auto next = decoder.decodeState("{\"sessionId\":\"s\",\"messages\":[{\"id\":4503599627370496}]}");
        QVERIFY(next);
        const MessageDelta &d = next->changes().messages;
        QVERIFY(!d.reset);
        // The decoder never hands out its own reading of the old id except through this delta, so
        // the removed id is compared with the one the whole decode's record gave.
        QCOMPARE(d.removedIds, QList<qint64>{id});
        QCOMPARE(d.appended, QList<qsizetype>{0});
    }

    // Each key reports its own section; a key that went away counts as changed.
    void sectionsThatChanged_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<int>("sections");
        QTest::newRow("a slot") << js("{'slots':[{'id':1}],'plan':{}}") << js("{'slots':[{'id':2}],'plan':{}}")
                                << int(StateSection::SlotsPeers);
        // Two sections change in one push, so their flags are combined. The file locks go from an
        // empty list to one entry, which has to count as a change.
        QTest::newRow("locks and plan") << js("{'fileLocks':[],'plan':{}}") << js("{'fileLocks':[{'path':'a'}],'plan':{'x':1}}")
                                        << int(StateSection::LocksZones | StateSection::Plan);
        // Nothing in the new bytes mentions qaMode, so the change can be found only by remembering
        // the keys of the previous state.
        QTest::newRow("a flag went away") << js("{'qaMode':true,'limits':{}}") << js("{'limits':{}}")
                                          << int(StateSection::Flags);
        QTest::newRow("an unknown key") << js("{'live':{}}") << js("{'live':{'1':2}}") << int(StateSection::Flags);
        QTest::newRow("the session id") << js("{'sessionId':'a'}") << js("{'sessionId':'b'}") << int(StateSection::Session);
        // The bytes of the section differ while its values do not, and no section may be reported.
        // Comparing the raw spans alone would not be enough.
        QTest::newRow("blanks only") << js("{'reviews':[1,2]}") << js("{ 'reviews' : [ 1 , 2 ] }") << 0;
        // The trailing x makes the first push invalid, so there is no state to compare with and
        // every section counts as changed, although reviews is the same in both.
        QTest::newRow("after a broken push") << js("{'reviews':[1]} x") << js("{'reviews':[1]}")
                                             << int(StateSection::All);
    }

    void sectionsThatChanged()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QFETCH(int, sections);
        StateDecoder decoder;
        // The result is not checked, because one row starts with a push that cannot be decoded.
        decoder.decodeState(before);
        const auto state = decoder.decodeState(after);
        QVERIFY(state);
        QCOMPARE(int(state->changes().sections), sections);
    }

    // A state in which every section the records are built from holds something; each row
    // changes one of them alone. The records of the changed section are made anew and every
    // other one is taken over from the previous state: each by its own key, so that a section
    // taken over when another (even one of the same change kind) stood still shows here.
    void eachSectionKeptByItsOwnKey_data()
    {
        QTest::addColumn<QByteArray>("previous");
        QTest::addColumn<QByteArray>("next");
        QTest::addColumn<QString>("key");
        const QJsonObject base = QJsonDocument::fromJson(js(
            "{'sessionId':'s1','session':{'id':'s1','name':'Paper'},'sessions':[{'id':'s1'}],"
            "'slots':[{'id':1,'task_state':'working'}],'peers':[{'id':'p1'}],"
            "'messages':[{'id':1,'text':'hi','from_id':'human'}],'guardrails':[{'id':'g1','text':'no force push'}],"
            "'fileLocks':[{'path':'a.cpp','slot_id':1}],'fileOwnership':[{'pattern':'ui/','slot_id':1}],"
            "'plan':{'items':[{'id':'t1','title':'Write'}]},'knowledge':[{'id':'k1','value':'x'}],"
            "'reviews':[{'id':'r1','verdict':'pending'}],'approvals':[{'id':7}],"
            "'limits':{'agent_tokens':5000},'managedSlots':[1],'awaitingHuman':false}")).object();
        const QByteArray before = compact(base);
        // Each value replaces its section as a whole and differs from the base in content. The key
        // is also the row's name, so a failing row tells which section was kept by mistake.
        const QList<std::pair<const char *, QJsonValue>> changes = {
            {"session", QJsonObject{{"id", "s1"}, {"name", "Paper 2"}}},
            {"sessions", QJsonArray{QJsonObject{{"id", "s1"}}, QJsonObject{{"id", "s2"}}}},
            {"slots", QJsonArray{QJsonObject{{"id", 1}, {"task_state", "idle"}}}},
            {"peers", QJsonArray{QJsonObject{{"id", "p2"}}}},
            {"messages", QJsonArray{QJsonObject{{"id", 2}, {"text", "bye"}, {"from_id", "human"}}}},
            {"guardrails", QJsonArray{QJsonObject{{"id", "g1"}, {"text", "no rebase"}}}},
            {"fileLocks", QJsonArray{QJsonObject{{"path", "b.cpp"}, {"slot_id", 2}}}},
            {"fileOwnership", QJsonArray{QJsonObject{{"pattern", "core/"}, {"slot_id", 2}}}},
            {"plan", QJsonObject{{"items", QJsonArray{QJsonObject{{"id", "t1"}, {"title", "Test"}}}}}},
            {"knowledge", QJsonArray{QJsonObject{{"id", "k1"}, {"value", "y"}}}},
            {"reviews", QJsonArray{QJsonObject{{"id", "r1"}, {"verdict", "approved"}}}},
            {"approvals", QJsonArray{QJsonObject{{"id", 8}}}},
            {"limits", QJsonObject{{"agent_tokens", 6000}}},
            {"managedSlots", QJsonArray{1, 2}},
        };
        for (const auto &[key, value] : changes) {
            QJsonObject next = base;
            next.insert(QLatin1String(key), value);
            QTest::addRow("%s alone", key) << before << compact(next) << QString::fromLatin1(key);
        }
    }

    void eachSectionKeptByItsOwnKey()
    {
        QFETCH(QByteArray, previous);
        QFETCH(QByteArray, next);
        QFETCH(QString, key);
        checkAgainstWhole(previous, next, false);
        checkAgainstWhole(push(previous), push(next), true);
        // The push says that this section changed, and no other.
        StateDecoder decoder;
        // A new decoder is needed because the ones used above live inside checkAgainstWhole, and
        // that helper compares the states without looking at the reported changes.
        decoder.decodeState(previous);
        const auto state = decoder.decodeState(next);
        QVERIFY(state);
        // Several keys can share one change kind, as slots and peers do, so this line cannot tell
        // them apart. A mix-up within a kind is caught by the comparison of the records above.
        QCOMPARE(state->changes().sections, StateSections(stateSectionOf(key)));
    }

    // Once a huge state is followed by a small one, the decoder keeps only what the small one
    // needs: its buffers shrink, its caches hold the small state's values, and no value kept
    // for reuse holds on to the huge state's parse (a string element shares its list's storage).
    void hugeStateLetGoOnceGone()
    {
        StateDecoder decoder;
        const QByteArray huge = push(compact(stateWith(1, 20000)));
        // The 50 messages are the first 50 of the huge state, byte for byte, so the small state is
        // built from values kept from the huge one. Those are the values that might hold on to its
        // memory.
        const QByteArray small = push(compact(stateWith(1, 50)));
        QVERIFY(decoder.decodeMessage(huge));
        QVERIFY(decoder.footprint().bufferBytes >= huge.size());
        QCOMPARE(decoder.footprint().cachedMessages, 20000);

        const auto state = decoder.decodeMessage(small);
        QVERIFY(state);
        QVERIFY(decoder.lastStats().incremental);
        // The string element is the "2" in managedSlots, which is the same in both states.
        QVERIFY(decoder.lastStats().reusedValues >= 50); // the kept messages and the string element
        QCOMPARE(stateDifference(*state, *StateDecoder::decodeMessageWhole(small)), QString());
        const StateDecoder::Footprint f = decoder.footprint();
        // Four times the small frame plus 4 KB leaves room for spare capacity but is far below the
        // size of the huge frame.
        QVERIFY2(f.bufferBytes < 4 * small.size() + 4096, QByteArray::number(f.bufferBytes));
        QCOMPARE(f.cachedMessages, 50);
        // Fifty messages and the few other sections with their elements stay under 100, while
        // leftovers of the huge state would run to thousands.
        QVERIFY2(f.cachedValues < 100, QByteArray::number(f.cachedValues));

        // Both frames and the decoded state stay alive through both readings, so the difference is
        // what the decoder alone was holding. The portable checks come first and still run where
        // the heap cannot be measured.
        const qint64 withCaches = heapInUse();
        if (withCaches < 0)
            QSKIP("this C library does not count the heap in use");
        decoder.reset();
        const qint64 held = withCaches - heapInUse();
        // A kept value that pinned the huge parse would show up here as megabytes freed by
        // reset(), however small the caches look by their counts.
        QVERIFY2(held < huge.size() / 4, QByteArray::number(held));
    }

    // The socket hands frames over as text: decoding it directly gives what its UTF-8 bytes
    // give, whatever the characters and wherever the text is cut into pieces on the way.
    void textFramesAsTheirBytes_data()
    {
        QTest::addColumn<QString>("previous");
        QTest::addColumn<QString>("next");
        const auto text = [](const QJsonObject &state) { return QString::fromUtf8(push(compact(state))); };
        QJsonObject wide = stateWith(1, 3);
        QJsonArray messages = wide.value(QStringLiteral("messages")).toArray();
        // The Chinese characters take one UTF-16 unit and three UTF-8 bytes each, the emoji two
        // units and four bytes. Offsets in the text and in its bytes therefore drift apart.
        messages.append(message(4, QStringLiteral("中文 ✓ 🙂 done")));
        wide.insert(QStringLiteral("messages"), messages);
        QTest::newRow("plain") << QString() << text(stateWith(1, 3));
        QTest::newRow("Chinese and emoji") << text(stateWith(1, 3)) << text(wide);
        // Frames longer than one piece (65,536 characters), with an emoji on either side of the
        // cut and across it.
        const auto withFiller = [&](qsizetype filler) {
            // The filler and the characters of interest are in the last message, so each further x
            // moves them on by exactly one position.
            QJsonObject state = stateWith(1, 2);
            QJsonArray list = state.value(QStringLiteral("messages")).toArray();
            list.append(message(9, QString(filler, u'x') + QStringLiteral("🙂🙂中")));
            state.insert(QStringLiteral("messages"), list);
            return text(state);
        };
        // Measures where the emoji lands with 1000 fillers. Adding at minus that position to the
        // filler then moves it to exactly at, without counting the bytes of the JSON around it.
        const qsizetype firstEmoji = withFiller(1000).indexOf(QStringLiteral("🙂"));
        // The first piece holds positions 0 to 65535. An emoji at 65534 just fits into it, one at
        // 65535 has its halves on both sides of the cut, and one at 65536 opens the second piece.
        for (int at : {65534, 65535, 65536}) {
            const QString frame = withFiller(1000 + at - firstEmoji);
            QCOMPARE(frame.indexOf(QStringLiteral("🙂")), at);
            QTest::addRow("emoji's first half at %d", at) << text(stateWith(1, 2)) << frame;
        }
        QTest::newRow("not JSON") << text(stateWith(1, 3)) << QStringLiteral("{\"type\":\"state\",\"data\":{中");
        // The null previous means that no push comes before, so this is an empty frame given to a
        // decoder that has seen nothing.
        QTest::newRow("empty") << QString() << QString();
    }

    void textFramesAsTheirBytes()
    {
        QFETCH(QString, previous);
        QFETCH(QString, next);
        StateDecoder fromText;
        StateDecoder fromBytes;
        // Makes room for 4 MB in advance, on the text side only. It must change nothing in the
        // result, and the last check sees whether the room is given back.
        fromText.prepare(4 << 20);
        if (!previous.isNull()) {
            fromText.decodeMessageText(previous);
            fromBytes.decodeMessage(previous.toUtf8());
        }
        const auto got = fromText.decodeMessageText(next);
        const auto want = fromBytes.decodeMessage(next.toUtf8());
        QCOMPARE(bool(got), bool(want));
        if (got) {
            QCOMPARE(stateDifference(*got, *want), QString());
            // Equal records are not enough: both ways must also report the same changes and agree
            // on whether the decode was incremental.
            QCOMPARE(got->changes().sections, want->changes().sections);
            QCOMPARE(fromText.lastStats().incremental, fromBytes.lastStats().incremental);
        }
        // The buffer made ready for a large frame is let go once a small one came instead.
        QVERIFY2(fromText.footprint().bufferBytes < (2 << 20),
                 QByteArray::number(fromText.footprint().bufferBytes));
    }

    // After a whole decode (bytes the scan gave up on) the next push still reports changes
    // by comparing values; after reset() everything counts as changed.
    void wholeDecodeAndReset()
    {
        StateDecoder decoder;
        const QByteArray withBom = "\xef\xbb\xbf" + compact(stateWith(1, 3));
        const auto a = decoder.decodeState(withBom);
        if (!a)
            QSKIP("this Qt refuses a byte order mark");
        // The very same bytes again. With no spans left from a scan, finding nothing changed takes
        // a comparison of the values.
        const auto b = decoder.decodeState(withBom);
        QVERIFY(b);
        QCOMPARE(b->changes().sections, StateSections());
        decoder.reset();
        const auto c = decoder.decodeState(compact(stateWith(1, 3)));
        // The content is the same as before apart from the mark, so only the reset can make every
        // section count as changed.
        QCOMPARE(c->changes().sections, StateSections(StateSection::All));
        QVERIFY(c->changes().messages.reset);
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The include after it brings in
// moc's output, which a Q_OBJECT class defined in a .cpp file needs in order to link.
QTEST_GUILESS_MAIN(TestStateDecoder)
#include "tst_state_decoder.moc"
