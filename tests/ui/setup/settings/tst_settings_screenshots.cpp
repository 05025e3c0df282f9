// Pictures of every settings section in light and dark, English and Chinese, written as PNG
// files to <build>/screenshots for review. The push settings show a configured backend with a
// device, the remote access panel a running tunnel.
#include "tests/ui/setup/settings/settings_harness.h"

#include "ui/kit/anim.h"
#include "ui/kit/style.h"
#include "ui/setup/settings/settings_window.h"
#include "tests/support/screenshot_looks.h"

#include <QCursor>
#include <QDir>
#include <QImage>

using namespace settings_test;

using looks::shotDir;

namespace {
// Runs eight rounds of events, finished animations and a 20 ms wait, at least 160 ms in all. One
// round is not enough: handling events or ending an animation can set off new layout or painting,
// which the next round picks up.
void settle()
{
    // Moves the pointer away so that no hover highlight depends on where the mouse happened to
    // rest.
    QCursor::setPos(-100, -100);
    for (int i = 0; i < 8; ++i) {
        QApplication::processEvents();
        AnimationClock::instance().finishAll();
        QTest::qWait(20);
    }
}
} // namespace

// One backend and one controller serve all the rows. `initTestCase` fills them with what the
// pictures show; each row then opens the window in its look with `open`, grabs and saves it, and
// ends with `close`. Language and theme belong to the whole process, so each row sets both and
// `close` puts back English and light.
class TestSettingsScreenshots : public QObject
{
    Q_OBJECT
    TestBackend m_backend{QStringLiteral("screenshot-token-abcdefghijkl")};
    std::unique_ptr<Harness> m_h;

    // The settings window on `section` over `main`, in the look asked for, once its loads (share
    // and push status) have arrived and the picture has settled.
    SettingsWindow *open(QWidget &main, QSize size, const QString &section, bool dark, const QString &lang)
    {
        setAppLang(lang);
        ThemeManager::instance().setDark(dark);
        ThemeManager::instance().applyTo(qApp);
        main.resize(size);
        main.setAutoFillBackground(true);
        main.show();
        SettingsWindow *w = settingsWindow(&main, m_h->app.get());
        w->showSection(section);
        // QVERIFY cannot be used in a function that returns a value, so loads that do not settle
        // are reported as null and the calling slot checks the pointer.
        if (!harness::requestsSettled(*m_h->app))
            return nullptr;
        settle();
        return w;
    }
    static void close(SettingsWindow *w)
    {
        w->close();
        // Waits until the window is gone: `settingsWindow` hands back one that is still open, and
        // its parent is a local of the slot that is destroyed next.
        QTRY_VERIFY(!SettingsWindow::current());
        setAppLang(QStringLiteral("en"));
        ThemeManager::instance().setDark(false);
    }

private Q_SLOTS:
    void initTestCase()
    {
        I18n::load();
        AppFonts::loadAvailableFonts();
        QVERIFY2(m_backend.start(), qPrintable(m_backend.errorString()));
        m_h = std::make_unique<Harness>(m_backend.url().toString());
        m_h->prefs->setString(QStringLiteral("token"), m_backend.token());
        // The old controller is dropped first, because the assignment alone would build the new
        // one while the old one still used the same preferences. The new one is made after the
        // token is stored, so it can start with it.
        m_h->app = nullptr;
        m_h->app = std::make_unique<AppController>(m_h->prefs.get(), AppController::Services{});
        m_h->app->connect();
        QTRY_VERIFY_WITH_TIMEOUT(m_h->app->state(), waitMs);
        QJsonObject push{{QStringLiteral("configured"), true},
                         {QStringLiteral("team_id"), QStringLiteral("ABCDE12345")},
                         {QStringLiteral("key_id"), QStringLiteral("KEY1234567")},
                         {QStringLiteral("bundle_id"), QStringLiteral("com.velquora.app")},
                         {QStringLiteral("devices"),
                          QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("Li's iPhone")},
                                                 {QStringLiteral("platform"), QStringLiteral("ios")},
                                                 {QStringLiteral("env"), QStringLiteral("production")},
                                                 {QStringLiteral("token"), QStringLiteral("9f3a…c41d")}}}}};
        // An undefined answer from `control` means failure. The state is posted once and serves
        // all rows, as none resets the backend.
        QVERIFY(!m_backend.control("POST", QStringLiteral("settings/push"), push).isUndefined());
        QVERIFY(!m_backend.control("POST", QStringLiteral("settings/share"),
                                   QJsonObject{{QStringLiteral("tunnel"),
                                                QJsonObject{{QStringLiteral("running"), true},
                                                            {QStringLiteral("url"),
                                                             QStringLiteral("https://quiet-river.trycloudflare.com/?token=secret&view=web")}}}})
                     .isUndefined());
    }
    void cleanupTestCase() { m_h.reset(); }

    void sections_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("lang");
        // The rows come from the list of sections itself, so a new section gets its four pictures
        // without a change here.
        for (const SettingsSection &s : settingsSections())
            for (bool dark : {false, true})
                for (const char *lang : {"en", "zh"})
                    QTest::addRow("%s-%s-%s", qPrintable(s.id), dark ? "dark" : "light", lang)
                        << s.id << dark << QString::fromLatin1(lang);
    }
    void sections()
    {
        QFETCH(QString, section);
        QFETCH(bool, dark);
        QFETCH(QString, lang);
        QWidget main;
        SettingsWindow *w = open(main, QSize(1200, 860), section, dark, lang);
        QVERIFY(w);
        const QImage image = w->grab().toImage();
        QVERIFY(!image.isNull());
        // 1040 is the box width for a main window of 1200. The image counts device pixels and is
        // wider at a scale of 2, hence a lower bound.
        QVERIFY(image.width() >= 1040);
        const QString path = shotDir() + QStringLiteral("/settings_%1_%2_%3.png")
                                             .arg(section, dark ? QStringLiteral("dark") : QStringLiteral("light"), lang);
        QVERIFY(image.save(path));
        close(w);
    }

    // A small window: the section scrolls, and with the keyboard's focus shows the ring.
    void pageFocus_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("lang");
        for (bool dark : {false, true})
            for (const char *lang : {"en", "zh"})
                QTest::addRow("%s-%s", dark ? "dark" : "light", lang) << dark << QString::fromLatin1(lang);
    }
    void pageFocus()
    {
        QFETCH(bool, dark);
        QFETCH(QString, lang);
        QWidget main;
        // At 800 × 600 the box shrinks to 752 × 552, too low for the display section, so there is
        // something to scroll.
        SettingsWindow *w = open(main, QSize(800, 600), QStringLiteral("display"), dark, lang);
        QVERIFY(w);
        QVERIFY(w->scrollArea()->focusPolicy() & Qt::TabFocus);
        // The Tab reason makes this count as focus from the keyboard, which `setFocus` without an
        // argument would not.
        w->scrollArea()->setFocus(Qt::TabFocusReason);
        settle();
        const QImage image = w->grab().toImage();
        const QString path = shotDir() + QStringLiteral("/settings_pagefocus_%1_%2.png")
                                             .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"), lang);
        QVERIFY(image.save(path));
        close(w);
    }
};

QTEST_MAIN(TestSettingsScreenshots)
#include "tst_settings_screenshots.moc"
