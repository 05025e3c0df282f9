/*
 * Shows the controller's terminal sessions as a row of tabs over a stack of views, or a note with
 * a start button when there are none. Clicks only call the controller; the panel redraws when the
 * controller's changed signal runs sync(), which refreshes the new-terminal controls, drops the
 * views of closed sessions, rebuilds the tabs and picks the view to show. Tabs and controls are
 * thrown away and built anew rather than updated, so each set keeps a signature string of what it
 * displays and is left alone while that string stays equal. Views are kept per session instead,
 * because they hold state of their own.
 */
#include "ui/terminal/terminal.h"

#include "core/app_controller.h"
#include "core/model/dashboard_state.h"
#include "core/text/i18n.h"
#include "core/model/records.h"
#include "core/terminal/term_session.h"
#include "ui/kit/focus_guard.h"
#include "ui/kit/icons.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/scroll_row.h"
#include "ui/kit/style.h"
#include "ui/terminal/style_terminal.h"
#include "ui/terminal/terminal_view.h"
#include "ui/kit/tour_keys.h"
#include "ui/kit/widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int tabBarHeight = 38;
constexpr int bodyMargin = 6;
constexpr int plusIconSize = 16;

// The strip above the terminal: its divider line belongs to it.
class TabBar : public QWidget {
public:
    explicit TabBar(QWidget *parent) : QWidget(parent) { setFixedHeight(tabBarHeight); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(QRect(0, height() - 1, width(), 1), theme().border);
    }
};

// The terminal's surroundings take its theme's background, so the margin reads as part of it.
class TerminalBody : public QWidget {
public:
    // With this attribute Qt no longer clears the widget before painting, so paintEvent() has to
    // fill the whole rectangle.
    explicit TerminalBody(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }
    // Read at each paint and not stored, so after a theme switch a plain update() is enough.
    QColor background() const { return TerminalTheme::forScheme(themeIsDark()).background; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), background());
    }
};

// One tab: icon and title on the hover ink (a tap selects it), the close button, and the
// accent line under the selected one.
class TerminalTab : public QWidget {
public:
    // Colours, title and selection are fixed here for the life of the tab; when one of them
    // changes, rebuildTabs() makes a new tab.
    TerminalTab(const QString &label, bool ended, bool selected, std::function<void()> onSelect,
                std::function<void()> onClose, QWidget *parent)
        : QWidget(parent)
        , selected_(selected)
    {
        const QColor ink = ended ? theme().hint : theme().text;
        auto *content = new QWidget;
        auto *row = new QHBoxLayout(content);
        row->setContentsMargins(8, 0, 4, 0);
        row->setSpacing(6);
        auto *icon = new QLabel;
        icon->setPixmap(Icons::pixmap(QStringLiteral("terminal"), ink, 14, devicePixelRatioF()));
        auto *text = new QLabel(label);
        // The title is an agent's name from the backend: shown as it is, never as markup.
        text->setTextFormat(Qt::PlainText);
        text->setObjectName(QStringLiteral("terminalTabLabel"));
        text->setFont(uiFont(12.5));
        QPalette pal = text->palette();
        pal.setColor(QPalette::WindowText, ink);
        text->setPalette(pal);
        row->addWidget(icon);
        row->addWidget(text);
        auto *ink_ = new HoverInk(content, std::move(onSelect), 6);
        ink_->setObjectName(QStringLiteral("terminalTabSelect"));

        auto *close = new QToolButton;
        close->setObjectName(QStringLiteral("terminalTabClose"));
        close->setAutoRaise(true);
        close->setIcon(Icons::icon(QStringLiteral("close"), theme().hint, 12));
        close->setIconSize(QSize(12, 12));
        close->setFixedSize(20, 20);
        close->setToolTip(::tr(QStringLiteral("Close")));
        close->setCursor(Qt::PointingHandCursor);
        QObject::connect(close, &QToolButton::clicked, this, [onClose = std::move(onClose)] { onClose(); });

        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(2, 5, 4, 5);
        layout->setSpacing(0);
        layout->addWidget(ink_);
        layout->addWidget(close);
    }
    bool selected() const { return selected_; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!selected_)
            return;
        QPainter p(this);
        // The layout's bottom margin of 5 pixels keeps the child widgets off these 2.
        p.fillRect(QRect(0, height() - 2, width(), 2), AppColors::accent());
    }

private:
    bool selected_;
};

// The project folder's menu entry carries an empty QVariant, which becomes "no slot" here. Without
// the check toLongLong() would turn it into 0, which reads as a slot id.
std::optional<qint64> slotIdOf(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toLongLong();
}
} // namespace

TerminalPanel::TerminalPanel(AppController *app, QWidget *parent)
    : QWidget(parent)
    , app_(app)
{
    pages_ = new QStackedLayout(this);
    pages_->setContentsMargins(0, 0, 0, 0);

    emptyPage_ = new QWidget;
    auto *emptyLayout = new QVBoxLayout(emptyPage_);
    emptyLayout->setContentsMargins(0, 0, 0, 0);
    pages_->addWidget(emptyPage_);

    termPage_ = new QWidget;
    auto *column = new QVBoxLayout(termPage_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new TabBar(termPage_);
    auto *barRow = new QHBoxLayout(bar);
    // The one pixel kept free at the bottom is the row where TabBar paints its divider; the tabs
    // would cover it otherwise.
    barRow->setContentsMargins(4, 0, 8, 1);
    barRow->setSpacing(4);
    // Scrolls by wheel and keyboard, fades where tabs are hidden.
    tabScroll_ = new ScrollRow;
    tabScroll_->setWidgetResizable(true);
    tabRow_ = new QWidget;
    tabRow_->setAutoFillBackground(false);
    tabLayout_ = new QHBoxLayout(tabRow_);
    tabLayout_->setContentsMargins(0, 0, 0, 0);
    tabLayout_->setSpacing(2);
    // The stretch stays the last item and pushes the tabs to the left: rebuildTabs() inserts tab i
    // at index i, which is always in front of it.
    tabLayout_->addStretch(1);
    tabScroll_->setWidget(tabRow_);
    smallHost_ = new QWidget;
    auto *smallLayout = new QHBoxLayout(smallHost_);
    smallLayout->setContentsMargins(0, 0, 0, 0);
    barRow->addWidget(tabScroll_, 1);
    barRow->addWidget(smallHost_, 0);
    column->addWidget(bar);

    body_ = new TerminalBody(termPage_);
    auto *bodyLayout = new QVBoxLayout(body_);
    bodyLayout->setContentsMargins(bodyMargin, bodyMargin, bodyMargin, bodyMargin);
    views_ = new QStackedWidget;
    bodyLayout->addWidget(views_);
    column->addWidget(body_, 1);
    pages_->addWidget(termPage_);

    if (app_) {
        // Other kinds of change are ignored. State matters because the slots and their workspaces
        // decide the form and the entries of the new-terminal control.
        QObject::connect(app_, &AppController::changed, this, [this](Changes what) {
            if (what & (Change::Terminals | Change::State | Change::Session | Change::Settings))
                sync();
        });
    }
    QObject::connect(&ThemeManager::instance(), &ThemeManager::changed, this, &TerminalPanel::applyTheme);
    // Fills the panel before the first signal comes. Without a controller sync() returns at once,
    // and the blank empty page, added first and therefore current, stays on screen.
    sync();
}

TerminalPanel::~TerminalPanel()
{
    // The views go with the panel; the sessions stay with the controller.
    TourKeys::termTabs.detach(tabScroll_);
    // Detached while the widgets still exist: the child widgets are only deleted after this body,
    // by the QWidget destructor.
    TourKeys::termBody.detach(body_);
    if (bigControl_)
        TourKeys::termNew.detach(bigControl_);
    if (smallControl_)
        TourKeys::termNew.detach(smallControl_);
}

QList<GlassDropdownItem> TerminalPanel::targets(const QList<Slot> &slots)
{
    QList<GlassDropdownItem> items;
    items.append({QVariant(), ::tr(QStringLiteral("Project folder")), QStringLiteral("folder"), std::nullopt, true, false});
    for (const Slot &slot : slots) {
        if (!slot.workspace())
            continue;
        items.append({QVariant(slot.id()), ::tr(QStringLiteral("Workspace of {name}"), {{QStringLiteral("name"), inlineName(slot.name())}}),
                      QStringLiteral("fork"), std::nullopt, true, false});
    }
    return items;
}

bool TerminalPanel::withWorkspaces(const QList<Slot> &slots)
{
    return std::any_of(slots.cbegin(), slots.cend(), [](const Slot &s) { return s.workspace().has_value(); });
}

// With 3 terminals a stored 5 gives 2 and a stored -1 gives 0. An empty list gives -1, so a caller
// must rule that out before using the result as an index.
int TerminalPanel::shownIndex(int active, int count)
{
    if (count <= 0)
        return -1;
    return std::clamp(active, 0, count - 1);
}

// Makes a menu when some slot has a workspace, else a plain button that opens a terminal without a
// slot id. The result has no parent yet; rebuildNewControls() places it. The handlers hold the
// controller through a QPointer, so a press after it is gone does nothing.
QWidget *TerminalPanel::makeNewControl(bool big)
{
    const QList<Slot> slots = app_ && app_->state() ? app_->state()->slots() : QList<Slot>();
    QPointer<AppController> app = app_;
    const QString label = ::tr(QStringLiteral("New terminal"));
    if (withWorkspaces(slots)) {
        auto *menu = new GlassDropdownButton;
        menu->setItems(targets(slots));
        menu->setHasValue(false);
        menu->setTooltipText(label);
        menu->setMenuWidth(160);
        menu->setItemHeight(32);
        menu->setOnChanged([app](const QVariant &value) {
            if (app)
                app->openTerminal(slotIdOf(value));
        });
        if (big) {
            // The face only shows; a press anywhere on it opens the menu.
            auto *face = new AppButton(label, [] { return AppButtons::themeFilled(); });
            face->setIconName(QStringLiteral("add"));
            face->setAttribute(Qt::WA_TransparentForMouseEvents);
            face->setFocusPolicy(Qt::NoFocus);
            menu->setPadding(QMargins());
            menu->setChild(face);
        } else {
            menu->setIcon(QStringLiteral("add"));
        }
        return menu;
    }
    if (big) {
        auto *button = new AppButton(label, [] { return AppButtons::themeFilled(); });
        button->setIconName(QStringLiteral("add"));
        QObject::connect(button, &QAbstractButton::clicked, this, [app] {
            if (app)
                app->openTerminal(std::nullopt);
        });
        return button;
    }
    auto *button = new QToolButton;
    button->setAutoRaise(true);
    button->setIcon(Icons::icon(QStringLiteral("add"), theme().text, plusIconSize));
    button->setIconSize(QSize(plusIconSize, plusIconSize));
    button->setToolTip(label);
    button->setCursor(Qt::PointingHandCursor);
    QObject::connect(button, &QToolButton::clicked, this, [app] {
        if (app)
            app->openTerminal(std::nullopt);
    });
    return button;
}

void TerminalPanel::rebuildNewControls()
{
    const QList<Slot> slots = app_ && app_->state() ? app_->state()->slots() : QList<Slot>();
    // The language is part of what the controls show ("New terminal", the empty note).
    QString signature = (themeIsDark() ? QStringLiteral("d") : QStringLiteral("l")) + appLang();
    // Slots count only while the control is a menu: a slot with id 7 adds "|7:" and its label, so
    // a renamed agent leads to a rebuild. The plain buttons look the same whatever the slots are.
    if (withWorkspaces(slots)) {
        for (const GlassDropdownItem &item : targets(slots))
            signature += QLatin1Char('|') + item.value.toString() + QLatin1Char(':') + item.label;
    }
    // Both controls are QPointers, so one that was destroyed elsewhere reads as null and is built
    // again even though the signature is equal. On the first call both are null.
    if (signature == controlsSignature_ && bigControl_ && smallControl_)
        return;
    controlsSignature_ = signature;

    // A push never moves the focus: a focused control hands it to its successor.
    const bool hadBig = holdsFocus(emptyActionHost_);
    const bool hadSmall = holdsFocus(smallControl_);
    // Parked before the delete below, since Qt would otherwise choose by itself where the focus
    // goes when the widget vanishes.
    if (hadBig)
        parkFocus(emptyActionHost_, emptyPage_);
    if (hadSmall)
        parkFocus(smallControl_, smallHost_);
    // The empty note holds the big form; it is built again around the new control.
    delete emptyActionHost_;
    bigControl_ = makeNewControl(true);
    emptyActionHost_ = new EmptyNote(
        ::tr(QStringLiteral("A shell in the project folder (or an agent's workspace), with your own rights — outside the project sandbox.")),
        bigControl_);
    emptyPage_->layout()->addWidget(emptyActionHost_);
    // Shown now rather than on the layout's next pass, so nothing flickers in later.
    emptyActionHost_->show();

    delete smallControl_;
    smallControl_ = makeNewControl(false);
    // Deleting the old control also removed its item from this layout, so the new one stands there
    // alone.
    smallHost_->layout()->addWidget(smallControl_);
    smallControl_->show();
    if (hadBig && bigControl_)
        bigControl_->setFocus(Qt::OtherFocusReason);
    if (hadSmall)
        smallControl_->setFocus(Qt::OtherFocusReason);
}

// A view is made the first time its session is shown and returned unchanged afterwards. The map
// finds it by session, while the stacked widget owns it as its parent.
TerminalView *TerminalPanel::viewFor(TermSession *session)
{
    if (TerminalView *view = viewBySession_.value(session))
        return view;
    auto *view = new TerminalView(session);
    // Gives a new view the theme of the moment; later switches reach it through applyTheme().
    view->setTheme(TerminalTheme::forScheme(themeIsDark()));
    views_->addWidget(view);
    viewBySession_.insert(session, view);
    return view;
}

// Needs a controller: sync() checks app_ before it calls this. It is also called with an empty
// list, which removes the last tabs.
void TerminalPanel::rebuildTabs()
{
    const QList<TermSession *> &terms = app_->terminals();
    const int shown = shownIndex(app_->activeTerminal(), int(terms.size()));
    // The language is part of what the tabs show (" · ended", the close button's tooltip).
    QString signature = (themeIsDark() ? QStringLiteral("d") : QStringLiteral("l")) + appLang();
    for (int i = 0; i < terms.size(); ++i) {
        // The session's address tells apart two sessions with the same title. The title is filled
        // in last because each arg() replaces the lowest marker left, so a title containing "%1"
        // would otherwise swallow the next value.
        signature += QStringLiteral("|%1:%2:%3:%4")
                         .arg(quintptr(terms[i]))
                         .arg(terms[i]->ended() ? 1 : 0)
                         .arg(i == shown ? 1 : 0)
                         .arg(terms[i]->title());
    }
    if (signature == tabsSignature_)
        return;
    tabsSignature_ = signature;

    // A push never moves the focus: a focused tab hands it to the tab at its place.
    int focusedTab = -1;
    // The place is remembered as an index because the widgets themselves are about to be deleted.
    for (int i = 0; i < tabs_.size(); ++i)
        if (holdsFocus(tabs_[i]))
            focusedTab = i;
    if (focusedTab >= 0)
        parkFocus(tabs_[focusedTab], tabScroll_);
    qDeleteAll(tabs_);
    tabs_.clear();
    QPointer<AppController> app = app_;
    for (int i = 0; i < terms.size(); ++i) {
        TermSession *term = terms[i];
        // An agent's terminal is titled with its name: drawn as a name, on one line.
        QString label = term->slotId() ? inlineName(term->title(), uiFont(12.5)) : term->title();
        if (term->ended())
            label += QStringLiteral(" · ") + ::tr(QStringLiteral("ended"));
        // The handlers capture the tab's index, not its session. This holds because the signature
        // lists the sessions in order, so when one is added, removed or moved the next sync()
        // replaces the tabs along with their indexes.
        auto *tab = new TerminalTab(
            label, term->ended(), i == shown,
            [app, i] {
                if (app)
                    app->setActiveTerminal(i);
            },
            [app, i] {
                if (app)
                    app->closeTerminal(i);
            },
            tabRow_);
        tabLayout_->insertWidget(i, tab);
        tab->show();
        tabs_.append(tab);
    }
    if (focusedTab >= 0 && !tabs_.isEmpty()) {
        // If the last of three tabs had the focus and was closed, the remembered index 2 is cut to
        // 1, the new last tab. The focus goes to the part that selects the tab, even if it was on
        // the close button before.
        QWidget *tab = tabs_[std::min(focusedTab, int(tabs_.size()) - 1)];
        if (auto *select = tab->findChild<QWidget *>(QStringLiteral("terminalTabSelect")))
            select->setFocus(Qt::OtherFocusReason);
    }
    // shown is -1 when no terminal is open.
    if (shown >= 0 && shown < tabs_.size())
        tabScroll_->ensureWidgetVisible(tabs_[shown], 0, 0);
}

// The order matters: the controls are built first because the tour keys below attach to them, and
// the views of closed sessions go before a view is looked up for the current one.
void TerminalPanel::sync()
{
    if (!app_)
        return;
    rebuildNewControls();
    const QList<TermSession *> &terms = app_->terminals();

    // Views of sessions that were closed go with them.
    for (auto it = viewBySession_.begin(); it != viewBySession_.end();) {
        if (!terms.contains(it.key())) {
            // Deleting the view also takes it out of the stacked widget, which may then make
            // another view current until setCurrentWidget() below sets the right one.
            delete it.value();
            it = viewBySession_.erase(it);
        } else {
            ++it;
        }
    }

    if (terms.isEmpty()) {
        rebuildTabs();
        pages_->setCurrentWidget(emptyPage_);
        TourKeys::termNew.attach(bigControl_);
        // Forgotten, so that the next terminal opened counts as new and gets the focus.
        lastShown_ = nullptr;
        return;
    }
    pages_->setCurrentWidget(termPage_);
    rebuildTabs();
    TourKeys::termNew.attach(smallControl_);
    TourKeys::termTabs.attach(tabScroll_);
    TourKeys::termBody.attach(body_);

    // The list is not empty here, so shownIndex() returns a valid index.
    TermSession *session = terms[shownIndex(app_->activeTerminal(), int(terms.size()))];
    TerminalView *view = viewFor(session);
    views_->setCurrentWidget(view);
    // sync() also runs for changes in titles, settings or state; without this test each of them
    // would pull the focus into the terminal. As a QPointer, lastShown_ turns null when its
    // session is destroyed, so a new session at the same address still counts as another one.
    if (session != lastShown_) {
        // A newly opened or newly selected terminal takes typing at once.
        lastShown_ = session;
        view->setFocus(Qt::OtherFocusReason);
    }
}

void TerminalPanel::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // Coming back to the tab, the terminal shown takes typing again.
    if (TerminalView *view = shownView())
        view->setFocus(Qt::OtherFocusReason);
}

// Each part takes a new theme in its own way: the views are told, hidden ones included, since they
// get a theme only at creation or here; the body reads it while painting; the tabs and controls
// are rebuilt by sync(), because their signatures start with "d" or "l".
void TerminalPanel::applyTheme()
{
    const TerminalTheme &scheme = TerminalTheme::forScheme(themeIsDark());
    for (TerminalView *view : std::as_const(viewBySession_))
        view->setTheme(scheme);
    body_->update();
    sync();
}

void TerminalPanel::holdFit()
{
    for (TerminalView *view : std::as_const(viewBySession_))
        view->holdFit();
}

bool TerminalPanel::showsEmptyNote() const
{
    return pages_->currentWidget() == emptyPage_;
}

TermSession *TerminalPanel::shownSession() const
{
    TerminalView *view = shownView();
    return view ? view->session() : nullptr;
}

// Null on the empty page and also when the stack holds no view, so callers such as showEvent()
// test the result.
TerminalView *TerminalPanel::shownView() const
{
    if (showsEmptyNote())
        return nullptr;
    return qobject_cast<TerminalView *>(views_->currentWidget());
}

// Null for a panel without a controller, because sync() then returns before any control is built.
QWidget *TerminalPanel::newTerminalControl() const
{
    return showsEmptyNote() ? bigControl_.data() : smallControl_.data();
}

QList<QWidget *> TerminalPanel::tabs() const
{
    return tabs_;
}
