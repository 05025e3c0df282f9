#pragma once

#include "ui/kit/focus_guard.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <optional>

class AppButton;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;

// The dialog kit: every screen asks the person through these three functions.
//
// Each dialog is its own top-level window parented to the context's top-level window (never
// to a view that a state push can destroy). While it is open the parent window is covered by
// a barrier in its overlay layer; a click on the barrier does nothing for a form and cancels
// a confirmation or a prompt. Results arrive through a callback after the dialog has closed;
// the functions return the open dialog (tests drive it, callers may ignore it).

class ModalDialog : public QDialog {
  Q_OBJECT
public:
  // Builds the frame: title row (title, optional second line, close icon), a body area and
  // a button row. `width` is the content width.
  ModalDialog(QWidget *context, const QString &title, const std::optional<QString> &sub, int width, bool titleSize19);
  ~ModalDialog() override;
  QVBoxLayout *bodyLayout() const { return m_body; }
  QWidget *buttonRow() const { return m_buttons; }
  AppButton *closeButton() const { return m_close; }
  // What a click beside the dialog does; the default does nothing but bring it forward.
  std::function<void()> onOutsideClick;
  // Closes once; later calls do nothing.
  void finish(int result);
  bool finished() const { return m_finished; }
  QWidget *barrier() const { return m_barrier; }
  // Drawn with a translucent shadow margin (a compositor runs), else opaque to its edges.
  bool translucent() const { return m_margin > 0; }
  // Takes the size its content needs at its width; done when it opens and whenever its
  // content changes later.
  void fitToContent();
  // The button that Enter presses when the focus is on no button and in no field that keeps
  // Enter for itself (a multi-line text).
  void setDefaultButton(AppButton *button);
  AppButton *defaultButton() const;

protected:
  void paintEvent(QPaintEvent *) override;
  void reject() override;
  void showEvent(QShowEvent *) override;
  void keyPressEvent(QKeyEvent *e) override;
  bool event(QEvent *e) override;
  bool eventFilter(QObject *o, QEvent *e) override;

Q_SIGNALS:
  void closedWith(int result);

protected:
  std::function<void()> m_onEscape;
  friend class DialogTitleRow;

private:
  FocusReturn m_return;   // taken before the barrier takes the focus
  int m_margin;           // the shadow margin around the card; 0 without a compositor
  QVBoxLayout *m_body;
  QWidget *m_buttons;
  AppButton *m_close;
  QPointer<QWidget> m_barrier;
  bool m_finished = false;
  bool m_fitting = false;
  QPointer<AppButton> m_default;
};

struct FormOptions {
  QString cancelLabel = QStringLiteral("Cancel");   // English; translated by the dialog
  bool danger = false;
  // Asked before the form is cancelled; only an answer of true lets it close.
  std::function<void(std::function<void(bool)> answer)> onDismiss;
  bool showCancel = true;
  std::optional<QString> sub;                        // shown as given
  bool wide = false;                                 // 760 instead of 520
};

class FormDialog;

// The submit action's handle: exactly one of accept and reject counts; both do nothing once
// the dialog has gone.
class FormReply {
public:
  void accept() const;
  // Shows `error` (first "Exception: " removed, then translated) under the form, scrolled into
  // view. The focus goes to `field` when the caller names the one that is wrong (it is scrolled
  // into view too), else to the message itself, so the person sees what went wrong.
  void reject(const QString &error, QWidget *field = nullptr) const;
  bool stillOpen() const;

private:
  friend class FormDialog;
  explicit FormReply(FormDialog *d, quint64 token) : m_dialog(d), m_token(token) {}
  QPointer<FormDialog> m_dialog;
  quint64 m_token;
};

class FormDialog : public ModalDialog {
  Q_OBJECT
public:
  FormDialog(QWidget *context, const QString &submitLabel, const QString &title, const FormOptions &opts);
  // Presses submit: sets busy, clears the error and runs the submit action (once at a time).
  void submit();
  // Presses cancel (or the close icon): asks onDismiss first when given.
  void cancel();
  bool busy() const { return m_busy; }
  QString errorText() const;
  bool errorShown() const;
  QLabel *errorLabel() const { return m_error; }
  AppButton *submitButton() const { return m_submit; }
  AppButton *cancelButton() const { return m_cancel; }
  std::function<void(FormReply)> onSubmit;

private:
  friend class FormReply;
  void setBusy(bool b);
  void settle(quint64 token, bool ok, const QString &error, QWidget *field = nullptr);
  FormOptions m_opts;
  AppButton *m_submit;
  AppButton *m_cancel = nullptr;
  QLabel *m_error;
  bool m_busy = false;
  quint64 m_token = 0;
};

// Builds the form's body once; its widgets belong to the caller, which keeps pointers to them
// and reads them in the submit action.
using FormBuilder = std::function<QWidget *(FormDialog *dialog)>;

// The one modal form frame. A submit action that rejects keeps the form open with the message
// under it; `onClosed` gets true only after a successful submit. A submit action may also
// throw std::exception synchronously: its what() is the message.
FormDialog *formDialog(QWidget *context, const FormBuilder &builder, std::function<void(FormReply)> onSubmit,
                       const QString &submitLabel, const QString &title, const FormOptions &opts = {},
                       std::function<void(bool)> onClosed = {});

// The text shown for a failed submit: the first "Exception: " removed, then translated.
QString formErrorText(const QString &thrown);

struct ConfirmOptions {
  QString cancelLabel = QStringLiteral("Cancel");
  bool danger = false;
  std::optional<QString> sid;
  std::optional<QString> typeToConfirm;
};

class ConfirmDialog : public ModalDialog {
  Q_OBJECT
public:
  using ModalDialog::ModalDialog;
  AppButton *confirmButton = nullptr;
  AppButton *cancelButton = nullptr;
  QLineEdit *typeField = nullptr;
};

// Yes or no before a destructive or wide action; `onClosed` gets true only for confirm.
ConfirmDialog *confirmDialog(QWidget *context, const QString &confirmLabel, const QString &body, const QString &title,
                             const ConfirmOptions &opts = {}, std::function<void(bool)> onClosed = {});

struct PromptOptions {
  bool multiline = false;
  QString value;
};

class PromptDialog : public ModalDialog {
  Q_OBJECT
public:
  using ModalDialog::ModalDialog;
  AppButton *okButton = nullptr;
  AppButton *cancelButton = nullptr;
  QLineEdit *line = nullptr;
  QPlainTextEdit *multi = nullptr;
};

// One text field; `onClosed` gets the trimmed text, or none when cancelled or empty.
PromptDialog *promptDialog(QWidget *context, const QString &label, const std::optional<QString> &sid,
                           const QString &title, const PromptOptions &opts = {},
                           std::function<void(std::optional<QString>)> onClosed = {});

// Enter (Return or the keypad's) that reached a dialog presses its default button, when there is
// one and it is enabled; answers whether the key was Enter and so is used up.
bool enterPressesDefault(QKeyEvent *e, AppButton *button);

// Whether any dialog is open (ours or another top-level dialog, shown): tours wait for none.
bool anyDialogOpen();

// Whether the text of a type-to-confirm field enables the confirm button.
bool typeToConfirmMatches(const QString &typed, const QString &expected);
// What a prompt answers for the field's text.
std::optional<QString> promptResult(const QString &text);
