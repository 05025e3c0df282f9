// Approval cards against the test backend: the decide requests, one request per decision,
// failures that keep the card, reconciliation by approval id across pushes, approvals without
// an id, the headline's plain text and the tool input shown in full on demand, a part at a time
// whatever its size. One press
// answers one approval, the one the person saw: an answered card stays off until its push, a
// card that moved up under the pointer ignores presses for the double-click interval, a held
// Enter sends one decision, and the keyboard moves on to the next card when one goes.
#include "tests/support/hostile_texts.h"
#include "tests/ui/work/activity/diff_bounds.h"
#include "tests/support/press_clock.h"
#include "tests/ui/shell/centre_harness.h"

#include "core/text/i18n.h"
#include "ui/kit/focus_guard.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/press_guard.h"
#include "ui/kit/text_bounds.h"
#include "ui/kit/widgets.h"
#include "ui/kit/frame_controls.h"
#include "ui/work/activity/approval_cards.h"
#include "ui/work/activity/diff_view.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

using namespace centre_test;

namespace {
QJsonObject approvalJson(const QJsonValue &id, qint64 slot, const QString &tool, const QJsonObject &input,
                         const QString &title = QStringLiteral("Run it"), qint64 createdAt = 0)
{
    QJsonObject o{{QStringLiteral("slot_id"), slot}, {QStringLiteral("tool"), tool}, {QStringLiteral("title"), title},
                  {QStringLiteral("input"), input}};
    if (!id.isUndefined())
        o.insert(QStringLiteral("id"), id);
    if (createdAt)
        o.insert(QStringLiteral("created_at"), createdAt);
    return o;
}

QJsonObject bash(qint64 id, const QString &command)
{
    return approvalJson(id, 2, QStringLiteral("Bash"), {{QStringLiteral("command"), command}}, QStringLiteral("Run it"));
}

// A click where the pointer stands: on whatever is there now.
void clickAt(QWidget &window, QPoint at, bool dbl = false)
{
    QWidget *target = window.childAt(at);
    QVERIFY(target);
    if (dbl)
        QTest::mouseDClick(target, Qt::LeftButton, {}, target->mapFrom(&window, at));
    else
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(&window, at));
}

// Enter as a key held down sends it: the first press, then repeats.
void enter(bool repeat)
{
    QWidget *target = QApplication::focusWidget();
    QVERIFY(target);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(QLatin1Char('\r')), repeat);
    QApplication::sendEvent(target, &press);
}

QString numbered(int n)
{
    QStringList lines;
    for (int i = 1; i <= n; ++i)
        lines.append(QStringLiteral("line %1").arg(i));
    return lines.join(u'\n');
}
} // namespace

class TestApprovalCards : public QObject {
    Q_OBJECT
    TestBackend m_backend;
    std::unique_ptr<Harness> m_h;

    AppController &app() { return *m_h->app; }

    // Waits for the state that carries these approvals: a push still on its way from the test
    // before (a decision that landed late) also counts as a new state.
    bool load(const QJsonArray &approvals)
    {
        if (!loadAndWait(m_backend, app(), editedModel(m_backend, [&](QJsonObject &entry) {
                entry.insert(QStringLiteral("approvals"), approvals);
            })))
            return false;
        return QTest::qWaitFor([&] { return app().state() && app().state()->approvals().size() == approvals.size(); },
                               waitMs);
    }

    QJsonArray decideBodies()
    {
        QJsonArray out;
        for (const QJsonValue &r : m_backend.requestLog(QStringLiteral("/api/approvals/decide")))
            out.append(r.toObject().value(QStringLiteral("body")));
        return out;
    }

    // Cards on screen in a window of their own, following the controller's pushes. A press
    // counts once they have stood still for the interval: tests move the guard's clock on.
    struct Shown {
        QWidget host;
        ApprovalCards *cards = nullptr;
    };
    std::unique_ptr<Shown> show()
    {
        auto shown = std::make_unique<Shown>();
        auto *layout = new QVBoxLayout(&shown->host);
        shown->cards = new ApprovalCards(&app(), &shown->host);
        layout->addWidget(shown->cards);
        layout->addStretch(1);
        shown->host.resize(700, 700);
        shown->host.show();
        if (!QTest::qWaitForWindowActive(&shown->host))
            return nullptr;
        QObject::connect(&app(), &AppController::changed, shown->cards, [c = shown->cards] { c->sync(); });
        QApplication::processEvents();
        return shown;
    }

    QJsonArray decidedIds()
    {
        QJsonArray ids;
        for (const QJsonValue &b : decideBodies())
            ids.append(b.toObject().value(QStringLiteral("approval_id")));
        return ids;
    }

    std::unique_ptr<PressClock> m_presses;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(startConnected(m_backend, m_h), qPrintable(m_backend.errorString()));
        m_presses = std::make_unique<PressClock>();
    }
    void cleanupTestCase()
    {
        m_presses.reset();
        m_h.reset();
    }

    void init()
    {
        setAppLang(QStringLiteral("en"));
        QVERIFY(resetAndPush(m_backend, app()));
        QVERIFY(m_backend.clearLog());
        m_h->toasts.clear();
    }

    void decideRequests_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("decision");
        QTest::addColumn<bool>("always");
        QTest::addColumn<QString>("sentNote");
        QTest::newRow("deny with a note") << "deny" << "  needs tests first \t" << "deny" << false << "needs tests first";
        QTest::newRow("always allow") << "always" << " ok " << "allow" << true << "ok";
        QTest::newRow("allow without a note") << "allow" << "" << "allow" << false << "";
    }

    void decideRequests()
    {
        QFETCH(QString, button);
        QFETCH(QString, note);
        QFETCH(QString, decision);
        QFETCH(bool, always);
        QFETCH(QString, sentNote);
        ApprovalCards cards(&app());
        m_presses->settle();   // they stood still for a moment
        QCOMPARE(cards.cards().size(), 1);   // the demo's approval 31
        ApprovalCard *card = cards.cards().first();
        QTest::keyClicks(card->noteField(), note);
        AppButton *b = button == QLatin1String("deny") ? card->denyButton() : button == QLatin1String("always") ? card->alwaysButton() : card->allowButton();
        const quint64 before = app().revisions().state;
        QTest::mouseClick(b, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(decideBodies().size(), 1, waitMs);
        const QJsonObject body = decideBodies().first().toObject();
        QCOMPARE(body.value(QStringLiteral("session_id")).toString(), *app().sid());
        QCOMPARE(body.value(QStringLiteral("approval_id")).toInteger(), 31);
        QCOMPARE(body.value(QStringLiteral("decision")).toString(), decision);
        QCOMPARE(body.value(QStringLiteral("always")), QJsonValue(always));
        QCOMPARE(body.value(QStringLiteral("note")).toString(), sentNote);
        // The backend drops the approval and pushes: the card goes with it.
        QTRY_VERIFY_WITH_TIMEOUT(app().revisions().state > before, waitMs);
        cards.sync();
        QVERIFY(cards.cards().isEmpty());
        QVERIFY(cards.isHidden());
    }

    void doubleClickSendsOneRequest()
    {
        BackendFault slow;
        slow.path = QStringLiteral("/api/approvals/decide");
        slow.delayMs = 600;
        QVERIFY(m_backend.setFault(slow));
        ApprovalCards cards(&app());
        m_presses->settle();   // they stood still for a moment
        ApprovalCard *card = cards.cards().first();
        QTest::mouseDClick(card->allowButton(), Qt::LeftButton);
        QTest::mouseClick(card->allowButton(), Qt::LeftButton);
        card->decide(QStringLiteral("deny"));
        QVERIFY(card->busy());
        QVERIFY(!card->allowButton()->isEnabled() && !card->denyButton()->isEnabled() && !card->alwaysButton()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(card->answered(), waitMs);
        QVERIFY(harness::requestsSettled(app()));
        QCOMPARE(decideBodies().size(), 1);
        QCOMPARE(decideBodies().first().toObject().value(QStringLiteral("decision")).toString(), QStringLiteral("allow"));
    }

    // The backend answers before its push removes the card: the answers stay off meanwhile,
    // and another press (click, double click, Enter) on the answered card sends nothing.
    void answeredCardStaysOffUntilItsPush()
    {
        QVERIFY(load({bash(40, QStringLiteral("ls")), bash(41, QStringLiteral("rm -rf / --no-preserve-root"))}));
        auto shown = show();
        QVERIFY(shown);
        ApprovalCard *first = shown->cards->cards().first();
        QVERIFY(m_backend.holdPushes(true));
        m_presses->settle();
        QTest::mouseClick(first->allowButton(), Qt::LeftButton);
        QVERIFY(harness::requestsSettled(app()));
        QCOMPARE(decideBodies().size(), 1);
        m_presses->settle();
        QTest::mouseClick(first->allowButton(), Qt::LeftButton);
        QTest::mouseDClick(first->allowButton(), Qt::LeftButton);
        QTest::mouseClick(first->denyButton(), Qt::LeftButton);
        QVERIFY(harness::requestsSettled(app()));
        QCOMPARE(decideBodies().size(), 1);
        QVERIFY(first->answered());
        QVERIFY(!first->allowButton()->isEnabled() && !first->denyButton()->isEnabled() && !first->alwaysButton()->isEnabled());
        // The push comes: the card goes, the next one stays untouched.
        QVERIFY(m_backend.holdPushes(false));
        QTRY_COMPARE_WITH_TIMEOUT(shown->cards->cards().size(), 1, waitMs);
        QCOMPARE(decidedIds(), QJsonArray{40});
        QVERIFY(!shown->cards->cards().first()->busy());
    }

    // A push that still lists an answered approval after the answer means the backend kept it:
    // the card can be answered again (after the interval: its answers have just come back).
    void keptAfterTheAnswerOpensAgain()
    {
        QVERIFY(load({bash(40, QStringLiteral("ls"))}));
        BackendFault kept;
        kept.path = QStringLiteral("/api/approvals/decide");
        kept.status = 200;
        kept.body = R"({"ok":true,"result":{"message":"Allowed"}})";
        kept.times = 1;
        QVERIFY(m_backend.setFault(kept));
        auto shown = show();
        QVERIFY(shown);
        ApprovalCard *card = shown->cards->cards().first();
        m_presses->settle();
        QTest::mouseClick(card->allowButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(card->answered(), waitMs);
        const quint64 before = app().revisions().state;
        QVERIFY(m_backend.pushState());
        QTRY_VERIFY_WITH_TIMEOUT(app().revisions().state > before, waitMs);
        QVERIFY(!card->busy());
        QVERIFY(card->allowButton()->isEnabled());
        QVERIFY(!card->pressGuard()->settled());
        m_presses->settle();
        QTest::mouseClick(card->denyButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(decideBodies().size(), 2, waitMs);
        QCOMPARE(decideBodies().last().toObject().value(QStringLiteral("decision")).toString(), QStringLiteral("deny"));
    }

    // The first card of two goes; the second moves up under the pointer. A press there within
    // the double-click interval is ignored; once it has stood still, a press answers it, and
    // the request names the approval pressed on.
    void cardMovedUpIgnoresPresses()
    {
        QVERIFY(load({bash(40, QStringLiteral("ls -la")), bash(41, QStringLiteral("rm -rf / --no-preserve-root"))}));
        auto shown = show();
        QVERIFY(shown);
        ApprovalCard *first = shown->cards->cards().at(0);
        ApprovalCard *second = shown->cards->cards().at(1);
        QCOMPARE(first->height(), second->height());
        const QPoint at = first->allowButton()->mapTo(&shown->host, first->allowButton()->rect().center());
        QCOMPARE(shown->host.childAt(at), static_cast<QWidget *>(first->allowButton()));
        m_presses->settle();
        clickAt(shown->host, at);
        QTRY_COMPARE_WITH_TIMEOUT(shown->cards->cards().size(), 1, waitMs);
        QApplication::processEvents();
        QCOMPARE(shown->host.childAt(at), static_cast<QWidget *>(second->allowButton()));
        clickAt(shown->host, at);
        clickAt(shown->host, at, true);
        QVERIFY(harness::requestsSettled(app()));
        QCOMPARE(decidedIds(), QJsonArray{40});
        QVERIFY(second->pressGuard()->ignoredPresses() >= 2);
        QVERIFY(!second->busy());
        m_presses->settle();
        clickAt(shown->host, at);
        QTRY_COMPARE_WITH_TIMEOUT(decideBodies().size(), 2, waitMs);
        QCOMPARE(decidedIds(), (QJsonArray{40, 41}));
    }

    // Enter held down on a focused Allow: one decision. While it is on its way the keyboard
    // stays with its card; when the card goes it moves to the next card's note, where Enter
    // answers nothing; with no card left it goes to the list.
    void enterHeldSendsOneDecision()
    {
        QVERIFY(load({bash(40, QStringLiteral("ls")), bash(41, QStringLiteral("rm -rf / --no-preserve-root"))}));
        auto shown = show();
        QVERIFY(shown);
        QSignalSpy freed(shown->cards, &ApprovalCards::focusFreed);
        ApprovalCard *first = shown->cards->cards().at(0);
        ApprovalCard *second = shown->cards->cards().at(1);
        QVERIFY(m_backend.holdPushes(true));
        first->allowButton()->setFocus(Qt::TabFocusReason);
        QVERIFY(first->showsFocusRing());
        enter(false);
        for (int i = 0; i < 3; ++i)
            enter(true);
        QVERIFY(harness::requestsSettled(app()));
        QCOMPARE(decidedIds(), QJsonArray{40});
        QVERIFY(holdsFocus(first));
        for (int i = 0; i < 3; ++i)
            enter(true);
        QVERIFY(m_backend.holdPushes(false));
        QTRY_COMPARE_WITH_TIMEOUT(shown->cards->cards().size(), 1, waitMs);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(second->noteField()));
        QVERIFY(second->showsFocusRing());
        for (int i = 0; i < 3; ++i)
            enter(true);
        enter(false);
        QVERIFY(harness::requestsSettled(app()));
        QCOMPARE(decidedIds(), QJsonArray{40});
        QCOMPARE(freed.size(), 0);
        // The last card goes with the keyboard in it: the panel is told to take it.
        QTest::keyClick(second->noteField(), Qt::Key_Tab);
        QTest::keyClick(second->denyButton(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(shown->cards->cards().isEmpty(), waitMs);
        QCOMPARE(freed.size(), 1);
    }

    // A push that removes a card never moves a focus that is elsewhere.
    void pushLeavesOtherFocusAlone()
    {
        QVERIFY(load({bash(40, QStringLiteral("ls")), bash(41, QStringLiteral("pwd"))}));
        auto shown = show();
        QVERIFY(shown);
        QSignalSpy freed(shown->cards, &ApprovalCards::focusFreed);
        ApprovalCard *second = shown->cards->cards().at(1);
        second->noteField()->setFocus(Qt::MouseFocusReason);
        QVERIFY(!second->showsFocusRing());
        QVERIFY(load({bash(41, QStringLiteral("pwd"))}));
        QCOMPARE(shown->cards->cards(), QList<ApprovalCard *>{second});
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(second->noteField()));
        QCOMPARE(freed.size(), 0);
    }

    void failureKeepsTheCardAndItsNote()
    {
        BackendFault broken;
        broken.path = QStringLiteral("/api/approvals/decide");
        broken.status = 500;
        broken.body = R"({"ok":false,"error":"agent is gone"})";
        QVERIFY(m_backend.setFault(broken));
        ApprovalCards cards(&app());
        m_presses->settle();   // they stood still for a moment
        ApprovalCard *card = cards.cards().first();
        QTest::keyClicks(card->noteField(), QStringLiteral("why?"));
        QTest::mouseClick(card->denyButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!m_h->toasts.isEmpty(), waitMs);
        QCOMPARE(m_h->toasts.last(), QStringLiteral("Approval failed: agent is gone"));
        QTRY_VERIFY_WITH_TIMEOUT(!card->busy(), waitMs);
        QVERIFY(card->denyButton()->isEnabled());
        QCOMPARE(card->note(), QStringLiteral("why?"));
        QCOMPARE(cards.cards().size(), 1);
    }

    void pushesKeepNoteBusyAndFocus()
    {
        QVERIFY(load({approvalJson(31, 2, QStringLiteral("Bash"), {{QStringLiteral("command"), QStringLiteral("ls")}})}));
        QWidget host;
        auto *cards = new ApprovalCards(&app(), &host);
        host.resize(700, 600);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QObject::connect(&app(), &AppController::changed, cards, [cards] { cards->sync(); });
        ApprovalCard *first = cards->cards().first();
        first->noteField()->setFocus();
        QTest::keyClicks(first->noteField(), QStringLiteral("half-typed"));
        first->noteField()->setCursorPosition(4);
        // Another approval arrives before it, and the first one's title changes.
        QVERIFY(load({approvalJson(30, 1, QStringLiteral("Read"), {{QStringLiteral("file_path"), QStringLiteral("a")}}),
                      approvalJson(31, 2, QStringLiteral("Bash"), {{QStringLiteral("command"), QStringLiteral("ls")}}, QStringLiteral("Renamed"))}));
        QCOMPARE(cards->cards().size(), 2);
        QCOMPARE(cards->cards().at(1), first);
        QCOMPARE(first->note(), QStringLiteral("half-typed"));
        QVERIFY(first->noteField()->hasFocus());
        QCOMPARE(first->noteField()->cursorPosition(), 4);
        QVERIFY(first->subtitle()->text().startsWith(QStringLiteral("Renamed · ")));
        // A decision on its way stays visible as busy across a push.
        BackendFault slow;
        slow.path = QStringLiteral("/api/approvals/decide");
        slow.delayMs = 800;
        QVERIFY(m_backend.setFault(slow));
        first->decide(QStringLiteral("allow"));
        QVERIFY(first->busy());
        QVERIFY(load({approvalJson(30, 1, QStringLiteral("Read"), {{QStringLiteral("file_path"), QStringLiteral("a")}}),
                      approvalJson(31, 2, QStringLiteral("Bash"), {{QStringLiteral("command"), QStringLiteral("ls")}}, QStringLiteral("Again"))}));
        QVERIFY(cards->cards().contains(first));
        QVERIFY(first->busy());
        QVERIFY(!first->allowButton()->isEnabled());
        // The decision lands, the backend drops approval 31 and the card leaves.
        QTRY_VERIFY_WITH_TIMEOUT(cards->cards().size() == 1, waitMs);
        QCOMPARE(approvalId(cards->cards().first()->approval()), std::optional<qint64>(30));
    }

    void approvalsWithoutIdCannotBeDecided()
    {
        QVERIFY(load({approvalJson(QJsonValue::Undefined, 2, QStringLiteral("Bash"), {{QStringLiteral("command"), QStringLiteral("ls")}}),
                      approvalJson(QStringLiteral("7"), 2, QStringLiteral("Bash"), {{QStringLiteral("command"), QStringLiteral("pwd")}})}));
        ApprovalCards cards(&app());
        QCOMPARE(cards.cards().size(), 2);
        for (ApprovalCard *card : cards.cards()) {
            QVERIFY(!card->allowButton()->isEnabled());
            QVERIFY(!card->denyButton()->isEnabled());
            QVERIFY(!card->alwaysButton()->isEnabled());
            QVERIFY(!card->allowButton()->toolTip().isEmpty());
            card->decide(QStringLiteral("allow"));
            QVERIFY(!card->busy());
        }
        QVERIFY(harness::requestsSettled(app()));
        QCOMPARE(decideBodies().size(), 0);
        // Their notes are their own: typing in one leaves the other alone across a push.
        QTest::keyClicks(cards.cards().at(0)->noteField(), QStringLiteral("one"));
        cards.sync();
        QCOMPARE(cards.cards().at(1)->note(), QString());
    }

    void headline_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "en" << "Ada" << "Bash" << "Ada wants to run Bash";
        QTest::newRow("markup in names stays") << "en" << "<b>Eve</b>" << "<script>x</script>" << "<b>Eve</b> wants to run <script>x</script>";
        QTest::newRow("placeholder-like name") << "en" << "{tool}" << "Edit" << "{tool} wants to run Edit";
        QTest::newRow("chinese") << "zh" << "王芳" << "Edit" << "王芳 想要运行 Edit";
        QTest::newRow("chinese keeps markup in names") << "zh" << "<i>x</i>" << "Bash" << "<i>x</i> 想要运行 Bash";
    }

    void headline()
    {
        QFETCH(QString, lang);
        QFETCH(QString, name);
        QFETCH(QString, tool);
        QFETCH(QString, expected);
        setAppLang(lang);
        QCOMPARE(approvalHeadline(name, tool), expected);
    }

    void headerNamesTheAgentAndAge()
    {
        const qint64 twoMinutesAgo = QDateTime::currentMSecsSinceEpoch() - 125000;
        QVERIFY(load({approvalJson(1, 2, QStringLiteral("Bash"), {{QStringLiteral("command"), QStringLiteral("ls")}}, QStringLiteral("List"), twoMinutesAgo),
                      approvalJson(2, 99, QStringLiteral("Grep"), {}, QStringLiteral("Search"))}));
        ApprovalCards cards(&app());
        ApprovalCard *known = cards.cards().at(0);
        ApprovalCard *unknown = cards.cards().at(1);
        const QString name = app().state()->slotById(2)->name();
        QCOMPARE(known->headline()->fullText(), inlineName(name) + QStringLiteral(" wants to run ") + inlineName(QStringLiteral("Bash")));
        QCOMPARE(known->headline()->textFormat(), Qt::PlainText);
        QCOMPARE(known->subtitle()->text(), QStringLiteral("List · 2m ago"));
        QCOMPARE(unknown->headline()->fullText(), QStringLiteral("? wants to run ") + inlineName(QStringLiteral("Grep")));
        QCOMPARE(unknown->subtitle()->text(), QStringLiteral("Search · "));
        // The age follows the tick without a new card or label.
        QLabel *label = known->subtitle();
        cards.refreshAges();
        QCOMPARE(known->subtitle(), label);
        QCOMPARE(cards.cards().at(0), known);
    }

    void toolInputShowsEverythingOnDemand()
    {
        QVERIFY(load({approvalJson(1, 2, QStringLiteral("Write"), {{QStringLiteral("file_path"), QStringLiteral("notes.md")}, {QStringLiteral("content"), numbered(100)}}),
                      approvalJson(2, 2, QStringLiteral("Bash"), {{QStringLiteral("command"), QStringLiteral("bun run migrate")}, {QStringLiteral("description"), QStringLiteral("Adds a table")}}),
                      approvalJson(3, 2, QStringLiteral("Read"), {{QStringLiteral("file_path"), QStringLiteral("r.txt")}})}));
        ApprovalCards cards(&app());
        auto *diff = cards.cards().at(0)->inputView()->findChild<DiffView *>();
        QVERIFY(diff);
        QCOMPARE(diff->shownRows(), 60);
        QCOMPARE(diff->hiddenRows(), 40);
        diff->showAll();
        QCOMPARE(diff->shownRows(), 100);
        const auto monos = cards.cards().at(1)->inputView()->findChildren<MonoBlock *>();
        QCOMPARE(monos.size(), 1);
        QCOMPARE(monos.first()->text(), QStringLiteral("bun run migrate"));
        QCOMPARE(monos.first()->textFormat(), Qt::PlainText);
        bool sawDescription = false;
        for (QLabel *l : cards.cards().at(1)->inputView()->findChildren<QLabel *>())
            sawDescription |= l->text() == QStringLiteral("Adds a table");
        QVERIFY(sawDescription);
        // A Read in a card shows its input as JSON.
        const auto readMono = cards.cards().at(2)->inputView()->findChildren<MonoBlock *>();
        QCOMPARE(readMono.size(), 1);
        QCOMPARE(readMono.first()->text(), QStringLiteral("{\n  \"file_path\": \"r.txt\"\n}"));
        for (ApprovalCard *card : cards.cards())
            for (QAbstractButton *more : card->inputView()->findChildren<QAbstractButton *>(QStringLiteral("showMore")))
                QVERIFY(!more->isVisibleTo(card));
    }

    // Whatever an agent asks to run, the card shows it at once: a command, its description and
    // any other tool's input (as JSON) show their first part, readable and bounded, with "…"
    // and "Show more", which adds the next part; what is shown is the text itself, without
    // marks of our own, so that a copy of it is what would run.
    void hostileInputStaysBounded_data() { hostile::addRows(); }
    void hostileInputStaysBounded()
    {
        QFETCH(QString, text);
        QFETCH(QString, readable);
        QVERIFY(load({approvalJson(1, 2, QStringLiteral("Bash"), {{QStringLiteral("command"), text},
                                                                  {QStringLiteral("description"), text}}),
                      approvalJson(2, 2, QStringLiteral("WebFetch"), {{QStringLiteral("prompt"), text}})}));
        auto shown = show();
        QVERIFY(shown);
        QCOMPARE(shown->cards->cards().size(), 2);
        int blocks = 0;
        for (ApprovalCard *card : shown->cards->cards()) {
            for (QLabel *label : card->inputView()->findChildren<QLabel *>()) {
                const QString part = label->text();
                // A part of at most as many characters and lines as one part holds, and "…".
                QVERIFY2(part.size() <= plainPartChars + 1, qPrintable(QString::number(part.size())));
                QVERIFY(part.count(QLatin1Char('\n')) <= plainPartLines + 2);
                QVERIFY2(part.contains(readable), qPrintable(part.left(200)));
                QVERIFY(part.endsWith(QStringLiteral("…")));
                QVERIFY(!part.contains(breakMark));
                ++blocks;
            }
            const int height = card->inputView()->sizeHint().height();
            QVERIFY2(height > 20 && height < 20000, qPrintable(QString::number(height)));
        }
        QCOMPARE(blocks, 3);
        // "Show more" adds the next part of the command, the text as the agent wrote it.
        ApprovalCard *first = shown->cards->cards().at(0);
        auto *command = first->inputView()->findChild<MonoBlock *>();
        QVERIFY(command);
        const QString before = command->text();
        const auto mores = first->inputView()->findChildren<QAbstractButton *>(QStringLiteral("showMore"));
        QCOMPARE(mores.size(), 2);
        QVERIFY(mores.first()->isVisibleTo(first));
        mores.first()->click();
        QVERIFY(command->text().size() > before.size());
        QVERIFY(text.startsWith(command->text().chopped(command->text().endsWith(QStringLiteral("…")) ? 1 : 0)));
    }

    // A file the agent asks to write shows at once however its lines look: a line of any
    // length is drawn up to a cap and then "…", only the rows in view are drawn, and a copy
    // still takes whole lines.
    void hostileWriteStaysBounded_data() { hostile::addDiffRows(); }
    void hostileWriteStaysBounded()
    {
        QFETCH(QString, text);
        QVERIFY(load({approvalJson(1, 2, QStringLiteral("Write"), {{QStringLiteral("file_path"), QStringLiteral("big.txt")},
                                                                   {QStringLiteral("content"), text}})}));
        auto shown = show();
        QVERIFY(shown);
        QCOMPARE(shown->cards->cards().size(), 1);
        auto *diff = shown->cards->cards().at(0)->inputView()->findChild<DiffView *>();
        QVERIFY(diff);
        QStringList rows = text.split(QLatin1Char('\n'));
        for (QString &row : rows)
            row.prepend(QLatin1Char('+'));
        diff_bounds::verifyBounded(diff, rows);
        const int height = shown->cards->cards().at(0)->sizeHint().height();
        QVERIFY2(height > 20 && height < 20000, qPrintable(QString::number(height)));
    }
};

QTEST_MAIN(TestApprovalCards)
#include "tst_approval_cards.moc"
