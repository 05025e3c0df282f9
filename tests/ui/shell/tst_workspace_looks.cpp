// How the workspace's screens look, in both themes and at 1024 px: colours that follow the
// theme in effect, text that shows whole, labels that never clip, readable pills, plain text
// from the backend, the logo, the scroll rows, and the rules several views share.
#include "centre_harness.h"
#include "shell_harness.h"

#include "core/terminal/term_session.h"
#include "core/text/i18n.h"
#include "tests/support/bare_names.h"
#include "ui/kit/anim.h"
#include "ui/kit/dropdown.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/scroll_row.h"
#include "ui/kit/spaced_label.h"
#include "ui/kit/style.h"
#include "ui/kit/system_scheme.h"
#include "ui/kit/widgets.h"
#include "ui/shell/banners.h"
#include "ui/shell/centre_logic.h"
#include "ui/shell/connect_screen.h"
#include "ui/shell/root_view.h"
#include "ui/shell/session_bar.h"
#include "ui/shell/session_centre.h"
#include "ui/shell/session_list.h"
#include "ui/shell/shell.h"
#include "ui/kit/frame_controls.h"
#include "ui/shell/tab_strip.h"
#include "ui/shell/top_bar.h"
#include "ui/terminal/terminal.h"
#include "ui/shell/session_picker.h"
#include "ui/shell/session_rows.h"
#include "tests/support/manual_clock.h"

#include <QApplication>
#include <QDir>
#include <QMenuBar>
#include <QProcess>
#include <QTcpServer>
#include <QTextDocument>
#include <QScopeGuard>
#include <QScrollBar>
#include <QWheelEvent>

using centre_test::editedModel;
using centre_test::loadAndWait;

namespace {

QString shotDir()
{
    const QString dir = qEnvironmentVariable("VELQUORA_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    return dir;
}

void applyLook(bool dark, const QString &lang = QStringLiteral("en"))
{
    setAppLang(lang);
    ThemeManager::instance().setDark(dark);
    ThemeManager::instance().applyTo(qApp);
    ThemeManager::instance().touch();
}

void settle()
{
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
        AnimationClock::instance().finishAll();
    }
}

double contrast(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor over(const QColor &top, const QColor &below)
{
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + below.redF() * (1 - a)), float(top.greenF() * a + below.greenF() * (1 - a)),
                            float(top.blueF() * a + below.blueF() * (1 - a)));
}

// What a tooltip or label shows for its text: Qt renders rich text when the text looks like it.
QString shownText(const QString &text, Qt::TextFormat format = Qt::AutoText)
{
    QTextDocument doc;
    const bool rich = format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text));
    if (rich)
        doc.setHtml(text);
    else
        doc.setPlainText(text);
    return doc.toPlainText();
}

QString unreachableUrl()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
}

void setSession(QJsonObject &entry, const QString &key, const QString &value)
{
    QJsonObject session = entry.value(QStringLiteral("session")).toObject();
    session.insert(key, value);
    entry.insert(QStringLiteral("session"), session);
}

} // namespace

class TestWorkspaceLooks : public QObject {
    Q_OBJECT

    TestBackend m_backend;

private Q_SLOTS:
    void initTestCase()
    {
        I18n::load();
        AppFonts::loadAvailableFonts();
        QVERIFY2(m_backend.start(), qPrintable(m_backend.errorString()));
    }

    void init()
    {
        QVERIFY(m_backend.reset());
        applyLook(false);
    }

    void cleanupTestCase() { applyLook(false); }

    // Built while the light theme was in effect and shown in the dark one, the connect screen
    // draws its title and status in the dark theme's colours.
    void connectScreenFollowsTheThemeInEffect()
    {
        ShellHarness h(unreachableUrl());
        applyLook(false);
        ConnectScreen screen(h.app.get());
        applyLook(true);
        screen.resize(1100, 760);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        settle();
        QCOMPARE(screen.titleLabel()->palette().color(QPalette::WindowText), theme().text);
        QCOMPARE(screen.statusColor(), theme().text);
        QVERIFY(contrast(screen.titleLabel()->palette().color(QPalette::WindowText), theme().surface) > 7);
        // The label also holds the dark colour when the application palette is applied again.
        ThemeManager::instance().applyTo(qApp);
        settle();
        QCOMPARE(screen.titleLabel()->palette().color(QPalette::WindowText), theme().text);
    }

    // The welcome's tagline shows whole at a line height of 1.7, at most 460 wide, in both
    // languages, at 1024 and at a wide window; screenshots in dark at 1024.
    void welcomeTaglineShowsWhole_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        QTest::newRow("en 1024 dark") << "en" << 1024 << true;
        QTest::newRow("zh 1024 dark") << "zh" << 1024 << true;
        QTest::newRow("en 1440 light") << "en" << 1440 << false;
        QTest::newRow("en narrow 420") << "en" << 420 << false;
    }
    void welcomeTaglineShowsWhole()
    {
        QFETCH(QString, lang);
        QFETCH(int, width);
        QFETCH(bool, dark);
        applyLook(dark, lang);
        WelcomeView view(nullptr);
        view.resize(width, 720);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        settle();
        SpacedLabel *tag = view.tagline();
        QCOMPARE(tag->lineHeight(), 1.7);
        QVERIFY(tag->width() <= 460);
        QVERIFY(tag->width() >= std::min(460, width - 48) - 1);
        const int lines = tag->lineCount(tag->contentsRect().width());
        QVERIFY(lines >= 2);
        QVERIFY2(tag->height() >= int(lines * tag->lineBox()),
                 qPrintable(QStringLiteral("%1 lines need %2, got %3").arg(lines).arg(lines * tag->lineBox()).arg(tag->height())));
        QCOMPARE(tag->palette().color(QPalette::WindowText), theme().hint);
        QVERIFY(view.grab().save(shotDir() + QStringLiteral("/welcome_%1_%2_%3.png")
                                                 .arg(dark ? "dark" : "light", lang).arg(width)));
    }

    // The connect screen's status text takes the column's full 520 width; screenshots of the
    // failed connect screen in dark and at 1024.
    void connectStatusUsesTheFullColumn_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("lang");
        QTest::newRow("1024 dark en") << 1024 << true << "en";
        QTest::newRow("1024 dark zh") << 1024 << true << "zh";
        QTest::newRow("1440 light en") << 1440 << false << "en";
    }
    void connectStatusUsesTheFullColumn()
    {
        QFETCH(int, width);
        QFETCH(bool, dark);
        QFETCH(QString, lang);
        applyLook(dark, lang);
        ShellHarness h(unreachableUrl());
        h.app->setLang(lang);
        ConnectScreen screen(h.app.get());
        QObject::connect(h.app.get(), &AppController::changed, &screen, &ConnectScreen::sync);
        screen.resize(width, 760);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        h.app->connect();
        QTRY_VERIFY_WITH_TIMEOUT(h.app->connectFailed(), 30000);
        settle();
        QCOMPARE(screen.statusLabel()->width(), 520);
        QCOMPARE(screen.statusColor(), theme().error);
        QVERIFY(screen.grab().save(shotDir() + QStringLiteral("/connect_failed_%1_%2_%3.png")
                                                   .arg(dark ? "dark" : "light", lang).arg(width)));
    }

    // At 1024 px (still the wide layout) the banner buttons keep their labels whole: the
    // actions wrap under the text; a wide centre keeps them beside it.
    void bannerActionsWrapInsteadOfClipping_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<bool>("wrapped");
        QTest::newRow("1024 en") << 1024 << "en" << true;
        QTest::newRow("1024 zh") << 1024 << "zh" << true;
        QTest::newRow("1800 en") << 1800 << "en" << false;
    }
    void bannerActionsWrapInsteadOfClipping()
    {
        QFETCH(int, window);
        QFETCH(QString, lang);
        QFETCH(bool, wrapped);
        applyLook(true, lang);
        centre_test::Harness h(m_backend.url().toString());
        h.app->setLang(lang);
        h.app->connect();
        QTRY_VERIFY_WITH_TIMEOUT(h.app->state(), centre_test::waitMs);
        QVERIFY(loadAndWait(m_backend, *h.app, editedModel(m_backend, [](QJsonObject &e) {
            e.insert(QStringLiteral("awaitingHuman"), true);
        })));
        SessionCentre centre(h.app.get());
        // The centre's share of a wide window, tall enough that the banners show whole.
        centre.resize(window - 270 - 400 - 10, 1200);
        centre.show();
        QVERIFY(QTest::qWaitForWindowExposed(&centre));
        settle();
        BannerView *banner = nullptr;
        for (BannerView *v : centre.banners()->views())
            if (v->kind() == centre::BannerKind::AwaitingHuman)
                banner = v;
        QVERIFY(banner);
        QCOMPARE(banner->actionsWrapped(), wrapped);
        for (AppButton *b : banner->buttons()) {
            QVERIFY2(b->width() >= b->sizeHint().width(), qPrintable(b->text()));
            QVERIFY(banner->rect().contains(b->geometry().translated(b->parentWidget()->mapTo(banner, QPoint()))));
        }
        QVERIFY(banner->textLabel()->height() >= banner->textLabel()->heightForWidth(banner->textLabel()->width()));
        QVERIFY(centre.grab().save(shotDir() + QStringLiteral("/banners_%1_%2.png").arg(window).arg(lang)));
    }

    // A banner coming in glides: the stack's height moves over its animation instead of
    // jumping, and the tabs below follow it.
    void bannerHeightChangeIsAnimated()
    {
        centre_test::Harness h(m_backend.url().toString());
        h.app->connect();
        QTRY_VERIFY_WITH_TIMEOUT(h.app->state(), centre_test::waitMs);
        SessionCentre centre(h.app.get());
        centre.resize(620, 640);   // the banner's text takes two lines
        centre.show();
        QVERIFY(QTest::qWaitForWindowExposed(&centre));
        settle();
        const int before = centre.banners()->isVisible() ? centre.banners()->height() : 0;
        // The animation follows a clock that moves only when told: however long the push takes
        // to arrive, the glide is looked at where the test puts it.
        ManualClock clock;
        AnimationClock::instance().setClock(&clock);
        const auto systemTime = qScopeGuard([] {
            AnimationClock::instance().finishAll();
            AnimationClock::instance().setClock(nullptr);
        });
        QVERIFY(loadAndWait(m_backend, *h.app, editedModel(m_backend, [](QJsonObject &e) {
            e.insert(QStringLiteral("qaMode"), true);
        })));
        BannerStack *banners = centre.banners();
        QVERIFY(banners->animating());
        QCOMPARE(banners->height(), before);
        clock.advance(BannerStack::heightMs / 2);
        QTRY_VERIFY(banners->height() > before);
        const int halfway = banners->height();
        QVERIFY(banners->animating());
        // Meanwhile every banner has its whole height, its text uncut: the stack uncovers it.
        for (BannerView *v : banners->views()) {
            QVERIFY(v->height() >= v->heightForWidth(v->width()));
            QLabel *text = v->textLabel();
            QVERIFY2(text->height() >= text->heightForWidth(text->width()),
                     qPrintable(QStringLiteral("%1 of %2 px").arg(text->height()).arg(text->heightForWidth(text->width()))));
        }
        clock.advance(BannerStack::heightMs);
        QTRY_VERIFY(!banners->animating());
        QApplication::processEvents();
        QVERIFY(banners->height() > halfway);
        QVERIFY(banners->height() > before + 40);
    }

    // A disabled button takes the theme's disabled colour, not a faded copy of its own.
    void disabledButtonsUseTheDisabledColour_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("kind");
        for (bool dark : {false, true}) {
            QTest::addRow("%s text", dark ? "dark" : "light") << dark << 0;
            QTest::addRow("%s outlined in colour", dark ? "dark" : "light") << dark << 1;
        }
    }
    void disabledButtonsUseTheDisabledColour()
    {
        QFETCH(bool, dark);
        QFETCH(int, kind);
        applyLook(dark);
        const ButtonStyle style = kind == 0 ? AppButtons::text(StatusColor::green())
                                            : *AppButtons::outlinedColored(StatusColor::green());
        ButtonState off;
        off.disabled = true;
        QCOMPARE(style.look(off).foreground, theme().disabled);
        QCOMPARE(style.look(ButtonState{}).foreground, StatusColor::green());
    }

    // Count pills: readable text on the pill and an outline that stands apart from the strip.
    void countPillsAreReadable_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("badge");
        for (bool dark : {false, true})
            for (const char *b : {"4", "2!"})
                QTest::addRow("%s %s", dark ? "dark" : "light", b) << dark << QString::fromLatin1(b);
    }
    void countPillsAreReadable()
    {
        QFETCH(bool, dark);
        QFETCH(QString, badge);
        applyLook(dark);
        const PillLook look = pillLook(badge, theme());
        const QColor fill = over(look.fill, theme().surface);
        QVERIFY2(contrast(over(look.text, fill), fill) >= 4.5, qPrintable(QString::number(contrast(over(look.text, fill), fill))));
        QVERIFY2(contrast(look.border, theme().surface) >= 3, qPrintable(QString::number(contrast(look.border, theme().surface))));
    }

    // Every session row shows its "···" button, not only the hovered one.
    void sessionRowsShowTheirMenuButton()
    {
        ShellHarness h(m_backend.url().toString());
        h.connect();
        SessionList list(h.app.get());
        list.resize(300, 400);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        settle();
        QCOMPARE(list.hoveredRow(), -1);
        const QImage img = list.viewport()->grab().toImage();
        int rows = 0;
        for (int i = 0; i < list.sessionModel()->rowCount(); ++i) {
            if (list.sessionModel()->row(i).heading)
                continue;
            ++rows;
            const QRect r = list.menuRect(i);
            int inked = 0;
            for (int x = r.left(); x <= r.right(); ++x)
                for (int y = r.top(); y <= r.bottom(); ++y)
                    inked += contrast(img.pixelColor(x * img.devicePixelRatio(), y * img.devicePixelRatio()), theme().surface) > 1.5;
            QVERIFY2(inked > 6, qPrintable(QStringLiteral("row %1").arg(i)));
        }
        QCOMPARE(rows, 2);
    }

    // EmptyNote's text has a line height of 1.6 and shows every line.
    void emptyNoteUsesItsLineHeight()
    {
        EmptyNote note(QStringLiteral("A shell in the project folder (or an agent's workspace), with your own rights — "
                                      "outside the project sandbox."));
        note.resize(320, 400);
        note.show();
        QVERIFY(QTest::qWaitForWindowExposed(&note));
        auto *label = qobject_cast<SpacedLabel *>(note.label());
        QVERIFY(label);
        QCOMPARE(label->lineHeight(), 1.6);
        const int lines = label->lineCount(label->contentsRect().width());
        QVERIFY(lines >= 2);
        QVERIFY(label->height() >= int(lines * label->lineBox()));
        QVERIFY(label->lineBox() >= 13 * 1.6 - 0.01);
    }

    // The window's menu bar and menus follow the theme's font, whatever the platform gave them.
    void menuBarFollowsTheThemeFont_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void menuBarFollowsTheThemeFont()
    {
        QFETCH(bool, dark);
        QApplication::setFont(QFont(QStringLiteral("DejaVu Serif"), 7), "QMenuBar");
        applyLook(dark);
        QMenuBar bar;
        bar.addMenu(QStringLiteral("Velquora"));
        const QFont body = AppFonts::body(13);
        QCOMPARE(bar.font().family(), body.family());
        QCOMPARE(bar.font().pixelSize(), body.pixelSize());
        QCOMPARE(bar.font().pointSizeF(), body.pointSizeF());
        QCOMPARE(bar.palette().color(QPalette::Window), theme().surface);
    }

    // Names and folders from the backend show as they are in tooltips and labels, never as
    // markup: the top bar's session button, the session bar's folder line, the session list,
    // the picker and the terminal tab.
    void backendTextIsPlainEverywhere()
    {
        const QString name = QStringLiteral("<h1>Shop</h1> & <b>co</b>");
        const QString folder = QStringLiteral("/home/<img src=x>/shop");
        centre_test::Harness h(m_backend.url().toString());
        h.app->connect();
        QTRY_VERIFY_WITH_TIMEOUT(h.app->state(), centre_test::waitMs);
        QVERIFY(loadAndWait(m_backend, *h.app, editedModel(m_backend, [&](QJsonObject &e) {
            setSession(e, QStringLiteral("name"), name);
            setSession(e, QStringLiteral("project_dir"), folder);
        })));
        Shell shell(h.app.get());
        shell.resize(1400, 800);
        shell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell));
        settle();
        // The top bar's session button.
        QWidget *sessionButton = nullptr;
        for (QWidget *w : shell.topBar()->findChildren<QWidget *>())
            if (w->toolTip().contains(QStringLiteral("Shop")))
                sessionButton = w;
        QVERIFY(sessionButton);
        QCOMPARE(bare(shownText(sessionButton->toolTip())), name);
        // The session bar's folder line.
        auto *bar = shell.findChild<SessionBar *>();
        QVERIFY(bar);
        QVERIFY(bare(shownText(bar->hint()->toolTip())).endsWith(folder));
        // The picker's rows.
        SessionPicker *picker = sessionPicker(&shell, h.app.get());
        QVERIFY(picker);
        bool seen = false;
        for (int i = 0; i < picker->pickerModel()->rowCount(); ++i) {
            const QString tip = picker->pickerModel()->index(i).data(Qt::ToolTipRole).toString();
            if (bare(shownText(tip)) == folder)
                seen = true;
        }
        QVERIFY(seen);
        picker->dismiss();
        // The terminal tab's label.
        h.app->openTerminal(std::nullopt);
        TermSession *term = h.app->terminals().value(0);
        QVERIFY(term);
        TerminalPanel panel(h.app.get());
        panel.resize(600, 300);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        const QList<QLabel *> labels = panel.findChildren<QLabel *>(QStringLiteral("terminalTabLabel"));
        QVERIFY(!labels.isEmpty());
        QCOMPARE(labels.first()->textFormat(), Qt::PlainText);
        // plainToolTip itself: the text comes back exactly.
        for (const QString &text : {name, folder, QStringLiteral("a\nb  c"), QStringLiteral("plain")})
            QCOMPARE(shownText(plainToolTip(text)), text);
    }

    // The logo ships in the program, the window carries it, and the run command's install step
    // puts a desktop entry and the icon in place.
    void logoIconAndDesktopEntry()
    {
        const QPixmap logo(QStringLiteral(":/assets/logo.png"));
        QVERIFY(!logo.isNull());
        QVERIFY(logo.width() >= 256);
        ShellHarness h(unreachableUrl());
        RootView root(h.app.get());
        QVERIFY(!QGuiApplication::windowIcon().isNull());
        const QString source = qEnvironmentVariable("VELQUORA_SOURCE_DIR");
        QVERIFY(!source.isEmpty());
        QTemporaryDir data;
        QProcess install;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
        install.setProcessEnvironment(env);
        const QString program = data.filePath(QStringLiteral("my apps/velquora"));
        install.start(QStringLiteral("bash"), {source + QStringLiteral("/scripts/install-desktop-entry"), program});
        QVERIFY(install.waitForFinished(20000));
        QCOMPARE(install.exitCode(), 0);
        QFile entry(data.filePath(QStringLiteral("applications/velquora.desktop")));
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(entry.readAll());
        QVERIFY(text.contains(QStringLiteral("Icon=velquora")));
        QVERIFY(text.contains(QStringLiteral("Exec=\"") + program + QLatin1Char('"')));
        QVERIFY(QFile::exists(data.filePath(QStringLiteral("icons/hicolor/512x512/apps/velquora.png"))));
        QVERIFY(QFile::exists(data.filePath(QStringLiteral("icons/hicolor/scalable/apps/velquora.svg"))));
    }

    // The "system" theme follows the desktop while the program runs: the platform's palette
    // changes (as on a desktop theme switch) and the window follows.
    void systemThemeFollowsTheDesktop()
    {
        bool desktopDark = false;
        SystemScheme::setSource([&desktopDark] { return desktopDark; });
        ShellHarness h(unreachableUrl());
        h.app->setTheme(ThemeMode::System);
        RootView root(h.app.get());
        QVERIFY(!themeIsDark());
        // The desktop switches its scheme; the platform announces a theme change.
        auto desktopSwitches = [&desktopDark](bool dark) {
            desktopDark = dark;
            QEvent change(QEvent::ThemeChange);
            QCoreApplication::sendEvent(qApp, &change);
        };
        desktopSwitches(true);
        QTRY_VERIFY(themeIsDark());
        desktopSwitches(false);
        QTRY_VERIFY(!themeIsDark());
        // A fixed choice is not moved by the desktop.
        h.app->setTheme(ThemeMode::Light);
        desktopSwitches(true);
        // The switch is seen as the event is sent; whatever it posted runs now.
        QCoreApplication::processEvents();
        QVERIFY(!themeIsDark());
        SystemScheme::setSource({});
    }

    // With Qt 6.4 the desktop's scheme is read from the one colour our palette leaves to the
    // platform: applying our theme never overwrites it.
    void themeLeavesThePlatformsProbeColour()
    {
        const QColor before = QGuiApplication::palette().color(SystemScheme::probeGroup, SystemScheme::probeRole);
        applyLook(true);
        QCOMPARE(QGuiApplication::palette().color(SystemScheme::probeGroup, SystemScheme::probeRole), before);
        applyLook(false);
        QCOMPARE(QGuiApplication::palette().color(SystemScheme::probeGroup, SystemScheme::probeRole), before);
    }

    // A stored dark theme colours the application before the first frame.
    void storedDarkThemeFromTheFirstFrame()
    {
        applyLook(false);
        RootView::applyInitialTheme(ThemeMode::Dark);
        QVERIFY(themeIsDark());
        QCOMPARE(QGuiApplication::palette().color(QPalette::Window), theme().surface);
        QWidget plain;
        plain.resize(40, 40);
        plain.setAutoFillBackground(true);
        QCOMPARE(plain.grab().toImage().pixelColor(5, 5), theme().surface);
    }

    // One rule for a session's status in the list and in the centre: only a missing status
    // counts as "active"; an empty one is a word of its own, ranked and coloured as any other.
    void oneSessionStatusRule_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("rank");
        QTest::newRow("absent") << R"({"id":"s"})" << "active" << 0;
        QTest::newRow("empty") << R"({"id":"s","status":""})" << "" << 3;
        QTest::newRow("not a text") << R"({"id":"s","status":3})" << "active" << 0;
        QTest::newRow("null") << R"({"id":"s","status":null})" << "active" << 0;
        QTest::newRow("paused") << R"({"id":"s","status":"paused"})" << "paused" << 1;
        QTest::newRow("other word") << R"({"id":"s","status":"frozen"})" << "frozen" << 3;
    }
    void oneSessionStatusRule()
    {
        QFETCH(QString, json);
        QFETCH(QString, status);
        QFETCH(int, rank);
        const Session s(jsonObject(json.toUtf8().constData()));
        QCOMPARE(sessionStatus(s), status);
        QCOMPARE(centre::sessionStatus(s), status);
        QCOMPARE(sessionStatusRank(sessionStatus(s)), rank);
        QCOMPARE(sessionStatusColor(sessionStatus(s)) == StatusColor::green(), rank == 0);
        // The list's rank and the centre's badge read the same word.
        DashboardState state(jsonObject(R"({"session":{"id":"s"},"sessions":[]})"));
        const QString badge = centre::sessionBadge(state, s);
        QCOMPARE(badge == QLatin1String("paused"), status == QLatin1String("paused"));
    }

    // The release menu acts on the session it was built for, even when a push switched the
    // session while it was open.
    void releaseMenuActsOnItsSession()
    {
        auto stateOf = [](const char *id) {
            return DashboardState(jsonObject(QStringLiteral(
                R"({"session":{"id":"%1","name":"%1"},"sessions":[{"id":"%1"}],
                    "slots":[{"id":1,"display_name":"A","task_state":"approved","status":"connected"}]})")
                                                 .arg(QString::fromLatin1(id)).toUtf8().constData()));
        };
        SessionBar bar(nullptr);
        QStringList released;
        bar.onRelease = [&released](const QString &sid, bool approvedOnly) {
            released << sid + (approvedOnly ? QStringLiteral(":approved") : QStringLiteral(":all"));
        };
        const DashboardState first = stateOf("first");
        bar.sync(first, *first.session());
        bar.resize(1200, 80);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        DropdownMenu *menu = bar.releaseMenu()->showDropdown();
        QVERIFY(menu);
        const DashboardState second = stateOf("second");
        bar.sync(second, *second.session());
        QVERIFY(menu->rows().first()->item().enabled);
        QTest::keyClick(menu->rows().first(), Qt::Key_Return);
        QCOMPARE(released, QStringList{QStringLiteral("first:approved")});
        // A menu opened now acts on the new session.
        settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        menu = bar.releaseMenu()->showDropdown();
        QVERIFY(menu);
        QTest::keyClick(menu->rows().first(), Qt::Key_Return);
        QCOMPARE(released.last(), QStringLiteral("second:approved"));
    }

    // The terminal tab follows a language switch.
    void terminalFollowsTheLanguage()
    {
        ShellHarness h(unreachableUrl());
        TerminalPanel panel(h.app.get());
        panel.resize(500, 300);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        auto *button = qobject_cast<AppButton *>(panel.newTerminalControl());
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("New terminal"));
        applyLook(false, QStringLiteral("zh"));
        settle();
        button = qobject_cast<AppButton *>(panel.newTerminalControl());
        QVERIFY(button);
        QCOMPARE(button->text(), ::tr(QStringLiteral("New terminal")));
        QVERIFY(button->text() != QStringLiteral("New terminal"));
    }

    // The tab strip scrolls by wheel and keyboard, shows where it overflows, and starts at its
    // first tab again once the window grows; the badge row and the terminal's tabs scroll alike.
    void tabStripScrollsAndResets()
    {
        TabStrip strip;
        QStringList ids;
        QList<TabStripRow::Tab> tabs;
        for (int i = 0; i < 10; ++i) {
            ids << QStringLiteral("t%1").arg(i);
            tabs.append({ids.last(), QStringLiteral("Tab number %1").arg(i), QString::number(i)});
        }
        QString tapped;
        strip.row()->onTap = [&tapped](const QString &id) { tapped = id; };
        strip.resize(360, strip.sizeHint().height());
        strip.setTabs(tabs, 0);
        strip.show();
        strip.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&strip));
        settle();
        ScrollRow *scroll = strip.scroller();
        QCOMPARE(scroll->offset(), 0);
        QVERIFY(!scroll->overflowsLeft());
        QVERIFY(scroll->overflowsRight());
        // The wheel.
        const QPointF at(50, 10);
        QWheelEvent wheel(at, scroll->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(scroll->viewport(), &wheel);
        QVERIFY(scroll->offset() > 0);
        QVERIFY(scroll->overflowsLeft());
        // The keyboard: End goes to the last tab, which scrolls into view, Enter opens it.
        strip.row()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(strip.row(), Qt::Key_End);
        QCOMPARE(strip.row()->keyTab(), 9);
        QVERIFY(!scroll->overflowsRight());
        QTest::keyClick(strip.row(), Qt::Key_Return);
        QCOMPARE(tapped, QStringLiteral("t9"));
        // Grown again: the first tab shows.
        strip.setTabs(tabs, 9);
        strip.resize(strip.sizeHint().width() + 200, strip.height());
        settle();
        QCOMPARE(scroll->offset(), 0);
        QCOMPARE(strip.row()->mapTo(scroll->viewport(), QPoint()).x(), 0);
        QVERIFY(!scroll->overflowsLeft());
        QVERIFY(!scroll->overflowsRight());
        // The session bar's badge row is a scroll row as well.
        SessionBar bar(nullptr);
        QVERIFY(qobject_cast<ScrollRow *>(bar.badgeScroller()));
    }

    // A chevron stands on the strip's own background: no half-hidden label shows under it,
    // the fade begins beyond it; in both themes.
    void chevronsStandOnTheBackground_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void chevronsStandOnTheBackground()
    {
        QFETCH(bool, dark);
        applyLook(dark);
        TabStrip strip;
        QList<TabStripRow::Tab> tabs;
        for (int i = 0; i < 10; ++i)
            tabs.append({QStringLiteral("t%1").arg(i), QStringLiteral("Tab number %1").arg(i), QString::number(i)});
        strip.setTabs(tabs, 0);
        strip.resize(420, strip.sizeHint().height());
        strip.show();
        QVERIFY(QTest::qWaitForWindowExposed(&strip));
        settle();
        ScrollRow *scroll = strip.scroller();
        // Both chevrons show, over the middle of a label on each side.
        for (int dx = 0; dx < 400 && !(scroll->edgeArrow(true) && scroll->edgeArrow(false)); dx += 7)
            scroll->scrollBy(7);
        QVERIFY(scroll->edgeArrow(true) && scroll->edgeArrow(false));
        settle();
        const QImage img = strip.grab().toImage();
        const double dpr = img.devicePixelRatio();
        const QColor ground = theme().surface;
        for (const bool left : {true, false}) {
            QWidget *arrow = scroll->edgeArrow(left);
            const QRect r(arrow->mapTo(&strip, QPoint()), arrow->size());
            // The chevron's own strokes stand within a few pixels of the middle.
            const QRect ink = QRect(r.center() - QPoint(6, 8), QSize(13, 17));
            int stray = 0;
            for (int x = r.left(); x <= r.right(); ++x)
                for (int y = r.top(); y < r.bottom() - 2; ++y)
                    if (!ink.contains(x, y)) {
                        const QColor c = img.pixelColor(int(x * dpr), int(y * dpr));
                        stray += qAbs(c.red() - ground.red()) + qAbs(c.green() - ground.green()) + qAbs(c.blue() - ground.blue()) > 12;
                    }
            QVERIFY2(stray == 0, qPrintable(QStringLiteral("%1 pixels of content under the %2 chevron")
                                                .arg(stray).arg(left ? "left" : "right")));
        }
        QVERIFY(img.save(shotDir() + QStringLiteral("/tab_strip_chevrons_%1.png").arg(dark ? "dark" : "light")));
    }

    // A strip cut between two tabs says so with a chevron on each side that hides tabs, and a
    // click on one brings them in; a strip that narrows keeps its selected tab in view, clear
    // of the chevrons.
    void tabStripShowsWhereTabsAreHidden()
    {
        TabStrip strip;
        QList<TabStripRow::Tab> tabs;
        for (int i = 0; i < 10; ++i)
            tabs.append({QStringLiteral("t%1").arg(i), QStringLiteral("Tab number %1").arg(i), QString()});
        strip.setTabs(tabs, 0);
        strip.resize(strip.sizeHint().width() + 40, strip.sizeHint().height());
        strip.show();
        QVERIFY(QTest::qWaitForWindowExposed(&strip));
        settle();
        ScrollRow *scroll = strip.scroller();
        QVERIFY(!scroll->edgeArrow(true));
        QVERIFY(!scroll->edgeArrow(false));

        const auto selectedShown = [&] {
            const QRect tab = strip.row()->tabRect(strip.row()->selectedIndex());
            const QRect shown(strip.row()->mapTo(scroll->viewport(), tab.topLeft()), tab.size());
            QRect clear = scroll->viewport()->rect();
            for (const bool left : {true, false})
                if (QWidget *arrow = scroll->edgeArrow(left))
                    clear = left ? clear.adjusted(arrow->width(), 0, 0, 0) : clear.adjusted(0, 0, -arrow->width(), 0);
            return clear.contains(shown);
        };
        // The last tab is selected, then the strip narrows (a side pane opens).
        strip.setTabs(tabs, 9);
        strip.resize(360, strip.height());
        QTRY_VERIFY(selectedShown());
        QWidget *left = scroll->edgeArrow(true);
        QVERIFY(left && left->isVisible());
        QVERIFY(!scroll->edgeArrow(false));
        QVERIFY(scroll->viewport()->rect().contains(left->geometry().translated(-scroll->viewport()->pos())));

        // The chevron brings the hidden tabs in, step by step, until the first one shows.
        int offset = scroll->offset();
        for (int i = 0; i < 20 && scroll->edgeArrow(true); ++i) {
            QTest::mouseClick(scroll->edgeArrow(true), Qt::LeftButton);
            QVERIFY(scroll->offset() < offset);
            offset = scroll->offset();
        }
        QCOMPARE(scroll->offset(), 0);
        QVERIFY(!scroll->edgeArrow(true));
        QVERIFY(scroll->edgeArrow(false));
    }
};

QTEST_MAIN(TestWorkspaceLooks)
#include "tst_workspace_looks.moc"
