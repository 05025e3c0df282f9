/*
 * Connects Enter and Ctrl+Enter to a form dialog's submit(). One overload filters keys that reach
 * the form, the other listens to named line edits, and both add the same Ctrl+Enter shortcuts. The
 * handlers watch the dialog through a QPointer and do nothing once it is gone; they are tied to
 * the form and end with it.
 */
#include "ui/teams/agent_dialogs/form_keys.h"

#include "ui/kit/dialogs.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QShortcut>

namespace {
class EnterFilter : public QObject {
public:
  EnterFilter(FormDialog *dialog, QObject *parent) : QObject(parent), m_dialog(dialog) {}

protected:
  bool eventFilter(QObject *o, QEvent *e) override {
    if (e->type() == QEvent::KeyPress) {
      auto *k = static_cast<QKeyEvent *>(e);
      // Key_Return is the main key and Key_Enter the one on the keypad, so both are tested.
      if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && m_dialog) {
        m_dialog->submit();
        // Taking the event keeps the same key press from travelling on to the dialog.
        return true;
      }
    }
    return QObject::eventFilter(o, e);
  }

private:
  QPointer<FormDialog> m_dialog;
};

void submitOnCtrlEnter(const QPointer<FormDialog> &d, QWidget *form) {
  for (const auto key : {Qt::CTRL | Qt::Key_Return, Qt::CTRL | Qt::Key_Enter}) {
    auto *s = new QShortcut(QKeySequence(key), form);
    // The shortcut works while the focus is on the form or one of its children, not elsewhere in
    // the window.
    s->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(s, &QShortcut::activated, form, [d] {
      if (d)
        d->submit();
    });
  }
}
} // namespace

void submitOnEnter(FormDialog *dialog, QWidget *form) {
  // A key a child did not take travels up to the form: only one-line fields let Enter go.
  form->installEventFilter(new EnterFilter(dialog, form));
  submitOnCtrlEnter(dialog, form);
}

void submitOnEnter(FormDialog *dialog, QWidget *form, std::initializer_list<QLineEdit *> fields) {
  const QPointer<FormDialog> d(dialog);
  for (QLineEdit *e : fields)
    QObject::connect(e, &QLineEdit::returnPressed, form, [d] {
      if (d)
        d->submit();
    });
  submitOnCtrlEnter(d, form);
}
