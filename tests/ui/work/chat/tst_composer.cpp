// The composer against the test backend: what Enter sends and when it must not (input-method
// composition, blanks, an archived session), what stays in the field around a send (text typed
// meanwhile, a failure), drafts per session written through once typing pauses, the interrupt
// switch's rules, mentions appended at the end, quick messages and the addressee's fallback.
#include "chat_harness.h"

#include "core/text/i18n.h"
#include "ui/kit/dropdown.h"
#include "ui/kit/widgets.h"
#include "ui/work/chat/chat_panel.h"
#include "ui/work/chat/composer.h"
#include "ui/work/chat/composer_input.h"

#include <QCheckBox>
#include <QInputMethodEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

using namespace chat_test;

namespace {

// The tests type into a real ComposerInput and judge the result from three sides: the requests the
// backend logged, the text left in the field, and the drafts held by the app or its preferences.
// Each test calls open() for a reset backend and a focused panel, then goes on only if the panel
// exists. Answers and pushes arrive through the event loop, so their effects are awaited. Where
// nothing may be sent after Enter, the tests let requests settle before they count zero. Tests
// that set a backend fault clear it at their end.
void type(ComposerInput *input, const QString &text)
{
    QTest::keyClicks(input, text);
}

// Plain Return asks the composer to send; with Shift it puts a line break into the field.
void enter(ComposerInput *input, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QTest::keyClick(input, Qt::Key_Return, mods);
}

} // namespace

// One backend process serves all tests, so anything a test leaves in it could reach the next one;
// open() resets it for that reason.
class TestComposer : public QObject {
    Q_OBJECT

    TestBackend m_backend;

    // The panel holds a plain pointer to the harness's app. Members are destroyed in reverse
    // order, so the panel goes first; swapping the two would leave it with a dangling pointer.
    struct Fixture {
        std::unique_ptr<Harness> h;
        std::unique_ptr<ChatPanel> panel;
        // Both accessors go through the panel without a check, so they may be called only after
        // QVERIFY(f.panel).
        Composer *composer() const { return panel->composer(); }
        ComposerInput *input() const { return panel->composer()->input(); }
    };

    // Every failure on the way returns a fixture whose panel is null, since a QVERIFY cannot be
    // used in a function that returns a value. `edit` changes the session's model before the panel
    // sees it; `prefsPath` lets a test read the preferences file afterwards.
    Fixture open(const std::function<void(QJsonObject &)> &edit = {}, const QString &prefsPath = QString())
    {
        Fixture f;
        m_backend.reset();
        f.h = std::make_unique<Harness>(m_backend.url().toString(), prefsPath);
        if (!f.h->connect())
            return f;
        // An empty std::function counts as false, so without an edit no extra load takes place.
        if (edit && !loadAndWait(m_backend, *f.h->app, editedModel(m_backend, edit)))
            return f;
        // Built after the load, so the composer starts from the edited session and not from a
        // later change to it.
        f.panel = std::make_unique<ChatPanel>(f.h->app.get());
        f.panel->resize(800, 600);
        f.panel->show();
        if (!QTest::qWaitForWindowExposed(f.panel.get()))
            f.panel.reset();
        else
            f.panel->composer()->input()->setFocus();
        // The key events of the tests and their focus checks rely on the field having the focus
        // here.
        return f;
    }

    // The log grows through a test: interruptRules expects 1, 2 and then 3 entries. Compare its
    // size with all sends since open(), not since the last step.
    QJsonArray sends() { return m_backend.requestLog(QStringLiteral("/api/messages/send")); }
    QJsonObject lastSend()
    {
        const QJsonArray log = sends();
        // With nothing logged this gives an empty object, so a comparison fails with a message
        // where last() on an empty array would be invalid.
        return log.isEmpty() ? QJsonObject() : log.last().toObject().value(QStringLiteral("body")).toObject();
    }

    // Sets a slot's field in the selected session.
    static void setSlot(QJsonObject &entry, qint64 id, const QString &key, const QJsonValue &value)
    {
        // Qt's JSON containers are values: toArray() and toObject() hand out copies. The changed
        // slot must be put back into the array, and the array into the entry, or the edit is lost.
        QJsonArray slots = entry.value(QStringLiteral("slots")).toArray();
        for (qsizetype i = 0; i < slots.size(); ++i) {
            QJsonObject s = slots.at(i).toObject();
            if (s.value(QStringLiteral("id")).toInteger() == id) {
                s.insert(key, value);
                slots.replace(i, s);
            }
        }
        // An id that matches no slot leaves the entry as it was, without an error.
        entry.insert(QStringLiteral("slots"), slots);
    }

private Q_SLOTS:
    void initTestCase()
    {
        I18n::load();
        setAppLang(QStringLiteral("en"));
        QVERIFY2(m_backend.start(), qPrintable(m_backend.errorString()));
    }

    void enterSendsAndClears()
    {
        Fixture f = open();
        QVERIFY(f.panel);
        // The blanks at both ends are there to be trimmed: the request must carry "Ship it".
        type(f.input(), QStringLiteral("  Ship it  "));
        enter(f.input());
        QTRY_COMPARE_WITH_TIMEOUT(sends().size(), 1, waitMs);
        const QJsonObject body = lastSend();
        QCOMPARE(body.value(QStringLiteral("text")).toString(), QStringLiteral("Ship it"));
        // Everyone is addressed by the string "all"; a single agent goes out as a number, as
        // interruptRules shows.
        QCOMPARE(body.value(QStringLiteral("slot_id")).toString(), QStringLiteral("all"));
        QCOMPARE(body.value(QStringLiteral("interrupt")).toBool(), false);
        QCOMPARE(body.value(QStringLiteral("session_id")).toString(), QStringLiteral("demo-web"));
        QTRY_VERIFY_WITH_TIMEOUT(f.input()->toPlainText().isEmpty(), waitMs);
        // The stored key is "draft:", then the composer's own key "composer:" with the session id.
        // A finished send removes the entry itself, not just its text.
        QVERIFY(!f.h->prefs->contains(QStringLiteral("draft:composer:demo-web")));
        // The message comes back with the next push and ends the list.
        QTRY_VERIFY_WITH_TIMEOUT(f.panel->stream().items().last().message.json().value(QStringLiteral("text")) == QStringLiteral("Ship it"), waitMs);
    }

    void blanksSendNothing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("blanks") << QStringLiteral("   ");
    }

    void blanksSendNothing()
    {
        QFETCH(QString, text);
        Fixture f = open();
        QVERIFY(f.panel);
        type(f.input(), text);
        enter(f.input());
        // Without this wait a request still on its way would be missed and the zero below would
        // prove nothing.
        QVERIFY(harness::requestsSettled(*f.h->app));
        QCOMPARE(sends().size(), 0);
        // Blank input is passed over silently, with no message to the person.
        QVERIFY(f.h->toasts.isEmpty());
    }

    void enterDuringCompositionDoesNotSend()
    {
        Fixture f = open();
        QVERIFY(f.panel);
        // Composition text is shown in the field but is not yet part of the document. Enter at
        // this point belongs to the input method.
        QInputMethodEvent preedit(QStringLiteral("zhong"), {});
        QApplication::sendEvent(f.input(), &preedit);
        QVERIFY(f.input()->composing());
        enter(f.input());
        // An event with a commit string and no preedit text ends the composition and inserts the
        // result.
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("中"));
        QApplication::sendEvent(f.input(), &commit);
        QVERIFY(!f.input()->composing());
        QVERIFY(harness::requestsSettled(*f.h->app));
        QCOMPARE(sends().size(), 0);
        // Exactly the one character: the earlier Enter added no line break either.
        QCOMPARE(f.input()->toPlainText(), QStringLiteral("中"));
        // The same key sends now that nothing is being composed.
        enter(f.input());
        QTRY_COMPARE_WITH_TIMEOUT(sends().size(), 1, waitMs);
        QCOMPARE(lastSend().value(QStringLiteral("text")).toString(), QStringLiteral("中"));
    }

    void shiftEnterReplacesTheSelection()
    {
        Fixture f = open();
        QVERIFY(f.panel);
        f.input()->setPlainText(QStringLiteral("one two three"));
        QTextCursor c = f.input()->textCursor();
        // Positions 4 to 7 cover "two". The line break takes its place, giving "one ", a line feed
        // and " three", with the caret at 4 + 1 = 5.
        c.setPosition(4);
        c.setPosition(7, QTextCursor::KeepAnchor);
        f.input()->setTextCursor(c);
        enter(f.input(), Qt::ShiftModifier);
        QCOMPARE(f.input()->toPlainText(), QStringLiteral("one \n three"));
        QCOMPARE(f.input()->textCursor().position(), 5);
        QCOMPARE(sends().size(), 0);
    }

    void textTypedDuringSendStays()
    {
        Fixture f = open();
        QVERIFY(f.panel);
        BackendFault slow;
        slow.path = QStringLiteral("/api/messages/send");
        // The delay keeps the send open while the keys below are typed; too short a value would
        // let the answer arrive first.
        slow.delayMs = 700;
        QVERIFY(m_backend.setFault(slow));
        type(f.input(), QStringLiteral("first"));
        enter(f.input());
        // The typing must start while the send is out, otherwise the test would only show an
        // ordinary second message.
        QTRY_VERIFY(f.composer()->sending());
        QVERIFY(!f.composer()->sendButton()->isEnabled());
        // Typing goes on while the send is out.
        enter(f.input(), Qt::ShiftModifier);
        type(f.input(), QStringLiteral("second"));
        QTRY_VERIFY_WITH_TIMEOUT(!f.composer()->sending(), waitMs);
        // The field held "first", a line break and "second". The finished send takes away its own
        // text and the break after it, and leaves the rest.
        QCOMPARE(f.input()->toPlainText(), QStringLiteral("second"));
        QCOMPARE(lastSend().value(QStringLiteral("text")).toString(), QStringLiteral("first"));
        // The draft follows the field: it keeps the unsent remainder and no longer holds what was
        // sent.
        QCOMPARE(f.h->app->draft(QStringLiteral("composer:demo-web")), std::optional<QString>(QStringLiteral("second")));
        QVERIFY(m_backend.clearFaults());
    }

    void failedSendKeepsTheText()
    {
        Fixture f = open();
        QVERIFY(f.panel);
        BackendFault refuse;
        refuse.path = QStringLiteral("/api/messages/send");
        refuse.status = 500;
        // The error text of the answer has to reach the toast, after the composer's own "Send
        // failed:".
        refuse.body = R"({"ok":false,"error":"broker offline"})";
        QVERIFY(m_backend.setFault(refuse));
        type(f.input(), QStringLiteral("keep me"));
        enter(f.input());
        QTRY_VERIFY_WITH_TIMEOUT(!f.h->toasts.isEmpty(), waitMs);
        QVERIFY2(f.h->toasts.last().startsWith(QStringLiteral("Send failed:")), qPrintable(f.h->toasts.last()));
        QVERIFY(f.h->toasts.last().contains(QStringLiteral("broker offline")));
        QCOMPARE(f.input()->toPlainText(), QStringLiteral("keep me"));
        // A failure also ends the sending state; if it did not, the button would stay disabled and
        // the kept text could not be sent again.
        QVERIFY(!f.composer()->sending());
        QVERIFY(f.composer()->sendButton()->isEnabled());
        QVERIFY(m_backend.clearFaults());
    }

    void archivedSessionSendsNothing()
    {
        Fixture f = open([](QJsonObject &entry) {
            // The session object is a copy too, so it is inserted again after its status changes.
            QJsonObject session = entry.value(QStringLiteral("session")).toObject();
            session.insert(QStringLiteral("status"), QStringLiteral("archived"));
            entry.insert(QStringLiteral("session"), session);
        });
        QVERIFY(f.panel);
        // The disabled button covers the mouse; the Enter below covers the keyboard, which does
        // not go through the button's enabled state.
        QVERIFY(!f.composer()->sendButton()->isEnabled());
        type(f.input(), QStringLiteral("hello"));
        enter(f.input());
        QVERIFY(harness::requestsSettled(*f.h->app));
        QCOMPARE(sends().size(), 0);
        // The field still takes text in an archived session, and the refused Enter neither clears
        // it nor adds a line.
        QCOMPARE(f.input()->toPlainText(), QStringLiteral("hello"));
    }

    // The box is ticked once, for slot 2. The later sends then show that the tick alone is not
    // enough: the switch must also be on offer for the current addressee and mode.
    void interruptRules()
    {
        Fixture f = open();
        QVERIFY(f.panel);
        QCheckBox *box = f.composer()->interruptBox();
        QVERIFY(!box->isVisible());
        // Addressing one agent changes three things at once: the target, the visibility of the
        // switch and the focus, which moves to the field.
        f.h->app->messageSlot(2);
        QCOMPARE(f.h->app->chatTarget(), QStringLiteral("2"));
        QVERIFY(box->isVisible());
        QVERIFY(f.input()->hasFocus());
        box->setChecked(true);
        type(f.input(), QStringLiteral("stop"));
        enter(f.input());
        QTRY_COMPARE_WITH_TIMEOUT(sends().size(), 1, waitMs);
        // toInt() gives 0 for a JSON string, so this also proves that the slot id travels as a
        // number, although the app holds the target as "2".
        QCOMPARE(lastSend().value(QStringLiteral("slot_id")).toInt(), 2);
        QCOMPARE(lastSend().value(QStringLiteral("interrupt")).toBool(), true);
        // The next Enter has to wait for this send to end, because the composer handles one send
        // at a time.
        QTRY_VERIFY(!f.composer()->sending());

        // Q&A mode hides the switch: a hidden switch never interrupts.
        QVERIFY(loadAndWait(m_backend, *f.h->app, editedModel(m_backend, [](QJsonObject &entry) {
            entry.insert(QStringLiteral("qaMode"), true);
        })));
        QVERIFY(!box->isVisible());
        type(f.input(), QStringLiteral("question"));
        enter(f.input());
        QTRY_COMPARE_WITH_TIMEOUT(sends().size(), 2, waitMs);
        // Q&A mode changes only the interrupt flag; the addressee chosen before the reload still
        // holds.
        QCOMPARE(lastSend().value(QStringLiteral("slot_id")).toInt(), 2);
        QCOMPARE(lastSend().value(QStringLiteral("interrupt")).toBool(), false);
        QTRY_VERIFY(!f.composer()->sending());

        // Everyone never interrupts, whatever was ticked.
        f.h->app->setChatTarget(QStringLiteral("all"));
        type(f.input(), QStringLiteral("all of you"));
        enter(f.input());
        QTRY_COMPARE_WITH_TIMEOUT(sends().size(), 3, waitMs);
        QCOMPARE(lastSend().value(QStringLiteral("slot_id")).toString(), QStringLiteral("all"));
        QCOMPARE(lastSend().value(QStringLiteral("interrupt")).toBool(), false);
    }

    // Tab walks the composer's controls as they stand on screen, also after a push made its
    // addressee picker anew: To, Interrupt, Quick, the field, Send.
    void tabOrderFollowsTheScreen()
    {
        Fixture f = open();
        QVERIFY(f.panel);
        f.h->app->messageSlot(2);
        QVERIFY(f.composer()->interruptBox()->isVisible());
        // Collects the composer's tab stops by walking Qt's focus chain, which is a ring through
        // the whole window. The walk ends on returning to the composer.
        const auto tabOrder = [&] {
            QList<QWidget *> order;
            Composer *c = f.composer();
            QWidget *w = c;
            // The bound keeps a broken chain, one that never comes back to the composer, from
            // hanging the test.
            for (int guard = 0; guard < 500; ++guard) {
                w = w->nextInFocusChain();
                if (w == c)
                    break;
                // The chain also contains widgets outside the composer, hidden ones and inner
                // parts that Tab skips; only those where Tab would stop are kept.
                if (c->isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !order.contains(w))
                    order.append(w);
            }
            return order;
        };
        const auto expected = [&] {
            Composer *c = f.composer();
            // Looked up on each call, since a push may replace the picker's button and an earlier
            // pointer would then be stale.
            return QList<QWidget *>{c->addressee()->button(), c->interruptBox(), c->quickMenu(), c->input(), c->sendButton()};
        };
        QCOMPARE(tabOrder(), expected());
        // Another agent's name changes the picker's choices, not its place.
        QVERIFY(loadAndWait(m_backend, *f.h->app, editedModel(m_backend, [](QJsonObject &entry) {
            setSlot(entry, 2, QStringLiteral("display_name"), QStringLiteral("Renamed"));
        })));
        const auto labels = [&] {
            QStringList out;
            for (const PickItem &i : f.composer()->addressee()->items())
                out.append(i.label);
            // Joined into one string so that contains() finds the name inside a longer label; on
            // the list it would need an exact match.
            return out.join(u'|');
        };
        QTRY_VERIFY_WITH_TIMEOUT(labels().contains(QStringLiteral("Renamed")), waitMs);
        QCOMPARE(tabOrder(), expected());
        // And the keyboard goes that way: from the picker, Tab reaches the field in three steps.
        f.composer()->addressee()->button()->setFocus(Qt::TabFocusReason);
        // Picker to Interrupt, to Quick, to the field. The focused widget is asked for before each
        // press, because every Tab moves it.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // QCOMPARE needs both sides to have the same type, hence the cast to the base class.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(f.input()));
    }

    void releasedAddresseeFallsBackToEveryone()
    {
        Fixture f = open();
        QVERIFY(f.panel);
        // Slot 4 is made the addressee first, so that its release takes away the current choice.
        f.h->app->messageSlot(4);
        QVERIFY(f.composer()->interruptBox()->isVisible());
        QVERIFY(loadAndWait(m_backend, *f.h->app, editedModel(m_backend, [](QJsonObject &entry) {
            setSlot(entry, 4, QStringLiteral("task_state"), QStringLiteral("released"));
        })));
        // The fallback changes the app's target itself, so the next send goes to everyone and the
        // switch disappears with it.
        QCOMPARE(f.h->app->chatTarget(), QStringLiteral("all"));
        QVERIFY(!f.composer()->interruptBox()->isVisible());
        QVERIFY(f.composer()->statusText().endsWith(QStringLiteral("online")));
    }

    void draftsPerSession()
    {
        // Declared outside the inner block: the directory and its file must outlive the first
        // fixture, so that they can be read again after it.
        QTemporaryDir dir;
        const QString prefsPath = dir.filePath(QStringLiteral("prefs.json"));
        {
            Fixture f = open({}, prefsPath);
            QVERIFY(f.panel);
            // The check below opens a new store on each try, so it sees what has reached the file
            // and not what the running app remembers.
            type(f.input(), QStringLiteral("for the web shop"));
            // Written through once typing pauses, before anything closes: a crash keeps it.
            QTRY_VERIFY_WITH_TIMEOUT(SettingsPreferencesStore(prefsPath).string(QStringLiteral("draft:composer:demo-web"))
                                         == std::optional<QString>(QStringLiteral("for the web shop")),
                                     waitMs);
            // Typed, then at once another session arrives: the words stay with the session they were typed in.
            type(f.input(), QStringLiteral("!"));
            f.h->app->selectSession(QStringLiteral("demo-paper"));
            QTRY_COMPARE_WITH_TIMEOUT(f.h->app->sid(), std::optional<QString>(QStringLiteral("demo-paper")), waitMs);
            QCOMPARE(f.input()->toPlainText(), QString());
            QCOMPARE(f.h->app->draft(QStringLiteral("composer:demo-web")), std::optional<QString>(QStringLiteral("for the web shop!")));
            // value_or() covers a session without a draft. What matters is that the late "!" was
            // not saved under the session just opened.
            QVERIFY(!f.h->app->draft(QStringLiteral("composer:demo-paper")).value_or(QString()).contains(u'!'));
            QInputMethodEvent commit;
            // Committed the way an input method delivers text, as key clicks stand for single keys
            // and not for these characters.
            commit.setCommitString(QStringLiteral("论文"));
            QApplication::sendEvent(f.input(), &commit);
            f.h->app->selectSession(QStringLiteral("demo-web"));
            QTRY_COMPARE_WITH_TIMEOUT(f.h->app->sid(), std::optional<QString>(QStringLiteral("demo-web")), waitMs);
            QCOMPARE(f.input()->toPlainText(), QStringLiteral("for the web shop!"));
            f.h->app->selectSession(QStringLiteral("demo-paper"));
            // Waits for the text itself, which shows that the session was selected and its draft
            // put back.
            QTRY_COMPARE_WITH_TIMEOUT(f.input()->toPlainText(), QStringLiteral("论文"), waitMs);
        }
        // A new program finds both drafts.
        SettingsPreferencesStore reopened(prefsPath);
        QCOMPARE(reopened.string(QStringLiteral("draft:composer:demo-web")), std::optional<QString>(QStringLiteral("for the web shop!")));
        QCOMPARE(reopened.string(QStringLiteral("draft:composer:demo-paper")), std::optional<QString>(QStringLiteral("论文")));
    }

    void sendFinishingInAnotherSession()
    {
        Fixture f = open();
        QVERIFY(f.panel);
        // Gives the other session a text of its own. With an empty field there, a wrongly aimed
        // clear would go unnoticed.
        f.h->app->saveDraft(QStringLiteral("composer:demo-paper"), QStringLiteral("paper notes"));
        BackendFault slow;
        slow.path = QStringLiteral("/api/messages/send");
        // Long enough for the session switch to happen while the send is still out.
        slow.delayMs = 900;
        QVERIFY(m_backend.setFault(slow));
        type(f.input(), QStringLiteral("to the shop"));
        enter(f.input());
        QTRY_VERIFY(f.composer()->sending());
        f.h->app->selectSession(QStringLiteral("demo-paper"));
        QTRY_COMPARE_WITH_TIMEOUT(f.input()->toPlainText(), QStringLiteral("paper notes"), waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!f.composer()->sending(), waitMs);
        // The field of the session now shown is untouched; the sent session's draft is gone.
        QCOMPARE(f.input()->toPlainText(), QStringLiteral("paper notes"));
        // The app may answer with no draft or an empty one; in the preferences the key must be
        // gone altogether.
        QCOMPARE(f.h->app->draft(QStringLiteral("composer:demo-web")).value_or(QString()), QString());
        QVERIFY(!f.h->prefs->contains(QStringLiteral("draft:composer:demo-web")));
        QVERIFY(m_backend.clearFaults());
    }

    // A mention is appended whatever the caret or selection: nothing the person typed goes.
    void mentionIsAppendedAndKeepsTheText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("left");     // Left presses after typing
        QTest::addColumn<bool>("select");  // with Shift held: a selection
        QTest::addColumn<QString>("result");
        // Three presses with Shift select "abc"; inserting at the caret would overwrite it. The
        // path goes to the end, with a blank before and after it.
        QTest::newRow("a word selected") << "please check abc" << 3 << true << "please check abc src/api/charge.ts ";
        // Four presses put the caret after "ask", at position 3, yet the path follows "now".
        QTest::newRow("caret inside the text") << "ask now" << 4 << false << "ask now src/api/charge.ts ";
        // After a line feed no blank is put before the path, so the new line starts with it.
        QTest::newRow("after a line feed") << "see\n" << 0 << false << "see\nsrc/api/charge.ts ";
    }
    void mentionIsAppendedAndKeepsTheText()
    {
        QFETCH(QString, typed);
        QFETCH(int, left);
        QFETCH(bool, select);
        QFETCH(QString, result);
        Fixture f = open();
        QVERIFY(f.panel);
        // "see\n" splits into "see" and an empty string: the second round presses Shift+Enter and
        // then types nothing.
        const QStringList lines = typed.split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                enter(f.input(), Qt::ShiftModifier);
            type(f.input(), lines.at(i));
        }
        for (int i = 0; i < left; ++i)
            QTest::keyClick(f.input(), Qt::Key_Left, select ? Qt::ShiftModifier : Qt::NoModifier);
        if (select)
            QCOMPARE(f.input()->textCursor().selectedText(), QStringLiteral("abc"));
        // The mention reaches the composer by way of the app, which holds it as pending until the
        // composer takes it; that is why pendingMention() must be empty afterwards.
        f.h->app->mention(QStringLiteral("src/api/charge.ts"));
        QCOMPARE(f.input()->toPlainText(), result);
        QCOMPARE(f.input()->textCursor().position(), int(result.size()));
        QVERIFY(!f.input()->textCursor().hasSelection());
        QVERIFY(f.input()->hasFocus());
        QVERIFY(!f.h->app->pendingMention());
        QCOMPARE(sends().size(), 0);
    }

    void quickMessageReplacesTheText()
    {
        Fixture f = open();
        QVERIFY(f.panel);
        type(f.input(), QStringLiteral("half a thought"));
        // Moves the focus away first, so the later check shows that the choice brings it back to
        // the field.
        f.composer()->quickMenu()->setFocus();
        f.composer()->chooseQuick(QStringLiteral("Summarize your progress and what is left."));
        QCOMPARE(f.input()->toPlainText(), QStringLiteral("Summarize your progress and what is left."));
        QVERIFY(f.input()->hasFocus());
        // Choosing a quick message only fills the field, and the person can still change it before
        // sending.
        QCOMPARE(sends().size(), 0);
    }

    void pushesLeaveTheFieldAlone()
    {
        Fixture f = open();
        QVERIFY(f.panel);
        type(f.input(), QStringLiteral("abcdef"));
        QTextCursor c = f.input()->textCursor();
        // Selects "cd", positions 2 to 4. Setting the field's text again on a push would lose this
        // selection even if the text stayed equal.
        c.setPosition(2);
        c.setPosition(4, QTextCursor::KeepAnchor);
        f.input()->setTextCursor(c);
        // Two kinds of push are tried: one that repeats the current state and one that adds a
        // message.
        QVERIFY(pushSameAndWait(m_backend, *f.h->app));
        QVERIFY(appendAndWait(m_backend, *f.h->app, QJsonArray{message(900, QStringLiteral("human"), QStringLiteral("x"), 0)}));
        QVERIFY(f.input()->hasFocus());
        QCOMPARE(f.input()->textCursor().selectionStart(), 2);
        QCOMPARE(f.input()->textCursor().selectionEnd(), 4);
        QCOMPARE(f.input()->toPlainText(), QStringLiteral("abcdef"));
        // An input-method composition stays open across a push.
        f.input()->moveCursor(QTextCursor::End);
        // The caret stands at the end by now, because a composition begun over a selection
        // replaces the selected text.
        QInputMethodEvent preedit(QStringLiteral("ni"), {});
        QApplication::sendEvent(f.input(), &preedit);
        QVERIFY(appendAndWait(m_backend, *f.h->app, QJsonArray{message(901, QStringLiteral("human"), QStringLiteral("y"), 0)}));
        QVERIFY(f.input()->composing());
        // Text under composition is kept in the layout of the caret's block, so toPlainText()
        // would not show it.
        QCOMPARE(f.input()->textCursor().block().layout()->preeditAreaText(), QStringLiteral("ni"));
    }
};

QTEST_MAIN(TestComposer)
#include "tst_composer.moc"
