/*
 * Drives the form, confirm and prompt dialogs with mouse clicks, key presses and direct calls, and
 * checks what each one reports when it closes. The tests open a dialog over a fresh window and
 * hand it callbacks that write into local variables; these start empty or at -1, so a dialog that
 * is still open can be told from one closed with "no". A form's submit receives a reply object,
 * and the test decides when to accept or reject it. Closed dialogs may live on until deferred
 * deletion, so tests that look at what is left afterwards flush it first.
 */
#include "ui/kit/dialogs.h"
#include "ui/kit/dropdown.h"
#include "ui/kit/widgets.h"
#include "tests/support/in_sight.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

#include <stdexcept>

namespace {

// processEvents() alone does not run a deleteLater() asked for at this level, because no event
// loop is being left. The DeferredDelete events are therefore sent by type first, and the ordinary
// events follow.
void flush() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

} // namespace

class TstDialogs : public QObject {
  Q_OBJECT
  QWidget *m_win = nullptr;

private Q_SLOTS:
  // Each test function, and each row of its data, gets its own window, so no overlay or focus
  // carries over.
  void init() {
    m_win = new QWidget;
    m_win->resize(900, 700);
    m_win->show();
  }
  // Runs after a failed check too, when a dialog may still be open. Dialogs parented to the window
  // are deleted with it, and the flush then removes those that were already waiting for deletion.
  void cleanup() {
    delete m_win;
    flush();
  }

  // The first "Exception: " is cut out wherever it stands, and nothing else changes. "Bad
  // Exception: here" becomes "Bad here", and of two prefixes the second stays.
  void formErrorText_data() {
    QTest::addColumn<QString>("thrown");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain exception") << "Exception: Pick which CLI to run (Manage CLIs…)"
                                     << QStringLiteral("Pick which CLI to run (Manage CLIs…)");
    QTest::newRow("no prefix") << "HTTP 502" << "HTTP 502";
    QTest::newRow("only the first") << "Exception: Exception: twice" << "Exception: twice";
    QTest::newRow("inside") << "Bad Exception: here" << "Bad here";
  }
  void formErrorText() {
    QFETCH(QString, thrown);
    QFETCH(QString, shown);
    // The leading :: is needed: inside the class the plain name means this test slot, which hides
    // the free function.
    QCOMPARE(::formErrorText(thrown), shown);
  }

  // Walks one form through its whole life: a submit that fails, a second that succeeds, and
  // replies that come too late in between and afterwards.
  void form_failedSubmitStaysOpenWithError_thenSucceeds() {
    // The reply is kept here and not answered inside the callback, which stands for slow work: the
    // dialog stays busy until the test calls reject() or accept().
    std::optional<FormReply> pending;
    int submits = 0;
    std::optional<bool> closed;
    QLineEdit *name = nullptr;
    FormDialog *d = formDialog(
        m_win,
        [&](FormDialog *) {
          // The form's content is built before formDialog() returns, so the pointer can be used
          // straight after that call.
          name = new QLineEdit;
          return name;
        },
        [&](FormReply r) {
          ++submits;
          pending = r;
        },
        QStringLiteral("Launch Agent"), QStringLiteral("Add agent"), {}, [&](bool ok) { closed = ok; });
    // Turns null when the dialog is deleted, which tells a dialog that is gone from one that is
    // merely hidden.
    QPointer<FormDialog> guard(d);
    QCOMPARE(d->parentWidget(), m_win);
    name->setText(QStringLiteral("typed"));
    QTest::mouseClick(d->submitButton(), Qt::LeftButton);
    QCOMPARE(submits, 1);
    // While a reply is outstanding all three buttons are off, so the form can be neither sent
    // twice nor closed by a click.
    QVERIFY(d->busy());
    QVERIFY(!d->submitButton()->isEnabled());
    QVERIFY(!d->cancelButton()->isEnabled());
    QVERIFY(!d->closeButton()->isEnabled());
    // A second press while the first runs does nothing.
    d->submit();
    QTest::mouseClick(d->submitButton(), Qt::LeftButton);
    QCOMPARE(submits, 1);
    // The raw text goes in with its prefix. The shorter text checked below shows that the dialog
    // cleans it as formErrorText() does.
    pending->reject(QStringLiteral("Exception: Pick which CLI to run (Manage CLIs…)"));
    QVERIFY(guard);
    QVERIFY(d->isVisible());
    QVERIFY(d->errorShown());
    QCOMPARE(d->errorText(), QStringLiteral("Pick which CLI to run (Manage CLIs…)"));
    // Compared as rgba() because == on QColor also compares how the colour is stored, not just the
    // colour itself.
    QCOMPARE(d->errorLabel()->palette().color(QPalette::WindowText).rgba(), theme().error.rgba());
    QVERIFY(d->submitButton()->isEnabled());
    QVERIFY(d->cancelButton()->isEnabled());
    QCOMPARE(name->text(), QStringLiteral("typed"));
    // Asks whether the optional is empty, not whether it holds false: a dialog that had closed as
    // cancelled would fail here.
    QVERIFY(!closed);
    // A stale reply of the earlier submit no longer counts.
    const FormReply first = *pending;
    // This submit overwrites pending, which is why the first reply was copied. The old error
    // disappears as soon as the new attempt starts, not when it ends.
    d->submit();
    QVERIFY(!d->errorShown());
    // Each reply belongs to one submit. The answer to the first must neither show an error nor end
    // the busy state of the second.
    first.reject(QStringLiteral("late"));
    QVERIFY(!d->errorShown());
    QVERIFY(d->busy());
    QCOMPARE(submits, 2);
    pending->accept();
    QCOMPARE(closed, std::optional<bool>(true));
    flush();
    // The close was reported before this point; after the flush the object itself must be gone as
    // well.
    QVERIFY(!guard);
    pending->accept();  // after the dialog has gone: nothing
  }

  // A form taller than the screen allows scrolls, and its message sits under the last field. A
  // failed submit brings the message (or the field the caller names) into view and gives it the
  // focus, wherever the person had scrolled to.
  void form_failureIsBroughtIntoSight_data() {
    QTest::addColumn<int>("named");  // the field handed to reject, -1: none
    QTest::newRow("message only") << -1;
    // Fields are numbered 0 to 39, so 38 is the last but one, out of sight while the form is
    // scrolled to its top.
    QTest::newRow("a field far down") << 38;
    QTest::newRow("a field at the top") << 0;
  }
  void form_failureIsBroughtIntoSight() {
    QFETCH(int, named);
    QList<QLineEdit *> fields;
    std::optional<FormReply> pending;
    FormDialog *d = formDialog(
        m_win,
        [&](FormDialog *) {
          auto *body = new QWidget;
          auto *col = new QVBoxLayout(body);
          // Forty fields make the content taller than the dialog can be. emplace_back() returns
          // the stored pointer, so the same field lands in the list and in the layout, and its
          // text equals its index.
          for (int i = 0; i < 40; ++i)
            col->addWidget(fields.emplace_back(new QLineEdit(QString::number(i))));
          return body;
        },
        [&](FormReply r) { pending = r; }, QStringLiteral("Save"), QStringLiteral("Long form"));
    QVERIFY(QTest::qWaitForWindowActive(d));
    auto *scroll = d->findChild<QScrollArea *>();
    QVERIFY(scroll);
    // The scroll range appears only once the layout has settled. Without a range everything would
    // be in sight, and the checks below would prove nothing.
    QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
    QVERIFY(!inSight(scroll, d->errorLabel()));
    // Field 1 is the expected target of no row, so focus found elsewhere later must have been
    // moved by the rejection. Focusing can scroll by itself, hence the reset to the top
    // afterwards.
    fields.at(1)->setFocus();
    scroll->verticalScrollBar()->setValue(0);
    d->submit();
    QVERIFY(pending);
    if (named >= 0) {
      // Scrolls to the end away from the named field: to the bottom for field 0, to the top for
      // field 38. Finding it in sight afterwards then cannot be luck.
      scroll->verticalScrollBar()->setValue(named == 0 ? scroll->verticalScrollBar()->maximum() : 0);
      pending->reject(QStringLiteral("That value cannot be used"), fields.at(named));
    } else {
      pending->reject(QStringLiteral("Name, role and task are required"));
    }
    QVERIFY(d->errorShown());
    QVERIFY(!d->busy());
    // With a named field the focus goes there; without one it goes to the message itself.
    QWidget *expected = named >= 0 ? static_cast<QWidget *>(fields.at(named)) : d->errorLabel();
    QVERIFY(inSight(scroll, expected));
    QVERIFY(expected->hasFocus());
    if (named < 0)
      QVERIFY(inSight(scroll, d->errorLabel()));
    // Focus selects nothing: a selected message would be drawn under the highlight.
    QVERIFY(!d->errorLabel()->hasSelectedText());
    d->cancel();
  }

  // An exception leaving the submit callback counts as a rejection: what() becomes the message and
  // the busy state ends, though the reply was never used.
  void form_throwingSubmitShowsWhat() {
    FormDialog *d = formDialog(
        m_win, [](FormDialog *) { return new QWidget; },
        [](FormReply) { throw std::runtime_error("Name, role and task are required"); }, QStringLiteral("Save"),
        QStringLiteral("Settings"));
    d->submit();
    QVERIFY(d->errorShown());
    QCOMPARE(d->errorText(), QStringLiteral("Name, role and task are required"));
    QVERIFY(!d->busy());
    d->cancel();
  }

  // A form may hold typed work, so a click beside it must not close it. A confirmation takes the
  // same click as "no", see confirm_outsideClickIsFalse.
  void form_clickOutsideDoesNothing_cancelCloses() {
    std::optional<bool> closed;
    // Both the content builder and the submit callback are empty functions here; the dialog has to
    // open and close without them.
    FormDialog *d = formDialog(m_win, {}, {}, QStringLiteral("OK"), QStringLiteral("Title"), {},
                               [&](bool ok) { closed = ok; });
    QVERIFY(d->barrier());
    QTest::mouseClick(d->barrier(), Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(!closed);
    QVERIFY(d->isVisible());
    QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
    QCOMPARE(closed, std::optional<bool>(false));
    flush();
    // The barrier must go with the dialog: an entry left on the window's overlay layer would
    // outlive the dialog it belonged to.
    QVERIFY(OverlayLayer::of(m_win)->entries().isEmpty());
  }

  // Without the option there is no Cancel button at all and cancelButton() returns null, so
  // callers have to check it. The close icon remains and reports false like Cancel.
  void form_withoutCancel_closeIconStillCancels() {
    std::optional<bool> closed;
    FormOptions o;
    o.showCancel = false;
    o.sub = QStringLiteral("session-1");
    FormDialog *d = formDialog(m_win, {}, {}, QStringLiteral("OK"), QStringLiteral("Title"), o,
                               [&](bool ok) { closed = ok; });
    QVERIFY(!d->cancelButton());
    QVERIFY(d->closeButton()->isVisible());
    QTest::mouseClick(d->closeButton(), Qt::LeftButton);
    QCOMPARE(closed, std::optional<bool>(false));
  }

  // With onDismiss set, a dismissal is only a question. The dialog hands over a function and
  // waits: false keeps it open with its content, true lets it close.
  void form_onDismissFalseKeepsItOpen() {
    std::optional<bool> closed;
    std::function<void(bool)> answer;
    FormOptions o;
    o.onDismiss = [&](std::function<void(bool)> a) { answer = a; };
    QLineEdit *field = nullptr;
    FormDialog *d = formDialog(
        m_win,
        [&](FormDialog *) {
          field = new QLineEdit(QStringLiteral("draft"));
          return field;
        },
        {}, QStringLiteral("OK"), QStringLiteral("Title"), o, [&](bool ok) { closed = ok; });
    // Escape runs onDismiss, which stores the function instead of calling it, so the dialog is
    // left undecided until the next step.
    QTest::keyClick(d, Qt::Key_Escape);
    QVERIFY(answer);
    answer(false);
    QVERIFY(!closed);
    QCOMPARE(field->text(), QStringLiteral("draft"));
    // cancel() is subject to the same question as Escape. Answering true means "may close", not
    // "submitted", so the reported result is still false.
    d->cancel();
    answer(true);
    QCOMPARE(closed, std::optional<bool>(false));
  }

  void confirm_outsideClickIsFalse() {
    std::optional<bool> res;
    ConfirmOptions o;
    o.sid = QStringLiteral("s-42");
    ConfirmDialog *d = confirmDialog(m_win, QStringLiteral("Delete"), QStringLiteral("Gone for good."),
                                     QStringLiteral("Delete session?"), o, [&](bool r) { res = r; });
    bool sawSession = false;
    // The label is searched by its full text, since the dialog itself puts "Session: " in front of
    // the id it was given.
    for (QLabel *l : d->findChildren<QLabel *>())
      sawSession = sawSession || l->text() == QStringLiteral("Session: s-42");
    QVERIFY(sawSession);
    QTest::mouseClick(d->barrier(), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(res, std::optional<bool>(false));
  }

  void confirm_buttons() {
    std::optional<bool> res;
    ConfirmDialog *d = confirmDialog(m_win, QStringLiteral("Stop"), QStringLiteral("b"), QStringLiteral("t"), {},
                                     [&](bool r) { res = r; });
    QTest::mouseClick(d->confirmButton, Qt::LeftButton);
    QCOMPARE(res, std::optional<bool>(true));
  }

  // Spaces around the name are forgiven, but case and length are not: "  team-alpha  " matches,
  // "Team-Alpha" and "team" do not.
  void typeToConfirm_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("exact") << "team-alpha" << true;
    QTest::newRow("spaces around") << "  team-alpha  " << true;
    QTest::newRow("other case") << "Team-Alpha" << false;
    QTest::newRow("part") << "team" << false;
    QTest::newRow("empty") << "" << false;
  }
  // Checks the rule twice with the same rows: first as a bare function, then through the button
  // that depends on it.
  void typeToConfirm() {
    QFETCH(QString, typed);
    QFETCH(bool, enabled);
    QCOMPARE(typeToConfirmMatches(typed, QStringLiteral("team-alpha")), enabled);
    ConfirmOptions o;
    o.typeToConfirm = QStringLiteral("team-alpha");
    o.danger = true;
    std::optional<bool> res;
    ConfirmDialog *d = confirmDialog(m_win, QStringLiteral("Delete"), QStringLiteral("b"), QStringLiteral("t"), o,
                                     [&](bool r) { res = r; });
    // Nothing is typed yet, and an empty text does not match, so the button starts disabled.
    QVERIFY(!d->confirmButton->isEnabled());
    QTest::keyClicks(d->typeField, typed);
    QCOMPARE(d->confirmButton->isEnabled(), enabled);
    // A disabled button ignores the click. No result then arrives, and so having a result must
    // equal having been enabled.
    QTest::mouseClick(d->confirmButton, Qt::LeftButton);
    QCOMPARE(res.has_value(), enabled);
    // Rows whose text did not match leave the dialog open, so it is closed here by hand.
    if (!res)
      d->finish(QDialog::Rejected);
  }

  // An invalid QVariant stands for "no text". Only the ends are trimmed: "\n a\n\nb \n" gives
  // "a\n\nb" with the inner blank line kept, while "   " leaves nothing and counts as none.
  void prompt_results_data() {
    QTest::addColumn<bool>("multiline");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QVariant>("result");
    QTest::newRow("trimmed") << false << "  new-name  " << QVariant(QStringLiteral("new-name"));
    QTest::newRow("only spaces") << false << "   " << QVariant();
    QTest::newRow("multi keeps inner breaks") << true << "\n a\n\nb \n" << QVariant(QStringLiteral("a\n\nb"));
  }
  void prompt_results() {
    QFETCH(bool, multiline);
    QFETCH(QString, typed);
    QFETCH(QVariant, result);
    // Two questions in one value: the outer optional says whether the prompt has closed, the inner
    // one whether it gave a text.
    std::optional<std::optional<QString>> res;
    PromptOptions o;
    o.multiline = multiline;
    o.value = typed;
    PromptDialog *d = promptDialog(m_win, QStringLiteral("Name"), std::nullopt, QStringLiteral("Rename"), o,
                                   [&](std::optional<QString> r) { res = r; });
    if (multiline) {
      // Sent before the real text is set, so the extra line break is overwritten by setPlainText()
      // and does not reach the result.
      QTest::keyClick(d->multi, Qt::Key_Return);  // a line break, not a close
      QVERIFY(!res);
      d->multi->setPlainText(typed);
      QTest::mouseClick(d->okButton, Qt::LeftButton);
    } else {
      // A one-line prompt is accepted with Enter; the text is the initial value, already in the
      // field when the prompt opens.
      QTest::keyClick(d->line, Qt::Key_Return);
    }
    QVERIFY(res.has_value());
    // Closing with only spaces still reports, so the outer optional is set while the inner one is
    // empty.
    QCOMPARE(res->has_value(), result.isValid());
    if (result.isValid())
      QCOMPARE(**res, result.toString());
  }

  // The prompt already holds "x", yet a click outside must not hand it over: the callback runs,
  // but with no text.
  void prompt_outsideAndCancelAreNone() {
    std::optional<std::optional<QString>> res;
    PromptOptions o;
    o.value = QStringLiteral("x");
    PromptDialog *d = promptDialog(m_win, QStringLiteral("Name"), QStringLiteral("s1"), QStringLiteral("Rename"), o,
                                   [&](std::optional<QString> r) { res = r; });
    QTest::mouseClick(d->barrier(), Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(res.has_value());
    QVERIFY(!res->has_value());
  }

  // Enter presses the dialog's default button from a one-line field or from nowhere in
  // particular; a focused button answers Enter itself; a multi-line field keeps Enter. A
  // destructive question answers Enter with its safe side unless its name was typed.
  void enterPressesTheDefault_data() {
    // The focus column says where the key is sent; in the "none" rows the dialog itself receives
    // it.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("focus");   // "field", "cancel", "none", "multi"
    QTest::addColumn<int>("expected");    // 1: submitted/confirmed, 0: cancelled, -1: still open
    QTest::newRow("form, field") << "form" << "field" << 1;
    QTest::newRow("form, on cancel") << "form" << "cancel" << 0;
    QTest::newRow("form, multi-line field") << "form" << "multi" << -1;
    QTest::newRow("confirm") << "confirm" << "none" << 1;
    QTest::newRow("confirm, on cancel") << "confirm" << "cancel" << 0;
    QTest::newRow("destructive confirm") << "danger" << "none" << 0;
    QTest::newRow("destructive, name typed") << "typed" << "field" << 1;
    QTest::newRow("prompt") << "prompt" << "field" << 1;
  }
  // Builds the dialog the row names, keeps it with its field and Cancel button in common
  // variables, then sends one Enter. The result stays -1 unless a callback runs.
  void enterPressesTheDefault() {
    QFETCH(QString, kind);
    QFETCH(QString, focus);
    QFETCH(int, expected);
    int result = -1;
    ModalDialog *d = nullptr;
    QWidget *field = nullptr;
    AppButton *cancel = nullptr;
    if (kind == QLatin1String("form")) {
      auto *form = formDialog(
          m_win,
          [&](FormDialog *) {
            auto *box = new QWidget;
            auto *l = new QVBoxLayout(box);
            field = focus == QLatin1String("multi") ? static_cast<QWidget *>(new QPlainTextEdit) : new QLineEdit;
            l->addWidget(field);
            // The reply is accepted at once, so a submit closes the form within the same key
            // press.
            return box;
          },
          [&](FormReply r) { r.accept(); }, QStringLiteral("Save"), QStringLiteral("Form"), {},
          [&](bool ok) { result = ok ? 1 : 0; });
      cancel = form->cancelButton();
      d = form;
    } else if (kind == QLatin1String("prompt")) {
      // Opened with "x" because a blank prompt answers with none, which would look like a cancel
      // here.
      auto *p = promptDialog(m_win, QStringLiteral("Name"), std::nullopt, QStringLiteral("Rename"), PromptOptions{false, QStringLiteral("x")},
                             [&](std::optional<QString> v) { result = v ? 1 : 0; });
      field = p->line;
      cancel = p->cancelButton;
      d = p;
    } else {
      ConfirmOptions opts;
      // True for "danger" and for "typed": the second is a destructive question that also asks for
      // a name.
      opts.danger = kind != QLatin1String("confirm");
      if (kind == QLatin1String("typed"))
        opts.typeToConfirm = QStringLiteral("main");
      auto *c = confirmDialog(m_win, QStringLiteral("Delete"), QStringLiteral("Sure?"), QStringLiteral("Delete it?"), opts,
                              [&](bool ok) { result = ok ? 1 : 0; });
      field = c->typeField;
      cancel = c->cancelButton;
      d = c;
    }
    QVERIFY(QTest::qWaitForWindowExposed(d));
    QWidget *target = d;
    if (focus == QLatin1String("field") || focus == QLatin1String("multi")) {
      QVERIFY(field);
      field->setFocus(Qt::TabFocusReason);
      target = field;
      if (kind == QLatin1String("typed"))
        QTest::keyClicks(field, QStringLiteral("main"));
    } else if (focus == QLatin1String("cancel")) {
      cancel->setFocus(Qt::TabFocusReason);
      target = cancel;
    } else {
      // Takes the focus away from any button, so Enter has to be answered by the dialog and not by
      // a focused button.
      d->setFocus(Qt::OtherFocusReason);
    }
    // Sent straight to the chosen widget. freshConfirmationAnswersEnterAsShown sends it to the
    // window instead, to test the focus the dialog chose itself.
    QTest::keyClick(target, Qt::Key_Return);
    flush();
    QCOMPARE(result, expected);
    if (expected < 0) {
      // The key must have gone into the text as a line break, not merely been swallowed. The form
      // is still open after that and is closed by hand.
      QCOMPARE(static_cast<QPlainTextEdit *>(field)->toPlainText(), QStringLiteral("\n"));
      d->finish(QDialog::Rejected);
    }
  }

  // A confirmation opens with the keyboard where Enter does what the highlighted button says:
  // on the action of a plain question, on Cancel for a destructive one, each with its ring; in
  // the field of one that asks for a name. Nothing here sets the focus by hand.
  void freshConfirmationAnswersEnterAsShown_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("focus");  // "confirm", "cancel", "field"
    QTest::addColumn<int>("expected");   // 1: confirmed, 0: cancelled, -1: still open
    // The three rows pair a kind of question with the widget that must hold the focus on opening,
    // and with what Enter then does.
    QTest::newRow("plain (Archive, Pause all)") << "plain" << "confirm" << 1;
    QTest::newRow("destructive") << "danger" << "cancel" << 0;
    QTest::newRow("destructive, name asked") << "typed" << "field" << -1;
  }
  void freshConfirmationAnswersEnterAsShown() {
    QFETCH(QString, kind);
    QFETCH(QString, focus);
    QFETCH(int, expected);
    ConfirmOptions opts;
    opts.danger = kind != QLatin1String("plain");
    if (kind == QLatin1String("typed"))
      opts.typeToConfirm = QStringLiteral("main");
    int result = -1;
    ConfirmDialog *d = confirmDialog(m_win, QStringLiteral("Archive"), QStringLiteral("Sure?"), QStringLiteral("Archive it?"),
                                     opts, [&](bool ok) { result = ok ? 1 : 0; });
    // Keys sent to a window reach its focus widget, so the test waits until the dialog's window is
    // the focused one.
    QTRY_COMPARE(QGuiApplication::focusWindow(), d->windowHandle());
    QWidget *expectedFocus = focus == QLatin1String("confirm")  ? static_cast<QWidget *>(d->confirmButton)
                             : focus == QLatin1String("cancel") ? static_cast<QWidget *>(d->cancelButton)
                                                                : static_cast<QWidget *>(d->typeField);
    QCOMPARE(QApplication::focusWidget(), expectedFocus);
    // The field for the name is no AppButton, so the cast gives null there and the ring is checked
    // for the two buttons only.
    if (auto *button = qobject_cast<AppButton *>(expectedFocus))
      QVERIFY(button->showsFocusRing());
    // The key goes where the window's focus is, as a person's would.
    QTest::keyClick(d->windowHandle(), Qt::Key_Return);
    flush();
    QCOMPARE(result, expected);
    // Only the row that asks for a name goes on: its first Enter came with the field empty and
    // left the dialog open.
    if (expected >= 0)
      return;
    // The name typed, the same Enter confirms.
    for (const char c : {'m', 'a', 'i', 'n'})
      QTest::keyClick(d->windowHandle(), c);
    QVERIFY(d->confirmButton->isEnabled());
    QTest::keyClick(d->windowHandle(), Qt::Key_Return);
    flush();
    QCOMPARE(result, 1);
  }

  // Content added after the dialog opened (a list, an error line) makes it grow: every line of
  // its text shows whole.
  void laterContentGrowsTheDialog() {
    QString body = QStringLiteral("These files go back to the last commit; new files are deleted. This cannot be undone.\n\n");
    body += QStringLiteral("All 40 changed files in the workspace of a long agent name:");
    ConfirmDialog *d = confirmDialog(m_win, QStringLiteral("Discard"), body, QStringLiteral("Discard changes?"));
    QVERIFY(QTest::qWaitForWindowExposed(d));
    // Each five of the 300 letters become "word ", giving 60 short words. Without the spaces the
    // text could not wrap and would not need several lines.
    auto *extra = new QLabel(QString(300, QLatin1Char('w')).replace(QStringLiteral("wwwww"), QStringLiteral("word ")), d);
    extra->setWordWrap(true);
    d->bodyLayout()->addWidget(extra);
    // The layout settles over the next turns of the event loop.
    const auto whole = [d] {
      for (QLabel *l : d->findChildren<QLabel *>())
        if (l->isVisible() && l->wordWrap() && l->height() < l->heightForWidth(l->width()))
          return false;
      return true;
    };
    QTRY_VERIFY(whole());
    // Asks the same again label by label, so that a failure prints the start of the text that was
    // cut.
    for (QLabel *l : d->findChildren<QLabel *>())
      if (l->isVisible() && l->wordWrap())
        QVERIFY2(l->height() >= l->heightForWidth(l->width()), qPrintable(l->text().left(40)));
    d->finish(QDialog::Rejected);
  }

  // The dialog must not be owned by the view passed in, only by something that outlasts it;
  // otherwise deleting the view would take the typed form with it.
  void dialogOutlivesTheViewThatOpenedIt() {
    auto *view = new QWidget(m_win);
    view->show();
    std::optional<bool> closed;
    FormDialog *d = formDialog(view, {}, [](FormReply r) { r.accept(); }, QStringLiteral("OK"), QStringLiteral("T"),
                               {}, [&](bool ok) { closed = ok; });
    QPointer<FormDialog> guard(d);
    delete view;  // a state push rebuilds the view
    QVERIFY(guard);
    // The dialog must still work after the view has gone, not merely exist: the submit runs and
    // the result arrives.
    d->submit();
    QCOMPARE(closed, std::optional<bool>(true));
  }
};

QTEST_MAIN(TstDialogs)
#include "tst_dialogs.moc"
