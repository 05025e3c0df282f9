// The knowledge tab on a real controller connected to the test backend: the editor, the
// entries' blocks and the requests it sends (and refuses to send).
#include "tests/ui/project/panels/panels_test_util.h"
#include "tests/support/hostile_texts.h"

#include "core/text/format.h"
#include "core/text/i18n.h"
#include "tests/support/bare_names.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/rich_md.h"
#include "ui/kit/widgets.h"
#include "ui/project/panels/knowledge_list.h"
#include "ui/project/panels/knowledge_panel.h"

#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>

using namespace centre_test;
using panels_test::showPanel;

namespace {

// The result holds one body per logged request to the path, in log order, so its size doubles as
// the number of requests sent. An entry without a "body" still adds an empty object and is
// therefore counted too.
QList<QJsonObject> bodiesOf(TestBackend &backend, const QString &path)
{
    QList<QJsonObject> out;
    for (const QJsonValue &v : backend.requestLog(path))
        out.append(v.toObject().value(QStringLiteral("body")).toObject());
    return out;
}

// The search goes over all widgets of the application, not the children of the panel, so it finds
// the dialog wherever it is parented. A dialog that has its answer may still be visible for a
// moment; the finished() check keeps it from being taken for an open one. Null means none is open,
// which tests use both to wait for a dialog and to wait for its end.
ConfirmDialog *openConfirm()
{
    for (QWidget *w : QApplication::allWidgets())
        if (auto *d = qobject_cast<ConfirmDialog *>(w); d && d->isVisible() && !d->finished())
            return d;
    return nullptr;
}

// The comparison is with a label's whole text, not a part of it, so a value that is cut at the
// wrong place or lacks its "…" does not match.
bool dialogShows(QWidget *dialog, const QString &text)
{
    for (QLabel *l : dialog->findChildren<QLabel *>())
        if (l->text() == text)
            return true;
    return false;
}

// A key that is not in the list gives a default row whose key is empty. Callers that need the
// entry to exist must check the key, since the returned row itself does not tell a miss from a hit
// in any other way.
KnowledgeRow rowByKey(const KnowledgePanel &panel, const QString &key)
{
    for (const KnowledgeRow &r : panel.list()->rows())
        if (r.key == key)
            return r;
    return {};
}

} // namespace

// Each test function gets the backend's demo state through init(), opens its own panel in
// m_window, and then drives it by widget events or by its public methods. What the panel shows is
// read from its accessors, and what it sent is read from the backend's request log. The backend
// and the controller live for the whole run, so whatever a test leaves in them has to be undone by
// init().
class TestKnowledgePanel : public QObject
{
    Q_OBJECT
    TestBackend m_backend;
    // The panel in m_window works on the controller held here, so the window has to go first. The
    // declaration order gives that on destruction, and cleanupTestCase() does the same by hand.
    std::unique_ptr<Harness> m_h;
    std::unique_ptr<QWidget> m_window;

    AppController &app() { return *m_h->app; }

    // The pointer stays good until m_window is reset or filled again; cleanup() does that after
    // each test function, so no panel outlives its test.
    KnowledgePanel *openPanel() { return showPanel<KnowledgePanel>(m_window, &app(), QSize(900, 700)); }

    // The given entries replace the whole "knowledge" array, so the demo entries are gone
    // afterwards while the rest of the model stays. Tests look at the panel right after this
    // returns true, without a retry, and so depend on the wait for the new state inside
    // loadAndWait().
    bool setKnowledge(const QJsonArray &entries)
    {
        return loadAndWait(m_backend, app(), editedModel(m_backend, [&](QJsonObject &e) {
            e.insert(QStringLiteral("knowledge"), entries);
        }));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(startConnected(m_backend, m_h), qPrintable(m_backend.errorString()));
    }
    void cleanupTestCase()
    {
        m_window.reset();
        m_h.reset();
    }
    // The order matters. The reset comes first, then the wait for "demo-web", because a test such
    // as deleteOfEditedEntry() leaves "demo-paper" selected. The log and the toasts are emptied
    // last, so that nothing sent or shown during the reset is counted by a test.
    void init()
    {
        setAppLang(QStringLiteral("en"));
        QVERIFY(resetAndPush(m_backend, app()));
        QTRY_COMPARE_WITH_TIMEOUT(app().sid().value_or(QString()), QStringLiteral("demo-web"), waitMs);
        QVERIFY(m_backend.clearLog());
        m_h->toasts.clear();
    }
    // QtTest calls this after a failed test function as well, so the next one does not start with
    // the old panel still listening to the controller.
    void cleanup() { m_window.reset(); }

    void blocksShowEntries()
    {
        // One reading of the clock serves both the entry's time and the expected text below; two
        // readings could fall on different sides of a minute.
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        QVERIFY(setKnowledge(QJsonArray{
            QJsonObject{{QStringLiteral("key"), QStringLiteral("bare")}, {QStringLiteral("value"), QStringLiteral("x")}},
            QJsonObject{{QStringLiteral("key"), QStringLiteral("full")}, {QStringLiteral("value"), QStringLiteral("y")},
                        {QStringLiteral("category"), QStringLiteral("decision")},
                        {QStringLiteral("created_by_name"), QStringLiteral("Ada")},
                        {QStringLiteral("updated_at"), double(now - 5 * 60 * 1000)}},
        }));
        KnowledgePanel *panel = openPanel();
        QCOMPARE(panel->listTitle(), QStringLiteral("Shared Knowledge  2"));
        QVERIFY(!panel->emptyShown());
        // This entry has neither category, author nor time: the category falls back to "context"
        // and the meta line stays empty instead of showing a half filled one.
        const KnowledgeRow bare = rowByKey(*panel, QStringLiteral("bare"));
        QCOMPARE(bare.category, QStringLiteral("context"));
        QCOMPARE(bare.meta, QString());
        // The leading :: is needed because the local row named bare hides the function of that
        // name, which takes the isolation characters around names out of the text before it is
        // compared.
        QCOMPARE(::bare(rowByKey(*panel, QStringLiteral("full")).meta), QStringLiteral("by Ada · ") + timeSince(now - 5 * 60 * 1000));

        // Edit a bare entry: the key locks, "context" is chosen; Clear returns to adding.
        panel->edit(bare);
        QCOMPARE(panel->editorTitle(), QStringLiteral("Edit \"bare\""));
        QVERIFY(panel->keyField()->isReadOnly());
        QCOMPARE(panel->category(), QStringLiteral("context"));
        QCOMPARE(panel->categoryPick()->value().toString(), QStringLiteral("context"));
        QTest::mouseClick(panel->clearButton(), Qt::LeftButton);
        QCOMPARE(panel->editorTitle(), QStringLiteral("Add knowledge"));
        QVERIFY(!panel->keyField()->isReadOnly());
        QCOMPARE(panel->keyField()->text(), QString());

        // The panel is still open here, so this checks that a push which removes the last entry
        // switches it to its empty state, not just that it opens that way.
        QVERIFY(setKnowledge(QJsonArray{}));
        QVERIFY(panel->emptyShown());
    }

    // In a page too small for the list, Up and Down bring the entry they move to into view,
    // buttons and all.
    void keysRevealTheCurrentEntry()
    {
        QJsonArray entries;
        // Six entries are more than the 420 by 320 window below can show at once, so moving
        // through them forces the page to scroll.
        for (int i = 0; i < 6; ++i)
            entries.append(QJsonObject{{QStringLiteral("key"), QStringLiteral("entry-%1").arg(i)},
                                       {QStringLiteral("value"), QStringLiteral("What entry %1 says.").arg(i)}});
        QVERIFY(setKnowledge(entries));
        KnowledgePanel *panel = showPanel<KnowledgePanel>(m_window, &app(), QSize(420, 320));
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        auto *page = panel->findChild<QScrollArea *>();
        auto *list = panel->findChild<KnowledgeList *>();
        QVERIFY(page && list);
        list->setFocus(Qt::TabFocusReason);
        // Both rectangles are brought into window coordinates before they are compared: the
        // button's position is relative to the list, which moves as the page scrolls, while the
        // viewport stays put. QRect::contains() asks for the whole button, so one that is cut at
        // the edge fails.
        const auto shown = [&](int row) {
            const QRect view(page->viewport()->mapTo(m_window.get(), QPoint(0, 0)), page->viewport()->size());
            const QRect edit = list->buttonRect(row, KnowledgeList::Part::Edit);
            return view.contains(QRect(list->mapTo(m_window.get(), edit.topLeft()), edit.size()));
        };
        // Taking the focus by Tab has already made the first entry current, so the five Down
        // presses below end on row 5.
        QCOMPARE(list->currentRow(), 0);
        for (int row = 1; row < 6; ++row) {
            QTest::keyClick(list, Qt::Key_Down);
            QCOMPARE(list->currentRow(), row);
            QVERIFY2(shown(row), qPrintable(QString::number(row)));
        }
        // The way up starts at 4 because the loop above left row 5 current. Going back matters by
        // itself: here the entry has to be brought in from above the view, not from below.
        for (int row = 4; row >= 0; --row) {
            QTest::keyClick(list, Qt::Key_Up);
            QVERIFY2(shown(row), qPrintable(QString::number(row)));
        }
    }

    // An entry filed under a word of its own opens with that word in the picker (not a blank
    // one), and saving it keeps it; the five are offered as before.
    void ownCategoryIsShownAndKept()
    {
        QVERIFY(setKnowledge(QJsonArray{QJsonObject{{QStringLiteral("key"), QStringLiteral("threat-model")},
                                                    {QStringLiteral("value"), QStringLiteral("STRIDE per service")},
                                                    {QStringLiteral("category"), QStringLiteral("security")}}}));
        KnowledgePanel *panel = openPanel();
        QTRY_COMPARE(panel->list()->rows().size(), 1);
        KnowledgeList *list = panel->list();
        // The button has an empty rectangle until the list is laid out, and the centre of an empty
        // rectangle is no place to click, hence the wait.
        QTRY_VERIFY(!list->buttonRect(0, KnowledgeList::Part::Edit).isEmpty());
        QTest::mouseClick(list, Qt::LeftButton, {}, list->buttonRect(0, KnowledgeList::Part::Edit).center());
        QCOMPARE(panel->editingKey(), std::optional<QString>(QStringLiteral("threat-model")));
        QCOMPARE(panel->categoryPick()->buttonText(), QStringLiteral("security"));
        QVERIFY(panel->categoryPick()->hasSelection());
        // Six items are the five offered categories plus the entry's own word, "security", which
        // is added just while this entry is being edited; the count falls back to five after the
        // save.
        QCOMPARE(panel->categoryPick()->items().size(), 6);
        QTest::mouseClick(panel->saveButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(bodiesOf(m_backend, QStringLiteral("/api/knowledge/put")).size(), 1, waitMs);
        QCOMPARE(bodiesOf(m_backend, QStringLiteral("/api/knowledge/put")).at(0).value(QStringLiteral("category")).toString(),
                 QStringLiteral("security"));
        // Back to adding: the five categories, "context" chosen.
        QTRY_COMPARE_WITH_TIMEOUT(panel->editingKey(), std::nullopt, waitMs);
        QCOMPARE(panel->categoryPick()->items().size(), 5);
        QCOMPARE(panel->categoryPick()->buttonText(), QStringLiteral("context"));
    }

    // A value can be selected and copied: by dragging across it, or from the keyboard with the
    // entry made current and Ctrl+A. A click on a link still opens it.
    void valueIsSelectable()
    {
        QVERIFY(setKnowledge(QJsonArray{QJsonObject{{QStringLiteral("key"), QStringLiteral("auth")},
                                                    {QStringLiteral("value"), QStringLiteral("Use **JWT** tokens for the API")}}}));
        KnowledgePanel *panel = openPanel();
        KnowledgeList *list = panel->list();
        // The drag below is computed from this rectangle, so the value has to be laid out first.
        QTRY_VERIFY(!list->valueRect(0).isEmpty());
        const QRect value = list->valueRect(0);
        // The value fits on one line at this width, so a drag at half its height from one pixel
        // inside the left edge to one pixel inside the right edge covers all of it.
        const QPoint from(value.left() + 1, value.top() + value.height() / 2), to(value.right() - 1, from.y());
        QTest::mousePress(list, Qt::LeftButton, {}, from);
        QTest::mouseMove(list, to);
        QTest::mouseRelease(list, Qt::LeftButton, {}, to);
        // The selection is the text as shown, not its source: the four asterisks around JWT are
        // gone, which leaves 26 of the 30 stored characters.
        QCOMPARE(list->selectedText(), QStringLiteral("Use JWT tokens for the API"));
        // With the clipboard emptied first, the comparison below can be met by this copy alone.
        QApplication::clipboard()->clear();
        QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Use JWT tokens for the API"));
        // A plain click drops the selection.
        QTest::mouseClick(list, Qt::LeftButton, {}, from);
        QCOMPARE(list->selectedText(), QString());

        // Keyboard alone.
        QApplication::clipboard()->clear();
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Use JWT tokens for the API"));

        // A push that changes the value drops the selection.
        QVERIFY(setKnowledge(QJsonArray{QJsonObject{{QStringLiteral("key"), QStringLiteral("auth")},
                                                    {QStringLiteral("value"), QStringLiteral("Use sessions")}}}));
        QTRY_COMPARE(list->rows().first().value, QStringLiteral("Use sessions"));
        QCOMPARE(list->selectedText(), QString());
    }

    // Whatever an agent stores, the tab shows it at once: the value's first part, readable and
    // within the width, the rest behind "Show more", which lays out the next part.
    void hostileValuesStayBounded_data() { hostile::addRows(); }
    void hostileValuesStayBounded()
    {
        QFETCH(QString, text);
        QFETCH(QString, readable);
        QVERIFY(setKnowledge(QJsonArray{QJsonObject{{QStringLiteral("key"), QStringLiteral("log")},
                                                    {QStringLiteral("value"), text}}}));
        // The cache is one instance for the whole process and its counters keep growing from test
        // to test, so the checks below work on the difference from these readings. They have to be
        // taken before the panel opens, as opening it does the work being measured.
        const quint64 laidOut = MdCache::instance().charactersLaidOut(), builds = MdCache::instance().builds();
        KnowledgePanel *panel = openPanel();
        KnowledgeList *list = panel->list();
        QTRY_VERIFY(!list->valueRect(0).isEmpty());
        // The first part is parsed once; each other width the list passes through wraps it anew.
        QCOMPARE(MdCache::instance().builds(), builds + 1);
        // The limit depends on the size of one part and not on the length of the stored text. It
        // leaves room for the first part to be wrapped at several widths while the layout settles,
        // but not for the whole value to be laid out.
        QVERIFY(MdCache::instance().charactersLaidOut() - laidOut <= quint64(8 * mdPartChars));
        const QRect value = list->valueRect(0);
        // The lower bound shows that something readable was drawn; the upper one shows that the
        // stored text did not blow the list up to a height in proportion to its length.
        QVERIFY2(value.height() > 10 && list->height() < 100000, qPrintable(QString::number(list->height())));
        QVERIFY(!list->showMoreRect(0).isEmpty());
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
        const QString shown = list->selectedText();
        QVERIFY2(shown.contains(readable), qPrintable(shown.left(300)));
        // The selection covers what is laid out so far, so it must be shorter than the stored text
        // as long as "Show more" is offered.
        QVERIFY(shown.size() < text.size());
        // U+200B is the zero width space. It is invisible, so a person who copies the value would
        // not notice it in the copy; the selection must not contain it.
        QVERIFY(!shown.contains(QChar(0x200B)));
        // "Show more" below the value lays out the next part.
        QTest::mouseClick(list, Qt::LeftButton, {}, list->showMoreRect(0).topLeft() + QPoint(20, 10));
        QTRY_VERIFY(list->valueRect(0).height() >= value.height());
        // The selection is made anew so that it takes in the part just added; its greater length
        // is what proves that more text was laid out.
        QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
        QVERIFY(list->selectedText().size() > shown.size());
    }

    // A key goes trimmed, a value of blanks goes as typed; a double click saves once.
    void saveSendsOnce()
    {
        // The delay keeps the first request under way while the further clicks arrive. With an
        // instant answer the button could be free again, and a second save would then be
        // legitimate.
        BackendFault slow;
        slow.path = QStringLiteral("/api/knowledge/put");
        slow.delayMs = 400;
        QVERIFY(m_backend.setFault(slow));
        KnowledgePanel *panel = openPanel();
        panel->keyField()->setText(QStringLiteral("  api-auth  "));
        panel->valueField()->setPlainText(QStringLiteral("   "));
        panel->setCategory(QStringLiteral("convention"));
        QTest::mouseDClick(panel->saveButton(), Qt::LeftButton);
        QTest::mouseClick(panel->saveButton(), Qt::LeftButton);
        QVERIFY(panel->saveButton()->busy());
        QTRY_VERIFY_WITH_TIMEOUT(!panel->saveButton()->busy(), waitMs);
        const auto bodies = bodiesOf(m_backend, QStringLiteral("/api/knowledge/put"));
        QCOMPARE(bodies.size(), 1);
        QCOMPARE(bodies.at(0).value(QStringLiteral("key")).toString(), QStringLiteral("api-auth"));
        // Key and value are treated differently: "  api-auth  " loses its blanks, while the three
        // blanks of the value are content and arrive as three blanks.
        QCOMPARE(bodies.at(0).value(QStringLiteral("value")).toString(), QStringLiteral("   "));
        QCOMPARE(bodies.at(0).value(QStringLiteral("category")).toString(), QStringLiteral("convention"));
        QCOMPARE(bodies.at(0).value(QStringLiteral("session_id")).toString(), QStringLiteral("demo-web"));
        QVERIFY(m_h->toasts.contains(QStringLiteral("Saved \"api-auth\"")));
        // A successful save returns the editor to its adding state: the key is emptied and the
        // category goes back from "convention" to "context".
        QCOMPARE(panel->keyField()->text(), QString());
        QCOMPARE(panel->category(), QStringLiteral("context"));
        // The new entry reaches the list through a state update and not through the editor, so it
        // may come after the button is free again.
        QTRY_VERIFY_WITH_TIMEOUT(!rowByKey(*panel, QStringLiteral("api-auth")).key.isEmpty(), waitMs);
    }

    // The two rows differ on purpose: a key of blanks counts as missing because keys are trimmed,
    // while a value is refused just when it is really empty, since saveSendsOnce() shows that a
    // value of blanks is sent.
    void emptyInputSendsNothing_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("blank key") << "   " << "text";
        QTest::newRow("empty value") << "k" << "";
    }
    void emptyInputSendsNothing()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        KnowledgePanel *panel = openPanel();
        panel->keyField()->setText(key);
        panel->valueField()->setPlainText(value);
        // Calling save() directly shows that the refusal sits in the method itself and does not
        // depend on the button.
        panel->save();
        // Nothing can be said about a request that was not sent until those under way are done, so
        // the wait has to come before the log is read.
        QVERIFY(requestsSettled(app()));
        QVERIFY(bodiesOf(m_backend, QStringLiteral("/api/knowledge/put")).isEmpty());
        QVERIFY(m_h->toasts.isEmpty());
        QCOMPARE(panel->keyField()->text(), key);
    }

    // Deleting the entry open in the editor: a success resets the editor, a failure keeps the
    // unsaved text; the request names the session the person confirmed in.
    void deleteOfEditedEntry_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("success") << false;
        QTest::newRow("failure") << true;
    }
    void deleteOfEditedEntry()
    {
        QFETCH(bool, fails);
        if (fails) {
            BackendFault fail;
            fail.path = QStringLiteral("/api/knowledge/delete");
            fail.status = 500;
            fail.body = QByteArrayLiteral(R"({"ok":false,"error":"locked"})");
            QVERIFY(m_backend.setFault(fail));
        }
        KnowledgePanel *panel = openPanel();
        const KnowledgeRow row = rowByKey(*panel, QStringLiteral("payment-provider"));
        // This guards the rest of the test: without the demo entry rowByKey() would give an empty
        // row, and the edit and the deletion would be about nothing.
        QCOMPARE(row.key, QStringLiteral("payment-provider"));
        panel->edit(row);
        panel->valueField()->setPlainText(QStringLiteral("my unsaved rewrite"));
        panel->askDelete(row);
        QTRY_VERIFY(openConfirm());
        ConfirmDialog *confirm = openConfirm();
        // The session is changed while the question is still open. The request must carry the
        // session from the time of asking, "demo-web"; taking the current one at the click would
        // delete a key of the same name in "demo-paper".
        app().selectSession(QStringLiteral("demo-paper"));
        QTRY_COMPARE_WITH_TIMEOUT(app().sid().value_or(QString()), QStringLiteral("demo-paper"), waitMs);
        QTest::mouseClick(confirm->confirmButton, Qt::LeftButton);
        // Success and failure both end in one toast, so its arrival marks the end of the request
        // in either case. The list was emptied in init(), so an extra toast breaks the count.
        QTRY_COMPARE_WITH_TIMEOUT(m_h->toasts.size(), 1, waitMs);
        const auto bodies = bodiesOf(m_backend, QStringLiteral("/api/knowledge/delete"));
        QCOMPARE(bodies.size(), 1);
        QCOMPARE(bodies.at(0).value(QStringLiteral("session_id")).toString(), QStringLiteral("demo-web"));
        QCOMPARE(bodies.at(0).value(QStringLiteral("key")).toString(), QStringLiteral("payment-provider"));
        if (fails) {
            QVERIFY(m_h->toasts.first().startsWith(QStringLiteral("Delete knowledge failed:")));
            QCOMPARE(panel->valueField()->toPlainText(), QStringLiteral("my unsaved rewrite"));
            QCOMPARE(panel->editingKey(), std::optional<QString>(QStringLiteral("payment-provider")));
        } else {
            QCOMPARE(m_h->toasts.first(), QStringLiteral("Deleted \"payment-provider\""));
            QCOMPARE(panel->valueField()->toPlainText(), QString());
            QCOMPARE(panel->editingKey(), std::nullopt);
        }
    }

    void deleteConfirmationCutsLongValue()
    {
        // With 400 characters the value is past the cut at 300: the dialog must show the first 300
        // and an ellipsis, while the row at the end of the test still holds all 400.
        const QString longValue = QString(400, QLatin1Char('a'));
        QVERIFY(setKnowledge(QJsonArray{QJsonObject{{QStringLiteral("key"), QStringLiteral("long")},
                                                    {QStringLiteral("value"), longValue}}}));
        KnowledgePanel *panel = openPanel();
        panel->askDelete(rowByKey(*panel, QStringLiteral("long")));
        QTRY_VERIFY(openConfirm());
        QVERIFY(dialogShows(openConfirm(), longValue.left(300) + QStringLiteral("…")));
        QVERIFY(dialogShows(openConfirm(), QStringLiteral("Delete \"long\"?")));
        QTest::mouseClick(openConfirm()->cancelButton, Qt::LeftButton);
        QTRY_VERIFY(!openConfirm());
        QVERIFY(requestsSettled(app()));
        QVERIFY(bodiesOf(m_backend, QStringLiteral("/api/knowledge/delete")).isEmpty());
        QCOMPARE(rowByKey(*panel, QStringLiteral("long")).value, longValue);
    }

    // A push never refills the editor; it says when the entry changed meanwhile.
    void pushKeepsEditorAndSaysStale()
    {
        KnowledgePanel *panel = openPanel();
        panel->edit(rowByKey(*panel, QStringLiteral("payment-provider")));
        panel->valueField()->setPlainText(QStringLiteral("mine"));
        // The cursor is put in the middle of "mine". Filling the field again, even with the same
        // text, would send it back to the start, so the position after the push tells whether the
        // editor was touched.
        QTextCursor c = panel->valueField()->textCursor();
        c.setPosition(2);
        panel->valueField()->setTextCursor(c);
        QCOMPARE(panel->staleNote(), QString());
        QVERIFY(setKnowledge(QJsonArray{QJsonObject{{QStringLiteral("key"), QStringLiteral("payment-provider")},
                                                    {QStringLiteral("value"), QStringLiteral("theirs")}}}));
        QCOMPARE(panel->valueField()->toPlainText(), QStringLiteral("mine"));
        QCOMPARE(panel->valueField()->textCursor().position(), 2);
        QVERIFY(!panel->staleNote().isEmpty());
    }

    void sessionlessDeleteSendsNothing()
    {
        KnowledgePanel *panel = openPanel();
        // The row is copied before the push, because the list need not hold any rows once the
        // state has no session.
        const KnowledgeRow row = panel->list()->rows().first();
        QVERIFY(panels_test::pushEdited(m_backend, app(), [](QJsonObject &data) {
            data.remove(QStringLiteral("session"));
            data.remove(QStringLiteral("sessionId"));
        }));
        panel->askDelete(row);
        QVERIFY(requestsSettled(app()));
        // The refusal comes before the question: without a session there is nothing to confirm, so
        // no dialog may open at all.
        QVERIFY(!openConfirm());
        QVERIFY(bodiesOf(m_backend, QStringLiteral("/api/knowledge/delete")).isEmpty());
    }
};

// The macro provides main() with a QApplication, which widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestKnowledgePanel)
#include "tst_knowledge_panel.moc"
