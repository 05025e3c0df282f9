/*
 * Builds the two full-size screens that stand in for a session: one shows how the connection is
 * going, the other greets and offers a new team. For the first, connectStatus turns mode, failure
 * flag and backend status into a plain record, and ConnectScreen::sync copies that record into
 * widgets made once in the constructor. The constructor hooks up theme changes and button clicks
 * only, so whoever owns the screen must call sync when the connection changes. The welcome view
 * has no such call: it refreshes its texts and colours from the theme signal.
 */
#include "ui/shell/connect_screen.h"

#include "core/app_controller.h"
#include "core/text/i18n.h"
#include "ui/kit/flow_layout.h"
#include "ui/kit/frame_controls.h"
#include "ui/services/shell_services.h"
#include "ui/kit/spaced_label.h"
#include "ui/kit/spinner.h"
#include "ui/kit/style.h"
#include "ui/kit/tour_keys.h"
#include "ui/kit/widgets.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

// Decides the whole screen from its arguments, without touching widgets. A remote mode with
// connectFailed set gives "Cannot reach the server", no spinner, a Retry button and no log button.
ConnectStatus connectStatus(ConnMode mode, bool connectFailed, BackendStatus status, const QString &error)
{
    ConnectStatus s;
    const bool local = mode == ConnMode::Local;
    // Either source of failure is enough, so a backend that reports Failed counts even when
    // connectFailed is not set.
    s.failed = connectFailed || status == BackendStatus::Failed;
    // In local mode the text follows the backend status alone; connectFailed then shows through
    // the colour, the spinner and the Retry button.
    if (local) {
        switch (status) {
        case BackendStatus::Starting:
            s.text = ::tr(QStringLiteral("Starting local backend…"));
            break;
        case BackendStatus::Failed:
            s.text = ::tr(error);
            break;
        case BackendStatus::External:
            s.text = ::tr(QStringLiteral("Using the dashboard server already running on this port"));
            break;
        case BackendStatus::Running:
            s.text = ::tr(QStringLiteral("Local backend running"));
            break;
        case BackendStatus::Stopped:
            s.text = ::tr(QStringLiteral("Local backend stopped"));
            break;
        }
    } else {
        s.text = s.failed ? ::tr(QStringLiteral("Cannot reach the server")) : ::tr(QStringLiteral("Connect"));
    }
    // Spinner and Retry exclude each other: whatever has not failed counts as still under way, a
    // stopped backend included.
    s.spinner = !s.failed;
    s.retry = s.failed;
    s.settings = true;
    s.backendLog = local;
    return s;
}

// Keeps a column in the middle of a row and no wider than maxWidth. The returned layout has no
// parent yet, so the caller must add it to another layout, which then takes it over.
QHBoxLayout *centredColumn(QWidget *column, int maxWidth)
{
    column->setMaximumWidth(maxWidth);
    // Expanding lets the column grow up to its maximum width even when its contents would be
    // content with less.
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    // The 1000 to 1 stretch gives the column nearly all the width until it reaches its maximum;
    // the rest is then split between the two sides. At 1000 pixels with a maximum of 520, about
    // 240 remain on each side.
    row->addWidget(column, 1000);
    row->addStretch(1);
    return row;
}

namespace {

// Wrapped text at a line height, in a colour of the theme in effect (read again on every
// theme switch and whenever it is shown).
class ToneText : public SpacedLabel {
public:
    // Takes a function instead of a colour, so that each restyle asks the theme in effect; a
    // stored QColor would keep the colour of the theme the label was built under.
    ToneText(std::function<QColor()> colour, const QFont &font, double lineHeight, QWidget *parent)
        : SpacedLabel(QString(), lineHeight, parent), m_colour(std::move(colour))
    {
        setFont(font);
        restyle();
        // Having the label as context ends the connection with the label, so the lambda cannot run
        // on a deleted object.
        connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] { restyle(); });
    }
    void setColour(std::function<QColor()> colour)
    {
        m_colour = std::move(colour);
        restyle();
    }

protected:
    void showEvent(QShowEvent *e) override
    {
        SpacedLabel::showEvent(e);
        restyle();
    }

private:
    void restyle()
    {
        const QColor c = m_colour();
        // Setting a palette sends a change event and repaints, so an unchanged colour stops here.
        // That keeps repeated calls from showEvent and setColour cheap.
        if (palette().color(QPalette::WindowText) == c)
            return;
        QPalette pal = palette();
        pal.setColor(QPalette::WindowText, c);
        setPalette(pal);
    }
    std::function<QColor()> m_colour;
};

} // namespace

// ---- ConnectScreen ----------------------------------------------------------------------------

ConnectScreen::ConnectScreen(AppController *app, QWidget *parent) : QWidget(parent), m_app(app)
{
    setObjectName(QStringLiteral("connectScreen"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    // This stretch and the equal one after the column centre it vertically.
    outer->addStretch(1);
    auto *column = new QWidget(this);
    auto *col = new QVBoxLayout(column);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(new LogoMark(72, false, column), 0, Qt::AlignHCenter);
    col->addSpacing(18);
    QFont title = AppFonts::title(26);
    setPixelSizeF(title, 26);
    title.setLetterSpacing(QFont::AbsoluteSpacing, 3);
    m_title = new ThemedLabel(QStringLiteral("Velquora · 维舟"), ThemedLabel::Tone::Text, title, column);
    m_title->setAlignment(Qt::AlignCenter);
    col->addWidget(m_title);
    col->addSpacing(14);
    // A bare widget one pixel high serves as the line: auto-fill paints it with the Window colour
    // of its palette, which restyleRule sets to the accent.
    auto *rule = new QWidget(column);
    rule->setFixedSize(56, 1);
    rule->setObjectName(QStringLiteral("connectRule"));
    rule->setAutoFillBackground(true);
    col->addWidget(rule, 0, Qt::AlignHCenter);
    col->addSpacing(14);
    m_server = new ThemedLabel(QString(), ThemedLabel::Tone::Hint, AppFonts::mono(12.5), column);
    m_server->setAlignment(Qt::AlignCenter);
    // Lets the person select the server address with the mouse and copy it.
    m_server->setTextInteractionFlags(Qt::TextSelectableByMouse);
    col->addWidget(m_server);
    col->addSpacing(22);
    m_spinner = new Spinner(28, 2.5, column);
    col->addWidget(m_spinner, 0, Qt::AlignHCenter);
    col->addSpacing(16);
    // Must remain a ToneText, because sync casts m_status back to that type without a check. The
    // colour given here lasts until the first sync replaces it.
    m_status = new ToneText([] { return theme().text; }, uiFont(14), 1.45, column);
    m_status->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_status->setObjectName(QStringLiteral("connectionStatus"));
    col->addWidget(m_status);
    col->addSpacing(20);
    // The buttons wrap to a second line, still centred, when the column is too narrow.
    m_buttons = new QWidget(column);
    auto *buttons = new FlowLayout(m_buttons, 8, 8);
    buttons->setCentred(true);
    // The three buttons start without labels; sync fills them in and decides which are visible.
    m_retry = new AppButton(QString(), [] { return AppButtons::themeFilled(); }, m_buttons);
    m_settings = new AppButton(QString(), [] { return AppButtons::themeOutlined(); }, m_buttons);
    m_log = new AppButton(QString(), [] { return AppButtons::themeOutlined(); }, m_buttons);
    buttons->addWidget(m_retry);
    buttons->addWidget(m_settings);
    buttons->addWidget(m_log);
    col->addWidget(m_buttons);
    outer->addLayout(centredColumn(column, 520));
    outer->addStretch(1);

    connect(m_retry, &QAbstractButton::clicked, this, [this] {
        if (m_app)
            m_app->connect();
    });
    connect(m_settings, &QAbstractButton::clicked, this, [this] { ShellServices::settingsWindow(this, m_app); });
    connect(m_log, &QAbstractButton::clicked, this, [this] { ShellServices::backendLogDialog(this, m_app); });
    // A plain widget does not follow the theme by itself, so its palette is set once now and again
    // on each theme change.
    auto restyleRule = [rule] {
        QPalette pal = rule->palette();
        pal.setColor(QPalette::Window, theme().accent);
        rule->setPalette(pal);
    };
    restyleRule();
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this, restyleRule] {
        restyleRule();
        // The background is painted by hand in paintEvent with a theme colour, so a theme change
        // needs a repaint of the whole screen.
        update();
    });
    // Comes last because it writes to the labels, spinner and buttons created above.
    sync();
}

// Brings the widgets in line with the controller and can be called as often as needed. Without a
// controller it returns early and leaves everything as it was.
void ConnectScreen::sync()
{
    if (!m_app)
        return;
    const AppController &app = *m_app;
    const LocalBackendImpl *backend = app.backend();
    // With no backend object the status counts as Stopped and the error is empty, so in remote
    // mode the outcome then rests on connectFailed alone.
    m_shown = connectStatus(app.mode(), app.connectFailed(), backend ? backend->status() : BackendStatus::Stopped,
                            backend ? backend->error() : QString());
    m_server->setText(app.serverUrl());
    // The new text may wrap to another number of lines, so the layout is told to ask for the size
    // again; an unchanged text skips that work.
    if (m_status->text() != m_shown.text) {
        m_status->setText(m_shown.text);
        m_status->updateGeometry();
    }
    const bool failed = m_shown.failed;
    // The label keeps this function and calls it again on later theme switches, long after sync
    // has returned. That is why failed is captured by value, and why the theme is read inside the
    // function.
    static_cast<ToneText *>(m_status)->setColour([failed] { return failed ? theme().error : theme().text; });
    m_spinner->setVisible(m_shown.spinner);
    // Labels are translated anew on each call, so a language change shows after the next sync.
    m_retry->setText(::tr(QStringLiteral("Retry")));
    m_settings->setText(::tr(QStringLiteral("Settings")));
    m_log->setText(::tr(QStringLiteral("Backend log")));
    m_retry->setVisible(m_shown.retry);
    m_settings->setVisible(m_shown.settings);
    m_log->setVisible(m_shown.backendLog);
}

QString ConnectScreen::statusText() const
{
    return m_status->text();
}

QColor ConnectScreen::statusColor() const
{
    // Reads the colour back from the label's palette, so it answers what is really set and not
    // what m_shown asks for.
    return m_status->palette().color(QPalette::WindowText);
}

QString ConnectScreen::serverText() const
{
    return m_server->text();
}

bool ConnectScreen::spinnerVisible() const
{
    // Asks whether the spinner would show if this screen did. Plain isVisible would answer false
    // whenever the screen itself is hidden.
    return m_spinner->isVisibleTo(this);
}

void ConnectScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), theme().surface);
}

// ---- WelcomeView ------------------------------------------------------------------------------

WelcomeView::WelcomeView(AppController *app, QWidget *parent) : QWidget(parent), m_app(app)
{
    setObjectName(QStringLiteral("welcomeView"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->addStretch(1);
    auto *column = new QWidget(this);
    auto *col = new QVBoxLayout(column);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(new LogoMark(52, true, column), 0, Qt::AlignHCenter);
    col->addSpacing(18);
    QFont name = AppFonts::title(30);
    setPixelSizeF(name, 30);
    name.setLetterSpacing(QFont::AbsoluteSpacing, 6);
    auto *title = new ThemedLabel(::tr(QStringLiteral("Velquora")), ThemedLabel::Tone::Text, name, column);
    title->setAlignment(Qt::AlignCenter);
    col->addWidget(title);
    col->addSpacing(6);
    // This line is fixed and not translated, which is why retranslate leaves it out.
    auto *latin = new ThemedLabel(QStringLiteral("VELQUORA"), ThemedLabel::Tone::Accent, uiFont(11, 600, 5), column);
    latin->setAlignment(Qt::AlignCenter);
    col->addWidget(latin);
    col->addSpacing(16);
    auto *ornament = new QWidget(column);
    auto *orow = new QHBoxLayout(ornament);
    orow->setContentsMargins(0, 0, 0, 0);
    orow->setSpacing(8);
    orow->addStretch(1);
    // Makes one of the two thin lines beside the ornament. They have no accent colour until
    // restyle sets their palettes.
    auto line = [ornament] {
        auto *l = new QWidget(ornament);
        l->setFixedSize(44, 1);
        l->setObjectName(QStringLiteral("welcomeRule"));
        l->setAutoFillBackground(true);
        return l;
    };
    QWidget *left = line();
    QWidget *right = line();
    orow->addWidget(left, 0, Qt::AlignVCenter);
    orow->addWidget(new Ornament(7, {}, 0, ornament), 0, Qt::AlignVCenter);
    orow->addWidget(right, 0, Qt::AlignVCenter);
    orow->addStretch(1);
    col->addWidget(ornament);
    col->addSpacing(18);
    // Created without text; retranslate below supplies it. The local pointer is what the lambdas
    // capture.
    auto *tagline = new ToneText([] { return theme().hint; }, uiFont(14), 1.7, column);
    tagline->setObjectName(QStringLiteral("welcomeTagline"));
    tagline->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_tagline = tagline;
    col->addWidget(tagline);
    col->addSpacing(24);
    m_newTeam = new AppButton(::tr(QStringLiteral("New Team")), [] { return AppButtons::themeFilled(); }, column);
    m_newTeam->setIconName(QStringLiteral("add"));
    col->addWidget(m_newTeam, 0, Qt::AlignHCenter);
    TourKeys::newTeam.attach(m_newTeam);
    col->addSpacing(14);
    auto *hint = new ThemedLabel(::tr(QStringLiteral("Or pick a session on the left.")), ThemedLabel::Tone::Hint,
                                 uiFont(12.5), column);
    hint->setAlignment(Qt::AlignCenter);
    col->addWidget(hint);
    outer->addLayout(centredColumn(column, 460));
    outer->addStretch(1);
    connect(m_newTeam, &QAbstractButton::clicked, this, [this] { ShellServices::newTeamDialog(this, m_app); });

    // The language may change while the view lives: the root then bumps the theme generation.
    auto retranslate = [title, tagline, hint, this] {
        title->setText(::tr(QStringLiteral("Velquora")));
        tagline->setText(::tr(QStringLiteral("Different AIs as one team: they plan, divide the work, check each "
                                             "other and stop for your decisions.")));
        // A translation may wrap to a different height, so the layout has to measure the tagline
        // again.
        tagline->updateGeometry();
        hint->setText(::tr(QStringLiteral("Or pick a session on the left.")));
        m_newTeam->setText(::tr(QStringLiteral("New Team")));
    };
    retranslate();
    // Texts and colours are refreshed together because a language change arrives through the same
    // signal as a theme switch.
    auto restyle = [left, right, retranslate] {
        retranslate();
        for (QWidget *w : {left, right}) {
            QPalette pal = w->palette();
            pal.setColor(QPalette::Window, theme().accent);
            w->setPalette(pal);
        }
    };
    restyle();
    // The captured labels and lines are children of this view's column, and the view is the
    // context of the connection, so the callback ends with the widgets it uses.
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this, restyle] {
        restyle();
        update();
    });
}

void WelcomeView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Fills the whole view with the surface colour of the current theme; the update call on a
    // theme change brings it back here.
    p.fillRect(rect(), theme().surface);
}
