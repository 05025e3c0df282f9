/*
 * Shows a card for each live agent, gathers ticks, roles and instructions, and posts them as one
 * batch. Ticks and roles are held in SendBackForm's m_values: the card callbacks and the selection
 * buttons change it, then sync() writes it back to the cards. Instructions stay in the editors
 * until values() copies them out at submit. sendBackBody then checks and builds the request, and
 * postFromForm sends it. The list of agents is fixed at opening, but the current state is asked
 * again at submit, to catch agents released meanwhile.
 */
#include "ui/teams/agent_dialogs/send_back_dialog.h"

#include "core/app_controller.h"
#include "core/model/dashboard_state.h"
#include "core/text/format.h"
#include "core/text/i18n.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/fields.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/style.h"
#include "ui/kit/widgets.h"
#include "ui/teams/agent_dialogs/form_fit.h"
#include "ui/teams/agent_dialogs/form_keys.h"
#include "ui/teams/agent_dialogs/form_post.h"
#include "ui/teams/fields/field_note.h"
#include "ui/teams/fields/growing_text.h"
#include "ui/teams/fields/indicator_tone.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {
QString textOf(const Slot &slot, const char *key) {
  const QJsonValue v = slot.value(QLatin1String(key));
  return v.isString() ? v.toString() : QString();
}

// An agent without a stored type is labelled claude, the same default that settingsBody uses.
QString typeOf(const Slot &slot) {
  const QString t = textOf(slot, "agent_type");
  return t.isEmpty() ? QStringLiteral("claude") : t;
}
} // namespace

namespace {
// A one-pixel divider in the theme's border colour.
class Rule : public QWidget {
public:
  explicit Rule(QWidget *parent) : QWidget(parent) { setFixedHeight(1); }

protected:
  void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), theme().border); }
};
} // namespace

// One agent: its tick, name, role and state, and while ticked its new role and instructions.
// Framed in the primary colour while ticked.
class SendBackCard : public QWidget {
public:
  // The card reports ticks and role picks through the two callbacks and leaves the decision to the
  // form, which answers through setTicked() and the pick's setValue().
  SendBackCard(const Slot &slot, const QString &role, std::function<void(bool)> onTick,
               std::function<void(const QString &)> onRole, QWidget *parent)
      : QWidget(parent) {
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(12, 10, 12, 10);
    v->setSpacing(6);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    const QString display = textOf(slot, "display_name");
    const QFont f = uiFont(13.5, 600);
    // A check box takes "&" as the mark of its shortcut letter; the name's own stays as written.
    check = new QCheckBox(display.isEmpty() ? QStringLiteral("Slot %1").arg(slot.id())
                                            : inlineName(display, f).replace(u'&', QStringLiteral("&&")),
                          this);
    check->setFont(f);
    toneIndicator(check);
    // toggled also fires when code changes the tick, which is why setTicked() blocks signals.
    connect(check, &QCheckBox::toggled, this, [onTick](bool on) { onTick(on); });
    head->addWidget(check);
    const QString currentRole = textOf(slot, "role");
    auto *meta = new FieldNote(QStringLiteral("  (") +
                                   (currentRole.isEmpty() ? ::tr(QStringLiteral("no role")) : inlineName(currentRole)) +
                                   QStringLiteral(" · ") + typeOf(slot) + QStringLiteral(")"),
                               12.5, this);
    meta->setWordWrap(false);
    // The stretch gives this note the spare width, which puts the badge at the right edge.
    head->addWidget(meta, 1);
    head->addWidget(taskBadge(slot.taskState(), this), 0, Qt::AlignVCenter);
    v->addLayout(head);

    // Holds all that shows just for a ticked agent, so setTicked() can show or hide it as one. The
    // form's first sync() sets its starting visibility.
    details = new QWidget(this);
    auto *d = new QVBoxLayout(details);
    d->setContentsMargins(0, 6, 0, 0);
    d->setSpacing(4);
    d->addWidget(new Rule(details));
    // The callback gets the item's value, the untranslated role name or "" for keep, not the label
    // shown.
    pick = new Pick(role, sendBackRoles(), [onRole](const QVariant &value) { onRole(value.toString()); });
    d->addWidget(new FieldRow(QStringLiteral("Role"), boxed(pick), {}, details));
    feedback = new GrowingText(3, 6, QStringLiteral("What should this agent do? (e.g. Focus on revising innovation points...)"),
                               details);
    d->addWidget(new FieldRow(QStringLiteral("Task instructions / Feedback"), feedback, {}, details));
    v->addWidget(details);
    // The frame reads its colours while painting, so a repaint is enough after a theme change.
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] { update(); });
  }

  void setTicked(bool on) {
    if (check->isChecked() != on) {
      // Without the block, setChecked() would emit toggled and call setSelected(), which would
      // start sync() again while sync() is still walking the cards.
      const QSignalBlocker block(check);
      check->setChecked(on);
    }
    // This has to happen before the details are hidden: Qt moves the focus away from a widget that
    // gets hidden, possibly to another card.
    if (!on && details->isAncestorOf(QApplication::focusWidget()))
      check->setFocus(Qt::OtherFocusReason);   // the focus stays on this agent's card
    details->setVisible(on);
    // The frame's colour and width depend on the tick, so the card has to be painted again.
    update();
  }

  QCheckBox *check;
  QWidget *details;
  Pick *pick;
  GrowingText *feedback;

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(check->isChecked() ? theme().primary : theme().border, check->isChecked() ? 1.5 : 1));
    p.setBrush(Qt::NoBrush);
    // The pen is centred on the path, so at width 1.5 it reaches 0.75 outwards. The inset of 1
    // keeps that within the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
  }
};

// The order matters: m_values is filled first because each card takes its starting role from it,
// and sync() comes last, when all the cards are in m_cards.
SendBackForm::SendBackForm(AppController *app, const QString &sessionId, const QList<Slot> &live,
                           std::optional<qint64> slotId, FormDialog *dialog)
    : QWidget(dialog), m_app(app), m_sid(sessionId), m_live(live), m_workers(sendBackWorkers(live)) {
  m_values.selection = initialSendBackSelection(live, slotId);
  for (const Slot &s : live) {
    // A role outside the choices starts at "": an agent whose role is "Lead" opens on "Keep
    // current role".
    m_values.roles.insert(s.id(), sendBackRoleChoice(textOf(s, "role")));
    m_values.feedback.insert(s.id(), QString());
  }

  auto *v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(8);
  auto *intro = new QHBoxLayout;
  intro->setSpacing(8);
  auto *line = new FieldNote(::tr(QStringLiteral("Select agents to send back, update their roles, and assign new tasks:")),
                             13, this);
  intro->addWidget(line, 1);
  // The text is translated in here, so the calls below pass the English source.
  auto button = [this](const QString &text, std::function<void()> run) {
    auto *b = new AppButton(::tr(text), [] {
      ButtonStyle s = AppButtons::themeOutlined();
      s.fontSize = 12.5;
      s.letterSpacing = 0.2;
      s.padding = {10, 6, 10, 6};
      return s;
    }, this);
    connect(b, &QAbstractButton::clicked, this, [run] { run(); });
    return b;
  };
  intro->addWidget(button(QStringLiteral("Select all"), [this] { selectAll(); }));
  intro->addWidget(button(QStringLiteral("Workers only"), [this] { selectWorkers(); }));
  intro->addWidget(button(QStringLiteral("Clear"), [this] { clearSelection(); }));
  v->addLayout(intro);

  for (const Slot &s : live) {
    // The callbacks run after the constructor has returned, so they capture the id by value and
    // not the loop's reference.
    const qint64 id = s.id();
    auto *card = new SendBackCard(
        s, m_values.roles.value(id), [this, id](bool on) { setSelected(id, on); },
        [this, id](const QString &role) { setRoleChoice(id, role); }, this);
    m_cards.insert(id, card);
    v->addWidget(card);
  }

  QString note = ::tr(QStringLiteral("Unselected agents remain unchanged. Selected agents are moved to <b>addressing "
                                     "feedback</b> and immediately awakened."));
  // The marks are part of the translation key, so they are removed after the lookup; removing them
  // first would miss the translation.
  note.remove(QStringLiteral("<b>")).remove(QStringLiteral("</b>"));
  v->addWidget(new FieldNote(note, 12, this));
  sync();
}

// An id without a card is ignored, which keeps the selection within the agents listed at opening.
void SendBackForm::setSelected(qint64 slotId, bool on) {
  if (!m_cards.contains(slotId))
    return;
  if (on)
    m_values.selection.insert(slotId);
  else
    m_values.selection.remove(slotId);
  sync();
}

void SendBackForm::selectAll() {
  for (const Slot &s : m_live)
    m_values.selection.insert(s.id());
  sync();
}

// Replaces the selection instead of adding to it: with workers 3 and 7, a selection of {5} becomes
// {3, 7}. Without workers it becomes empty, with no fallback to the first agent as there is at
// opening.
void SendBackForm::selectWorkers() {
  m_values.selection = QSet<qint64>(m_workers.begin(), m_workers.end());
  sync();
}

// Just the ticks go. Picked roles and typed instructions are kept, and show again when the agent
// is ticked again.
void SendBackForm::clearSelection() {
  m_values.selection.clear();
  sync();
}

void SendBackForm::setRoleChoice(qint64 slotId, const QString &role) {
  m_values.roles.insert(slotId, role);
  sync();
}

// Gives null for an id without a card, as do rolePick() and feedbackEdit(), so callers test the
// result.
QCheckBox *SendBackForm::checkBox(qint64 slotId) const {
  const auto *c = m_cards.value(slotId);
  return c ? c->check : nullptr;
}

Pick *SendBackForm::rolePick(qint64 slotId) const {
  const auto *c = m_cards.value(slotId);
  return c ? c->pick : nullptr;
}

GrowingText *SendBackForm::feedbackEdit(qint64 slotId) const {
  const auto *c = m_cards.value(slotId);
  return c ? c->feedback : nullptr;
}

bool SendBackForm::detailsShown(qint64 slotId) const {
  const auto *c = m_cards.value(slotId);
  // isHidden() reads the widget's own flag, so the answer holds even before the dialog is on
  // screen, when isVisible() would be false.
  return c && !c->details->isHidden();
}

// Works one way, from m_values to the cards, so every change to the ticks or roles has to end with
// this call. Instructions are left out, which leaves the text being typed alone.
void SendBackForm::sync() {
  for (auto it = m_cards.constBegin(); it != m_cards.constEnd(); ++it) {
    it.value()->setTicked(m_values.selection.contains(it.key()));
    it.value()->pick->setValue(m_values.roles.value(it.key()));
  }
}

// Copies the text of every card, ticked or not; sendBackBody reads those of the selected agents.
SendBackValues SendBackForm::values() const {
  SendBackValues out = m_values;
  for (auto it = m_cards.constBegin(); it != m_cards.constEnd(); ++it)
    out.feedback.insert(it.key(), it.value()->feedback->text());
  return out;
}

void SendBackForm::submit(FormReply reply) {
  // The liveness check captures this guarded pointer and a copy of the session id, and does not
  // need the form itself.
  QPointer<AppController> app(m_app);
  const QString sid = m_sid;
  // An agent released since the dialog opened is not woken again behind the person's back.
  auto stillLive = [app, sid](qint64 id) {
    if (!app || !app->state() || app->state()->sessionId() != sid)
      return true;   // another session is shown: the backend decides
    const auto slot = app->state()->slotById(id);
    // An agent that is no longer in the state at all counts as released too.
    return slot && !slot->released();
  };
  const FormBody b = sendBackBody(m_sid, m_live, values(), stillLive);
  // A refused form posts nothing; the reply carries the reason.
  if (!b.ok()) {
    reply.reject(b.error);
    return;
  }
  postFromForm(m_app, QStringLiteral("agents/batch-sendback"), b.body, QStringLiteral("Sent back"), reply);
}

void sendBackDialog(QWidget *context, AppController *app, const QString &sessionId, std::optional<qint64> slotId,
                    std::function<void(FormDialog *)> opened) {
  QList<Slot> live;
  // The agents of the session the dialog is for; another session's state offers none.
  if (const auto state = app->state(); state && state->sessionId() == sessionId)
    live = state->liveSlots();
  // Also reached when the app has no state or shows another session.
  if (live.isEmpty()) {
    app->toast(::tr(QStringLiteral("No live agents to send back")), ToastKind::Warn);
    // The callback runs in this case too, so `opened` has to accept a null dialog.
    if (opened)
      opened(nullptr);
    return;
  }
  FormOptions opts;
  opts.sub = sessionId;
  opts.danger = true;
  opts.wide = true;
  SendBackForm *form = nullptr;
  // The callback fills `form` by reference and must have run when formDialog returns, since the
  // lines below use it.
  FormDialog *d = formDialog(
      context,
      [&](FormDialog *dialog) {
        form = new SendBackForm(app, sessionId, live, slotId, dialog);
        return form;
      },
      {}, QStringLiteral("Send back selected"), QStringLiteral("Send back for revision"), opts);
  QPointer<SendBackForm> f(form);
  d->onSubmit = [f](FormReply reply) {
    if (f)
      f->submit(reply);
  };
  submitOnEnter(d, form);
  fitToContent(d);
  // The first agent's box gets the focus whether or not it is ticked, even when `slotId` names
  // another agent.
  if (QCheckBox *first = form->checkBox(live.first().id()))
    first->setFocus(Qt::OtherFocusReason);
  if (opened)
    opened(d);
}
