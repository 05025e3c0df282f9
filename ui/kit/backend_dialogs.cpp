/*
 * Builds the small backend tools: a live log with stop and restart, the broker's status form, and
 * the reading and saving of the proxy setting. Log lines travel from the supervisor's signal into
 * a pending list, and a short timer then writes them to the document in one edit. The log dialog
 * derives its buttons from the backend's state plus two busy flags of its own, and recomputes them
 * on each signal. Broker and proxy calls are asynchronous, so their callbacks hold guarded
 * pointers and check them before touching the interface.
 */
#include "ui/kit/backend_dialogs.h"

#include "core/net/api_client.h"
#include "core/model/dashboard_state.h"
#include "core/text/i18n.h"
#include "core/backend/local_backend.h"
#include "ui/kit/fields.h"
#include "ui/kit/focus_guard.h"
#include "ui/kit/focus_ring.h"
#include "ui/kit/style.h"
#include "ui/kit/widgets.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

#include <cmath>
#include <limits>
#include <memory>

namespace {

// Closer to the end than this, the log keeps following new lines.
constexpr int kFollowPx = 80;
// New lines are gathered for about one frame, so a burst of output costs one edit and one paint.
constexpr int kFlushMs = 16;
// Used twice, as the dialog's body width and as the fixed width of the log frame, so the two have
// to change together.
constexpr int kLogWidth = 820;
constexpr int kLogHeight = 480;

QString dashText() { return QStringLiteral("—"); }

// The rounded block behind the log, in the colour of the kit's monospace blocks. While the log
// holds the focus from the keyboard the block shows the focus ring: the log's caret alone blinks,
// and in a long log it stands out of view at the top.
class LogFrame : public ThemedWidget {
public:
  // Adding the child to the layout makes this frame its parent, so the raw m_child pointer stays
  // valid for as long as the frame paints.
  LogFrame(QWidget *child, QWidget *parent) : ThemedWidget(parent), m_child(child) {
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(8, 8, 4, 8);
    l->addWidget(child);
    child->installEventFilter(this);
  }

protected:
  // Watches the child's focus without consuming the event, which goes on to the base class and
  // then to the log itself. Gaining focus by mouse leaves the ring off, and losing focus clears it
  // whatever the reason.
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (watched == m_child && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
      const auto *focus = static_cast<QFocusEvent *>(event);
      m_ring = event->type() == QEvent::FocusIn && keyboardFocusReason(focus->reason());
      update();
    }
    return ThemedWidget::eventFilter(watched, event);
  }
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(theme().container);
    p.drawRoundedRect(QRectF(rect()), 6, 6);
    // The flag remembers how the focus came; hasFocus() confirms at paint time that the child
    // still holds it.
    if (m_ring && m_child->hasFocus())
      paintFocusRing(p, QRectF(rect()), 6);
  }

private:
  QWidget *m_child;
  bool m_ring = false;
};

// A value of a status row: plain text in the body size, optionally selectable.
class ValueText : public QLabel {
public:
  ValueText(const QString &text, bool selectable, QWidget *parent = nullptr) : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    if (selectable)
      setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    restyle();
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] { restyle(); });
  }

private:
  // Font and palette are copied into the label, so they go stale when the theme changes. The
  // constructor calls this once and again on each change signal.
  void restyle() {
    setFont(uiFont(13.5));
    QPalette p = palette();
    p.setColor(QPalette::WindowText, theme().text);
    setPalette(p);
  }
};

// A row value with 10 above it, so that it lines up with the row's label.
QWidget *spaced(QWidget *value) {
  auto *box = new QWidget;
  auto *l = new QVBoxLayout(box);
  l->setContentsMargins(0, 10, 0, 0);
  l->setSpacing(0);
  l->addWidget(value);
  return box;
}

// The word gets an object name of its own, because the caller names the box around it; both can
// then be found separately.
QWidget *statusValue(bool alive) {
  auto *box = new QWidget;
  auto *l = new QHBoxLayout(box);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(6);
  l->addWidget(new Dot(alive ? StatusColor::green() : StatusColor::red(), 8), 0, Qt::AlignVCenter);
  auto *word = new ValueText(alive ? ::tr(QStringLiteral("running")) : ::tr(QStringLiteral("not running")), false);
  word->setObjectName(QStringLiteral("brokerStatusWord"));
  l->addWidget(word, 0, Qt::AlignVCenter);
  l->addStretch(1);
  return box;
}

QString notConnected() { return QStringLiteral("Not connected to the dashboard server"); }

// GET through the controller's client. Exactly one callback runs while the controller lives,
// also when a new connection closes this client before the answer came.
void getOnce(AppController *app, const QString &path, std::function<void(const QJsonValue &)> onValue,
             std::function<void(const QString &)> onError) {
  ApiClient *api = app->api();
  if (!api) {
    onError(notConnected());
    return;
  }
  // Shared by the three callbacks, which outlive this function. Each sets it before calling out,
  // so a reply destroyed while a callback is still running cannot report a second result.
  auto delivered = std::make_shared<bool>(false);
  ApiReply *reply = api->get(path);
  reply->then(
      app,
      [delivered, onValue](const QJsonValue &v) {
        *delivered = true;
        onValue(v);
      },
      [delivered, onError](const ApiException &e) {
        *delivered = true;
        onError(e.message());
      });
  // Destruction also follows a normal answer, and then the flag makes this a no-op. With the
  // controller as context object, nothing runs once the controller is gone.
  QObject::connect(reply, &QObject::destroyed, app, [delivered, onError] {
    if (!*delivered) {
      *delivered = true;
      onError(ApiClient::unreachableText());
    }
  });
}

} // namespace

// ---- backend log view ------------------------------------------------------------------

BackendLogView::BackendLogView(LocalBackendImpl *backend, QWidget *parent) : QPlainTextEdit(parent), m_backend(backend) {
  // The application's style sheet frames text fields; this one sits in a painted block instead.
  setProperty("monoBlock", true);
  setReadOnly(true);
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  setUndoRedoEnabled(false);
  setFrameShape(QFrame::NoFrame);
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  // The document drops its first blocks beyond this count. flush() relies on the same limit to
  // work out how many blocks fell away, so the two must stay equal.
  setMaximumBlockCount(LocalBackendImpl::maxLogLines);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  viewport()->setAutoFillBackground(false);
  document()->setDocumentMargin(0);
  restyle();
  connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] { restyle(); });

  // Single shot, and enqueue() starts it only when it is idle. Steady output therefore cannot keep
  // pushing the flush back: the first waiting line sets the time for those that follow it.
  m_flushTimer.setSingleShot(true);
  m_flushTimer.setInterval(kFlushMs);
  connect(&m_flushTimer, &QTimer::timeout, this, [this] { flush(); });

  // The history is taken as one snapshot; after that the signal brings further lines one by one. A
  // null backend leaves the placeholder standing and connects nothing.
  showAll(backend ? backend->log() : QStringList());
  if (backend)
    connect(backend, &LocalBackendImpl::logAppended, this, [this](const QString &line) { enqueue(line); });
}

// The base colour is transparent so that the rounded block painted by LogFrame shows through
// behind the text.
void BackendLogView::restyle() {
  setFont(AppFonts::mono(12));
  QPalette p = palette();
  p.setColor(QPalette::Base, Qt::transparent);
  p.setColor(QPalette::Text, theme().text);
  p.setColor(QPalette::Highlight, theme().selection);
  p.setColor(QPalette::HighlightedText, theme().text);
  setPalette(p);
  viewport()->update();
}

// The placeholder is real document text, so m_placeholder has to record it. Without the flag a
// lone dash would look like a log line, and the next flush would append below it instead of
// replacing it.
void BackendLogView::showAll(const QStringList &log) {
  ++m_fullBuilds;
  m_placeholder = log.isEmpty();
  setPlainText(m_placeholder ? dashText() : log.join(QLatin1Char('\n')));
  verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void BackendLogView::showEvent(QShowEvent *e) {
  QPlainTextEdit::showEvent(e);
  // The bar's range is known only once the view has a size: open at the newest line.
  if (!m_shown) {
    // Done for the first show only, so hiding and showing the view again keeps the place the
    // person had scrolled to.
    m_shown = true;
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
  }
}

// Reads the document, so lines still waiting in m_pending are missing until the next flush.
QStringList BackendLogView::lines() const {
  if (m_placeholder)
    return {};
  QStringList out;
  out.reserve(document()->blockCount());
  for (QTextBlock b = document()->firstBlock(); b.isValid(); b = b.next())
    out.append(b.text());
  return out;
}

bool BackendLogView::atEnd() const {
  const QScrollBar *sb = verticalScrollBar();
  // At least 1, because a line height of zero would make each scroll position count as the end.
  // With 15 pixels a line, 5 lines below the view give 75 and it still follows; 6 lines give 90
  // and it stays put.
  const int lineH = std::max(1, fontMetrics().lineSpacing());
  // The bar counts lines; the rule is in pixels.
  return (sb->maximum() - sb->value()) * lineH < kFollowPx;
}

void BackendLogView::enqueue(const QString &line) {
  m_pending.append(line);
  // More than the view keeps cannot all be shown: drop the oldest before they cost anything.
  if (m_pending.size() > LocalBackendImpl::maxLogLines)
    m_pending.remove(0, m_pending.size() - LocalBackendImpl::maxLogLines);
  if (!m_flushTimer.isActive())
    m_flushTimer.start();
}

// Appends the waiting lines in one edit and then restores the reading position. A direct call
// stops the timer as well, so no second, empty run follows it.
void BackendLogView::flush() {
  m_flushTimer.stop();
  if (m_pending.isEmpty())
    return;
  QScrollBar *sb = verticalScrollBar();
  // The scroll state, the block count and the top block are read before the edit. Inserting text
  // raises the bar's maximum and may renumber blocks, so afterwards a view at the end would no
  // longer look like one.
  const bool follow = atEnd();
  // The placeholder counts as 0 because its block is reused for the first new line rather than
  // kept above it.
  const int before = m_placeholder ? 0 : document()->blockCount();
  const int top = firstVisibleBlock().blockNumber();
  const int added = int(m_pending.size());

  QTextCursor c(document());
  c.beginEditBlock();
  // Clearing the placeholder leaves one empty block that takes the first new line. Otherwise a
  // fresh block is needed, or that line would be glued to the last one shown.
  if (m_placeholder) {
    c.select(QTextCursor::Document);
    c.removeSelectedText();
  } else {
    c.movePosition(QTextCursor::End);
    c.insertBlock();
  }
  // Each line break becomes a block of its own; the document drops the oldest beyond its limit.
  c.insertText(m_pending.join(QLatin1Char('\n')));
  c.endEditBlock();
  m_pending.clear();
  m_placeholder = false;

  if (follow) {
    sb->setValue(sb->maximum());
    return;
  }
  // The person reads older lines: keep the same line at the top, even when lines before it fell away.
  const int removed = std::max(0, before + added - LocalBackendImpl::maxLogLines);
  // Blocks are renumbered from 0 after the oldest are dropped. With a limit of 100, for example,
  // 98 blocks plus 5 new lines drop 3, so a top block of 40 is now number 37. A top block of 2 has
  // itself fallen away, and the view goes to block 0.
  const QTextBlock keep = document()->findBlockByNumber(std::max(0, top - removed));
  // The bar counts laid-out lines, not blocks, and a wrapped block takes several, so the block
  // number itself would not do as a scroll value.
  if (keep.isValid())
    sb->setValue(keep.firstLineNumber());
}

// ---- backend log dialog ----------------------------------------------------------------

bool backendStopUseful(BackendStatus status, bool hasChild) {
  return hasChild || status == BackendStatus::Running || status == BackendStatus::External ||
         status == BackendStatus::Starting;
}

// A null controller gives a null backend. The dialog then still opens, with the placeholder as its
// log, no stop button and a disabled restart button.
BackendLogDialog::BackendLogDialog(QWidget *context, AppController *app)
    : ModalDialog(context, ::tr(QStringLiteral("Backend log")), std::nullopt, kLogWidth, false), m_app(app),
      m_backend(app ? app->backend() : nullptr) {
  m_view = new BackendLogView(m_backend);
  auto *frame = new LogFrame(m_view, this);
  frame->setFixedSize(kLogWidth, kLogHeight);
  bodyLayout()->addWidget(frame);

  auto *row = static_cast<QHBoxLayout *>(buttonRow()->layout());
  // Decided once, at opening: a backend that starts later adds no stop button here. m_stop then
  // stays null, which is why the width loop, syncButtons() and pressStop() check it.
  const BackendStatus atOpen = m_backend ? m_backend->status() : BackendStatus::Stopped;
  if (atOpen == BackendStatus::Running || atOpen == BackendStatus::External) {
    m_stop = new AppButton(::tr(QStringLiteral("Stop local backend")), [] { return AppButtons::themeText(); },
                           buttonRow());
    row->addWidget(m_stop);
    connect(m_stop, &QAbstractButton::clicked, this, [this] { pressStop(); });
  }
  m_restart = new AppButton(::tr(QStringLiteral("Restart local backend")), [] { return AppButtons::themeText(); },
                            buttonRow());
  row->addWidget(m_restart);
  connect(m_restart, &QAbstractButton::clicked, this, [this] { pressRestart(); });
  m_closeBottom = new AppButton(::tr(QStringLiteral("Close")), [] { return AppButtons::themeFilled(); }, buttonRow());
  row->addWidget(m_closeBottom);
  connect(m_closeBottom, &QAbstractButton::clicked, this, [this] { finish(QDialog::Accepted); });
  // Keep the buttons as wide as their idle labels while a progress ring replaces the text.
  for (AppButton *b : {m_stop, m_restart})
    if (b)
      b->setMinimumWidth(b->sizeHint().width());

  // The signals carry no state into the buttons; each one makes syncButtons() read the backend
  // afresh, so their order does not matter.
  if (m_backend) {
    connect(m_backend, &LocalBackendImpl::changed, this, [this] { syncButtons(); });
    connect(m_backend, &LocalBackendImpl::stopFinished, this, [this] { syncButtons(); });
    connect(m_backend, &LocalBackendImpl::startFinished, this, [this] { syncButtons(); });
  }
  onOutsideClick = [this] { finish(QDialog::Rejected); };
  syncButtons();
}

// The single place that sets the busy and enabled state of both buttons. It computes everything
// from current values, so it can be called at any time and repeatedly.
void BackendLogDialog::syncButtons() {
  const BackendStatus status = m_backend ? m_backend->status() : BackendStatus::Stopped;
  // Also true when the stop was begun outside this dialog. Both buttons are then disabled, but the
  // stop button shows no progress, since its busy state follows m_stopBusy alone.
  const bool stopping = m_stopBusy || (m_backend && m_backend->stopping());
  if (m_stop) {
    m_stop->setBusy(m_stopBusy);
    setEnabledKeepingFocus(m_stop, m_backend && !stopping && backendStopUseful(status, m_backend->hasChild()), this);
  }
  m_restart->setBusy(m_restartBusy);
  // Restart needs the controller but not a running backend, so it stays available after a stop. It
  // is held back while a start or stop is under way.
  setEnabledKeepingFocus(m_restart, m_app && !m_restartBusy && !stopping && status != BackendStatus::Starting, this);
}

// Public, so it can be called without a click; the enabled check then applies the same conditions
// as the button, and blocks a second stop during the first.
void BackendLogDialog::pressStop() {
  if (!m_stop || !m_stop->isEnabled() || !m_backend)
    return;
  // Set before stop() is called, because stopFinished may arrive inside that call. Set afterwards,
  // the flag would never be cleared and the button would stay busy.
  m_stopBusy = true;
  syncButtons();
  QPointer<BackendLogDialog> self(this);
  // stop() may settle before it returns (nothing of ours to wait for): listen first.
  connect(
      m_backend, &LocalBackendImpl::stopFinished, this,
      [self] {
        if (!self)
          return;
        self->m_stopBusy = false;
        self->syncButtons();
      },
      Qt::SingleShotConnection);
  m_backend->stop();
}

void BackendLogDialog::pressRestart() {
  if (!m_restart->isEnabled() || !m_app)
    return;
  m_restartBusy = true;
  syncButtons();
  QPointer<BackendLogDialog> self(this);
  // This callback is a plain function, not a connection tied to the dialog, so it can run after
  // the dialog is gone; the guarded pointer covers that. The busy flag is already set in case it
  // runs before the call returns.
  m_app->connect([self] {
    if (!self)
      return;
    self->m_restartBusy = false;
    self->syncButtons();
  });
}

// Hooks up the close callback before showing the dialog. show() does not wait, so the caller gets
// the dialog back while it is open and onClosed runs later, whatever the result code.
BackendLogDialog *backendLogDialog(QWidget *context, AppController *app, std::function<void()> onClosed) {
  auto *d = new BackendLogDialog(context, app);
  QObject::connect(d, &ModalDialog::closedWith, d, [onClosed](int) {
    if (onClosed)
      onClosed();
  });
  d->show();
  return d;
}

// ---- broker ----------------------------------------------------------------------------

QString brokerValueText(const QJsonValue &value) {
  switch (value.type()) {
  case QJsonValue::Null:
  case QJsonValue::Undefined:
    return dashText();
  case QJsonValue::String:
    return value.toString();
  case QJsonValue::Bool:
    return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
  case QJsonValue::Double: {
    const double d = value.toDouble();
    // Below 9.0e15 a double holds whole numbers exactly and the cast to qint64 fits, so 3.0
    // becomes "3". Other numbers keep up to 15 significant digits: 2.5 stays "2.5", and 1e16
    // becomes "1e+16".
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e15)
      return QString::number(qint64(d));
    return QString::number(d, 'g', 15);
  }
  case QJsonValue::Array:
  case QJsonValue::Object:
    break;
  }
  // Only arrays and objects get this far; they are shown as one line of JSON, such as {"a":1}.
  const QJsonDocument doc = value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
  return QString::fromUtf8(doc.toJson(QJsonDocument::Compact));
}

void brokerDialog(QWidget *context, AppController *app, std::function<void()> onClosed) {
  // Wraps the optional callback so that each way out can call it unchecked. A path that opens no
  // dialog calls it directly; otherwise the form's own closing does.
  auto closed = [onClosed] {
    if (onClosed)
      onClosed();
  };
  if (!app) {
    closed();
    return;
  }
  // The answer comes later, when the widget or the controller may already be gone, so the
  // callbacks hold guarded pointers instead of the raw ones.
  QPointer<QWidget> ctx(context);
  QPointer<AppController> appRef(app);
  auto failed = [appRef, closed](const QString &error) {
    if (appRef)
      appRef->toast(::tr(QStringLiteral("Broker status failed: {error}"), {{QStringLiteral("error"), error}}),
                    ToastKind::Error);
    closed();
  };
  getOnce(
      app, QStringLiteral("/api/broker"),
      [ctx, appRef, closed, failed](const QJsonValue &answer) {
        // A reply that arrived but has the wrong shape takes the same path as a failed request,
        // toast included.
        if (!answer.isObject()) {
          failed(QStringLiteral("The broker status is not a JSON object"));
          return;
        }
        // The person has moved on, so this ends quietly without a toast, but the caller still
        // learns that nothing is open.
        if (!ctx || !ctx->isVisible() || !appRef) {
          closed();
          return;
        }
        const QJsonObject r = answer.toObject();
        const auto state = appRef->state();
        // This count comes from the dashboard's own state, not from the broker's answer, and is 0
        // without a state. It is taken once and copied into the form, so it does not change while
        // the form is open.
        const qsizetype managed = state ? state->managedSlots().size() : 0;
        FormOptions opts;
        opts.showCancel = false;
        formDialog(
            ctx,
            [r, managed](FormDialog *) {
              auto *w = new QWidget;
              auto *v = new QVBoxLayout(w);
              v->setContentsMargins(0, 0, 0, 0);
              v->setSpacing(0);
              auto add = [v](const QString &label, QWidget *value, const QString &name) {
                // The name goes on the value itself, before spaced() wraps it in an unnamed box.
                value->setObjectName(name);
                v->addWidget(new FieldRow(label, spaced(value)));
              };
              // Comparing with a JSON true is strict: a missing field, 1 or the text "true" shows
              // as not running.
              add(QStringLiteral("Status"), statusValue(r.value(QStringLiteral("alive")) == QJsonValue(true)),
                  QStringLiteral("brokerStatus"));
              add(QStringLiteral("URL"), new ValueText(brokerValueText(r.value(QStringLiteral("url"))), true),
                  QStringLiteral("brokerUrl"));
              // Missing counts do not fail the form; each one appears as a dash inside the
              // sentence.
              add(QStringLiteral("Sessions"),
                  new ValueText(::tr(QStringLiteral("{n} ({active} active)"),
                                     {{QStringLiteral("n"), brokerValueText(r.value(QStringLiteral("sessions")))},
                                      {QStringLiteral("active"),
                                       brokerValueText(r.value(QStringLiteral("active_sessions")))}}),
                                false),
                  QStringLiteral("brokerSessions"));
              add(QStringLiteral("Peers"),
                  new ValueText(::tr(QStringLiteral("{n} registered"),
                                     {{QStringLiteral("n"), brokerValueText(r.value(QStringLiteral("peers")))}}),
                                false),
                  QStringLiteral("brokerPeers"));
              add(QStringLiteral("Current session"),
                  new ValueText(brokerValueText(r.value(QStringLiteral("current_session"))), true),
                  QStringLiteral("brokerCurrentSession"));
              add(QStringLiteral("This dashboard runs"),
                  new ValueText(::tr(QStringLiteral("{n} agent(s) of the current session"),
                                     {{QStringLiteral("n"), QString::number(managed)}}),
                                false),
                  QStringLiteral("brokerManaged"));
              return w;
            },
            [](FormReply reply) { reply.accept(); }, QStringLiteral("Close"), QStringLiteral("Broker"), opts,
            [closed](bool) { closed(); });
      },
      failed);
}

// ---- proxy -----------------------------------------------------------------------------

std::optional<ProxySetting> proxySettingFromAnswer(const QJsonValue &answer) {
  if (!answer.isObject())
    return std::nullopt;
  const QJsonObject o = answer.toObject();
  ProxySetting s;
  s.enabled = o.value(QStringLiteral("enabled")) == QJsonValue(true);
  const QJsonValue port = o.value(QStringLiteral("port"));
  // Without a port the default from ProxySetting stays, while the enabled value already read is
  // kept.
  if (port.isUndefined() || port.isNull())
    return s;
  if (!port.isDouble())
    return std::nullopt;
  // The fraction is cut first, so 7890.9 gives 7890. The range check has to come before the cast,
  // since converting a double that does not fit an int is undefined.
  const double t = std::trunc(port.toDouble());
  if (!std::isfinite(t) || t < double(std::numeric_limits<int>::min()) || t > double(std::numeric_limits<int>::max()))
    return std::nullopt;
  s.port = int(t);
  return s;
}

void loadProxySetting(AppController *app, std::function<void(std::optional<ProxySetting>)> done) {
  if (!app || !app->api()) {
    if (done)
      done(std::nullopt);
    return;
  }
  // A failed request and an unusable answer both end as an empty optional, so the caller cannot
  // tell them apart.
  app->post(QStringLiteral("proxy/get"), QJsonObject(), [done](const ActionResult &r) {
    if (done)
      done(r.ok ? proxySettingFromAnswer(r.value) : std::nullopt);
  });
}

void saveProxySetting(AppController *app, const ProxySetting &setting, ActionDone done) {
  if (!app) {
    if (done)
      done(ActionResult::failure(notConnected()));
    return;
  }
  QPointer<AppController> appRef(app);
  const QJsonObject body{{QStringLiteral("enabled"), setting.enabled}, {QStringLiteral("port"), setting.port}};
  // The setting is captured by value, so the toast describes what was sent, even if the caller's
  // copy has changed since.
  app->post(QStringLiteral("proxy/save"), body, [appRef, setting, done](const ActionResult &r) {
    if (r.ok && appRef) {
      const QVariantMap port{{QStringLiteral("port"), QString::number(setting.port)}};
      // Tested first, since whether anything listens does not matter with the proxy off. The
      // warning needs an explicit false in "listening"; an answer without that field gets the
      // plain confirmation.
      if (!setting.enabled) {
        appRef->toast(::tr(QStringLiteral("Proxy off: agents started from now on connect directly")), ToastKind::Ok);
      } else if (r.value.isObject() && r.value.toObject().value(QStringLiteral("listening")) == QJsonValue(false)) {
        appRef->toast(::tr(QStringLiteral("Proxy saved, but nothing is listening on 127.0.0.1:{port} — start your "
                                          "proxy app or check the port"),
                           port),
                      ToastKind::Warn);
      } else {
        appRef->toast(::tr(QStringLiteral("Proxy on: agents started from now on use 127.0.0.1:{port}"), port),
                      ToastKind::Ok);
      }
    }
    // Runs for success and failure alike, and also when the controller is gone and no toast could
    // be shown.
    if (done)
      done(r);
  });
}
