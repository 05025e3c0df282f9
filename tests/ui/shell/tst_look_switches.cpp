// Switching the theme and then the language, or the language and then the theme, while the
// program runs: every view of the workspace and of the open settings window takes the new
// theme's colours, none keeps one of the old theme's. Pictures of the result are written to
// <build>/screenshots/switch_*.png.
#include "centre_harness.h"
#include "shell_harness.h"
#include "tests/support/screenshot_looks.h"

#include "core/text/i18n.h"
#include "ui/kit/anim.h"
#include "ui/kit/style.h"
#include "ui/setup/settings/setting_blocks.h"
#include "ui/setup/settings/settings_window.h"
#include "ui/shell/banners.h"
#include "ui/shell/root_view.h"
#include "ui/shell/session_centre.h"
#include "ui/shell/shell.h"

#include <QApplication>
#include <QLabel>

using centre_test::editedModel;
using centre_test::loadAndWait;

namespace {

QList<QRgb> coloursOf(const Theme &t)
{
    QList<QRgb> out;
    for (const QColor &c : {t.primary, t.accent, t.text, t.surface, t.onPrimary, t.onSecondary, t.lowest, t.container, t.border,
                            t.hint, t.icons, t.inputFill, t.error, t.disabled, t.tooltipBg, t.tooltipText, t.toastBg, t.toastText,
                            t.selection, t.white})
        out.append(c.rgba());
    return out;
}

// Colours of the theme left behind that the theme in effect uses nowhere: a widget showing one
// of them kept the old look.
QList<QRgb> leftBehind(const Theme &was, const Theme &now)
{
    const QList<QRgb> current = coloursOf(now);
    QList<QRgb> out;
    for (const QColor &c : {was.text, was.hint, was.surface, was.lowest, was.container, was.inputFill, was.primary, was.accent})
        if (!current.contains(c.rgba()) && !out.contains(c.rgba()))
            out.append(c.rgba());
    return out;
}

QStringList staleWidgets(QWidget *root, const QList<QRgb> &stale)
{
    QStringList out;
    QList<QWidget *> all = root->findChildren<QWidget *>();
    all.prepend(root);
    for (QWidget *w : all) {
        if (!w->isVisible())
            continue;
        const QPalette &p = w->palette();
        for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
            if (stale.contains(p.color(QPalette::Active, role).rgba())) {
                const auto *label = qobject_cast<QLabel *>(w);
                out.append(QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(w->metaObject()->className()),
                                                           label ? label->text().left(40) : w->objectName()));
                break;
            }
        }
    }
    return out;
}

void settle(int ms)
{
    QCursor::setPos(-100, -100);
    // The theme switch cross-fades the old look out; it is over after this.
    QTest::qWait(ms);
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
        AnimationClock::instance().finishAll();
    }
}

} // namespace

class TestLookSwitches : public QObject {
    Q_OBJECT

    TestBackend m_backend;

private Q_SLOTS:
    void initTestCase()
    {
        I18n::load();
        AppFonts::loadAvailableFonts();
        QVERIFY2(m_backend.start(), qPrintable(m_backend.errorString()));
    }

    void cleanupTestCase() { looks::applyLook(false, QStringLiteral("en")); }

    void cleanup()
    {
        if (SettingsWindow *w = SettingsWindow::current())
            w->close();
        QTRY_VERIFY(!SettingsWindow::current());
    }

    void switchesRecolourEverything_data()
    {
        QTest::addColumn<bool>("dark");         // the theme at the start
        QTest::addColumn<bool>("themeFirst");
        QTest::addColumn<QString>("tab");
        QTest::newRow("light, theme then language") << false << true << "chat";
        QTest::newRow("light, language then theme") << false << false << "chat";
        QTest::newRow("dark, theme then language") << true << true << "chat";
        QTest::newRow("dark, language then theme") << true << false << "chat";
        QTest::newRow("light, theme then language, activity") << false << true << "activity";
    }
    void switchesRecolourEverything()
    {
        QFETCH(bool, dark);
        QFETCH(bool, themeFirst);
        QFETCH(QString, tab);
        QVERIFY(m_backend.reset());
        looks::applyLook(dark, QStringLiteral("en"));
        ShellHarness h(m_backend.url().toString());
        h.app->setTheme(dark ? ThemeMode::Dark : ThemeMode::Light);
        h.app->setLang(QStringLiteral("en"));
        h.connect();
        // A step waits for approval: its banner stands over the chat.
        QVERIFY(loadAndWait(m_backend, *h.app, editedModel(m_backend, [](QJsonObject &e) {
            const qint64 slot = e.value(QStringLiteral("slots")).toArray().at(0).toObject().value(QStringLiteral("id")).toInteger();
            e.insert(QStringLiteral("approvals"), QJsonArray{QJsonObject{{"id", 9}, {"slot_id", slot}, {"tool", "Bash"}, {"title", "Run the checks"},
                                                                          {"input", QJsonObject{{"command", "make check"}}}}});
        })));
        h.app->setTab(tab);
        RootView root(h.app.get());
        root.resize(1440, 900);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        QTRY_VERIFY_WITH_TIMEOUT(root.shell(), shellWaitMs);
        root.openSettings();
        SettingsWindow *settings = SettingsWindow::current();
        QVERIFY(settings);
        settle(50);

        const Theme before = theme();
        // The person's way: the Appearance section's cards.
        const auto card = [&](const QString &label) -> ChoiceCard * {
            for (ChoiceCard *c : settings->findChildren<ChoiceCard *>()) {
                QList<QWidget *> named = c->findChildren<QWidget *>();
                named.append(c);
                for (QWidget *w : std::as_const(named))
                    if (w->accessibleName() == label)
                        return c;
            }
            return nullptr;
        };
        const auto switchTheme = [&] {
            ChoiceCard *c = card(::tr(dark ? QStringLiteral("Light") : QStringLiteral("Dark")));
            QVERIFY(c);
            c->tap();
        };
        const auto switchLanguage = [&] {
            ChoiceCard *c = card(QStringLiteral("中文"));
            QVERIFY(c);
            c->tap();
        };
        if (themeFirst) {
            switchTheme();
            settle(50);
            switchLanguage();
        } else {
            switchLanguage();
            settle(50);
            switchTheme();
        }
        settle(400);   // the theme's cross-fade (200 ms) is over
        QCOMPARE(themeIsDark(), !dark);
        QCOMPARE(appLang(), QStringLiteral("zh"));

        const QString name = QStringLiteral("switch_%1_%2_%3").arg(dark ? QStringLiteral("to_light") : QStringLiteral("to_dark"),
                                                                   themeFirst ? QStringLiteral("theme_first") : QStringLiteral("language_first"), tab);
        QVERIFY(root.shell()->grab().save(looks::shotDir() + QLatin1Char('/') + name + QStringLiteral("_workspace.png")));
        QVERIFY(settings->grab().save(looks::shotDir() + QLatin1Char('/') + name + QStringLiteral("_settings.png")));

        // What the issue saw: the settings heading, its section titles and the banner's title.
        QCOMPARE(settings->headerTitleLabel()->palette().color(QPalette::WindowText), theme().text);
        BannerView *banner = nullptr;
        for (BannerView *v : static_cast<SessionCentre *>(root.shell()->centre())->banners()->views())
            if (v->kind() == centre::BannerKind::Approvals)
                banner = v;
        QCOMPARE(bool(banner), tab != QLatin1String("activity"));
        if (banner)
            QCOMPARE(banner->titleLabel()->palette().color(QPalette::WindowText), theme().text);
        // And everything else on screen.
        const QList<QRgb> stale = leftBehind(before, theme());
        QVERIFY(!stale.isEmpty());
        const QStringList oldLook = staleWidgets(root.shell(), stale) + staleWidgets(settings, stale);
        QVERIFY2(oldLook.isEmpty(), qPrintable(oldLook.join(QStringLiteral("; "))));
        h.app->setLang(QStringLiteral("en"));
    }
};

QTEST_MAIN(TestLookSwitches)
#include "tst_look_switches.moc"
