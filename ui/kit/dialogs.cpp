/*
 * Provides the frameless dialogs: a common frame with a barrier over the parent window, and the
 * form, confirm and prompt dialogs built on it. A factory function fills the dialog, connects
 * closedWith, shows it and returns while it is still open. Buttons, keys and outside clicks then
 * lead to finish(), which closes once, restores the focus, reports the result and schedules
 * deletion. A form puts submit() and settle() before that, so a failed submit keeps it open with a
 * message. Since dialogs delete themselves, callers must not rely on the returned pointer after
 * closing.
 */
#include "ui/kit/dialogs.h"

#include "core/text/i18n.h"
#include "ui/kit/compositing.h"
#include "ui/kit/dropdown.h"
#include "ui/kit/focus_guard.h"
#include "ui/kit/page_scroll.h"
#include "ui/kit/shadow.h"
#include "ui/kit/style.h"
#include "ui/kit/widgets.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWindow>

#include <exception>

namespace {

constexpr int kShadowMargin = 18;
constexpr int kPad = 24;
constexpr int kBodyRingOutset = 8;   // within kPad

// Covers the parent window while a dialog is open: dims it and takes its clicks and keys.
class DialogBarrier : public QWidget {
public:
  DialogBarrier(QWidget *layer, ModalDialog *dialog) : QWidget(layer), m_dialog(dialog) {
    setGeometry(layer->rect());
    setFocusPolicy(Qt::StrongFocus);
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] { update(); });
  }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.fillRect(rect(), theme().barrier);
  }
  void mousePressEvent(QMouseEvent *e) override {
    // Accepting the click keeps it from travelling on to the widgets that contain the barrier.
    e->accept();
    if (!m_dialog)
      return;
    if (m_dialog->onOutsideClick) {
      m_dialog->onOutsideClick();
    } else {
      m_dialog->raise();
      m_dialog->activateWindow();
    }
  }
  void keyPressEvent(QKeyEvent *e) override { e->accept(); }
  // Tab never walks out to the controls under the barrier: it brings the dialog forward.
  bool focusNextPrevChild(bool) override {
    if (m_dialog) {
      m_dialog->raise();
      m_dialog->activateWindow();
    }
    // Returning true tells Qt the focus change is dealt with, so it looks no further for a next
    // control.
    return true;
  }

private:
  // The barrier is a child of the overlay layer, not of the dialog, so either may go first; this
  // pointer clears itself when the dialog does.
  QPointer<ModalDialog> m_dialog;
};

class HintText : public QLabel {
public:
  HintText(const QString &text, double size, QWidget *parent, bool error = false)
      : QLabel(text, parent), m_size(size), m_error(error) {
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
    restyle();
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] { restyle(); });
  }

private:
  // The colours are written into the palette as fixed values, so they must be set again on each
  // theme change.
  void restyle() {
    setFont(uiFont(m_size));
    QPalette p = palette();
    const QColor ink = m_error ? theme().error : theme().hint;
    p.setColor(QPalette::WindowText, ink);
    p.setColor(QPalette::Text, ink);  // what a selectable label draws with
    setPalette(p);
  }
  double m_size;
  bool m_error;
};

class TitleText : public QLabel {
public:
  TitleText(const QString &text, double size, QWidget *parent) : QLabel(text, parent), m_size(size) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    restyle();
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] { restyle(); });
  }

private:
  void restyle() {
    setFont(AppFonts::title(m_size));
    QPalette p = palette();
    p.setColor(QPalette::WindowText, theme().text);
    setPalette(p);
  }
  double m_size;
};

class BodyText : public QLabel {
public:
  BodyText(const QString &text, QWidget *parent) : QLabel(text, parent) {
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    restyle();
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] { restyle(); });
  }

private:
  void restyle() {
    setFont(uiFont(13.5));
    QPalette p = palette();
    p.setColor(QPalette::WindowText, theme().text);
    setPalette(p);
  }
};

// The form's body: as tall as its content up to a limit, scrolling beyond it (and then a Tab
// stop with a ring, so the keyboard can scroll past text that holds no control).
class FormScroll : public PageScroll {
public:
  FormScroll(int maxHeight, int width, QWidget *parent) : PageScroll(parent), m_max(maxHeight), m_width(width) {}
  QSize sizeHint() const override {
    const QWidget *w = widget();
    if (!w)
      return QScrollArea::sizeHint();
    // The content is measured at the body's own width, because wrapped text has no fixed height.
    // With a limit of 600, content 300 tall asks for 302 and content 900 tall for 600, where
    // scrolling starts.
    int h = w->hasHeightForWidth() ? w->heightForWidth(m_width) : w->sizeHint().height();
    h = std::max(h, w->minimumSizeHint().height());
    return QSize(m_width, std::min(h + 2, m_max));
  }
  // The minimum height equals the preferred one, so the dialog's layout does not squeeze the body
  // into scrolling before it reaches its limit.
  QSize minimumSizeHint() const override { return QSize(100, sizeHint().height()); }

private:
  int m_max, m_width;
};

} // namespace

// The title row moves the frameless window when dragged.
class DialogTitleRow : public QWidget {
public:
  explicit DialogTitleRow(QWidget *parent) : QWidget(parent) {}

protected:
  void mousePressEvent(QMouseEvent *e) override {
    // The window system carries out the move. windowHandle() is null until the native window
    // exists.
    if (e->button() == Qt::LeftButton && window()->windowHandle())
      window()->windowHandle()->startSystemMove();
  }
};

// ---- frame -----------------------------------------------------------------------------

ModalDialog::ModalDialog(QWidget *context, const QString &title, const std::optional<QString> &sub, int width,
                     bool titleSize19)
    : QDialog(context ? context->window() : nullptr, Qt::Dialog | Qt::FramelessWindowHint),
      m_margin(Compositing::desktopComposites() ? kShadowMargin : 0) {
  // Without a compositor the clear margin would be drawn black: the card fills the window then.
  if (m_margin > 0)
    setAttribute(Qt::WA_TranslucentBackground);
  // finish() schedules the deletion itself, after closedWith has been emitted, so the close must
  // not delete the dialog earlier.
  setAttribute(Qt::WA_DeleteOnClose, false);
  auto *outer = new QVBoxLayout(this);
  // The shadow margin lies inside the window, around the card: each side takes 18 + 24 = 42 px
  // with a compositor and 24 without. A body of 520 thus makes a window 604 or 568 wide.
  outer->setContentsMargins(m_margin + kPad, m_margin + 18, m_margin + kPad, m_margin + 16);
  outer->setSpacing(0);

  auto *titleRow = new DialogTitleRow(this);
  auto *titleLayout = new QHBoxLayout(titleRow);
  titleLayout->setContentsMargins(0, 0, 0, 0);
  auto *titles = new QVBoxLayout;
  titles->setSpacing(2);
  titles->addWidget(new TitleText(title, titleSize19 ? 19 : 17, titleRow));
  if (sub)
    titles->addWidget(new HintText(*sub, 12, titleRow));
  titleLayout->addLayout(titles, 1);
  m_close = new AppButton(QString(), [] { return AppButtons::text(theme().hint); }, titleRow);
  m_close->setIconName(QStringLiteral("close"));
  m_close->setFixedSize(32, 32);
  m_close->setToolTip(::tr(QStringLiteral("Close")));
  titleLayout->addWidget(m_close, 0, Qt::AlignTop);
  // The flag that picks the larger title also decides whether the close button shows; confirm and
  // prompt dialogs pass false and are left by their buttons, Escape or an outside click.
  m_close->setVisible(titleSize19);
  outer->addWidget(titleRow);
  outer->addSpacing(14);

  auto *bodyBox = new QWidget(this);
  bodyBox->setFixedWidth(width);
  m_body = new QVBoxLayout(bodyBox);
  m_body->setContentsMargins(0, 0, 0, 0);
  m_body->setSpacing(0);
  outer->addWidget(bodyBox, 1);
  outer->addSpacing(18);

  m_buttons = new QWidget(this);
  auto *br = new QHBoxLayout(m_buttons);
  br->setContentsMargins(0, 0, 0, 0);
  br->setSpacing(8);
  // The leading stretch pushes the buttons added later to the right, in the order they are added.
  br->addStretch(1);
  outer->addWidget(m_buttons);

  connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] { update(); });

  // Without a context there is no parent window, so no barrier is made, and the later uses of
  // m_barrier check for that.
  if (QWidget *win = parentWidget()) {
    OverlayLayer *layer = OverlayLayer::of(win);
    auto *barrier = new DialogBarrier(layer, this);
    m_barrier = barrier;
    layer->addEntry(barrier, true);
    // Taking the focus here keeps keys from reaching the parent's controls if that window becomes
    // active again.
    barrier->setFocus();
  }
}

// Covers a dialog destroyed without finish(): the barrier belongs to the layer and would otherwise
// go on blocking the parent window.
ModalDialog::~ModalDialog() {
  if (m_barrier)
    delete m_barrier.data();
}

void ModalDialog::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  // The size must be settled before the move below, which centres the dialog on its parent window
  // by its final width and height.
  fitToContent();
  if (QWidget *p = parentWidget()) {
    const QRect g = p->window()->geometry();
    move(g.center() - QPoint(width() / 2, height() / 2));
  }
  // The keyboard comes along: Tab, Enter and Escape act in the dialog, not on the barrier.
  activateWindow();
}

// Returns true for a plain Enter even when the button is missing, disabled, hidden or busy, so the
// key is used up and QDialog does not press a button of its own choice. Enter with Ctrl or Shift
// is left to the caller; the keypad flag is ignored because the numeric Enter key carries it.
bool enterPressesDefault(QKeyEvent *e, AppButton *button) {
  if ((e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter) || (e->modifiers() & ~Qt::KeypadModifier))
    return false;
  e->accept();
  if (button && button->isEnabled() && button->isVisible() && !button->busy())
    button->click();
  return true;
}

void ModalDialog::setDefaultButton(AppButton *button) { m_default = button; }

AppButton *ModalDialog::defaultButton() const { return m_default; }

void ModalDialog::keyPressEvent(QKeyEvent *e) {
  if (enterPressesDefault(e, m_default))
    return;
  QDialog::keyPressEvent(e);
}

void ModalDialog::fitToContent() {
  QLayout *l = layout();
  if (!l)
    return;
  l->activate();
  // Wrapped texts take the height they need at the dialog's own width, not at the width their
  // size hint guesses.
  const int w = sizeHint().width();
  // The layout's total minimum is the floor, in case the height computed for this width comes out
  // smaller.
  const int h = l->hasHeightForWidth() ? std::max(l->totalHeightForWidth(w), l->totalMinimumSize().height())
                                       : sizeHint().height();
  if (size() != QSize(w, h))
    resize(w, h);
}

bool ModalDialog::event(QEvent *e) {
  const bool handled = QDialog::event(e);
  // Content added or changed after the dialog opened: it grows (or shrinks) about its centre.
  if (e->type() == QEvent::LayoutRequest && isVisible() && !m_fitting && !m_finished) {
    m_fitting = true;
    // The centre is taken before the resize: a dialog that grows by 40 px in height moves up by 20
    // and keeps its middle in place.
    const QPoint centre = geometry().center();
    fitToContent();
    move(centre - QPoint(width() / 2, height() / 2));
    m_fitting = false;
  }
  return handled;
}

void ModalDialog::paintEvent(QPaintEvent *) {
  QPainter p(this);
  paintFloatingPanel(p, rect(), m_margin, {12, 16, QPointF(0, 6), 0.22, 0.35, 0.8});
}

// QDialog comes here on Escape and when the window system asks to close. A form sets m_onEscape to
// its cancel(), so neither can close it during a running submit.
void ModalDialog::reject() {
  if (m_onEscape)
    m_onEscape();
  else
    finish(QDialog::Rejected);
}

bool ModalDialog::eventFilter(QObject *o, QEvent *e) { return QDialog::eventFilter(o, e); }

void ModalDialog::finish(int result) {
  if (m_finished)
    return;
  // Set before anything else, so a second call made while the dialog is closing, for instance from
  // a signal handler, returns at once and closedWith is emitted a single time.
  m_finished = true;
  // The barrier may be the very widget whose click closes the dialog: let it finish first.
  if (m_barrier) {
    m_barrier->hide();
    m_barrier->deleteLater();
  }
  QDialog::done(result);
  // The focus goes back after the dialog is hidden and before closedWith, so a handler that opens
  // another dialog or moves the focus has the last word.
  m_return.restore();
  Q_EMIT closedWith(result);
  // Deletion waits for the event loop, so closedWith handlers and the click handler that called
  // finish() can still use the dialog.
  deleteLater();
}

// Looks for an active modal widget first, then for any visible QDialog, since a dialog may be open
// without being modal. A ModalDialog already finishing does not count, so code run during its
// closing is not held back by it.
bool anyDialogOpen() {
  if (QApplication::activeModalWidget())
    return true;
  const QWidgetList tops = QApplication::topLevelWidgets();
  for (QWidget *w : tops) {
    if (!w->isVisible())
      continue;
    if (auto *kit = qobject_cast<ModalDialog *>(w); kit && kit->finished())
      continue;
    if (qobject_cast<QDialog *>(w))
      return true;
  }
  return false;
}

// ---- form ------------------------------------------------------------------------------

QString formErrorText(const QString &thrown) {
  QString s = thrown;
  // The prefix is 11 characters long: "Exception: Name taken" becomes "Name taken", which is then
  // looked up for translation.
  const qsizetype i = s.indexOf(QLatin1String("Exception: "));
  if (i >= 0)
    s.remove(i, 11);
  return ::tr(s);
}

// The token names the submit this reply belongs to; settle() decides whether it still counts.
void FormReply::accept() const {
  if (m_dialog)
    m_dialog->settle(m_token, true, {});
}

void FormReply::reject(const QString &error, QWidget *field) const {
  if (m_dialog)
    m_dialog->settle(m_token, false, error, field);
}

bool FormReply::stillOpen() const { return m_dialog && !m_dialog->finished(); }

FormDialog::FormDialog(QWidget *context, const QString &submitLabel, const QString &title, const FormOptions &opts)
    : ModalDialog(context, ::tr(title), opts.sub, opts.wide ? 760 : 520, true), m_opts(opts) {
  // The cast relies on the ModalDialog constructor giving the button row a QHBoxLayout; a
  // different layout there would break this and the two factories below.
  auto *row = static_cast<QHBoxLayout *>(buttonRow()->layout());
  if (opts.showCancel) {
    m_cancel = new AppButton(::tr(opts.cancelLabel), [] { return AppButtons::themeText(); }, buttonRow());
    row->addWidget(m_cancel);
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { cancel(); });
  }
  const bool danger = opts.danger;
  m_submit = new AppButton(::tr(submitLabel),
                           [danger] { return danger ? AppButtons::dangerFilled() : AppButtons::themeFilled(); },
                           buttonRow());
  // Fixes the labelled width as the minimum, so the button cannot shrink when its content changes
  // while busy.
  m_submit->setMinimumWidth(m_submit->sizeHint().width());
  row->addWidget(m_submit);
  setDefaultButton(m_submit);
  connect(m_submit, &QAbstractButton::clicked, this, [this] { submit(); });
  connect(closeButton(), &QAbstractButton::clicked, this, [this] { cancel(); });
  m_error = new HintText(QString(), 12.5, this, true);
  // It takes the focus after a failed submit (read out like a field) and can be selected with the
  // mouse; keyboard selection would select it all on focus and hide the text under the highlight.
  m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
  m_error->hide();
  m_onEscape = [this] { cancel(); };
  onOutsideClick = nullptr;  // a click beside a form does nothing
}

QString FormDialog::errorText() const { return m_error->text(); }
// Asks for the label's own hidden flag, not isVisible(), which would also be false while the
// dialog itself is not on screen.
bool FormDialog::errorShown() const { return !m_error->isHidden(); }

// m_busy is more than appearance: submit() and cancel() refuse to run while it is set, and
// settle() refuses to run without it.
void FormDialog::setBusy(bool b) {
  m_busy = b;
  m_submit->setBusy(b);
  setEnabledKeepingFocus(m_submit, !b, this);
  if (m_cancel)
    setEnabledKeepingFocus(m_cancel, !b, this);
  setEnabledKeepingFocus(closeButton(), !b, this);
}

void FormDialog::submit() {
  if (m_busy || finished())
    return;
  m_error->clear();
  m_error->hide();
  // Busy must be set before onSubmit runs, because a handler may answer on the spot and settle()
  // drops replies that find the form idle.
  setBusy(true);
  // Each attempt gets a new token, so a late answer to a failed attempt cannot settle the one
  // after it.
  const quint64 token = ++m_token;
  // A form without a handler has nothing to wait for and closes as accepted.
  if (!onSubmit) {
    settle(token, true, {});
    return;
  }
  // The handler may run an event loop in which the dialog is deleted, so the pointer is checked
  // before an exception is reported through it. An exception derived from std::exception counts as
  // a rejected reply, with its text as the message.
  QPointer<FormDialog> self(this);
  try {
    onSubmit(FormReply(this, token));
  } catch (const std::exception &e) {
    if (self)
      self->settle(token, false, QString::fromUtf8(e.what()));
  }
}

void FormDialog::settle(quint64 token, bool ok, const QString &error, QWidget *field) {
  // Only the reply of the running submit counts, and only once.
  if (token != m_token || !m_busy || finished())
    return;
  // Success closes the form while it is still busy, so its buttons do not come back to life on the
  // way out.
  if (ok) {
    finish(QDialog::Accepted);
    return;
  }
  m_error->setText(formErrorText(error));
  m_error->show();
  setBusy(false);
  // The body grows by the error line; the scroll area learns of it only when asked.
  auto *sa = findChild<QScrollArea *>();
  if (sa) {
    // Every level from the scroll area up to the dialog is told that its hints are out of date, so
    // the resize below uses the new height.
    for (QWidget *w = sa; w && w != this; w = w->parentWidget())
      w->updateGeometry();
  }
  layout()->activate();
  resize(sizeHint());
  // A long form scrolls, and its message sits below the last field: without this a failed
  // submit would look like nothing happened.
  if (sa) {
    if (QWidget *content = sa->widget(); content && content->layout())
      content->layout()->activate();
    // The scroll area sizes its content for the longer body when it handles the layout requests
    // just posted; positions are right only after that.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // The message is brought into view first and the field second, so the field wins when both do
    // not fit.
    sa->ensureWidgetVisible(m_error);
    if (field && sa->isAncestorOf(field))
      sa->ensureWidgetVisible(field);
  }
  // The focus goes to the offending field if it lies in this dialog, otherwise to the message
  // itself.
  if (field && isAncestorOf(field))
    field->setFocus(Qt::OtherFocusReason);
  else
    m_error->setFocus(Qt::OtherFocusReason);
}

void FormDialog::cancel() {
  if (m_busy || finished())
    return;
  if (!m_opts.onDismiss) {
    finish(QDialog::Rejected);
    return;
  }
  // onDismiss may answer later, for example after a question of its own. By then the form may be
  // gone or a submit may have started, so both are checked again; until it answers true the form
  // stays open.
  QPointer<FormDialog> self(this);
  m_opts.onDismiss([self](bool close) {
    if (self && close && !self->busy())
      self->finish(QDialog::Rejected);
  });
}

FormDialog *formDialog(QWidget *context, const FormBuilder &builder, std::function<void(FormReply)> onSubmit,
                       const QString &submitLabel, const QString &title, const FormOptions &opts,
                       std::function<void(bool)> onClosed) {
  auto *d = new FormDialog(context, submitLabel, title, opts);
  d->onSubmit = std::move(onSubmit);
  // As tall as the content, up to what the screen allows; beyond that the body scrolls.
  const QScreen *screen = context && context->window()->screen() ? context->window()->screen() : nullptr;
  // Leaves 220 px of the available screen height to the rest, but gives the body at least 200:
  // 1080 gives 860, 400 gives 200, and with no known screen the limit is 600.
  const int maxH = std::max(200, screen ? screen->availableGeometry().height() - 220 : 600);
  auto *scroll = new FormScroll(maxH, opts.wide ? 760 : 520, d);
  scroll->setWidgetResizable(true);
  auto *content = new QWidget;
  content->setAutoFillBackground(false);
  auto *v = new QVBoxLayout(content);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  // The builder gets the dialog before it is shown and may return null, which leaves just the
  // error line in the body.
  if (builder)
    if (QWidget *w = builder(d))
      v->addWidget(w);
  v->addSpacing(12);
  // The message sits inside the scrolled content, below the fields, which is why settle() has to
  // scroll to it.
  v->addWidget(d->errorLabel());
  // Takes up spare height, so the fields keep to the top.
  v->addStretch(1);
  scroll->setWidget(content);
  d->bodyLayout()->addWidget(scroll);
  // The fields run to the body's edges: the ring goes round the body, in the dialog's padding.
  scroll->setRingOutset(kBodyRingOutset);
  QObject::connect(d, &ModalDialog::closedWith, d, [onClosed](int r) {
    if (onClosed)
      onClosed(r == QDialog::Accepted);
  });
  d->show();
  return d;
}

// ---- confirm and prompt ----------------------------------------------------------------

bool typeToConfirmMatches(const QString &typed, const QString &expected) { return typed.trimmed() == expected; }

// Blank text gives nullopt, so OK on an empty prompt reports the same as Cancel.
std::optional<QString> promptResult(const QString &text) {
  const QString t = text.trimmed();
  if (t.isEmpty())
    return std::nullopt;
  return t;
}

ConfirmDialog *confirmDialog(QWidget *context, const QString &confirmLabel, const QString &body, const QString &title,
                             const ConfirmOptions &opts, std::function<void(bool)> onClosed) {
  auto *d = new ConfirmDialog(context, title, std::nullopt, 480, false);
  QVBoxLayout *v = d->bodyLayout();
  if (opts.sid) {
    v->addWidget(new HintText(::tr(QStringLiteral("Session: {id}"), {{QStringLiteral("id"), *opts.sid}}), 12, d));
    v->addSpacing(8);
  }
  v->addWidget(new BodyText(body, d));
  auto *row = static_cast<QHBoxLayout *>(d->buttonRow()->layout());
  d->cancelButton = new AppButton(::tr(opts.cancelLabel), [] { return AppButtons::themeText(); }, d->buttonRow());
  const bool danger = opts.danger;
  d->confirmButton = new AppButton(
      ::tr(confirmLabel), [danger] { return danger ? AppButtons::dangerFilled() : AppButtons::themeFilled(); },
      d->buttonRow());
  row->addWidget(d->cancelButton);
  row->addWidget(d->confirmButton);
  // Enter confirms; a destructive question answers Enter with its safe side unless the person
  // typed the name it asks for.
  d->setDefaultButton(danger && !opts.typeToConfirm ? d->cancelButton : d->confirmButton);
  if (opts.typeToConfirm) {
    v->addSpacing(12);
    v->addWidget(new HintText(::tr(QStringLiteral("Type {id} to confirm"), {{QStringLiteral("id"), *opts.typeToConfirm}}),
                              12, d));
    v->addSpacing(6);
    d->typeField = new QLineEdit(d);
    v->addWidget(d->typeField);
    const QString expected = *opts.typeToConfirm;
    // Disabling the button also blocks Enter, because enterPressesDefault() does not click a
    // disabled button.
    d->confirmButton->setEnabled(false);
    QObject::connect(d->typeField, &QLineEdit::textChanged, d, [d, expected](const QString &t) {
      d->confirmButton->setEnabled(typeToConfirmMatches(t, expected));
    });
    d->typeField->setFocus();
  }
  QObject::connect(d->cancelButton, &QAbstractButton::clicked, d, [d] { d->finish(QDialog::Rejected); });
  QObject::connect(d->confirmButton, &QAbstractButton::clicked, d, [d] {
    if (d->confirmButton->isEnabled())
      d->finish(QDialog::Accepted);
  });
  d->onOutsideClick = [d] { d->finish(QDialog::Rejected); };
  QObject::connect(d, &ModalDialog::closedWith, d, [onClosed](int r) {
    if (onClosed)
      onClosed(r == QDialog::Accepted);
  });
  d->show();
  // The keyboard starts where Enter does what the person sees: in the field that asks for the
  // name, else on the default button (Qt's first choice, Cancel, would take Enter itself).
  if (d->typeField)
    d->typeField->setFocus();
  else
    d->defaultButton()->takeFocusMarked();
  return d;
}

PromptDialog *promptDialog(QWidget *context, const QString &label, const std::optional<QString> &sid,
                           const QString &title, const PromptOptions &opts,
                           std::function<void(std::optional<QString>)> onClosed) {
  auto *d = new PromptDialog(context, title, std::nullopt, 480, false);
  QVBoxLayout *v = d->bodyLayout();
  if (sid)
    v->addWidget(new HintText(::tr(QStringLiteral("Session: {id}"), {{QStringLiteral("id"), *sid}}), 12, d));
  v->addSpacing(8);
  v->addWidget(new HintText(::tr(label), 12, d));
  v->addSpacing(4);
  // The handlers below read the text through this shared function, whichever editor the branch
  // creates.
  auto text = std::make_shared<std::function<QString()>>();
  if (opts.multiline) {
    d->multi = new QPlainTextEdit(d);
    d->multi->setPlainText(opts.value);
    const int line = d->multi->fontMetrics().lineSpacing();
    // The editor is held between three and eight lines plus 16 px: a line spacing of 18 gives 70
    // to 160.
    d->multi->setMinimumHeight(line * 3 + 16);
    d->multi->setMaximumHeight(line * 8 + 16);
    v->addWidget(d->multi);
    *text = [d] { return d->multi->toPlainText(); };
  } else {
    d->line = new QLineEdit(opts.value, d);
    v->addWidget(d->line);
    *text = [d] { return d->line->text(); };
  }
  auto *row = static_cast<QHBoxLayout *>(d->buttonRow()->layout());
  d->cancelButton = new AppButton(::tr(QStringLiteral("Cancel")), [] { return AppButtons::themeText(); }, d->buttonRow());
  d->okButton = new AppButton(::tr(QStringLiteral("OK")), [] { return AppButtons::themeFilled(); }, d->buttonRow());
  row->addWidget(d->cancelButton);
  row->addWidget(d->okButton);
  d->setDefaultButton(d->okButton);
  // Carries the text from the accepting handler to the closedWith handler. It must be filled
  // before finish(), which emits closedWith before it returns.
  auto result = std::make_shared<std::optional<QString>>();
  QObject::connect(d->cancelButton, &QAbstractButton::clicked, d, [d] { d->finish(QDialog::Rejected); });
  QObject::connect(d->okButton, &QAbstractButton::clicked, d, [d, text, result] {
    *result = promptResult((*text)());
    d->finish(QDialog::Accepted);
  });
  // Return accepts in the single-line field; in the multi-line editor it starts a new line, so
  // there the OK button accepts.
  if (d->line)
    QObject::connect(d->line, &QLineEdit::returnPressed, d, [d, text, result] {
      *result = promptResult((*text)());
      d->finish(QDialog::Accepted);
    });
  d->onOutsideClick = [d] { d->finish(QDialog::Rejected); };
  // Any way of closing other than acceptance reports nullopt, whatever was typed.
  QObject::connect(d, &ModalDialog::closedWith, d, [onClosed, result](int r) {
    if (onClosed)
      onClosed(r == QDialog::Accepted ? *result : std::nullopt);
  });
  d->show();
  if (d->line)
    d->line->setFocus();
  else
    d->multi->setFocus();
  return d;
}
