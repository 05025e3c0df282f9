/*
 * Builds the message box and keeps it in step with the controller. sync() is the way in for state
 * changes: it swaps drafts when the session changes, appends a queued mention, then uses revisions
 * and a fingerprint to decide whether syncControls() has to touch the widgets. Typing starts a
 * timer that ends in flushDraft(), and send() posts the text and trims the field once an answer
 * arrives. m_pendingKey ties waiting text to its session, so a flush has to come before the field
 * is refilled. m_loading marks refills made by code, which must not count as typing.
 */
#include "ui/work/chat/composer.h"

#include "core/app_controller.h"
#include "core/model/dashboard_state.h"
#include "core/model/json_coerce.h"
#include "core/text/i18n.h"
#include "ui/kit/dropdown.h"
#include "ui/kit/focus_guard.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/style.h"
#include "ui/kit/toast_host.h"
#include "ui/kit/tour_keys.h"
#include "ui/kit/widgets.h"
#include "ui/work/chat/composer_input.h"
#include "ui/work/chat/composer_logic.h"
#include "ui/work/chat/style_chat.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {
// Counted from the last edit, because each change restarts the timer.
constexpr int draftPauseMs = 500;
} // namespace

// The addressee's status: one line, cut with an ellipsis.
class StatusLabel : public QWidget
{
public:
    explicit StatusLabel(QWidget *parent = nullptr) : QWidget(parent)
    {
        // The ignored horizontal policy lets the row size this label freely, so a long status
        // can't push the other controls aside.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setMinimumWidth(20);
    }
    void setText(const QString &text)
    {
        // syncControls() sets the text on every pass, so an equal text returns before the tooltip
        // and the repaint.
        if (text == m_text)
            return;
        m_text = text;
        setToolTip(plainToolTip(text));
        update();
    }
    const QString &text() const { return m_text; }
    QSize sizeHint() const override { return {80, 20}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setFont(uiFont(12));
        p.setPen(theme().hint);
        // The cut is worked out at paint time from the current width, so a resize needs no extra
        // step. The tooltip holds the full text.
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(p.font()).elidedText(m_text, Qt::ElideRight, width()));
    }

private:
    QString m_text;
};

Composer::Composer(AppController *app, std::function<void()> onSent, QWidget *parent)
    : QWidget(parent), m_app(app), m_onSent(std::move(onSent))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 8, 12, 12);
    // Only a container for the layout: its border and fill are drawn by paintEvent() from its
    // geometry.
    m_box = new QWidget;
    outer->addWidget(m_box);
    // A toast never covers the box the person writes in, nor its buttons.
    ToastHost::keepClear(m_box);
    TourKeys::composer.attach(this);

    auto *col = new QVBoxLayout(m_box);
    // One pixel on each side keeps the children off the border line that runs along the edge of
    // m_box.
    col->setContentsMargins(1, 1, 1, 1);
    col->setSpacing(0);

    m_addresseeRow = new QHBoxLayout;
    m_addresseeRow->setContentsMargins(12, 6, 6, 0);
    m_addresseeRow->setSpacing(0);
    m_to = new QLabel;
    m_to->setTextFormat(Qt::PlainText);
    m_addresseeRow->addWidget(m_to);
    m_addresseeRow->addSpacing(8);
    // Made here, before the controls that follow it on screen, so that Tab meets it in that
    // order; rebuildPick only changes its choices.
    m_pick = new Pick(QStringLiteral("all"), {}, [this](const QVariant &v) {
        // An invalid or empty choice counts as everyone. The controller gets the target before
        // sync() runs, since sync() reads it back from there and notices the change by comparing
        // it with m_seen.
        const QString target = v.isValid() ? v.toString() : QStringLiteral("all");
        if (m_app)
            m_app->setChatTargetQuietly(target.isEmpty() ? QStringLiteral("all") : target);
        sync();
    });
    m_pick->setMaximumWidth(200);
    TourKeys::chatTo.attach(m_pick);
    // The picker and the status share the spare width two to one, until the picker reaches its
    // maximum of 200.
    m_addresseeRow->addWidget(m_pick, 2);
    m_addresseeRow->addSpacing(8);
    m_status = new StatusLabel;
    m_addresseeRow->addWidget(m_status, 1);
    m_interruptBox = new QCheckBox;
    m_interruptBox->setFont(uiFont(12.5));
    // The choice lives in m_interrupt: send() reads it there, and syncControls() writes it back to
    // the box.
    connect(m_interruptBox, &QCheckBox::toggled, this, [this](bool on) { m_interrupt = on; });
    m_addresseeRow->addWidget(m_interruptBox);
    m_addresseeRow->addStretch(0);
    m_quick = new GlassDropdownButton;
    m_quickLabel = new QLabel;
    m_quickLabel->setTextFormat(Qt::PlainText);
    m_quickLabel->setFont(uiFont(12.5));
    m_quick->setChild(m_quickLabel);
    m_quick->setPadding(QMargins(6, 6, 6, 6));
    m_quick->setMenuWidth(260);
    m_quick->setItemHeight(32);
    m_quick->setOnChanged([this](const QVariant &v) { chooseQuick(v.toString()); });
    TourKeys::chatQuick.attach(m_quick);
    m_addresseeRow->addWidget(m_quick);
    col->addLayout(m_addresseeRow);

    auto *inputRow = new QHBoxLayout;
    inputRow->setContentsMargins(0, 0, 0, 0);
    inputRow->setSpacing(0);
    m_input = new ComposerInput;
    m_input->setObjectName(QStringLiteral("composerInput"));
    TourKeys::chatInput.attach(m_input);
    inputRow->addWidget(m_input, 1, Qt::AlignBottom);
    m_send = new AppButton(QString(), [] { return AppButtons::sendButton(themeIsDark()); });
    m_send->setIconName(QStringLiteral("send"));
    TourKeys::chatSend.attach(m_send);
    connect(m_send, &QAbstractButton::clicked, this, [this] { send(); });
    auto *sendBox = new QVBoxLayout;
    sendBox->setContentsMargins(8, 8, 8, 8);
    sendBox->addWidget(m_send);
    inputRow->addLayout(sendBox);
    inputRow->setAlignment(sendBox, Qt::AlignBottom);
    col->addLayout(inputRow);

    // Single shot, so one pause in typing leads to one save.
    m_draftTimer.setSingleShot(true);
    m_draftTimer.setInterval(draftPauseMs);
    connect(&m_draftTimer, &QTimer::timeout, this, [this] { flushDraft(); });
    connect(m_input, &QPlainTextEdit::textChanged, this, [this] { onTextChanged(); });
    connect(m_input, &ComposerInput::submitRequested, this, [this] { send(); });
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] { restyle(); });
    if (m_app) {
        connect(m_app, &AppController::composerFocusRequested, this, [this] {
            // Syncing first puts a mention that is already queued into the field before the focus
            // arrives there.
            sync();
            m_input->setFocus(Qt::OtherFocusReason);
        });
    }
    // m_lang starts empty, so the first sync() that finds a state and a set language also fills in
    // the translated texts.
    restyle();
    sync();
}

Composer::~Composer()
{
    // Saves what was typed within the last half second. The field can still be read, because
    // QWidget deletes its children only after this body. The controller is used here too, so it
    // has to outlive the composer.
    flushDraft();
}

void Composer::restyle()
{
    // Each palette is copied from its widget, changed in the roles named here and set again, so
    // the other roles stay as they were. The closing update() redraws the box, whose colours
    // paintEvent() takes from the theme.
    const Theme &t = theme();
    QPalette pal = m_to->palette();
    pal.setColor(QPalette::WindowText, t.hint);
    m_to->setPalette(pal);
    m_to->setFont(uiFont(12.5));
    QPalette quickPal = m_quickLabel->palette();
    quickPal.setColor(QPalette::WindowText, t.text);
    m_quickLabel->setPalette(quickPal);
    QPalette inputPal = m_input->palette();
    inputPal.setColor(QPalette::Text, t.text);
    inputPal.setColor(QPalette::PlaceholderText, t.hint);
    inputPal.setColor(QPalette::Highlight, t.selection);
    inputPal.setColor(QPalette::HighlightedText, t.text);
    m_input->setPalette(inputPal);
    update();
}

void Composer::retranslate()
{
    m_lang = appLang();
    m_to->setText(::tr(QStringLiteral("To")));
    m_interruptBox->setText(::tr(QStringLiteral("Interrupt")));
    m_interruptBox->setToolTip(::tr(QStringLiteral("Stop what this agent is doing so it answers you first")).toHtmlEscaped());
    m_quickLabel->setText(QStringLiteral("⚡ ") + ::tr(QStringLiteral("Quick")));
    m_quick->setTooltipText(::tr(QStringLiteral("Quick messages")).toHtmlEscaped());
    QList<GlassDropdownItem> items;
    for (const QString &q : composer::quickMessages())
    {
        // The value stays the English source and only the label is translated. chooseQuick()
        // translates the value again when it is picked.
        GlassDropdownItem item;
        item.value = q;
        item.label = ::tr(q);
        items.append(item);
    }
    m_quick->setItems(items);
    m_input->setHint(::tr(QStringLiteral("Message the team… (Enter to send, Shift+Enter for a new line)")));
    m_send->setToolTip(::tr(QStringLiteral("Send")));
    // The picker's "Everyone" is translated as well, so the signature is dropped to force a
    // refill, and m_seen is dropped so that sync() can't return early.
    m_pickSignature.clear();
    m_seen.reset();
}

// Needs a controller with a state; the callers check both before they get here.
void Composer::rebuildPick()
{
    const auto &state = m_app->state();
    // The signature spells out all that the choices show, beginning with the language. With
    // language "en" and a live slot 3 labelled "Ana · tester" it reads "en|3:Ana · tester".
    QString signature = appLang();
    QList<PickItem> items{{QStringLiteral("all"), ::tr(QStringLiteral("Everyone"))}};
    for (const Slot &s : state->liveSlots()) {
        QString label = inlineName(s.name());
        if (const auto role = optText(s.json(), QLatin1String("role")); role && !role->isEmpty())
            label += QStringLiteral(" · ") + inlineName(*role);
        items.append({QString::number(s.id()), label});
        signature += u'|' + QString::number(s.id()) + u':' + label;
    }
    const QString value = composer::resolvedTarget(*state, m_app->chatTarget());
    // With the same choices only the selected value can differ, and it is set only when it does.
    // The list is left alone, so a push doesn't refill it while the person is using it.
    if (signature == m_pickSignature && m_pick) {
        if (m_pick->value().toString() != value)
            m_pick->setValue(value);
        return;
    }
    m_pickSignature = signature;
    // The same picker with other choices: its focus and its place in the Tab order stay.
    m_pick->setItems(items);
    m_pick->setValue(value);
}

bool Composer::archived() const
{
    const auto &state = m_app ? m_app->state() : nullptr;
    // A session without a status counts as active, and with no controller, state or session the
    // answer is false.
    return state && state->session() && textOr(state->session()->json(), QLatin1String("status"), QStringLiteral("active"))
        == QLatin1String("archived");
}

void Composer::sync()
{
    // Without a state the field and the controls stay as they are.
    if (!m_app || !m_app->state())
        return;
    const DashboardState &state = *m_app->state();
    if (m_lang != appLang())
        retranslate();
    const std::optional<QString> sid = state.sessionId();
    if (sid != m_sessionId) {
        // What was typed belongs to the session it was typed in.
        flushDraft();
        // The flush had to come first: it reads the field, which until now held the old session's
        // text.
        m_sessionId = sid;
        // Keeps onTextChanged() from taking the loaded draft for typing and scheduling a save.
        // Without a session the field is emptied.
        m_loading = true;
        m_input->setPlainText(sid ? m_app->draft(composer::draftKey(*sid)).value_or(QString()) : QString());
        m_input->moveCursor(QTextCursor::End);
        m_loading = false;
    }
    // This follows the session switch, so the mention joins the draft just loaded. m_loading is
    // off, so the insertion counts as typing and is saved like any other edit.
    if (const auto mention = m_app->takePendingMention()) {
        const QString before = m_input->toPlainText();
        const composer::Insertion ins = composer::appendMention(before, *mention);
        // Only the appended piece goes in, at the end: a selection is left as typed (not
        // replaced) and the field's undo history stays.
        QTextCursor c = m_input->textCursor();
        c.movePosition(QTextCursor::End);
        // With "hi" in the field and the mention "@Bo", ins.text is "hi @Bo " and the part from
        // position 2, " @Bo ", is inserted.
        c.insertText(ins.text.mid(before.size()));
        m_input->setTextCursor(c);
    }
    const Revisions &rev = m_app->revisions();
    // The fingerprint stays 0 for now. It is worked out only if this first, cheaper comparison of
    // revisions and target finds a difference.
    Seen seen{rev.slotsPeers, rev.sessionInfo, rev.flags, m_app->chatTarget(), 0};
    // Sections left alone by the push (or changed only where the composer does not look): nothing to do.
    if (m_seen && m_seen->slotsPeers == seen.slotsPeers && m_seen->sessionInfo == seen.sessionInfo
        && m_seen->flags == seen.flags && m_seen->target == seen.target)
        return;
    // A target whose slot is gone or released turns into "all". It is written back to the
    // controller, and seen.target follows, or the next sync() would take the correction for a new
    // change.
    const QString resolved = composer::resolvedTarget(state, m_app->chatTarget());
    if (resolved != m_app->chatTarget()) {
        m_app->setChatTargetQuietly(resolved);
        seen.target = resolved;
    }
    // Taken after the correction above, because the fingerprint reads the target from the
    // controller.
    seen.fingerprint = controlsFingerprint();
    // The revisions moved but nothing on show did. Storing the new ones lets the next sync() stop
    // at the first comparison.
    if (m_seen && m_seen->fingerprint == seen.fingerprint && m_seen->target == seen.target) {
        m_seen = seen;
        return;
    }
    m_seen = seen;
    syncControls();
}

// Must cover what syncControls() shows: a value that is displayed but not hashed here would go
// stale when it alone changes.
size_t Composer::controlsFingerprint() const
{
    const DashboardState &state = *m_app->state();
    const QString target = m_app->chatTarget();
    const std::optional<qint64> targetId = target == QLatin1String("all") ? std::nullopt : parseIntText(target);
    size_t h = qHashMulti(0, appLang(), state.qaMode(), archived(), m_sending);
    for (const Slot &s : state.slots()) {
        // The picker's label, the online count, and the addressee's state line.
        const QJsonObject &j = s.json();
        h = qHashMulti(h, s.id(), s.name(), textOr(j, QLatin1String("role")), s.released(), s.online(),
                       coerceBool(s.value(QLatin1String("paused"))));
        // Only the addressee's task state is on show, so with slot 4 addressed a new task state of
        // slot 5 leaves the hash as it is.
        if (targetId && *targetId == s.id())
            h = qHashMulti(h, s.taskState());
    }
    return h;
}

// Brings the widgets up to date without the comparisons of sync(). send() calls it directly when
// m_sending flips, which no revision reports. It needs a controller with a state.
void Composer::syncControls()
{
    ++m_controlSyncs;
    const DashboardState &state = *m_app->state();
    rebuildPick();
    const QString target = m_app->chatTarget();
    m_status->setText(composer::addresseeStatus(state, target));
    const bool shown = composer::interruptShown(state, target);
    // isVisibleTo() gives the box's own setting even while the whole composer is hidden;
    // isVisible() would then be false whatever the setting.
    if (m_interruptBox->isVisibleTo(this) != shown)
        m_interruptBox->setVisible(shown);
    if (m_interruptBox->isChecked() != m_interrupt) {
        // The box follows m_interrupt here, so its toggled signal is held back while it is set.
        const QSignalBlocker block(m_interruptBox);
        m_interruptBox->setChecked(m_interrupt);
    }
    m_send->setBusy(m_sending);
    // The focus of a Send pressed by the keyboard goes to the text, where the next message is typed.
    setEnabledKeepingFocus(m_send, !m_sending && !archived(), m_input);
}

QString Composer::statusText() const
{
    return m_status->text();
}

void Composer::onTextChanged()
{
    // Text set by code isn't a draft to save, and without a session there is no key to save it
    // under.
    if (m_loading || !m_sessionId)
        return;
    // The key is fixed at the time of typing, so a later flush doesn't depend on which session is
    // current by then.
    m_pendingKey = composer::draftKey(*m_sessionId);
    m_draftTimer.start();
}

void Composer::flushDraft()
{
    // Stopped first, so a flush made early isn't followed by the timer's own. With nothing pending
    // the call ends without a write.
    m_draftTimer.stop();
    if (!m_pendingKey || !m_app)
        return;
    // The pending key is cleared before the save, so a nested call would find nothing left to
    // write.
    const QString key = *std::exchange(m_pendingKey, std::nullopt);
    m_app->saveDraft(key, m_input->toPlainText());
}

void Composer::chooseQuick(const QString &english)
{
    // Replaces the whole field and sends nothing, so the person can still edit. m_loading stays
    // off, which makes the text a draft like typed text.
    m_input->setPlainText(::tr(english));
    m_input->moveCursor(QTextCursor::End);
    m_input->setFocus(Qt::OtherFocusReason);
}

void Composer::send()
{
    if (!m_app)
        return;
    const std::optional<QString> sid = m_app->requireSid();
    const QString raw = m_input->toPlainText();
    // Enter arrives here even while the button is disabled, so a blank text and a send still under
    // way are turned away here too.
    if (!sid || raw.trimmed().isEmpty() || m_sending || !m_app->state())
        return;
    // The key follows the button: nothing goes out of an archived session.
    if (archived())
        return;
    const DashboardState &state = *m_app->state();
    // Resolved again, since the slot may have been released after the last sync().
    const QString target = composer::resolvedTarget(state, m_app->chatTarget());
    const QJsonObject body =
        composer::sendBody(*sid, target, raw, composer::interruptShown(state, target), m_interrupt);
    // Set before the request starts, so a second Enter is refused and the button shows as busy
    // from the outset.
    m_sending = true;
    syncControls();
    // The answer may come after the composer was destroyed; the pointer is then null and the
    // callback returns.
    QPointer<Composer> self(this);
    m_app->run(QStringLiteral("Send"), m_app->postAction(QStringLiteral("messages/send"), body),
               [self, sid, raw](const std::optional<QJsonValue> &answer) {
                   if (!self)
                       return;
                   // Reset for a failure as well as a success, or the composer would stay locked.
                   self->m_sending = false;
                   if (self->m_app->state())
                       self->syncControls();
                   // A failed send keeps every word; the toast says why.
                   if (!answer)
                       return;
                   const QString key = composer::draftKey(*sid);
                   if (self->m_sessionId == sid) {
                       const QString current = self->m_input->toPlainText();
                       const QString rest = composer::remainderAfterSend(current, raw);
                       // An unchanged field is left alone, because setPlainText() would move the
                       // caret and clear the undo history.
                       if (rest != current) {
                           self->m_loading = true;
                           self->m_input->setPlainText(rest);
                           self->m_input->moveCursor(QTextCursor::End);
                           self->m_loading = false;
                       }
                       // A waiting save is cancelled, since the remainder is stored at once on the
                       // next lines.
                       self->m_draftTimer.stop();
                       self->m_pendingKey.reset();
                       self->m_app->saveDraft(key, rest);
                   } else {
                       // The field shows another session now: only the sent session's draft changes.
                       const QString stored = self->m_app->draft(key).value_or(QString());
                       // A stored draft equal to the sent text becomes empty, and words added
                       // after it are kept.
                       self->m_app->saveDraft(key, composer::remainderAfterSend(stored, raw));
                   }
                   // Runs only after a successful send, whichever session the field shows, and
                   // after the drafts are settled.
                   if (self->m_onSent)
                       self->m_onSent();
               });
}

void Composer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A one-pixel pen is centred on its path, so the half-pixel inset makes it fill whole pixels.
    // A box from 12 to 112 gets a path from 12.5 to 111.5 and a border inside its own edge.
    const QRectF box = QRectF(m_box->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(theme().border, 1));
    p.setBrush(ChatColors::composerBox());
    p.drawRoundedRect(box, 12, 12);
}
