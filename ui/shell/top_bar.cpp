/*
 * Builds and refreshes the bar across the top of the workspace, along with the session button that
 * sits in it. The constructor creates the row once and wires the clicks to dialogs or to callbacks
 * the owner sets. After that, sync() copies the controller's state into the existing widgets, and
 * setNarrow() goes through it too. Nothing here subscribes to the controller, so sync() has to be
 * called from outside after its state changes.
 */
#include "ui/shell/top_bar.h"

#include "ui/shell/connection_status.h"
#include "ui/kit/focus_guard.h"

#include "core/app_controller.h"
#include "core/model/dashboard_state.h"
#include "core/text/i18n.h"
#include "ui/kit/icons.h"
#include "ui/kit/plain_text.h"
#include "ui/shell/session_picker.h"
#include "ui/kit/frame_controls.h"
#include "ui/services/shell_services.h"
#include "ui/kit/style.h"
#include "ui/kit/tour_keys.h"
#include "ui/kit/widgets.h"
#include "ui/project/panels/plan_meter.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
// Qt writes the shortcut the platform's way: Key_B gives "Ctrl+B" on Windows and Linux, and the
// Command symbol with B on macOS, where Qt::CTRL stands for that key.
QString keyText(int key)
{
    return QKeySequence(Qt::CTRL | key).toString(QKeySequence::NativeText);
}
} // namespace

// ---- SessionButton ----------------------------------------------------------------------------

SessionButton::SessionButton(QWidget *parent) : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(34);
    // The colours are read from the theme while painting, so a repaint is all a theme change
    // needs.
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] { update(); });
}

void SessionButton::setContent(const QString &name, const QColor &dot)
{
    // An unchanged name and dot end here, so a sync() made for some other reason neither rebuilds
    // the tooltip nor repaints.
    if (name == m_name && dot == m_dot)
        return;
    m_name = name;
    m_dot = dot;
    // The session's name comes from the backend: shown as it is, never as markup.
    setToolTip(plainToolTip(name));
    update();
}

QSize SessionButton::sizeHint() const
{
    return {240, 34};
}

QSize SessionButton::minimumSizeHint() const
{
    // Lets the layout squeeze the button well below its preferred 240; paintEvent() then shortens
    // the name to fit.
    return {80, 34};
}

void SessionButton::enterEvent(QEnterEvent *)
{
    m_hover = true;
    update();
}

void SessionButton::leaveEvent(QEvent *)
{
    m_hover = false;
    update();
}

void SessionButton::mouseReleaseEvent(QMouseEvent *e)
{
    // Acts on release, and only inside the button, so pressing and then dragging off cancels the
    // click. Without a handler the click does nothing.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onPress)
        onPress();
}

void SessionButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Theme &t = theme();
    if (m_hover) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        p.fillPath(path, withAlpha(t.accent, 0.09));
    }
    const double cy = height() / 2.0;
    p.setPen(Qt::NoPen);
    p.setBrush(m_dot);
    p.drawEllipse(QPointF(14, cy), 4, 4);
    const QFont f = uiFont(14, 600);
    const QFontMetrics fm(f);
    const int left = 26;
    const int iconSize = 18;
    // The name gets what the left inset, the icon and 14 pixels of gaps leave: 240 - 26 - 18 - 14
    // = 182 at the preferred width. Below 58 the sum would turn negative, so it stops at 0.
    const int maxText = qMax(0, width() - left - iconSize - 14);
    const QString shown = elidedLine(m_name, fm, maxText);
    p.setFont(f);
    p.setPen(t.text);
    // The icon follows the measured width of the shortened text, not the right edge. A name 100
    // pixels wide puts it at 26 + 100 + 4 = 130; a full 182 puts it at 212, ending 10 pixels
    // before the edge of a 240 button.
    const int textW = fm.horizontalAdvance(shown);
    p.drawText(QRect(left, 0, textW + 2, height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
    const QPixmap icon = Icons::pixmap(QStringLiteral("expand_more"), t.hint, iconSize, devicePixelRatioF());
    // The source rectangle is the pixmap's whole area in its own pixels and the target is 18
    // logical pixels, so an icon rendered for a high-density screen still comes out at the right
    // size.
    p.drawPixmap(QRectF(left + textW + 4, cy - iconSize / 2.0, iconSize, iconSize), icon, QRectF(icon.rect()));
}

// ---- TopBar -----------------------------------------------------------------------------------

QColor TopBar::connectionColor(WsStatus status)
{
    // There is no red here: sync() asks for this colour only while online and picks red itself
    // otherwise.
    return status == WsStatus::Live ? StatusColor::green() : StatusColor::amber();
}

TopBar::TopBar(AppController *app, QWidget *parent) : QWidget(parent), m_app(app)
{
    setObjectName(QStringLiteral("topBar"));
    setFixedHeight(50);
    auto *row = new QHBoxLayout(this);
    // The one pixel at the bottom keeps the children off the divider that paintEvent() draws
    // there.
    row->setContentsMargins(8, 0, 8, 1);
    row->setSpacing(6);

    m_left = new ToolIconButton(QStringLiteral("sidebar"),
                                ::tr(QStringLiteral("Sessions and files")) + QStringLiteral(" (") + keyText(Qt::Key_B)
                                    + QStringLiteral(")"),
                                18, 32, this);
    // Both side toggles use the same icon; mirroring this one tells left from right.
    m_left->setMirrored(true);
    row->addWidget(m_left);
    m_logo = new LogoMark(24, false, this);
    row->addSpacing(2);
    row->addWidget(m_logo);
    QFont title = AppFonts::title(17);
    setPixelSizeF(title, 17);
    title.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    m_product = new ThemedLabel(::tr(QStringLiteral("Velquora")), ThemedLabel::Tone::Text, title, this);
    row->addWidget(m_product);
    row->addSpacing(6);
    m_session = new SessionButton(this);
    // m_app is read at the click through its QPointer, so a controller that has gone arrives as
    // null rather than as a dangling pointer.
    m_session->onPress = [this] { sessionPicker(this, m_app); };
    // This is the only stretch in the row, so the session button takes the spare width and pushes
    // what follows to the right.
    row->addWidget(m_session, 1);
    m_online = new ThemedLabel(QString(), ThemedLabel::Tone::Hint, uiFont(12), this);
    row->addWidget(m_online);
    row->addSpacing(6);
    // The meter hides itself while no plan reports usage; its host hides it on narrow windows.
    m_planMeter = new QWidget(this);
    // Two widgets keep the two reasons for hiding apart: when sync() shows the host again, it does
    // not undo a hide the meter made on itself.
    auto *meterRow = new QHBoxLayout(m_planMeter);
    meterRow->setContentsMargins(0, 0, 0, 0);
    auto *meter = new PlanMeter(app, m_planMeter);
    meterRow->addWidget(meter);
    row->addWidget(m_planMeter);
    TourKeys::planMeter.attach(meter);

    auto *broker = new QWidget;
    auto *brow = new QHBoxLayout(broker);
    brow->setContentsMargins(8, 4, 8, 4);
    brow->setSpacing(6);
    m_brokerDot = new Dot(StatusColor::red(), 8, broker);
    brow->addWidget(m_brokerDot, 0, Qt::AlignVCenter);
    m_brokerLabel = new ThemedLabel(QStringLiteral("Broker"), ThemedLabel::Tone::Hint, uiFont(12), broker);
    brow->addWidget(m_brokerLabel);
    m_brokerInk = new HoverInk(broker, [this] { ShellServices::brokerDialog(this, m_app); }, 6, this);
    m_brokerInk->setToolTip(::tr(QStringLiteral("Broker status")));
    row->addWidget(m_brokerInk);
    m_live = new ThemedLabel(QString(), ThemedLabel::Tone::Fixed, uiFont(12), this);
    row->addWidget(m_live);
    row->addSpacing(4);
    m_log = new ToolIconButton(QStringLiteral("terminal"), ::tr(QStringLiteral("Backend log")), 18, 32, this);
    row->addWidget(m_log);
    m_settings = new ToolIconButton(QStringLiteral("settings"), ::tr(QStringLiteral("Settings")), 18, 32, this);
    row->addWidget(m_settings);
    TourKeys::settings.attach(m_settings);
    m_right = new ToolIconButton(QStringLiteral("sidebar"),
                                 ::tr(QStringLiteral("Toggle preview ({key})"), {{QStringLiteral("key"), keyText(Qt::Key_J)}}),
                                 18, 32, this);
    row->addWidget(m_right);

    // The callback is looked up at each click, so the owner may set it after construction; until
    // then the button does nothing.
    connect(m_left, &QAbstractButton::clicked, this, [this] {
        if (onToggleLeft)
            onToggleLeft();
    });
    connect(m_right, &QAbstractButton::clicked, this, [this] {
        if (onToggleRight)
            onToggleRight();
    });
    connect(m_log, &QAbstractButton::clicked, this, [this] { ShellServices::backendLogDialog(this, m_app); });
    connect(m_settings, &QAbstractButton::clicked, this, [this] { ShellServices::settingsWindow(this, m_app); });
    // This repaints only the bar's own background and line. Colours that sync() hands to the
    // children follow at the next sync(), as the theme generation is part of its key.
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] { update(); });
    sync();
}

void TopBar::setNarrow(bool narrow)
{
    if (narrow == m_narrow)
        return;
    m_narrow = narrow;
    sync();
}

void TopBar::sync()
{
    // Once the controller is destroyed the bar keeps showing what it had last.
    if (!m_app)
        return;
    const AppController &app = *m_app;
    const Revisions &rev = app.revisions();
    // Whatever the bar shows must be covered by this key, or a change to it stays unseen until
    // another part moves. Going narrow with the same revisions turns the last part from 0 to 1,
    // which is enough to run the update.
    const SyncKey key{rev.state, rev.connection, rev.settings, 0, appLang(), themeGeneration(), m_narrow ? 1 : 0};
    if (key == m_seen)
        return;
    m_seen = key;
    const auto &state = app.state();
    const centre::ConnectionFacts facts = centre::ConnectionFacts::of(app);
    // A state kept from before the connection was lost is not live: no green anywhere.
    const QColor conn = facts.online ? connectionColor(app.wsStatus()) : StatusColor::red();
    // The state can be missing, so it is tested before its session. The later uses of the session
    // and its slots rely on this flag.
    const bool hasSession = state && state->session();
    // Texts are set here so that a change of language reaches them.
    m_left->setToolTip(::tr(QStringLiteral("Sessions and files")) + QStringLiteral(" (") + keyText(Qt::Key_B)
                       + QStringLiteral(")"));
    m_right->setToolTip(::tr(QStringLiteral("Toggle preview ({key})"), {{QStringLiteral("key"), keyText(Qt::Key_J)}}));
    m_settings->setToolTip(::tr(QStringLiteral("Settings")));
    m_log->setToolTip(::tr(QStringLiteral("Backend log")));
    m_brokerInk->setToolTip(::tr(QStringLiteral("Broker status")));
    m_product->setFullText(::tr(QStringLiteral("Velquora")));
    m_session->setContent(hasSession ? shownName(state->session()->name()) : ::tr(QStringLiteral("No session selected")), conn);
    // Picking a session asks the backend: the picker waits for it to be back.
    setEnabledKeepingFocus(m_session, facts.online, this);
    m_product->setVisible(!m_narrow);
    // A count kept from a lost connection would be out of date, so it needs facts.online as well
    // as a session and room. With five slots of which three are online, the text reads "3 online".
    if (!m_narrow && hasSession && facts.online) {
        int online = 0;
        for (const Slot &s : state->slots())
            if (s.online())
                ++online;
        m_online->setFullText(::tr(QStringLiteral("{n} online"), {{QStringLiteral("n"), online}}));
        m_online->setVisible(true);
    } else {
        // Only hides the label: onlineText() can still return the last count, so onlineShown()
        // tells whether it counts.
        m_online->setVisible(false);
    }
    m_planMeter->setVisible(!m_narrow);
    // Offline comes first and gives grey, because the broker's last known state says nothing about
    // now. Online, a missing state is red just like a broker that is not alive.
    m_brokerColor = !facts.online            ? StatusColor::grey()
                    : state && state->brokerAlive() ? StatusColor::green()
                                                   : StatusColor::red();
    m_brokerDot->setColor(m_brokerColor);
    // On a narrow bar the dot stays without its label, so the broker's state can still be read
    // from the colour.
    m_brokerLabel->setVisible(!m_narrow);
    // Before the first state arrives there is only the socket to go by, so the word comes from its
    // status alone.
    m_live->setFullText(state ? centre::connectionWord(facts)
                              : app.wsStatus() == WsStatus::Live ? ::tr(QStringLiteral("live"))
                                                                 : ::tr(QStringLiteral("reconnecting…")));
    m_live->setTone(ThemedLabel::Tone::Fixed, conn);
    m_live->setVisible(!m_narrow);
    m_log->setVisible(app.mode() == ConnMode::Local);
}

QWidget *TopBar::productName() const
{
    return m_product;
}

QString TopBar::onlineText() const
{
    return m_online->fullText();
}

bool TopBar::onlineShown() const
{
    // isVisibleTo() leaves out whether the bar itself is on screen, so the answer is right even
    // before the window is shown, when isVisible() would be false.
    return m_online->isVisibleTo(this);
}

QString TopBar::liveText() const
{
    return m_live->fullText();
}

bool TopBar::liveShown() const
{
    return m_live->isVisibleTo(this);
}

QColor TopBar::brokerColor() const
{
    return m_brokerColor;
}

bool TopBar::brokerLabelShown() const
{
    return m_brokerLabel->isVisibleTo(this);
}

void TopBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const Theme &t = theme();
    p.fillRect(rect(), t.lowest);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(withAlpha(t.accent, 0.45), 0.8));
    // A 0.8 wide line centred 0.4 above the bottom covers 49.2 to 50 in a bar 50 high, so none of
    // it is cut off.
    p.drawLine(QPointF(0, height() - 0.4), QPointF(width(), height() - 0.4));
}
