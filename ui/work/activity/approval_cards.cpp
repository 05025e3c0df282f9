/*
 * Turns the session's pending approvals into cards and sends the person's answers back.
 * ApprovalCards::sync() compares the controller's state with what it last showed, matches cards to
 * approvals by key, and creates, updates, reorders or drops cards while looking after the keyboard
 * focus. A card builds its tool input from blocks and puts it in a scroll frame whose height can
 * be capped. An answer takes the card from Open through Sending to Answered; a failed request, or
 * a later state revision that still lists the approval, opens it again. approvalId() decides
 * whether a card can be answered at all.
 */
#include "ui/work/activity/approval_cards.h"

#include "core/app_controller.h"
#include "core/model/dashboard_state.h"
#include "core/text/format.h"
#include "core/text/i18n.h"
#include "ui/kit/flow_layout.h"
#include "ui/kit/focus_guard.h"
#include "ui/kit/frame_controls.h"
#include "ui/kit/page_scroll.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/press_guard.h"
#include "ui/kit/style.h"
#include "ui/kit/text_bounds.h"
#include "ui/kit/widgets.h"
#include "ui/work/activity/diff_lines.h"
#include "ui/work/activity/diff_view.h"
#include "ui/work/activity/style_activity.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace {
// The tags are part of the key given to the translator; approvalHeadline() strips them from the
// translated text afterwards.
const QString kHeadline = QStringLiteral("<b>{name}</b> wants to run <code>{tool}</code>");

// The format is fixed as plain before the text goes in, so markup in an agent's text is shown as
// written and not rendered.
QLabel *plainLabel(const QString &text, const QFont &font, QWidget *parent = nullptr)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// More than any path that names a file.
constexpr qsizetype pathChars = 4096;
// The tool input's ring lies this far round it, inside the card's margin.
constexpr int kInputRingOutset = 4;

// A file named in a tool input: plain text that opens the file in the preview pane.
class PathLine : public QLabel
{
public:
    PathLine(const QString &prefix, const QString &path, AppController *app, QWidget *parent)
        : QLabel(parent), m_path(path), m_app(app)
    {
        setTextFormat(Qt::PlainText);
        // Only the shown text carries the prefix and passes through plainPart(); m_path keeps the
        // path as it was given, since that is what openPreview() receives.
        setText(plainPart(prefix.isEmpty() ? path : prefix + QLatin1Char(' ') + path, pathChars));
        setWordWrap(true);
        setFont(uiFont(12.5));
        setCursor(Qt::PointingHandCursor);
        setToolTip(plainToolTip(plainPart(path, pathChars)));
        restyle();
        connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] { restyle(); });
    }

    void restyle()
    {
        QPalette pal = palette();
        pal.setColor(QPalette::WindowText, ActivityStyle::link());
        setPalette(pal);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // The release must come from the left button and fall inside the label, so a press dragged
        // off it opens nothing. m_app is a QPointer and reads as null once the controller is gone.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && m_app && !m_path.isEmpty())
            m_app->openPreview(m_path);
    }

private:
    QString m_path;
    QPointer<AppController> m_app;
};

// A text of the tool input in `label`, a part at a time: what is laid out stays bounded
// whatever the agent sent, and "Show more" under it adds the next part, so that the person can
// still read all of what they are asked to allow. The label shows the text itself (no break
// marks), so that a copy of it is what will run.
void addParted(QVBoxLayout *layout, const QString &text, QLabel *label)
{
    // Held by shared pointer because both lambdas below outlive this call and must see the same
    // count.
    auto parts = std::make_shared<qsizetype>(1);
    auto *more = new AppButton(::tr(QStringLiteral("Show more")), [] { return AppButtons::themeText(); },
                               label->parentWidget());
    more->setObjectName(QStringLiteral("showMore"));
    const auto show = [text, label, more, parts] {
        const qsizetype n = *parts;
        // The excerpt starts from the beginning again with limits n times as large: n is 1 at
        // first and 2 after one click. The label's text is replaced, not appended to, and the
        // button goes once nothing is cut.
        const TextExcerpt part = excerpt(text, plainPartChars * n, plainPartLines * n);
        label->setText(part.cut ? part.text + QStringLiteral("…") : part.text);
        more->setVisible(part.cut);
    };
    show();
    // With the label as context the connection ends when the label does, so show() cannot run on a
    // deleted label.
    QObject::connect(more, &QAbstractButton::clicked, label, [show, parts] {
        ++*parts;
        show();
    });
    layout->addWidget(label);
    layout->addWidget(more, 0, Qt::AlignLeft);
}

// The box comes back without a parent and the caller must give it one; here setContent() hands it
// to the scroll area. The widgets for the blocks are children of the box and go with it.
QWidget *inputWidget(const QList<InputBlock> &blocks, AppController *app)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    for (const InputBlock &b : blocks) {
        switch (b.kind) {
        case InputBlock::Kind::FileLine: layout->addWidget(new PathLine(b.prefix, b.text, app, box)); break;
        case InputBlock::Kind::Diff: {
            auto *view = new DiffView(b.lines, b.limit, box);
            layout->addWidget(view);
            break;
        }
        case InputBlock::Kind::Command:
        case InputBlock::Kind::Json: addParted(layout, b.text, new MonoBlock(QString(), std::nullopt, box)); break;
        case InputBlock::Kind::Description: addParted(layout, b.text, plainLabel(QString(), uiFont(12), box)); break;
        }
    }
    return box;
}

// The note beside the answers: 320 px wide where there is room, narrower in a narrow card
// rather than cut by its edge.
class NoteField : public QLineEdit
{
public:
    explicit NoteField(QWidget *parent) : QLineEdit(parent)
    {
        setMinimumWidth(120);
        setMaximumWidth(320);
    }
    QSize sizeHint() const override { return {320, QLineEdit::sizeHint().height()}; }
};

// The tool input inside a card: its natural height up to a cap, scrolling beyond it, so that a
// long diff never pushes the card's answers out of sight.
// A Tab stop only while its cap makes it scroll; then it shows the ring just round it, in the
// card's margin, since the input runs to its edges.
class InputScroll : public PageScroll
{
public:
    explicit InputScroll(QWidget *card) : PageScroll(card)
    {
        setWidgetResizable(true);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setRingOutset(kInputRingOutset, card);
    }

    void setContent(QWidget *content)
    {
        // setWidget() would delete the old content on the spot. Taking it out first passes it to
        // us, and deleteLater() lets an event still being handled in it finish.
        if (QWidget *old = takeWidget())
            old->deleteLater();
        content->setAutoFillBackground(false);
        setWidget(content);
        content->installEventFilter(this);
        updateGeometry();
    }

    void setCap(int cap)
    {
        // An unchanged cap must not ask for a new layout, since ApprovalArea::place() sets the
        // caps of all its cards each time it runs.
        if (cap == m_cap)
            return;
        m_cap = cap;
        updateGeometry();
    }

    int naturalHeight() const
    {
        const QWidget *w = widget();
        if (!w)
            return 0;
        const int width = viewport()->width() > 0 ? viewport()->width() : this->width();
        // Wrapped text has a height only for a given width, so the viewport's width is used once
        // there is one; before that the plain size hint has to do. The result is never less than
        // the content's own minimum.
        const int h = w->hasHeightForWidth() && width > 0 ? w->heightForWidth(width) : w->sizeHint().height();
        return std::max(h, w->minimumSizeHint().height());
    }

    QSize sizeHint() const override
    {
        const int natural = naturalHeight();
        // With cap 200, content of 500 gives 200 and scrolls, while content of 80 gives 80. The
        // vertical policy is Fixed, so the card's layout takes this as the height, and
        // minimumSizeHint() repeats it so that the frame is not squeezed below it.
        return {QScrollArea::sizeHint().width(), m_cap > 0 ? std::min(natural, m_cap) : natural};
    }
    QSize minimumSizeHint() const override { return {60, sizeHint().height()}; }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        // The content grew or shrank (all rows of a diff shown, text wrapped anew).
        if (o == widget() && e->type() == QEvent::LayoutRequest)
            updateGeometry();
        return PageScroll::eventFilter(o, e);
    }
    void resizeEvent(QResizeEvent *e) override
    {
        // Only a new width is reported. A new height usually results from this widget's own hint,
        // and answering it with updateGeometry() would ask for one more layout pass for nothing.
        const int before = e->oldSize().width();
        PageScroll::resizeEvent(e);
        // Wrapped text takes another height at another width.
        if (before != width())
            updateGeometry();
    }

private:
    int m_cap = 0;   // 0: no cap
};

// A text that changes whenever the slot's id, name or agent type does, used to notice that an
// avatar is out of date. Slot 7 named "tester" without a type gives "7:tester:", and a slot that
// is not found gives "?7", so the key also changes when the slot turns up.
QString slotKey(const std::optional<Slot> &slot, qint64 id)
{
    if (!slot)
        return QStringLiteral("?") + QString::number(id);
    return QString::number(id) + QLatin1Char(':') + slot->name() + QLatin1Char(':')
        + slot->json().value(QLatin1String("agent_type")).toString();
}
} // namespace

QString approvalHeadline(const QString &name, const QString &tool)
{
    static const QRegularExpression tags(QStringLiteral("<[^>]+>"));
    static const QRegularExpression placeholder(QStringLiteral("\\{(name|tool)\\}"));
    QString pattern = ::tr(kHeadline);
    pattern.remove(tags);
    // One pass over the template, so a name that itself reads "{tool}" is not filled again.
    QString out;
    qsizetype last = 0;
    auto it = placeholder.globalMatch(pattern);
    // Copies the text up to each placeholder, then the value, and resumes after the placeholder.
    // "{name} wants to run {tool}" with the name "{tool}" and the tool "ls" gives "{tool} wants to
    // run ls". Placeholders are taken as they come, so a translation may put the tool first.
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += pattern.mid(last, m.capturedStart() - last);
        out += m.captured(1) == QLatin1String("name") ? name : tool;
        last = m.capturedEnd();
    }
    out += pattern.mid(last);
    return out;
}

std::optional<qint64> approvalId(const Approval &approval)
{
    const QJsonValue id = approval.json().value(QLatin1String("id"));
    if (!id.isDouble())
        return std::nullopt;
    const double d = id.toDouble();
    // JSON numbers arrive as doubles, which hold every whole number exactly only up to 2^53;
    // beyond it the id sent back could be a neighbour of the real one. 12 passes, 12.5 does not,
    // and a string "12" has already been turned away above.
    if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 9.007199254740992e15)
        return std::nullopt;
    return qint64(d);
}

QJsonObject decideBody(const QString &sid, qint64 id, const QString &decision, const QString &note)
{
    QJsonObject body;
    body.insert(QStringLiteral("session_id"), sid);
    body.insert(QStringLiteral("approval_id"), id);
    // The three answers become two fields: "always" is sent as decision "allow" with always true,
    // "allow" as the same with false, and "deny" as "deny" with false. Whatever is not "deny"
    // becomes "allow", so callers must pass one of these three words.
    body.insert(QStringLiteral("decision"), decision == QLatin1String("deny") ? QStringLiteral("deny") : QStringLiteral("allow"));
    body.insert(QStringLiteral("always"), decision == QLatin1String("always"));
    body.insert(QStringLiteral("note"), note.trimmed());
    return body;
}

// ---- ApprovalCard ------------------------------------------------------------------------

ApprovalCard::ApprovalCard(AppController *app, const Approval &approval, QWidget *parent)
    : QWidget(parent), m_app(app), m_approval(approval)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(10);

    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    m_avatarHost = new QWidget(this);
    auto *avatarLayout = new QVBoxLayout(m_avatarHost);
    avatarLayout->setContentsMargins(0, 0, 0, 0);
    // The host keeps its fixed size while refreshHeader() swaps the avatar inside it, so the
    // header does not shift.
    m_avatarHost->setFixedSize(28, 28);
    head->addWidget(m_avatarHost, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_headline = new ThemedLabel(QString(), ThemedLabel::Tone::Text, uiFont(13.5, 600), this);
    m_headline->setElided(true);
    m_subtitle = plainLabel(QString(), uiFont(12), this);
    texts->addWidget(m_headline);
    texts->addWidget(m_subtitle);
    head->addLayout(texts, 1);
    layout->addLayout(head);

    m_inputScroll = new InputScroll(this);
    layout->addWidget(m_inputScroll);

    auto *controls = new QWidget(this);
    auto *flow = new FlowLayout(controls, 8, 8);
    m_note = new NoteField(controls);
    flow->addWidget(m_note);
    m_deny = new AppButton(QString(), [] { return AppButtons::outlined(theme().error); }, controls);
    m_always = new AppButton(QString(), [] { return AppButtons::themeOutlined(); }, controls);
    m_allow = new AppButton(QString(), [] { return AppButtons::themeFilled(); }, controls);
    flow->addWidget(m_deny);
    flow->addWidget(m_always);
    flow->addWidget(m_allow);
    layout->addWidget(controls);
    m_guard = new PressGuard(this);
    const std::pair<AppButton *, QString> answers[] = {
        {m_deny, QStringLiteral("deny")}, {m_always, QStringLiteral("always")}, {m_allow, QStringLiteral("allow")}};
    for (const auto &[button, decision] : answers) {
        m_guard->guard(button);
        // The approval is named when the press begins: the one the person saw under the pointer.
        connect(button, &QAbstractButton::pressed, this, [this] { m_pressedId = approvalId(m_approval); });
        // The click uses up the id noted at the press, so it serves for one answer. answer()
        // compares it with the id the card holds by then and does nothing if they differ. The
        // decision is copied into the lambda because the loop's binding ends with the loop.
        connect(button, &QAbstractButton::clicked, this, [this, decision = decision] {
            const std::optional<qint64> pressed = std::exchange(m_pressedId, std::nullopt);
            answer(decision, pressed);
        });
    }
    // The keyboard focus lands on these children and not on the card, so their events are watched
    // for the reason the focus came; see eventFilter().
    for (QWidget *w : {static_cast<QWidget *>(m_note), static_cast<QWidget *>(m_deny), static_cast<QWidget *>(m_always),
                       static_cast<QWidget *>(m_allow)})
        w->installEventFilter(this);
    // focusChanged covers the whole application, so each card hears of moves that do not concern
    // it and repaints only when the focus enters or leaves it.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        const bool inside = now && (now == this || isAncestorOf(now));
        if (inside != m_focusInside) {
            m_focusInside = inside;
            update();
        }
    });

    // retranslate() gives the buttons their texts and also sets their enabled state and the
    // header. It runs before the input exists, which is why it checks m_input.
    retranslate();
    rebuildInput();
    refreshHeader(app && app->state() ? app->state().get() : nullptr);
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] {
        refreshHeader(m_app && m_app->state() ? m_app->state().get() : nullptr);
        update();
    });
}

void ApprovalCard::retranslate()
{
    m_note->setPlaceholderText(::tr(QStringLiteral("Note to the agent (optional, sent with a denial)")));
    m_deny->setText(::tr(QStringLiteral("Deny")));
    m_always->setText(::tr(QStringLiteral("Always allow")));
    m_allow->setText(::tr(QStringLiteral("Allow")));
    // The "Show more" buttons lie inside the input's widget tree and the card keeps no pointers to
    // them, so they are found by the object name that addParted() gave them.
    if (m_input)
        for (QAbstractButton *more : m_input->findChildren<QAbstractButton *>(QStringLiteral("showMore")))
            more->setText(::tr(QStringLiteral("Show more")));
    syncButtons();
    refreshHeader(m_app && m_app->state() ? m_app->state().get() : nullptr);
}

void ApprovalCard::syncButtons()
{
    const bool answerable = approvalId(m_approval).has_value();
    // A focused answer that goes off leaves the keyboard with its card, never with the next one.
    for (AppButton *b : {m_deny, m_always, m_allow})
        setEnabledKeepingFocus(b, answerable && m_phase == Phase::Open, this);
    // Qt shows a tooltip that looks like markup as rich text, so the translated text is escaped.
    const QString noId = answerable ? QString()
                                    : ::tr(QStringLiteral("This request has no id, so it cannot be answered from here.")).toHtmlEscaped();
    m_deny->setToolTip(noId);
    m_allow->setToolTip(noId);
    m_always->setToolTip(answerable ? ::tr(QStringLiteral("Allow this tool (for shell: this program) for the rest of the agent's session")).toHtmlEscaped()
                                    : noId);
}

void ApprovalCard::refreshHeader(const DashboardState *state)
{
    const qint64 slotId = m_approval.slotId();
    const std::optional<Slot> slot = state ? state->slotById(slotId) : std::nullopt;
    // The theme's generation is part of the key, so a theme change builds a new avatar too. With
    // an unchanged key the avatar stays, which spares a new widget on each state push.
    const QString key = slotKey(slot, slotId) + QLatin1Char('/') + QString::number(themeGeneration());
    if (key != m_avatarKey) {
        // Deleting a widget also takes it out of its layout, and on the first call the pointer is
        // null, which delete accepts.
        delete m_avatar;
        if (slot) {
            const QJsonValue type = slot->json().value(QLatin1String("agent_type"));
            m_avatar = Avatar::slot(slot->name(), slotId, type.isString() ? std::optional<QString>(type.toString()) : std::nullopt, 28,
                                    std::nullopt, m_avatarHost);
        } else {
            m_avatar = new Avatar(QStringLiteral("?"), Palette::slot(slotId), 28, {}, std::nullopt, m_avatarHost);
        }
        m_avatarHost->layout()->addWidget(m_avatar);
        m_avatarKey = key;
    }
    m_headline->setFullText(approvalHeadline(slot ? inlineName(slot->name()) : QStringLiteral("?"), inlineName(m_approval.tool())));
    QPalette pal = m_subtitle->palette();
    pal.setColor(QPalette::WindowText, theme().hint);
    m_subtitle->setPalette(pal);
    refreshAge();
}

void ApprovalCard::refreshAge()
{
    const QJsonValue title = m_approval.json().value(QLatin1String("title"));
    const QString text = (title.isString() ? title.toString() : QString()) + QStringLiteral(" · ") + timeSince(m_approval.createdAt());
    // Runs again and again as time passes, and the shown age is often the same; the label is
    // touched only when its text really differs.
    if (m_subtitle->text() != text)
        m_subtitle->setText(text);
}

void ApprovalCard::rebuildInput()
{
    // The new content starts at the first part of each long text and loses what "Show more" had
    // opened, so setApproval() calls this only when the tool or the input changed.
    m_input = inputWidget(toolInput(m_approval.tool(), m_approval.input(), true), m_app);
    static_cast<InputScroll *>(m_inputScroll)->setContent(m_input);
}

void ApprovalCard::setInputCap(int px)
{
    // The header declares the frame as a plain QWidget because InputScroll is local to this file;
    // the cast holds because the constructor puts nothing else there.
    static_cast<InputScroll *>(m_inputScroll)->setCap(px);
}

int ApprovalCard::chromeHeight(int width) const
{
    const int whole = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : layout()->totalSizeHint().height();
    // The layout's height already counts the input at its current cap, so taking off the same hint
    // leaves the rest whatever the cap is: 320 - 200 and 220 - 100 both give 120.
    // ApprovalArea::place() relies on this to work out new caps while the old ones still apply.
    return whole - m_inputScroll->sizeHint().height();
}

void ApprovalCard::setApproval(const Approval &approval, const DashboardState *state)
{
    // Compared before m_approval is overwritten, since afterwards both sides would be the same.
    const bool inputChanged = approval.tool() != m_approval.tool() || approval.input() != m_approval.input();
    m_approval = approval;
    if (inputChanged)
        rebuildInput();
    refreshHeader(state);
    syncButtons();
}

QString ApprovalCard::note() const { return m_note->text(); }

// Phase changes go through here, so the buttons cannot fall out of step with m_phase.
void ApprovalCard::setPhase(Phase phase)
{
    m_phase = phase;
    syncButtons();
}

void ApprovalCard::stillListed(quint64 stateRevision)
{
    // A card answered at revision 41 ignores 41 and anything older, which may date from before the
    // answer took effect; 42 still listing it opens the card again. A card in Sending is left
    // alone, because its reply is still to come.
    if (m_phase != Phase::Answered || stateRevision <= m_answeredAt)
        return;
    setPhase(Phase::Open);
    m_guard->restart();
}

void ApprovalCard::takeFocus()
{
    // The reason given is not the mouse, so eventFilter() does not record this as a click into the
    // card.
    m_note->setFocus(Qt::ShortcutFocusReason);
}

// There was no press here to note an id, so the card's current id is passed and the comparison in
// answer() holds.
void ApprovalCard::decide(const QString &decision) { answer(decision, approvalId(m_approval)); }

void ApprovalCard::answer(const QString &decision, std::optional<qint64> pressedId)
{
    const auto id = approvalId(m_approval);
    // A missing pressed id never equals a present one, so a click without a noted press sends
    // nothing.
    if (m_phase != Phase::Open || !id || pressedId != id || !m_app)
        return;
    const auto sid = m_app->requireSid();
    // Without a session id nothing has changed yet: the card stays Open and can be answered later.
    if (!sid)
        return;
    // Captured now: the request answers what the card showed when the person decided.
    const QJsonObject body = decideBody(*sid, *id, decision, m_note->text());
    // Set before the request goes out, so a second press finds the card closed, and the phase set
    // by the reply is the last one even if the reply comes at once.
    setPhase(Phase::Sending);
    // sync() may drop and delete the card while the request is on its way; the QPointer then turns
    // null and the reply is ignored.
    QPointer<ApprovalCard> self(this);
    m_app->run(QStringLiteral("Approval"), m_app->postAction(QStringLiteral("approvals/decide"), body),
               [self](const std::optional<QJsonValue> &answer) {
                   if (!self)
                       return;
                   if (answer) {
                       // Answered: the answers stay off until the push that removes the card.
                       self->m_answeredAt = self->m_app->revisions().state;
                       self->setPhase(Phase::Answered);
                   } else {
                       // The failure toast is up; the answers come back, inert for a moment.
                       self->setPhase(Phase::Open);
                       self->m_guard->restart();
                   }
               });
}

bool ApprovalCard::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // The ring is for the keyboard: a click into the card draws none.
        if (reason == Qt::MouseFocusReason || keyboardFocusReason(reason)) {
            // Focus that comes for another reason leaves the flag as it was, so the ring does not
            // appear or vanish because of it. The event itself goes on to the widget through the
            // base class.
            m_mouseFocus = reason == Qt::MouseFocusReason;
            update();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ApprovalCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ActivityStyle::cardBorder(), 1));
    p.setBrush(ActivityStyle::cardFill());
    // Half a pixel inward puts the one-pixel pen on whole pixels; on the edge itself half of the
    // line would fall outside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    if (showsFocusRing())
        paintFocusRing(p, QRectF(rect()), 10);
}

// ---- ApprovalCards -----------------------------------------------------------------------

ApprovalCards::ApprovalCards(AppController *app, QWidget *parent)
    : QWidget(parent), m_app(app)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(12, 0, 12, 0);
    m_layout->setSpacing(8);
    sync();
}

void ApprovalCards::sync()
{
    const DashboardState *state = m_app && m_app->state() ? m_app->state().get() : nullptr;
    const QList<Approval> approvals = state ? state->approvals() : QList<Approval>{};
    QList<QJsonObject> shown;
    shown.reserve(approvals.size());
    for (const Approval &a : approvals)
        shown.append(a.json());
    // Headers show slot names and avatars, so a renamed slot must get past the check below even
    // when the approvals are the same. The hash depends on order: two slots give 31a + b, not 31b
    // + a. Overflow just wraps, as the type is unsigned.
    quint64 slotsKey = 0;
    if (state)
        for (const Slot &s : state->slots())
            slotsKey = slotsKey * 31 + qHash(slotKey(s, s.id()));
    const quint64 revision = m_app ? m_app->revisions().state : 0;
    if (shown == m_shown && slotsKey == m_slotsKey) {
        // Nothing to redraw, but an answered card still has to hear that a newer revision lists
        // its approval, or it would stay closed.
        for (ApprovalCard *card : std::as_const(m_order))
            card->stillListed(revision);
        return;
    }
    m_shown = shown;
    m_slotsKey = slotsKey;

    // Cards by key: the approval id, or the position among those without one.
    QHash<QString, ApprovalCard *> existing;
    int anonymous = 0;
    for (ApprovalCard *card : std::as_const(m_order)) {
        const auto id = approvalId(card->approval());
        // Approvals with ids 5, none, 6, none get the keys "id:5", "none:0", "id:6" and "none:1".
        // The loop below must build its keys the same way, with the counter started again, for old
        // cards to be found.
        existing.insert(id ? QStringLiteral("id:") + QString::number(*id) : QStringLiteral("none:") + QString::number(anonymous++), card);
    }
    QList<ApprovalCard *> order;
    anonymous = 0;
    for (const Approval &a : approvals) {
        const auto id = approvalId(a);
        const QString key = id ? QStringLiteral("id:") + QString::number(*id) : QStringLiteral("none:") + QString::number(anonymous++);
        // take() also removes the entry, so what is left in existing after the loop are the cards
        // whose approvals are gone; for an unknown key it returns null.
        ApprovalCard *card = existing.take(key);
        if (card)
            card->setApproval(a, state);
        else
            card = new ApprovalCard(m_app, a, this);
        order.append(card);
    }
    // The keyboard in a card that goes moves on to the card that takes its place (or the one
    // before it, when it was the last); a push never moves a focus that is elsewhere.
    int focusedGone = -1;   // where the card that held the keyboard stood in the new order
    // kept is the place just after the last surviving card seen so far. Old A, B, C and new A, C
    // with the focus in B gives 1, which is C. With C gone instead it gives 2, and the clamp below
    // turns that into B. This must run while the gone cards still hold their focus.
    for (int i = 0, kept = 0; i < m_order.size() && focusedGone < 0; ++i) {
        if (order.contains(m_order[i]))
            kept = int(order.indexOf(m_order[i])) + 1;
        else if (holdsFocus(m_order[i]))
            focusedGone = kept;
    }
    // The gone cards leave the layout first, so that the layout's indexes match those of order in
    // the loop below.
    for (ApprovalCard *gone : std::as_const(existing))
        m_layout->removeWidget(gone);
    // Place the cards in the state's order without taking any out: a card that keeps its place
    // keeps its focus and caret.
    for (int i = 0; i < order.size(); ++i) {
        // A new card has index -1 and is always inserted. Going from A, B to B, A moves only B: it
        // is put at 0, and A then already stands at 1.
        if (m_layout->indexOf(order[i]) != i) {
            m_layout->removeWidget(order[i]);
            m_layout->insertWidget(i, order[i]);
        }
        // A child made after its parent was shown stays hidden until it is shown itself, and a
        // hidden widget cannot take the focus given below.
        order[i]->show();
    }
    // The focus is handed on before the gone cards are hidden. Hiding the widget that holds it
    // would make Qt pass it along the Tab order by itself, perhaps to an answer button of another
    // card.
    if (focusedGone >= 0 && !order.isEmpty()) {
        ApprovalCard *next = order[std::min(focusedGone, int(order.size()) - 1)];
        next->takeFocus();
        Q_EMIT focusMoved(next);
    } else if (focusedGone >= 0)
        Q_EMIT focusFreed();
    for (ApprovalCard *gone : std::as_const(existing)) {
        gone->hide();
        // Deleted later rather than now, because this may be running inside an event or signal of
        // that very card.
        gone->deleteLater();
    }
    m_order = order;
    for (ApprovalCard *card : std::as_const(m_order))
        card->stillListed(revision);
    setVisible(!m_order.isEmpty());
    // Without cards the top and bottom margins are zero, so the area's sums do not count room for
    // nothing.
    m_layout->setContentsMargins(12, m_order.isEmpty() ? 0 : 10, 12, m_order.isEmpty() ? 0 : 4);
}

void ApprovalCards::refreshAges()
{
    // sync() returns early when nothing changed, so ages need a call of their own as time passes.
    // as_const keeps the loop from detaching the shared list.
    for (ApprovalCard *card : std::as_const(m_order))
        card->refreshAge();
}

void ApprovalCards::retranslate()
{
    // A change of language leaves the approvals as they are, so sync() would not reach the cards;
    // they are updated in place and keep their notes and phases.
    for (ApprovalCard *card : std::as_const(m_order))
        card->retranslate();
}
