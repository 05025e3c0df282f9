/*
 * Builds a large JSON object in the shape of a dashboard state from a seed and a set of counts.
 * generateState makes one Rng and passes it by reference to a helper for each record; the helpers
 * return single objects, which it gathers into arrays and puts under the keys of the state. The
 * two byte functions only serialise that object. Since all helpers draw from the same stream, an
 * added, removed or moved draw changes the random values generated after it, and with them any
 * figures measured on the old data.
 */
#include "bench/support/state_generator.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

#include <cmath>

namespace {

// A small fixed generator: the same seed gives the same bytes on every machine and
// standard library, which std::uniform_int_distribution does not promise.
class Rng
{
public:
    // A state of 0 would stay 0 through the shifts and xors in next(), so seed 0 is replaced by 1
    // and gives the same sequence as seed 1.
    explicit Rng(quint32 seed)
        : m_state(seed ? seed : 1)
    {
    }
    quint32 next()
    {
        // Each step is reversible, so a state that is not zero never becomes zero. From state 1
        // the steps give 8193, 8193 and 270369, and the last is the first number returned.
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }
    // Both ends are included and hi must not be below lo: with hi = lo - 1 the modulus would be 0.
    // For example, a draw of 270369 in between(1, 4) leaves 270369 % 4 = 1 and gives 2.
    int between(int lo, int hi) { return lo + int(next() % quint32(hi - lo + 1)); }
    // A draw is used up whatever the percentage. 0 is never true and 100 always is, because the
    // drawn number runs from 1 to 100.
    bool chance(int percent) { return between(1, 100) <= percent; }
    // The list must have at least one element, since an empty one would ask between() for the
    // range 0 to -1. The result refers into the list, so it must not outlive it.
    template <typename T>
    const T &pick(const QList<T> &list)
    {
        return list.at(between(0, int(list.size()) - 1));
    }

private:
    quint32 m_state;
};

// The list is split once, on the first call, and then shared. Each piece of the literal but the
// last ends in a space, which keeps the last word of one line apart from the first word of the
// next. The entries with backticks, asterisks and underscores put Markdown into the generated
// texts.
const QStringList &englishWords()
{
    static const QStringList words = QStringLiteral(
        "the a agent review plan file test build merge branch commit change patch reads writes fixes "
        "function module parser socket state session slot message queue lock owner figure table result "
        "analysis cohort outcome effect interval sample model prompt token limit usage window reset "
        "approve reject feedback round verdict artifact manuscript reference citation journal method "
        "and of to in for with on by from into after before while because therefore however also "
        "`src/app.ts` **important** _note_ 42 3.14 "
        "implemented updated checked verified rebased pushed opened closed wrote ran passed failed")
                                          .split(u' ', Qt::SkipEmptyParts);
    return words;
}

// These words take three bytes per character in UTF-8, so a text drawn from here is larger in the
// JSON bytes than its character count suggests.
const QStringList &chineseWords()
{
    static const QStringList words = QStringLiteral(
        "我们 已经 完成 分析 结果 文献 检索 审核 通过 修改 稿件 图表 数据 质控 方法 讨论 引言 摘要 "
        "请 确认 下一步 计划 问题 已 提交 反馈 样本量 效应量 置信区间 队列 研究 设计 阶段")
                                          .split(u' ', Qt::SkipEmptyParts);
    return words;
}

// The length counts entries of the pool, and 0 gives an empty string. Chinese entries are joined
// without spaces.
QString sentence(Rng &rng, int words, bool chinese)
{
    const QStringList &pool = chinese ? chineseWords() : englishWords();
    QString out;
    // Eight characters a word is only an estimate to save reallocations; a longer text still grows
    // as needed.
    out.reserve(words * 8);
    for (int i = 0; i < words; ++i) {
        if (i > 0 && !chinese)
            out += u' ';
        out += rng.pick(pool);
        // The test holds at i = 16, 33, 50 and so on, so a text of 40 words gets a stop after its
        // 17th and 34th word and one of 16 words gets none. The English stop brings a line break,
        // which gives longer messages several lines.
        if (i % 17 == 16)
            out += chinese ? QStringLiteral("。") : QStringLiteral(".\n");
    }
    return out;
}

// This list and the three below are filled during static initialisation, so generateState must not
// be called from the static initialiser of another source file, where they may still be empty.
const QStringList taskStates = {QStringLiteral("idle"),     QStringLiteral("working"),
                                QStringLiteral("done_pending_review"), QStringLiteral("addressing_feedback"),
                                QStringLiteral("approved"), QStringLiteral("released")};
const QStringList roles = {QStringLiteral("Software Engineer"), QStringLiteral("Code Reviewer"),
                           QStringLiteral("QA Engineer"),       QStringLiteral("Statistician"),
                           QStringLiteral("Lead Writer"),       QStringLiteral("Tech Lead")};
const QStringList agentTypes = {QStringLiteral("claude"), QStringLiteral("codex"), QStringLiteral("gemini"),
                                QStringLiteral("custom"), QStringLiteral("api")};
// Drawn from only for the roughly 8 percent of messages that message() marks as system; the others
// have the type "chat".
const QStringList systemTypes = {QStringLiteral("system"), QStringLiteral("control"), QStringLiteral("team_change"),
                                 QStringLiteral("role_assignment"), QStringLiteral("rename"), QStringLiteral("release")};

// 5 to 120 words, most of them short as in a real chat: a uniform draw to the power 2.5
// puts the mean near 38 words.
int chatLength(Rng &rng)
{
    // r runs from 0 to 1 in steps of 0.0001 and the cast cuts off the fraction. r = 0.5 gives 115
    // * 0.177 = 20.3 and so 25 words; r = 1 gives the full 120.
    const double r = rng.between(0, 10000) / 10000.0;
    return 5 + int(115 * std::pow(r, 2.5));
}

// The timestamps count from this fixed moment and not from the clock, so the output does not
// depend on when it is generated.
constexpr qint64 baseMs = 1709600000000; // early March 2024

// i counts from 0, unlike the numbers of the other records, so the first session is "session-0",
// the id that generateState names as the current one. Sessions are created an hour apart.
QJsonObject session(Rng &rng, int i)
{
    QJsonObject s{{QStringLiteral("id"), QStringLiteral("session-%1").arg(i)},
                  {QStringLiteral("created_at"), baseMs + i * 3600000LL},
                  {QStringLiteral("status"), rng.chance(70) ? QStringLiteral("active") : QStringLiteral("stopped")},
                  {QStringLiteral("project_dir"), QStringLiteral("/home/me/projects/p%1").arg(i)}};
    // The name and the last activity are left out at times, so a decoder meets sessions without
    // them. When present, the activity lies within the hour after the creation time.
    if (rng.chance(80))
        s.insert(QStringLiteral("name"), sentence(rng, rng.between(1, 4), rng.chance(30)));
    if (rng.chance(60))
        s.insert(QStringLiteral("last_active_at"), baseMs + i * 3600000LL + rng.between(0, 3600000));
    return s;
}

// The id also goes into peer_id, which has to keep the form of the ids in the peers array that
// generateState builds beside the slots.
QJsonObject slot(Rng &rng, int id)
{
    // The limit is a whole number of thousands from 0 to 400,000, so a limit of 0 can occur. The
    // snapshot is completed first because it may be turned into text further down.
    QJsonObject snapshot{{QStringLiteral("model"), rng.chance(50) ? QStringLiteral("opus") : QStringLiteral("sonnet")},
                         {QStringLiteral("effort"), QStringLiteral("high")},
                         {QStringLiteral("approval_mode"), rng.chance(70) ? QStringLiteral("bypass") : QStringLiteral("ask")},
                         {QStringLiteral("token_limit"), rng.between(0, 400) * 1000},
                         {QStringLiteral("last_summary"), sentence(rng, rng.between(5, 30), rng.chance(30))}};
    // About half the slots have no workspace key at all, rather than an empty object.
    if (rng.chance(50)) {
        snapshot.insert(QStringLiteral("workspace"),
                        QJsonObject{{QStringLiteral("path"), QStringLiteral("/tmp/ws/slot-%1").arg(id)},
                                    {QStringLiteral("branch"), QStringLiteral("agent/%1").arg(id)}});
    }
    // The cost is drawn in thousandths: a draw of 12345 becomes 12.345, and the highest is 90.
    QJsonObject s{{QStringLiteral("id"), id},
                  {QStringLiteral("display_name"), QStringLiteral("Agent %1").arg(id)},
                  {QStringLiteral("role"), rng.pick(roles)},
                  {QStringLiteral("role_description"), sentence(rng, rng.between(4, 12), false)},
                  {QStringLiteral("agent_type"), rng.pick(agentTypes)},
                  {QStringLiteral("status"), rng.chance(60) ? QStringLiteral("connected") : QStringLiteral("disconnected")},
                  {QStringLiteral("task_state"), rng.pick(taskStates)},
                  {QStringLiteral("input_tokens"), rng.between(0, 2000000)},
                  {QStringLiteral("output_tokens"), rng.between(0, 400000)},
                  {QStringLiteral("cache_read_tokens"), rng.between(0, 9000000)},
                  {QStringLiteral("cost_usd"), rng.between(0, 90000) / 1000.0},
                  {QStringLiteral("peer_id"), QStringLiteral("peer-%1").arg(id)},
                  {QStringLiteral("paused"), rng.chance(10)}};
    // The backend stores the snapshot as JSON text for some agents and as an object for others.
    if (rng.chance(50))
        s.insert(QStringLiteral("context_snapshot"), snapshot);
    else
        s.insert(QStringLiteral("context_snapshot"),
                 QString::fromUtf8(QJsonDocument(snapshot).toJson(QJsonDocument::Compact)));
    return s;
}

// The id sets the time as well: messages are 17 seconds apart, so a higher id is also a later
// message.
QJsonObject message(Rng &rng, int id, int slots)
{
    // 0 stands for the human as sender and, in the draw for the recipient, for everybody; 1 to
    // slots names a slot. The two are drawn independently, so a slot may write to itself.
    const int from = rng.between(0, slots);
    const bool system = rng.chance(8);
    const int to = rng.between(0, slots);
    QJsonObject m{{QStringLiteral("id"), id},
                  {QStringLiteral("from_id"), from == 0 ? QStringLiteral("human") : QStringLiteral("slot-%1").arg(from)},
                  {QStringLiteral("to_id"), to == 0 ? QStringLiteral("all") : QStringLiteral("slot-%1").arg(to)},
                  {QStringLiteral("msg_type"), system ? rng.pick(systemTypes) : QStringLiteral("chat")},
                  {QStringLiteral("text"), sentence(rng, chatLength(rng), rng.chance(15))}};
    // A message from the human has no from_slot_id key, while one to everybody has to_slot_id with
    // an explicit null, so both ways of giving no slot occur.
    if (from > 0)
        m.insert(QStringLiteral("from_slot_id"), from);
    m.insert(QStringLiteral("to_slot_id"), to == 0 ? QJsonValue() : QJsonValue(to));
    // The cast to 64 bits comes before the multiplication, since id * 17000 would overflow an int
    // from id 126323 on. The times are whole seconds, so both formats name the same instant: id 1
    // is 00:53:37 or 00:53:37.000 on 5 March 2024, in UTC.
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(baseMs + qint64(id) * 17000, Qt::UTC);
    m.insert(QStringLiteral("sent_at"), rng.chance(50) ? at.toString(Qt::ISODateWithMs) : at.toString(Qt::ISODate));
    return m;
}

// slots must be at least 1, as the assignee is drawn from 1 to slots. About a fifth of the items
// have null as assignee.
QJsonObject planItem(Rng &rng, int i, int slots)
{
    static const QStringList statuses = {QStringLiteral("todo"), QStringLiteral("doing"), QStringLiteral("done"),
                                         QStringLiteral("blocked")};
    return {{QStringLiteral("id"), i},
            {QStringLiteral("label"), sentence(rng, rng.between(3, 14), rng.chance(30))},
            {QStringLiteral("status"), rng.pick(statuses)},
            {QStringLiteral("assigned_to_slot"), rng.chance(80) ? QJsonValue(rng.between(1, slots)) : QJsonValue()}};
}

// As in planItem, slots must be at least 1. Approvals are created a minute apart, in the order of
// their ids.
QJsonObject approval(Rng &rng, int i, int slots)
{
    QJsonObject input{{QStringLiteral("command"), QStringLiteral("npm test -- --filter case%1").arg(i)},
                      {QStringLiteral("description"), sentence(rng, rng.between(4, 20), false)}};
    QJsonObject a{{QStringLiteral("id"), i},
                  {QStringLiteral("slot_id"), rng.between(1, slots)},
                  {QStringLiteral("created_at"), baseMs + i * 60000LL},
                  {QStringLiteral("tool"), rng.chance(60) ? QStringLiteral("Bash") : QStringLiteral("Edit")},
                  {QStringLiteral("title"), sentence(rng, rng.between(3, 10), false)}};
    // Like the snapshot of a slot, the input is given as an object or as JSON text, so that a
    // decoder has to accept both forms.
    if (rng.chance(50))
        a.insert(QStringLiteral("input"), input);
    else
        a.insert(QStringLiteral("input"), QString::fromUtf8(QJsonDocument(input).toJson(QJsonDocument::Compact)));
    return a;
}

// Type and name are drawn separately, so a party of type "human" also has a name such as "Agent
// 7".
QJsonObject party(Rng &rng, int slots)
{
    return {{QStringLiteral("type"), rng.chance(20) ? QStringLiteral("human") : QStringLiteral("slot")},
            {QStringLiteral("name"), QStringLiteral("Agent %1").arg(rng.between(1, slots))}};
}

QJsonObject review(Rng &rng, int i, int slots)
{
    QJsonArray waiting;
    QJsonArray verdicts;
    // The number of turns is drawn once, in the loop's first clause, and lies between 0 and 3.
    // With 0 the array is present but empty.
    for (int k = rng.between(0, 3); k > 0; --k)
        waiting.append(party(rng, slots));
    for (int k = rng.between(0, 3); k > 0; --k) {
        // A verdict is a party with two more fields in the same object, not an object that
        // contains a party.
        QJsonObject v = party(rng, slots);
        v.insert(QStringLiteral("verdict"), rng.chance(60) ? QStringLiteral("approve") : QStringLiteral("changes"));
        v.insert(QStringLiteral("points"), sentence(rng, rng.between(5, 40), rng.chance(20)));
        verdicts.append(v);
    }
    QJsonObject r{{QStringLiteral("id"), QStringLiteral("rev-%1").arg(i)},
                  {QStringLiteral("title"), sentence(rng, rng.between(3, 9), rng.chance(20))},
                  {QStringLiteral("kind"), rng.chance(50) ? QStringLiteral("code") : QStringLiteral("manuscript")},
                  {QStringLiteral("round"), rng.between(1, 4)},
                  {QStringLiteral("requested_by"), party(rng, slots)},
                  {QStringLiteral("waiting_for"), waiting},
                  {QStringLiteral("artifact"), QStringLiteral("docs/part-%1.md").arg(i)},
                  {QStringLiteral("verdicts"), verdicts},
                  {QStringLiteral("status"), rng.chance(50) ? QStringLiteral("pending") : QStringLiteral("approved")},
                  {QStringLiteral("updated_at"), baseMs + i * 120000LL}};
    // The notes, dispute, reply and decision below are absent unless drawn. The text for one is
    // drawn only when it is present, so changing a percentage here also changes the records that
    // follow.
    if (rng.chance(40))
        r.insert(QStringLiteral("notes"), sentence(rng, rng.between(5, 30), false));
    if (rng.chance(10))
        r.insert(QStringLiteral("dispute"), sentence(rng, rng.between(5, 20), false));
    if (rng.chance(30))
        r.insert(QStringLiteral("reply"), QJsonObject{{QStringLiteral("text"), sentence(rng, 12, false)}});
    if (rng.chance(20))
        r.insert(QStringLiteral("decision"), QJsonObject{{QStringLiteral("by"), QStringLiteral("human")}});
    return r;
}

// The author is one of 40 agents whatever the shape says, so a state with fewer slots may have
// entries by agents that are not in it.
QJsonObject knowledge(Rng &rng, int i)
{
    static const QStringList categories = {QStringLiteral("decision"), QStringLiteral("fact"),
                                           QStringLiteral("convention")};
    return {{QStringLiteral("key"), QStringLiteral("k%1").arg(i)},
            {QStringLiteral("value"), sentence(rng, rng.between(5, 60), rng.chance(25))},
            {QStringLiteral("category"), rng.pick(categories)},
            {QStringLiteral("created_by_name"), QStringLiteral("Agent %1").arg(rng.between(1, 40))},
            {QStringLiteral("updated_at"), baseMs + i * 90000LL}};
}

} // namespace

// A count of 0 or less gives an empty array. The sections are generated in a fixed order from one
// stream: a different message count leaves sessions, slots and peers as they were but changes the
// random values from the plan items on.
QJsonObject generateState(const StateShape &shape)
{
    Rng rng(shape.seed);
    // Records that name a slot need a range of at least one number. With shape.slots = 0 they name
    // slot 1, although the slots array is empty.
    const int slotCount = qMax(1, shape.slots);

    QJsonArray sessions;
    for (int i = 0; i < shape.sessions; ++i)
        sessions.append(session(rng, i));
    QJsonArray slots;
    QJsonArray peers;
    for (int i = 1; i <= shape.slots; ++i) {
        slots.append(slot(rng, i));
        // The id matches the peer_id that slot() gave the same number. About 40 percent of the
        // peers have an empty summary.
        peers.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("peer-%1").arg(i)},
                                 {QStringLiteral("summary"), rng.chance(60) ? sentence(rng, 10, false) : QString()}});
    }
    QJsonArray messages;
    for (int i = 1; i <= shape.messages; ++i)
        messages.append(message(rng, i, slotCount));
    QJsonArray items;
    for (int i = 1; i <= shape.planItems; ++i)
        items.append(planItem(rng, i, slotCount));
    QJsonArray approvals;
    for (int i = 1; i <= shape.approvals; ++i)
        approvals.append(approval(rng, i, slotCount));
    QJsonArray reviews;
    for (int i = 1; i <= shape.reviews; ++i)
        reviews.append(review(rng, i, slotCount));
    QJsonArray knowledgeEntries;
    for (int i = 1; i <= shape.knowledge; ++i)
        knowledgeEntries.append(knowledge(rng, i));
    QJsonArray guardrails;
    QJsonArray locks;
    QJsonArray ownership;
    // Guardrails, locks and ownership entries number twelve each in any shape. They share one
    // loop, so their draws alternate, and another field in one of them changes the other two as
    // well.
    for (int i = 1; i <= 12; ++i) {
        // adjustable is the number 1 or the boolean false, so a decoder meets two JSON types in
        // the same field.
        guardrails.append(QJsonObject{
            {QStringLiteral("id"), QStringLiteral("g%1").arg(i)},
            {QStringLiteral("label"), sentence(rng, 3, false)},
            {QStringLiteral("description"), sentence(rng, 12, false)},
            {QStringLiteral("current_value"), rng.between(1, 100)},
            {QStringLiteral("unit"), QStringLiteral("tokens")},
            {QStringLiteral("is_overridden"), rng.chance(20)},
            {QStringLiteral("adjustable"), rng.chance(50) ? QJsonValue(1) : QJsonValue(false)},
            {QStringLiteral("action"), rng.chance(50) ? QStringLiteral("block") : QStringLiteral("monitor")},
            {QStringLiteral("usage"), QJsonObject{{QStringLiteral("current"), rng.between(0, 100)},
                                                  {QStringLiteral("limit"), 100},
                                                  {QStringLiteral("status"), QStringLiteral("ok")}}}});
        // A lock lasts 600000 ms, that is ten minutes, from the moment it was acquired.
        locks.append(QJsonObject{{QStringLiteral("id"), i},
                                 {QStringLiteral("file_path"), QStringLiteral("src/file%1.cpp").arg(i)},
                                 {QStringLiteral("held_by_slot"), rng.between(1, slotCount)},
                                 {QStringLiteral("purpose"), sentence(rng, 5, false)},
                                 {QStringLiteral("acquired_at"), baseMs + i * 1000LL},
                                 {QStringLiteral("expires_at"), baseMs + i * 1000LL + 600000}});
        ownership.append(QJsonObject{{QStringLiteral("path_pattern"), QStringLiteral("src/area%1/**").arg(i)},
                                     {QStringLiteral("slot_id"), rng.between(1, slotCount)},
                                     {QStringLiteral("assigned_by"), QStringLiteral("human")},
                                     {QStringLiteral("assigned_at"), baseMs}});
    }
    // Every third slot is managed, with odd ids written as numbers and even ones as text: 1, "4",
    // 7, "10". For 40 slots that makes 14 entries.
    QJsonArray managed;
    for (int i = 1; i <= shape.slots; i += 3)
        managed.append(i % 2 ? QJsonValue(i) : QJsonValue(QString::number(i)));

    // "session" repeats the first entry of the list, or is null when there are no sessions;
    // sessionId is "session-0" even then. brokerAlive is the number 1 where the flags around it
    // are booleans.
    return {{QStringLiteral("sessionId"), QStringLiteral("session-0")},
            {QStringLiteral("session"), sessions.isEmpty() ? QJsonValue() : sessions.at(0)},
            {QStringLiteral("sessions"), sessions},
            {QStringLiteral("slots"), slots},
            {QStringLiteral("peers"), peers},
            {QStringLiteral("messages"), messages},
            {QStringLiteral("guardrails"), guardrails},
            {QStringLiteral("fileLocks"), locks},
            {QStringLiteral("fileOwnership"), ownership},
            {QStringLiteral("plan"),
             QJsonObject{{QStringLiteral("plan"), QJsonObject{{QStringLiteral("title"), QStringLiteral("Release plan")}}},
                         {QStringLiteral("completion"), 42},
                         {QStringLiteral("items"), items}}},
            {QStringLiteral("knowledge"), knowledgeEntries},
            {QStringLiteral("reviews"), reviews},
            {QStringLiteral("approvals"), approvals},
            {QStringLiteral("limits"), QJsonObject{{QStringLiteral("agent_tokens"), 400000},
                                                   {QStringLiteral("session_cost_usd"), 25.5},
                                                   {QStringLiteral("note"), QStringLiteral("soft")}}},
            {QStringLiteral("managedSlots"), managed},
            {QStringLiteral("awaitingHuman"), true},
            {QStringLiteral("brokerAlive"), 1},
            {QStringLiteral("brokerMissing"), QJsonArray{QStringLiteral("bun")}},
            {QStringLiteral("qaMode"), false},
            {QStringLiteral("managed"), true},
            {QStringLiteral("humanGate"), false},
            {QStringLiteral("confine"), true}};
}

// Nothing is cached: each call generates the whole state again before serialising it.
QByteArray generateStateJson(const StateShape &shape)
{
    return QJsonDocument(generateState(shape)).toJson(QJsonDocument::Compact);
}

// "data" holds the object that generateStateJson writes for the same shape. QJsonObject keeps its
// keys sorted, so in the bytes "data" comes before "type", whatever order is written here.
QByteArray generateStatePush(const StateShape &shape)
{
    const QJsonObject push{{QStringLiteral("type"), QStringLiteral("state")}, {QStringLiteral("data"), generateState(shape)}};
    return QJsonDocument(push).toJson(QJsonDocument::Compact);
}
