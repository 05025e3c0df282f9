/*
 * Shows one session's title, status badges, hint line and controls in a single bar, and hands
 * clicks on them to CentreActions or to menu actions. A push enters through sync, which copies
 * what the bar needs into members; the badge, release and button helpers render from those members
 * alone, so retranslate can redo the texts without a state at hand. The width decides the shape:
 * relayout settles first whether the buttons are bare icons, then whether the badges take lines of
 * their own and the buttons fold into the menu. Both sync and retranslate leave relayout out until
 * the first resizeEvent has given the bar a width.
 */
#include "ui/shell/session_bar.h"

#include "core/app_controller.h"
#include "core/model/dashboard_state.h"
#include "core/text/i18n.h"
#include "core/model/json_coerce.h"
#include "ui/shell/banners.h"
#include "ui/services/centre_actions.h"
#include "ui/kit/dropdown.h"
#include "ui/kit/flow_layout.h"
#include "ui/kit/focus_guard.h"
#include "ui/kit/icons.h"
#include "ui/kit/scroll_row.h"
#include "ui/kit/plain_text.h"
#include "ui/shell/session_menu.h"
#include "ui/kit/tour_keys.h"

#include <QHBoxLayout>
#include <QJsonDocument>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Both strings are untranslated: the label is a key for tr, looked up when a button or menu entry
// is filled, so a change of language needs no new table.
struct ButtonSpec {
    const char *label;
    const char *icon;
};

// Pause, Resume, Q&A (off), Add Agent; the Q&A button reads "End Q&A" while Q&A is on.
const ButtonSpec kButtons[4] = {
    {"Pause", "pause"},
    {"Resume", "play_arrow"},
    {"Q&A mode", "pan_tool"},
    {"Add Agent", "person_add"},
};

// The padding is even around a lone icon; with a label the right side gets one pixel more than the
// left. narrowAt measures with this same style, so a change here also moves the width at which the
// bar turns narrow.
ButtonStyle tightened(ButtonStyle s, bool iconOnly)
{
    s.fontSize = 13;
    s.letterSpacing = 0.3;
    s.padding = iconOnly ? QMargins(7, 7, 7, 7) : QMargins(11, 7, 12, 7);
    return s;
}

} // namespace

// ---- ElideLine --------------------------------------------------------------------------

ElideLine::ElideLine(Role role, QWidget *parent) : ThemedWidget(parent), m_role(role)
{
    // With the width ignored, a long title takes whatever the layout leaves it and cannot push the
    // buttons out; paintEvent elides what does not fit.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // A theme change can bring another font, and the fixed height comes from that font's metrics.
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] { updateGeometry(); });
}

// Measuring and painting both take the font from here, so the height reserved always belongs to
// the font drawn.
QFont ElideLine::font_() const
{
    switch (m_role) {
    case Role::Title:
        return AppFonts::title(18);
    case Role::Hint:
        return uiFont(12);
    case Role::Strong:
        break;
    }
    return uiFont(13.5, 700);
}

void ElideLine::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    // A repaint is enough: the height does not depend on the text, and the layout ignores the
    // width hint.
    update();
}

QSize ElideLine::sizeHint() const
{
    const QFontMetricsF fm(font_());
    return QSize(int(std::ceil(fm.horizontalAdvance(m_text))), int(std::ceil(fm.height())) + 2);
}

QSize ElideLine::minimumSizeHint() const
{
    // Twenty pixels keep the line from asking for its full text width as a minimum; the height
    // stays that of the full hint.
    return QSize(20, sizeHint().height());
}

void ElideLine::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QFont f = font_();
    p.setFont(f);
    p.setPen(m_role == Role::Hint ? theme().hint : theme().text);
    const QFontMetricsF fm(f);
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, elidedLine(m_text, fm, width()));
}

// ---- ReleaseFace ------------------------------------------------------------------------

ReleaseFace::ReleaseFace(QWidget *parent) : ThemedWidget(parent)
{
    // The face lies on top of the dropdown button as its child; clicks and hover must go through
    // it to the button.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ReleaseFace::setCompact(bool compact)
{
    if (compact == m_compact)
        return;
    m_compact = compact;
    updateGeometry();
    update();
}

QSize ReleaseFace::sizeHint() const
{
    // Two 16 pixel icons, plus a 4 pixel gap and the label when there is one, plus 2 pixels at
    // each end. A label 50 wide gives 32 + 4 + 50 + 4 = 90. paintEvent walks the same steps from x
    // = 2 and ends at 88, so a change to one needs the same change in the other.
    int w = 16 + 16;
    if (!m_compact)
        w += 4 + int(std::ceil(QFontMetricsF(uiFont(13, 600, 0.3)).horizontalAdvance(::tr(QStringLiteral("Release")))));
    return QSize(w + 4, 20);
}

void ReleaseFace::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QColor c = theme().text;
    const qreal dpr = devicePixelRatioF();
    const double y = (height() - 16) / 2.0;
    double x = 2;
    p.drawPixmap(QPointF(x, y), Icons::pixmap(QStringLiteral("outbox"), c, 16, dpr));
    x += 16;
    if (!m_compact) {
        x += 4;
        const QFont f = uiFont(13, 600, 0.3);
        p.setFont(f);
        p.setPen(c);
        const QString label = ::tr(QStringLiteral("Release"));
        const double w = QFontMetricsF(f).horizontalAdvance(label);
        // The extra pixel keeps a fractional text width from clipping the last letter; x moves on
        // by the plain width, so the arrow stays where sizeHint expects it.
        p.drawText(QRectF(x, 0, w + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, label);
        x += w;
    }
    p.drawPixmap(QPointF(x, y), Icons::pixmap(QStringLiteral("expand_more"), c, 16, dpr));
}

// ---- SessionBar -------------------------------------------------------------------------

SessionBar::SessionBar(AppController *app, QWidget *parent) : ThemedWidget(parent), m_app(app)
{
    setObjectName(QStringLiteral("sessionBar"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *row = m_row = new QHBoxLayout(this);
    row->setContentsMargins(20, 12, 14, 12);
    row->setSpacing(6);

    auto *info = new QVBoxLayout;
    info->setSpacing(5);
    m_title = new ElideLine(ElideLine::Role::Title, this);
    info->addWidget(m_title);

    auto *badges = new QWidget;
    auto *badgeRow = m_badgeRow = new QHBoxLayout(badges);
    badgeRow->setContentsMargins(0, 0, 0, 0);
    badgeRow->setSpacing(8);
    // The badges start without text; retranslate at the end of the constructor fills them through
    // syncBadges.
    m_status = new PillBadge(QString(), StatusColor::green());
    // The callback reads the members at the moment of the click, so it passes on the session and
    // gate state last synced, not those from construction. An empty id, as before the first sync,
    // makes the click do nothing.
    m_gate = new PillBadge(QString(), StatusColor::purple(), QString(), [this] {
        if (m_app && !m_sid.isEmpty())
            CentreActions::switchHumanGate(m_app, m_sid, m_humanGate);
    });
    m_sandbox = new PillBadge(QString(), StatusColor::green(), QString(), [this] {
        if (m_app && !m_sid.isEmpty())
            CentreActions::switchSandbox(this, m_app, m_sid, m_confine);
    });
    badgeRow->addWidget(m_status);
    badgeRow->addWidget(m_gate);
    badgeRow->addWidget(m_sandbox);
    // This stretch must stay the last item: applyNarrow puts returning badges just before it.
    badgeRow->addStretch(1);
    // Scrolls by wheel and keyboard, fades where badges are hidden.
    m_badgeScroll = new ScrollRow(this);
    m_badgeScroll->setWidgetResizable(true);
    m_badgeScroll->setWidget(badges);
    m_badgeScroll->setFixedHeight(m_status->sizeHint().height());
    info->addWidget(m_badgeScroll);
    // A second home for the same three badges, used while the bar is narrow. It stays hidden until
    // applyNarrow moves them here.
    m_badgeFlow = new QWidget(this);
    new FlowLayout(m_badgeFlow, 8, 6);
    m_badgeFlow->hide();
    info->addWidget(m_badgeFlow);

    m_hint = new ElideLine(ElideLine::Role::Hint, this);
    info->addWidget(m_hint);
    row->addLayout(info, 1);

    for (int i = 0; i < 4; ++i) {
        // The style is a function rather than a value: it reads m_compact and m_controls whenever
        // it is asked, so one button can change between icon, outlined and filled without being
        // made again.
        auto *b = new AppButton(QString(), [this, i] {
            const bool iconOnly = m_compact;
            std::optional<QColor> color;
            if (i == Pause)
                color = StatusColor::amber();
            else if (i == Resume)
                color = StatusColor::green();
            if (i == Qa && m_controls.qaMode && !iconOnly)
                return tightened(AppButtons::themeFilled(), false);
            if (iconOnly)
                return tightened(color ? AppButtons::text(*color) : AppButtons::themeText(), true);
            return tightened(color ? *AppButtons::outlinedColored(color) : AppButtons::themeOutlined(), false);
        }, this);
        b->setIconName(QString::fromLatin1(kButtons[i].icon));
        b->setCursor(Qt::PointingHandCursor);
        // A button in the bar acts on the session shown at the click, unlike a menu entry, which
        // brings the id it was built with.
        connect(b, &QAbstractButton::clicked, this, [this, i] { onButton(Button(i), m_sid); });
        m_buttons[i] = b;
        row->addWidget(b, 0, Qt::AlignVCenter);
    }

    m_release = new GlassDropdownButton(this);
    m_releaseFace = new ReleaseFace;
    m_release->setChild(m_releaseFace);
    m_release->setMenuWidth(160);
    m_release->setItemHeight(32);
    m_release->setHasValue(false);
    onRelease = [this](const QString &sid, bool approvedOnly) {
        if (m_app)
            CentreActions::gateRelease(this, m_app, sid, approvedOnly);
    };
    // Each entry carries the session it was built for: a push that switches the session while
    // the menu is open does not redirect the choice.
    m_release->setOnChanged([this](const QVariant &v) {
        const QVariantMap entry = v.toMap();
        const QString sid = entry.value(QStringLiteral("sid")).toString();
        // Entries built before the first sync carry an empty id, and choosing one must release
        // nothing.
        if (!sid.isEmpty() && onRelease)
            onRelease(sid, entry.value(QStringLiteral("approvedOnly")).toBool());
    });
    row->addWidget(m_release, 0, Qt::AlignVCenter);

    m_more = new GlassDropdownButton(this);
    m_more->setIcon(QStringLiteral("more"));
    m_more->setHasValue(false);
    m_more->setMenuWidth(160);
    m_more->setItemHeight(32);
    m_more->setOnChanged([](const QVariant &v) { runMenuAction(v); });
    row->addWidget(m_more, 0, Qt::AlignVCenter);

    TourKeys::sessionBar.attach(this);
    // Both calls touch the buttons, the release face and the two menus, so they come after all of
    // these are made.
    applyCompact();
    retranslate();
}

QSize SessionBar::minimumSizeHint() const
{
    // However it shows now, the bar can go narrow: its badges on lines of their own beside
    // the two menus, its buttons in the menu.
    const QMargins m = m_row->contentsMargins();
    // On lines of their own the badges need only the widest one's width, not their sum. With a
    // widest badge of 120 and menus of 60 and 32, the result is 34 for margins + 120 + 92 + 12 for
    // two gaps = 258.
    int widest = 0;
    for (const PillBadge *b : {m_status, m_gate, m_sandbox})
        widest = qMax(widest, b->sizeHint().width());
    const int w = m.left() + m.right() + widest + m_release->sizeHint().width() + m_more->sizeHint().width()
                  + 2 * m_row->spacing();
    return QSize(w, ThemedWidget::minimumSizeHint().height());
}

// Works from size hints and not from m_narrow, so the answer does not depend on the present shape
// and the bar does not flip back and forth at one width.
bool SessionBar::narrowAt(int width) const
{
    // The one-line layout gives the information block what the controls leave; the badges
    // must fit in it whole (compact buttons are icons, whatever they show now).
    if (!centre::compactBar(width))
        return false;
    const QMargins m = m_row->contentsMargins();
    const int icon = AppButton::sizeFor(tightened(AppButtons::themeText(), true), QString(), true).width();
    int controls = int(std::size(m_buttons)) * (icon + m_row->spacing());
    controls += m_release->sizeHint().width() + m_row->spacing();
    controls += m_more->sizeHint().width() + m_row->spacing();
    int badges = 0;
    for (const PillBadge *b : {m_status, m_gate, m_sandbox})
        badges += b->sizeHint().width() + (badges > 0 ? m_badgeRow->spacing() : 0);
    // Example for a compact width of 500: margins take 34, four icons of 30 with gaps 144, menus
    // of 40 and 32 with gaps 84, which leaves 238. Badges of 90, 110 and 130 need 346 with their
    // two gaps, so the bar turns narrow; badges needing exactly 238 would still fit.
    return width - m.left() - m.right() - controls < badges;
}

void SessionBar::sync(const DashboardState &state, const Session &session)
{
    // Set before anything else, since the release and menu entries built further down take their
    // session id from this member.
    m_sid = session.id();
    m_title->setText(shownName(session.name()));
    m_statusWord = centre::sessionBadge(state, session);
    m_humanGate = state.humanGate();
    m_confine = state.confine();
    m_projectDir = textOr(session.json(), QLatin1String("project_dir"));
    m_managed = state.managed();
    const centre::BarControls controls = centre::barControls(state, session);
    // Compared before m_controls is overwritten; afterwards the change could no longer be seen.
    const bool qaChanged = controls.qaMode != m_controls.qaMode;
    m_controls = controls;
    // A push never moves the focus: a focused button that turns disabled leaves it on the bar.
    setEnabledKeepingFocus(m_buttons[Pause], controls.pause, this);
    setEnabledKeepingFocus(m_buttons[Resume], controls.resume, this);
    setEnabledKeepingFocus(m_buttons[AddAgent], controls.addAgent, this);
    // The Q&A button is not disabled by a push; only its text, icon and style follow the mode.
    if (qaChanged)
        applyButtonTexts();
    m_counts = centre::releaseCounts(state);
    syncBadges();
    syncRelease();
    if (m_sized)
        relayout();   // the badges' widths changed with their texts
    // Comes after relayout, which may change m_narrow and with it the entries this menu has to
    // hold.
    syncMoreMenu(session);
}

// Badge texts change first because relayout measures them. The session menu needs a Session, which
// is not passed in here, so its key is cleared and the next sync builds it in the new language.
void SessionBar::retranslate()
{
    syncBadges();
    if (m_sized)
        relayout();
    syncRelease();
    applyButtonTexts();
    m_release->setTooltipText(::tr(QStringLiteral("Release")));
    m_more->setTooltipText(::tr(QStringLiteral("More")));
    m_releaseFace->updateGeometry();
    m_releaseFace->update();
    // The menu entries carry translated labels too.
    m_sessionJson.clear();
}

namespace {

// Badges relayout on every text change, so a push that changes nothing must not touch them.
void showBadge(PillBadge *badge, const QString &text, const QColor &color, const QString &tooltip = {})
{
    if (badge->text() != text)
        badge->setText(text);
    if (badge->color() != color)
        badge->setColor(color);
    // The comparison uses the converted text, since that is what the badge stores; the raw text
    // could differ from it on every push.
    const QString tip = plainToolTip(tooltip);
    if (badge->toolTip() != tip)
        badge->setToolTip(tip);
}

} // namespace

void SessionBar::syncBadges()
{
    // The tone is looked up from the untranslated word; only the shown text goes through tr, so
    // the colour does not depend on the language.
    showBadge(m_status, ::tr(m_statusWord), toneColor(centre::statusTone(m_statusWord)));
    showBadge(m_gate, m_humanGate ? ::tr(QStringLiteral("human gate on")) : ::tr(QStringLiteral("human gate off")),
              m_humanGate ? StatusColor::purple() : StatusColor::grey(),
              ::tr(QStringLiteral("Human gate: when on, approved work waits for your release instead of auto-ending")));
    showBadge(m_sandbox,
              m_confine ? ::tr(QStringLiteral("project sandbox on")) : ::tr(QStringLiteral("project sandbox off")),
              m_confine ? StatusColor::green() : StatusColor::red(),
              ::tr(QStringLiteral("Project sandbox: agents work only inside the project folder; reading or writing "
                                  "outside it needs your approval. Click to switch.")));
    QString hint = shownName(m_projectDir);
    if (m_managed)
        hint += ::tr(QStringLiteral(" · agents run under this dashboard"));
    m_hint->setText(hint);
    // The project folder comes from the backend: the tooltip shows it as it is.
    const QString tip = plainToolTip(m_sid + QStringLiteral(" · ") + shownName(m_projectDir));
    if (m_hint->toolTip() != tip)
        m_hint->setToolTip(tip);
}

void SessionBar::syncRelease()
{
    GlassDropdownItem approved;
    approved.value = QVariantMap{{QStringLiteral("sid"), m_sid}, {QStringLiteral("approvedOnly"), true}};
    approved.label = centre::releaseApprovedText(m_counts.approved);
    // With nothing to release the entry stays visible but disabled: for 2 approved and 0 busy, the
    // first entry can be chosen and the second cannot.
    approved.enabled = m_counts.approved > 0;
    GlassDropdownItem all;
    all.value = QVariantMap{{QStringLiteral("sid"), m_sid}, {QStringLiteral("approvedOnly"), false}};
    all.label = centre::releaseAllText(m_counts.busy);
    all.color = StatusColor::red();
    all.enabled = m_counts.busy > 0;
    const QList<GlassDropdownItem> &shown = m_release->items();
    // The size test comes first, so an empty list is never indexed. The second entry's value is
    // not compared because it holds the same session id as the first, and its flag is fixed.
    const bool same = shown.size() == 2 && shown[0].value == approved.value && shown[0].label == approved.label &&
                      shown[0].enabled == approved.enabled && shown[1].label == all.label && shown[1].enabled == all.enabled;
    if (!same)
        m_release->setItems({approved, all});
}

void SessionBar::syncMoreMenu(const Session &session)
{
    // The entries capture the session they act on, so they are rebuilt when it (or the
    // language of their labels, or the buttons folded into them) changes.
    QByteArray json = QJsonDocument(session.json()).toJson(QJsonDocument::Compact) + appLang().toUtf8();
    // Only a narrow bar shows the folded buttons, so only then do their states belong in the key.
    // With Q&A on and Add Agent allowed it ends in "|narrowqa"; when adding becomes impossible it
    // ends in "|narrowq" and the menu is rebuilt.
    if (m_narrow)
        json += QByteArrayLiteral("|narrow") + (m_controls.qaMode ? "q" : "") + (m_controls.addAgent ? "a" : "");
    if (json == m_sessionJson)
        return;
    m_sessionJson = json;
    QList<GlassDropdownItem> items;
    if (m_narrow) {
        // Pause and Resume are entries of the session menu already; Q&A and Add Agent join them.
        const QString sid = m_sid;
        // The action lives in the menu's item and may outlast the bar; the guarded pointer turns
        // it into a no-op then.
        QPointer<SessionBar> self(this);
        for (const Button b : {Qa, AddAgent}) {
            GlassDropdownItem item;
            const bool qaOn = b == Qa && m_controls.qaMode;
            item.label = ::tr(qaOn ? QStringLiteral("End Q&A") : QString::fromLatin1(kButtons[b].label));
            item.icon = qaOn ? QStringLiteral("play_circle") : QString::fromLatin1(kButtons[b].icon);
            // Same rule as in the wide bar: Q&A can be chosen at any time, Add Agent only when the
            // controls allow it.
            item.enabled = b == Qa || m_controls.addAgent;
            item.value = QVariant::fromValue(MenuAction{[self, b, sid] {
                if (self)
                    self->onButton(b, sid);
            }});
            items.append(item);
        }
    }
    const QList<GlassDropdownItem> session_ = sessionMenuItems(this, m_app, session);
    for (qsizetype i = 0; i < session_.size(); ++i) {
        items.append(session_[i]);
        // The line goes on the first session entry, which parts the folded buttons from the
        // session's own. If the session has no entries, no divider is left hanging.
        if (i == 0 && m_narrow)
            items.last().divider = true;
    }
    m_more->setItems(items);
}

// A compact button moves its label into the tooltip, so the name can still be read; a labelled
// button has its tooltip emptied. Needs m_compact and m_controls to be up to date.
void SessionBar::applyButtonTexts()
{
    for (int i = 0; i < 4; ++i) {
        QString label = QString::fromLatin1(kButtons[i].label);
        QString icon = QString::fromLatin1(kButtons[i].icon);
        if (i == Qa && m_controls.qaMode) {
            label = QStringLiteral("End Q&A");
            icon = QStringLiteral("play_circle");
        }
        AppButton *b = m_buttons[i];
        b->setIconName(icon);
        b->setText(m_compact ? QString() : ::tr(label));
        b->setToolTip(m_compact ? ::tr(label) : QString());
        b->updateGeometry();
        b->update();
    }
}

void SessionBar::applyCompact()
{
    m_releaseFace->setCompact(m_compact);
    m_release->updateGeometry();
    applyButtonTexts();
}

void SessionBar::resizeEvent(QResizeEvent *e)
{
    ThemedWidget::resizeEvent(e);
    // From here on width() is one a layout has given, and later pushes may measure against it.
    m_sized = true;
    relayout();
}

void SessionBar::relayout()
{
    // The compact step goes first because it changes the release face, whose button narrowAt then
    // measures.
    const bool compact = centre::compactBar(width());
    if (compact != m_compact) {
        m_compact = compact;
        applyCompact();
    }
    const bool narrow = narrowAt(width());
    if (narrow != m_narrow) {
        m_narrow = narrow;
        applyNarrow();
    }
    if (m_narrow) {
        // The bar is as tall as its lines of badges need at the width the menus leave them.
        const QMargins m = m_row->contentsMargins();
        // What is left for the badges: the same sum as in minimumSizeHint, solved for the badge
        // column.
        const int info = width() - m.left() - m.right() - m_release->sizeHint().width() - m_more->sizeHint().width()
                         - 2 * m_row->spacing();
        // A bar squeezed below its minimum can make info zero or negative; the flow is then
        // measured at one pixel.
        const int h = m_badgeFlow->layout()->heightForWidth(qMax(1, info));
        // A new fixed height sets off another layout pass and may lead back here through
        // resizeEvent; skipping an unchanged height ends that round. The minimum is checked too,
        // since the height can match by chance before any was fixed.
        if (m_badgeFlow->height() != h || m_badgeFlow->minimumHeight() != h)
            m_badgeFlow->setFixedHeight(h);
    }
}

void SessionBar::applyNarrow()
{
    // The badges move between their scrolling row and their own lines; a badge is never cut.
    QLayout *flow = m_badgeFlow->layout();
    // The list order is the order on screen in both shapes. Going back, the row holds only its
    // stretch, so count() - 1 gives 0, then 1, then 2, and the stretch stays last.
    for (PillBadge *b : {m_status, m_gate, m_sandbox}) {
        if (m_narrow) {
            m_badgeRow->removeWidget(b);
            flow->addWidget(b);
        } else {
            flow->removeWidget(b);
            m_badgeRow->insertWidget(m_badgeRow->count() - 1, b);
        }
        // Moving to the other layout gives the badge a new parent, and Qt hides a widget when its
        // parent changes.
        b->show();
    }
    m_badgeScroll->setVisible(!m_narrow);
    m_badgeFlow->setVisible(m_narrow);
    for (AppButton *b : m_buttons) {
        // Must come before the button is hidden: Qt passes the focus of a widget being hidden to
        // the next one in the tab order.
        if (m_narrow)
            parkFocus(b, this);
        b->setVisible(!m_narrow);
    }
    // The menus stand beside the name, not in the middle of the taller block.
    const Qt::Alignment align = m_narrow ? Qt::AlignTop : Qt::AlignVCenter;
    m_row->setAlignment(m_release, align);
    m_row->setAlignment(m_more, align);
    m_sessionJson.clear();
    // Rebuilds the menu at once, so the folded buttons are not missing until the next push.
    // Without a session the cleared key leaves this to the next sync.
    if (!m_sid.isEmpty() && m_app && m_app->state() && m_app->state()->session())
        syncMoreMenu(*m_app->state()->session());
    updateGeometry();
}

// The id is a parameter because there are two kinds of caller: bar buttons pass the current
// session, menu entries the one they captured.
void SessionBar::onButton(Button b, const QString &sid)
{
    AppController *app = m_app;
    if (!app || sid.isEmpty())
        return;
    switch (b) {
    case Pause:
        CentreActions::pause(this, app, sid);
        break;
    case Resume:
        CentreActions::resume(app, sid);
        break;
    case Qa:
        // Q&A is switched without passing a session id, though an empty one still stops the call
        // above.
        CentreActions::toggleQa(this, app);
        break;
    case AddAgent:
        CentreActions::addAgentDialog(this, app, sid);
        break;
    }
}

void SessionBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(QPen(theme().border, 1));
    // The half pixel puts the one pixel pen on the centre of the last row: at a height of 64 the
    // line lies at 63.5 and fills row 63.
    p.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
}
