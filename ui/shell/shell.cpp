/*
 * Lays out the main view: a top bar over a left pane, the session centre and a right pane, with
 * draggable borders between them or, in a narrow window, the side panes in sliding drawers.
 * Controller changes arrive in Shell::onChanged(), which runs build() to bring the panes up to
 * date and then settles a pending focus. Geometry takes a separate path: placeBody() positions the
 * children from the open flags and widths, and applyLayout() moves the side panes between body and
 * drawers when the narrow state flips. Resizer and RightPane report back through callbacks that
 * Shell sets.
 */
#include "ui/shell/shell.h"

#include "ui/kit/focus_guard.h"

#include "ui/project/files/preview_pane.h"

#include "core/app_controller.h"
#include "core/model/dashboard_state.h"
#include "core/text/i18n.h"
#include "engine/plugins/preferences_store.h"
#include "ui/shell/centre_logic.h"
#include "ui/shell/connect_screen.h"
#include "ui/shell/session_centre.h"
#include "ui/shell/left_pane.h"
#include "ui/shell/session_list.h"
#include "ui/shell/session_picker.h"
#include "ui/kit/frame_controls.h"
#include "ui/services/shell_services.h"
#include "ui/kit/style.h"
#include "ui/shell/top_bar.h"
#include "ui/kit/tour_keys.h"
#include "ui/onboarding/tour_overlay.h"
#include "ui/kit/widgets.h"
#include "ui/work/team/team_roster.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace ShellLayout {
// The limit itself still counts as wide: only a width strictly below narrowBelow is narrow.
bool isNarrow(int windowWidth)
{
    return windowWidth < narrowBelow;
}

double clampLeft(double width)
{
    return qBound(leftMin, width, leftMax);
}

double clampRight(double width)
{
    return qBound(rightMin, width, rightMax);
}
} // namespace ShellLayout

// ---- Resizer ----------------------------------------------------------------------------------

Resizer::Resizer(QWidget *parent) : QWidget(parent), m_emphasis(this, 0)
{
    setFixedWidth(5);
    setCursor(Qt::SizeHorCursor);
    setAttribute(Qt::WA_Hover);
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] { update(); });
}

void Resizer::sync()
{
    // A running drag keeps the line emphasised even when the pointer is no longer over the 5 pixel
    // strip.
    m_emphasis.animateTo(m_hover || m_dragging ? 1 : 0, 160);
}

void Resizer::enterEvent(QEnterEvent *)
{
    m_hover = true;
    sync();
}

void Resizer::leaveEvent(QEvent *)
{
    m_hover = false;
    sync();
}

void Resizer::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    // Global coordinates, because the strip itself moves while it is dragged and a local position
    // would shift along with it.
    m_startX = e->globalPosition().x();
    m_lastOffset = 0;
    sync();
    if (onDragStart)
        onDragStart();
}

void Resizer::mouseMoveEvent(QMouseEvent *e)
{
    if (!m_dragging)
        return;
    // The offset is the total distance from the press, not a step since the last move. The
    // receiver adds it to the width it noted at onDragStart, so a clamped width picks up again
    // just where the pointer comes back into range.
    const double offset = e->globalPosition().x() - m_startX;
    if (offset == m_lastOffset)
        return;
    m_lastOffset = offset;
    if (onDrag)
        onDrag(offset);
}

void Resizer::mouseReleaseEvent(QMouseEvent *e)
{
    // Releasing another button in the middle of a drag leaves the drag running.
    if (e->button() != Qt::LeftButton || !m_dragging)
        return;
    m_dragging = false;
    sync();
    if (onDragEnd)
        onDragEnd();
}

void Resizer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Theme &t = theme();
    const double k = m_emphasis.value();
    // The line grows from 0.8 to 2 pixels with the emphasis, so k 0.5 gives 1.4, and it stays
    // centred in the strip.
    const double w = 0.8 + (2 - 0.8) * k;
    const QColor c = blend(t.border, t.accent, k);
    p.fillRect(QRectF(width() / 2.0 - w / 2, 0, w, height()), c);
}

// ---- Drawer -----------------------------------------------------------------------------------

Drawer::Drawer(bool left, int panelWidth, QWidget *parent)
    : QWidget(parent), m_left(left), m_width(panelWidth), m_panel(new QWidget(this)), m_t(this, 0)
{
    setObjectName(left ? QStringLiteral("leftDrawer") : QStringLiteral("rightDrawer"));
    auto *l = new QVBoxLayout(m_panel);
    l->setContentsMargins(0, 0, 0, 0);
    setFocusPolicy(Qt::StrongFocus);
    m_t.onStep = [this](double) { place(); };
    // The value also comes to rest after opening, so the drawer hides only if it is still meant to
    // be closed by then.
    m_t.onFinished = [this] {
        if (!m_open)
            hide();
    };
    hide();
}

// Takes the content into the panel. Passing null only forgets the current content: the widget
// stays a child of the panel until the caller moves it elsewhere.
void Drawer::setContent(QWidget *content)
{
    if (m_content == content)
        return;
    m_content = content;
    if (content) {
        content->setParent(m_panel);
        m_panel->layout()->addWidget(content);
        // setParent() hides a widget, so it has to be shown again.
        content->show();
    }
}

QRect Drawer::panelRect() const
{
    return m_panel->geometry();
}

void Drawer::place()
{
    const int w = qMin(m_width, width());
    // The panel slides as a whole and keeps its full width. With w 300 and the animation at 0.25,
    // 75 pixels show: a left panel sits at x -225, a right one in an 800 pixel wide drawer at x
    // 725.
    const double shown = w * m_t.value();
    const int x = m_left ? int(shown - w) : int(width() - shown);
    m_panel->setGeometry(x, 0, w, height());
    update();
}

void Drawer::resizeEvent(QResizeEvent *)
{
    place();
}

void Drawer::open()
{
    if (m_open)
        return;
    m_open = true;
    // The drawer covers its whole parent, not just the panel's strip, so that the veil is drawn
    // over the rest and a press there lands here.
    if (parentWidget())
        setGeometry(parentWidget()->rect());
    show();
    raise();
    place();
    m_t.animateTo(1, 240);
    // The drawer needs the focus itself for Escape to reach keyPressEvent().
    setFocus();
}

void Drawer::close()
{
    if (!m_open)
        return;
    m_open = false;
    m_t.animateTo(0, 200);
    // If no animation is running after the call, there may be no onFinished to wait for, so the
    // drawer hides at once.
    if (!m_t.animating())
        hide();
}

void Drawer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const Theme &t = theme();
    QColor veil = t.barrier;
    veil.setAlphaF(veil.alphaF() * m_t.value());
    p.fillRect(rect(), veil);
    // A soft edge shadow where the panel meets the veil.
    const QRect panel = m_panel->geometry();
    // QRect::right() is the last pixel inside the panel, hence the + 1: a left panel covering 0 to
    // 299 has its shadow from 300 to 311. A right panel starting at 500 has it from 488 to 499.
    const int edge = m_left ? panel.right() + 1 : panel.left() - 12;
    QLinearGradient g(edge, 0, edge + 12, 0);
    const QColor s = withAlpha(t.shadow, 0.22 * m_t.value());
    g.setColorAt(m_left ? 0 : 1, s);
    g.setColorAt(m_left ? 1 : 0, withAlpha(t.shadow, 0));
    p.fillRect(QRect(edge, 0, 12, height()), g);
}

void Drawer::mousePressEvent(QMouseEvent *e)
{
    // Presses that the panel's content does not accept travel up to the drawer as well, so the
    // position decides whether this was a press on the veil.
    if (!m_panel->geometry().contains(e->position().toPoint()))
        close();
}

void Drawer::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape)
        close();
    else
        QWidget::keyPressEvent(e);
}

// ---- RightPane --------------------------------------------------------------------------------

// One tab of the right pane's header: its label over a 2-pixel line, accent when selected.
class PaneTab : public QWidget {
public:
    PaneTab(std::function<void()> onTap, QWidget *parent) : QWidget(parent), m_onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::StrongFocus);
        setFixedHeight(40);
        connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] { update(); });
    }
    void set(const QString &label, bool selected)
    {
        // RightPane::sync() calls this with unchanged values too; leaving early spares the layout
        // pass and the repaint.
        if (label == m_label && selected == m_selected)
            return;
        m_label = label;
        m_selected = selected;
        // The size hint depends on the label's width, so the header's layout has to ask for it
        // again.
        updateGeometry();
        update();
    }
    QString label() const { return m_label; }
    bool selected() const { return m_selected; }
    QSize sizeHint() const override
    {
        // Measured at the heavier weight whether selected or not, so that selecting a tab does not
        // push its neighbour aside.
        return {QFontMetrics(uiFont(13, 600)).horizontalAdvance(m_label) + 28, 40};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Theme &t = theme();
        if (m_hover)
            p.fillRect(rect().adjusted(0, 0, 0, -2), withAlpha(t.accent, 0.08));
        p.setFont(uiFont(13, m_selected ? 600 : 400, m_selected ? 0.6 : 0));
        p.setPen(m_selected ? t.text : t.hint);
        p.drawText(rect().adjusted(0, 0, 0, -2), Qt::AlignCenter, m_label);
        if (m_selected)
            p.fillRect(QRectF(10, height() - 2, width() - 20, 2), t.accent);
        if (m_keyFocus && hasFocus())
            paintFocusRing(p, QRectF(rect()).adjusted(2, 4, -2, -4), 6);
    }
    void keyPressEvent(QKeyEvent *e) override
    {
        // Without a callback the key is passed on to the base class instead of being swallowed.
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) && m_onTap) {
            m_onTap();
            return;
        }
        QWidget::keyPressEvent(e);
    }
    void focusInEvent(QFocusEvent *e) override
    {
        // The ring is for focus that did not come from a click: Tab, a shortcut and a focus set by
        // code all count as keyboard focus here.
        m_keyFocus = e->reason() != Qt::MouseFocusReason;
        update();
        QWidget::focusInEvent(e);
    }
    void focusOutEvent(QFocusEvent *e) override
    {
        m_keyFocus = false;
        update();
        QWidget::focusOutEvent(e);
    }
    void enterEvent(QEnterEvent *) override
    {
        m_hover = true;
        update();
    }
    void leaveEvent(QEvent *) override
    {
        m_hover = false;
        update();
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // The tap counts on release and only inside the tab, so dragging off it before letting go
        // cancels the tap.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && m_onTap)
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
    QString m_label;
    bool m_selected = false;
    bool m_hover = false;
    bool m_keyFocus = false;
};

// The first control in `container` that the keyboard may reach, in tab order; null when none.
QWidget *firstFocusable(QWidget *container)
{
    if (!container || !container->isVisible())
        return nullptr;
    QWidget *w = container;
    // The focus chain runs through the whole window in a circle, so the search normally ends when
    // it comes back to the container. The counter bounds the loop in case the container is never
    // met again.
    for (int guard = 0; guard < 10000; ++guard) {
        w = w->nextInFocusChain();
        if (!w || w == container)
            return nullptr;
        // Widgets outside the container can lie between its children in the chain; they are
        // skipped and do not end the search.
        if (container->isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            return w;
    }
    return nullptr;
}

RightPane::RightPane(AppController *app, QWidget *parent) : QWidget(parent), m_app(app)
{
    setObjectName(QStringLiteral("rightPane"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *header = new QWidget(this);
    auto *hrow = new QHBoxLayout(header);
    hrow->setContentsMargins(8, 0, 8, 0);
    hrow->setSpacing(0);
    m_previewTab = new PaneTab(
        [this] {
            if (onTab)
                onTab(QStringLiteral("preview"));
        },
        header);
    m_teamTab = new PaneTab(
        [this] {
            if (onTab)
                onTab(QStringLiteral("team"));
        },
        header);
    hrow->addWidget(m_previewTab);
    hrow->addWidget(m_teamTab);
    hrow->addStretch(1);
    col->addWidget(header);
    col->addWidget(new Hairline(Qt::Horizontal, this));
    m_body = new QStackedWidget(this);
    // The preview pane lives while its tab is shown, and the roster from the first time its
    // tab is shown on (both are built in sync): the start does not pay for a hidden tab.
    m_preview = new QWidget(m_body);
    m_body->addWidget(m_preview);
    col->addWidget(m_body, 1);
    TourKeys::preview.attach(this);
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] { update(); });
    // Must stay last: sync() uses the tabs, the stack and the placeholder page created above.
    sync();
}

void RightPane::setTab(const QString &tab)
{
    if (tab == m_tab)
        return;
    m_tab = tab;
    sync();
}

QString RightPane::teamLabel() const
{
    // The count stays 0 while there is no controller or no state.
    int n = 0;
    if (m_app && m_app->state())
        n = int(m_app->state()->liveSlots().size());
    return ::tr(QStringLiteral("Team")) + QStringLiteral("  ") + QString::number(n);
}

// Brings the tabs and the stack in line with the controller and m_tab. Pages are created or
// replaced before setCurrentWidget() names one of them.
void RightPane::sync()
{
    const Revisions rev = m_app ? m_app->revisions() : Revisions{};
    // Everything the pane's look depends on goes into the key, the shown tab included. Without the
    // tab, the call from setTab() would be taken for a repeat and change nothing.
    const SyncKey key{rev.state, rev.connection, 0, 0, appLang(), themeGeneration(),
                      m_tab == QLatin1String("preview") ? 1 : 0};
    if (key == m_seen)
        return;
    m_seen = key;
    const bool preview = m_tab == QLatin1String("preview");
    // Leaving the tab discards the pane and what it had open; coming back opens the file anew.
    const bool hasPane = qobject_cast<PreviewPane *>(m_preview) != nullptr;
    // Inequality covers both directions: entering the tab swaps the placeholder for a real pane,
    // leaving it swaps the pane for an empty widget. The preview page keeps index 0 either way.
    if (preview != hasPane) {
        QWidget *next = preview ? static_cast<QWidget *>(new PreviewPane(m_app, m_body)) : new QWidget(m_body);
        m_body->insertWidget(0, next);
        m_body->removeWidget(m_preview);
        // removeWidget() does not delete the page. Deletion waits for the event loop, so a call
        // that started inside the old pane can still return into it.
        m_preview->deleteLater();
        m_preview = next;
    }
    if (!preview && !m_team) {
        m_team = new TeamRoster(m_app, m_body);
        m_body->addWidget(m_team);
    }
    m_previewTab->set(::tr(QStringLiteral("Preview")), preview);
    m_teamTab->set(teamLabel(), !preview);
    m_body->setCurrentWidget(preview ? m_preview : m_team);
    // The preview's actions and the roster's agent actions need the backend; the tabs do not.
    setEnabledKeepingFocus(m_body, m_app && m_app->online(), this);
}

QWidget *RightPane::tabWidget(const QString &id) const
{
    // An id other than "preview" gives the team tab.
    return id == QLatin1String("preview") ? static_cast<QWidget *>(m_previewTab) : m_teamTab;
}

QWidget *RightPane::currentBody() const
{
    return m_body->currentWidget();
}

void RightPane::focusBody()
{
    // An empty or disabled body has nothing to focus; the focus then goes to the header tab of the
    // page shown, so it still lands in this pane.
    if (QWidget *w = firstFocusable(m_body->currentWidget()))
        w->setFocus(Qt::ShortcutFocusReason);
    else
        (m_tab == QLatin1String("team") ? m_teamTab : m_previewTab)->setFocus(Qt::ShortcutFocusReason);
}

void RightPane::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), theme().lowest);
}

// ---- Shell ------------------------------------------------------------------------------------

Shell::Shell(AppController *app, QWidget *parent) : QWidget(parent), m_app(app)
{
    setObjectName(QStringLiteral("shell"));
    setFocusPolicy(Qt::ClickFocus);
    if (PreferencesStore *prefs = app ? app->prefs() : nullptr) {
        // A missing preference falls back to the default width, and a missing open flag below
        // counts as open.
        m_leftW = prefs->number(QStringLiteral("leftW")).value_or(ShellLayout::leftDefault);
        m_rightW = prefs->number(QStringLiteral("rightW")).value_or(ShellLayout::rightDefault);
        m_leftOpen = prefs->flag(QStringLiteral("leftOpen")).value_or(true);
        m_rightOpen = prefs->flag(QStringLiteral("rightOpen")).value_or(true);
    }

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_topBar = new TopBar(app, this);
    m_topBar->onToggleLeft = [this] { toggle(true); };
    m_topBar->onToggleRight = [this] { toggle(false); };
    col->addWidget(m_topBar);
    m_body = new QWidget(this);
    // The children of m_body are positioned by hand, not by a layout, so its resizes have to be
    // watched to place them again.
    m_body->installEventFilter(this);
    col->addWidget(m_body, 1);

    m_left = new LeftPane(app, m_body);
    connect(m_left->sessionList(), &SessionList::picked, this, &Shell::focusWorkOf);
    m_left->setOnToggleSessions([this] {
        m_sessionsOpen = !m_sessionsOpen;
        m_left->setSessionsOpen(m_sessionsOpen);
    });
    m_right = new RightPane(app, m_body);
    // The choice goes through build(), which may overrule it, and not straight to the pane.
    m_right->onTab = [this](const QString &tab) {
        m_rightTab = tab;
        build();
    };
    m_centre = new SessionCentre(app, m_body);
    m_leftResizer = new Resizer(m_body);
    m_leftResizer->onDragStart = [this] { m_dragStartW = m_leftW; };
    m_leftResizer->onDrag = [this](double offset) {
        m_leftW = ShellLayout::clampLeft(m_dragStartW + offset);
        placeBody();
    };
    // Stored once at the end of the drag, not on each move.
    m_leftResizer->onDragEnd = [this] { storeNumber(QStringLiteral("leftW"), m_leftW); };
    m_rightResizer = new Resizer(m_body);
    m_rightResizer->onDragStart = [this] { m_dragStartW = m_rightW; };
    m_rightResizer->onDrag = [this](double offset) {
        // Subtracted because the right pane grows when its border moves left: from 300, an offset
        // of -40 asks for 340 before clamping.
        m_rightW = ShellLayout::clampRight(m_dragStartW - offset);
        placeBody();
    };
    m_rightResizer->onDragEnd = [this] { storeNumber(QStringLiteral("rightW"), m_rightW); };

    m_leftDrawer = new Drawer(true, ShellLayout::leftDrawerWidth, this);
    m_rightDrawer = new Drawer(false, ShellLayout::rightDrawerWidth, this);

    // Adds Ctrl to the given keys, so callers name only the key and a further modifier. The
    // context lets a shortcut fire only while the focus is in the shell or a child of it.
    auto bind = [this](QKeyCombination keys, std::function<void()> fn) {
        auto *s = new QShortcut(QKeySequence(QKeyCombination(keys.keyboardModifiers() | Qt::ControlModifier, keys.key())), this);
        s->setContext(Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, this, std::move(fn));
    };
    bind(QKeyCombination(Qt::Key_B), [this] { toggle(true); });
    bind(QKeyCombination(Qt::Key_J), [this] { toggle(false); });
    bind(QKeyCombination(Qt::Key_K), [this] { openPicker(); });
    // A focused terminal keeps Ctrl+B/J/K for its program (it claims them before these see
    // them); Ctrl+Shift+B/J/K reach the same actions from anywhere, the terminal included.
    bind(QKeyCombination(Qt::ShiftModifier, Qt::Key_B), [this] { toggle(true); });
    bind(QKeyCombination(Qt::ShiftModifier, Qt::Key_J), [this] { toggle(false); });
    bind(QKeyCombination(Qt::ShiftModifier, Qt::Key_K), [this] { openPicker(); });
    // The desktop's keys: tabs, panes and the settings. The terminal keeps Ctrl+Tab,
    // Ctrl+PgUp/PgDown and F6 for its program; the Ctrl+Shift forms work from anywhere.
    bind(QKeyCombination(Qt::Key_PageDown), [this] { stepTab(1); });
    bind(QKeyCombination(Qt::Key_PageUp), [this] { stepTab(-1); });
    bind(QKeyCombination(Qt::Key_Tab), [this] { stepTab(1); });
    // Qt reports Shift+Tab as Key_Backtab, so Key_Tab with Shift would not match here.
    bind(QKeyCombination(Qt::ShiftModifier, Qt::Key_Backtab), [this] { stepTab(-1); });
    bind(QKeyCombination(Qt::ShiftModifier, Qt::Key_PageDown), [this] { stepTab(1); });
    bind(QKeyCombination(Qt::ShiftModifier, Qt::Key_PageUp), [this] { stepTab(-1); });
    bind(QKeyCombination(Qt::ShiftModifier, Qt::Key_F6), [this] { cyclePane(1); });
    bind(QKeyCombination(Qt::Key_Comma), [this] { ShellServices::settingsWindow(this, m_app); });
    // Bound apart from the others because bind() would add Ctrl to them.
    for (const auto &[keys, delta] : {std::pair{QKeyCombination(Qt::Key_F6), 1}, std::pair{QKeyCombination(Qt::ShiftModifier, Qt::Key_F6), -1}}) {
        auto *s = new QShortcut(QKeySequence(keys), this);
        s->setContext(Qt::WidgetWithChildrenShortcut);
        // delta is copied into d because a structured binding cannot be captured directly before
        // C++20.
        connect(s, &QShortcut::activated, this, [this, d = delta] { cyclePane(d); });
    }

    if (app && app->prefs()) {
        // The callback may run after the shell is gone; the QPointer then reads as null instead of
        // dangling.
        QPointer<Shell> self(this);
        m_tourShell = std::make_unique<ControllerTourShell>(*app, [self](std::function<void()> closed) {
            ShellServices::showSetupWizard(self, self ? self->m_app.data() : nullptr, false, std::move(closed));
        });
        m_tours = new TourController(this, *m_tourShell, *app->prefs(), this);
    }
    if (app)
        connect(app, &AppController::changed, this, &Shell::onChanged);
    m_narrow = ShellLayout::isNarrow(width());
    // The pane parents are settled for the current width before build() fills the panes and
    // possibly reopens the right one.
    applyLayout();
    build();
}

Shell::~Shell()
{
    // The tour runner refers to the tour shell, which goes with this object's members.
    delete m_tours;
    m_tours = nullptr;
}

void Shell::storeFlag(const QString &key, bool value)
{
    if (m_app && m_app->prefs())
        m_app->prefs()->setFlag(key, value);
}

void Shell::storeNumber(const QString &key, double value)
{
    if (m_app && m_app->prefs())
        m_app->prefs()->setNumber(key, value);
}

// In a narrow window this only opens the drawer and leaves the open flags alone, so the wide
// layout comes back as it was stored.
void Shell::toggle(bool left)
{
    if (m_narrow) {
        (left ? m_leftDrawer : m_rightDrawer)->open();
        return;
    }
    // A reference, so the flip below changes the member itself.
    bool &flag = left ? m_leftOpen : m_rightOpen;
    flag = !flag;
    placeBody();
    storeFlag(left ? QStringLiteral("leftOpen") : QStringLiteral("rightOpen"), flag);
}

void Shell::openPicker()
{
    if (SessionPicker *picker = sessionPicker(this, m_app))
        connect(picker, &SessionPicker::picked, this, &Shell::focusWorkOf);
}

// A session that is already current brings no change to wait for, so its work gets the focus at
// once. For another one the id is kept, and onChanged() moves the focus when that session arrives.
void Shell::focusWorkOf(const QString &sessionId)
{
    if (m_app && m_app->sid() == sessionId) {
        m_focusOnArrival.clear();
        focusWork();
        return;
    }
    m_focusOnArrival = sessionId;
}

void Shell::focusWork()
{
    if (m_narrow) {
        // An open drawer lies over the centre, so it goes before the focus moves there.
        m_leftDrawer->close();
        m_rightDrawer->close();
    }
    static_cast<SessionCentre *>(m_centre)->focusWork();
}

void Shell::stepTab(int delta)
{
    if (!m_app || !m_app->state() || !m_app->state()->session())
        return;
    auto *centre = static_cast<SessionCentre *>(m_centre);
    const QStringList &ids = centre::tabIds();
    const int n = int(ids.size());
    // The remainder of a negative number is negative in C++, so n is added before the second %:
    // with 5 tabs, a step of -1 from index 0 gives -1, then 4.
    const int next = ((centre::tabIndex(m_app->tab()) + delta) % n + n) % n;
    // The view of the tab being left goes away: a focus inside it moves to the strip first, so
    // that it never falls on whatever comes next. Then it follows into the new tab's work, but
    // for the terminal, which would keep the very keys that walk on.
    const bool inCentre = holdsFocus(m_centre);
    if (inCentre)
        centre->tabStrip()->row()->setFocus(Qt::ShortcutFocusReason);
    m_app->setTab(ids.at(next));
    if (inCentre && ids.at(next) != QLatin1String("terminal"))
        centre->focusWork();
}

// Walks the focus through the panes on screen, from left to right and around. The centre is always
// in the list, so it is never empty; in a narrow window it is the only entry.
void Shell::cyclePane(int delta)
{
    QList<QWidget *> panes;
    if (!m_narrow && m_leftOpen)
        panes.append(m_left);
    panes.append(m_centre);
    if (!m_narrow && m_rightOpen)
        panes.append(m_right);
    int current = -1;
    for (int i = 0; i < panes.size(); ++i)
        if (holdsFocus(panes.at(i)))
            current = i;
    const int n = int(panes.size());
    // From outside every pane (the top bar, nothing) the first step lands on the centre.
    const int next = current < 0 ? int(panes.indexOf(m_centre)) : ((current + delta) % n + n) % n;
    focusPane(panes.at(next));
}

void Shell::focusPane(QWidget *pane)
{
    if (pane == m_centre) {
        focusWork();
    } else if (pane == m_right) {
        m_right->focusBody();
    } else if (pane == m_left) {
        SessionList *list = m_left->sessionList();
        // The session list comes first; when it is hidden or disabled, the first control of the
        // pane that can take the focus stands in.
        if (list && list->isVisible() && list->isEnabled())
            list->setFocus(Qt::ShortcutFocusReason);
        else if (QWidget *w = firstFocusable(m_left))
            w->setFocus(Qt::ShortcutFocusReason);
    }
}

void Shell::onChanged(Changes what)
{
    // Runs before the focus is moved, so the panes already show the new state.
    build();
    // A picked session's work takes the keyboard once its state is on screen.
    if (!m_focusOnArrival.isEmpty() && (what & (Change::Session | Change::SessionInfo)) && m_app) {
        // A SessionInfo change while another session is current matches neither branch, so the
        // wait goes on.
        if (m_app->sid() == m_focusOnArrival) {
            m_focusOnArrival.clear();
            focusWork();
        } else if (what & Change::Session) {
            m_focusOnArrival.clear();   // another session came instead: nothing to follow
        }
    }
}

void Shell::build()
{
    // A call that comes in while a build is running only leaves a note, and the loop below goes
    // round once more. This keeps the syncs from nesting and still does not lose the later change.
    if (m_building) {
        m_rebuild = true;
        return;
    }
    m_building = true;
    do {
        m_rebuild = false;
        if (m_tours)
            m_tours->maybeTours();
        if (!m_app)
            break;
        const AppController &app = *m_app;
        // Right tab: a preview or an open diff always shows the Preview tab.
        if (app.previewPath() || app.openDiffFile())
            m_rightTab = QStringLiteral("preview");
        // A diff of another file than the last one seen reopens a hidden right pane (not stored).
        std::optional<QString> diffPath;
        if (const auto &diff = app.openDiffFile()) {
            const QJsonValue p = diff->value(QLatin1String("path"));
            // An open diff without a usable path becomes an empty text, which differs from
            // nullopt, meaning that no diff is open.
            diffPath = p.isString() ? p.toString() : QString();
        }
        bool relayout = false;
        if (diffPath != m_lastDiffPath) {
            // Closing the diff resets this to nullopt, so opening the same file again counts as
            // new and can bring back a pane hidden in the meantime.
            m_lastDiffPath = diffPath;
            if (diffPath && !m_rightOpen) {
                m_rightOpen = true;
                relayout = true;
            }
        }
        m_right->setTab(m_rightTab);
        // Needed even after setTab(), which does nothing when the tab is unchanged. If setTab()
        // did sync, the key matches and this call returns early.
        m_right->sync();
        m_topBar->sync();
        m_left->sync();
        if (relayout)
            placeBody();
    } while (m_rebuild);
    m_building = false;
}

void Shell::applyLayout()
{
    m_topBar->setNarrow(m_narrow);
    if (m_narrow) {
        m_leftDrawer->setContent(m_left);
        m_rightDrawer->setContent(m_right);
        m_left->setAfterPick([this] { m_leftDrawer->close(); });
        m_leftResizer->hide();
        m_rightResizer->hide();
    } else {
        // close() starts a sliding animation; the hide() calls below cut it short, since the panes
        // are about to leave the drawers.
        m_leftDrawer->close();
        m_rightDrawer->close();
        m_leftDrawer->hide();
        m_rightDrawer->hide();
        // Forgetting the content matters for the next switch to narrow: setContent() ignores a
        // widget it already holds, and the pane would stay in the body.
        m_leftDrawer->setContent(nullptr);
        m_rightDrawer->setContent(nullptr);
        // On the first layout the panes are in the body already. Where setParent() does move one,
        // it also hides it, and placeBody() shows it again if its flag says open.
        for (QWidget *w : {static_cast<QWidget *>(m_left), static_cast<QWidget *>(m_right)})
            if (w->parentWidget() != m_body)
                w->setParent(m_body);
        // Picking a session must no longer close a drawer once the pane is back in the body.
        m_left->setAfterPick({});
    }
    m_layoutApplied = true;
    placeBody();
}

void Shell::placeBody()
{
    const int h = m_body->height();
    const int w = m_body->width();
    if (m_narrow) {
        // The side panes belong to the drawers now, which place them through their own layouts.
        m_centre->setGeometry(0, 0, w, h);
        m_centre->show();
        return;
    }
    int x = 0;
    // The widths are kept as doubles and rounded only here, so a drag does not add up rounding
    // errors.
    const int leftW = int(std::lround(m_leftW));
    const int rightW = int(std::lround(m_rightW));
    if (m_leftOpen) {
        m_left->setGeometry(0, 0, leftW, h);
        m_left->show();
        x = leftW;
        m_leftResizer->setGeometry(x, 0, 5, h);
        m_leftResizer->show();
        m_leftResizer->raise();
        x += 5;
    } else {
        m_left->hide();
        m_leftResizer->hide();
    }
    int right = w;
    if (m_rightOpen) {
        // Counted from the right edge: a body 1200 wide with panes of 280 and 320 puts the left
        // border at 280, the centre from 285 to 875, the right border at 875 and the right pane at
        // 880.
        right = w - rightW - 5;
        m_rightResizer->setGeometry(right, 0, 5, h);
        m_rightResizer->show();
        m_rightResizer->raise();
        m_right->setGeometry(right + 5, 0, rightW, h);
        m_right->show();
    } else {
        m_right->hide();
        m_rightResizer->hide();
    }
    // When both panes together are wider than the body, the difference turns negative and the
    // centre gets width 0.
    m_centre->setGeometry(x, 0, qMax(0, right - x), h);
    m_centre->show();
}

void Shell::resizeEvent(QResizeEvent *)
{
    // The window's width decides, not the shell's own, for when the shell is embedded in something
    // larger.
    const bool narrow = ShellLayout::isNarrow(window() == this ? width() : window()->width());
    // The drawers are in no layout, so they follow the shell's size by hand, hidden or not.
    for (Drawer *d : {m_leftDrawer, m_rightDrawer})
        d->setGeometry(rect());
    // Only crossing the limit moves panes between parents; other resizes reach placeBody() through
    // the body's event filter.
    if (narrow != m_narrow) {
        m_narrow = narrow;
        applyLayout();
    }
}

void Shell::showEvent(QShowEvent *)
{
    // Only the first show takes the focus, so that the shortcuts work from the start; showing the
    // shell again later leaves the focus where it is.
    if (!m_focusTaken) {
        m_focusTaken = true;
        setFocus();
    }
}

bool Shell::eventFilter(QObject *o, QEvent *e)
{
    if (o == m_body) {
        if (e->type() == QEvent::Resize)
            placeBody();
        // The event is only observed; false lets m_body handle it as usual.
        return false;
    }
    return QWidget::eventFilter(o, e);
}

void Shell::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), theme().surface);
}
