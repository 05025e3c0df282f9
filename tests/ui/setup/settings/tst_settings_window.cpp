// The settings window on a real controller: its size and rail, one window at a time, the
// sections made anew when shown, and the choices that apply at once.
#include "tests/ui/setup/settings/settings_harness.h"

#include "ui/kit/style.h"
#include "ui/setup/settings/rail_entry.h"
#include "ui/setup/settings/sections.h"
#include "ui/setup/settings/setting_blocks.h"
#include "ui/setup/settings/settings_window.h"
#include "ui/shell/top_bar.h"
#include "ui/setup/status/setup_status_list.h"

#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

using namespace settings_test;

// All tests share one connected controller, made once, while each builds its own main window and
// settings window, mostly through `open`. `cleanup` runs after each test and each data row, closes
// what is left and puts back the language. It does not undo stored choices, so a test that changes
// the theme, a switch or the tours restores them itself.
class TestSettingsWindow : public QObject
{
    Q_OBJECT
    TestBackend m_backend;
    std::unique_ptr<Harness> m_h;
    // Declared after the harness and thus destroyed before it, so no window outlives the
    // controller it uses.
    std::unique_ptr<QWidget> m_main;

    // Replaces the main window of an earlier call, which is destroyed by the assignment. The
    // default size is large enough for the full box of 1040 × 720.
    SettingsWindow *open(QSize mainSize = {1200, 900})
    {
        m_main = std::make_unique<QWidget>();
        m_main->resize(mainSize);
        m_main->show();
        return settingsWindow(m_main.get(), m_h->app.get());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(startConnected(m_backend, m_h), qPrintable(m_backend.errorString()));
    }
    void cleanup()
    {
        // There is no current window if the test has already closed it.
        if (SettingsWindow *w = SettingsWindow::current())
            w->close();
        // Closing takes effect later, so this waits. The main window is the parent of the settings
        // window and must not be destroyed while that is still closing.
        QTRY_VERIFY(!SettingsWindow::current());
        m_main.reset();
        setAppLang(QStringLiteral("en"));
    }
    void cleanupTestCase()
    {
        m_h.reset();
    }

    void sizeFollowsTheMainWindow_data()
    {
        QTest::addColumn<QSize>("main");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<bool>("narrow");
        QTest::newRow("large") << QSize(1200, 900) << QSize(1040, 720) << false;
        // The box is the main window less 48 each way, at most 1040 × 720 and at least 560 × 480.
        // So 800 × 600 gives 752 × 552, while 400 × 300 would give 352 × 252 and is raised to 560
        // × 480, larger than the main window itself.
        QTest::newRow("medium") << QSize(800, 600) << QSize(752, 552) << false;
        // This row and the next hold the boundary: the rail is narrow below a main width of 760,
        // judged by the main window and not by the box.
        QTest::newRow("760 wide keeps the labelled rail") << QSize(760, 700) << QSize(712, 652) << false;
        QTest::newRow("759 wide shows icons only") << QSize(759, 700) << QSize(711, 652) << true;
        QTest::newRow("tiny is clamped") << QSize(400, 300) << QSize(560, 480) << true;
    }
    void sizeFollowsTheMainWindow()
    {
        QFETCH(QSize, main);
        QFETCH(QSize, box);
        QFETCH(bool, narrow);
        // Both functions are static and work from the size alone; the window opened afterwards
        // must agree with them.
        QCOMPARE(SettingsWindow::contentSize(main), box);
        QCOMPARE(SettingsWindow::narrowRail(main.width()), narrow);
        SettingsWindow *w = open(main);
        QCOMPARE(w->railWidth(), narrow ? 64 : 230);
        QCOMPARE(w->railEntries().size(), 7);
    }

    void opensOnAppearanceOneAtATime()
    {
        // A QPointer turns null when its object is destroyed, so the wait below proves that the
        // window was deleted and not merely hidden.
        QPointer<SettingsWindow> w = open();
        QCOMPARE(w->section(), QStringLiteral("appearance"));
        QCOMPARE(w->headerTitle(), QStringLiteral("Appearance"));
        w->showSection(QStringLiteral("about"));
        QCOMPARE(w->headerTitle(), QStringLiteral("About"));
        // The shell's Settings pressed again raises this window.
        QCOMPARE(settingsWindow(m_main.get(), m_h->app.get()), w.data());
        w->close();
        QTRY_VERIFY(!w);
        // The section is not remembered: the last window stood on "about", yet a new one starts on
        // "appearance".
        SettingsWindow *again = settingsWindow(m_main.get(), m_h->app.get());
        QCOMPARE(again->section(), QStringLiteral("appearance"));
    }

    void topBarSettingsOpensTheWindow()
    {
        // Builds the main window by hand instead of through `open`, as here the button has to
        // create the settings window. The bar is a child of the main window and goes with it.
        m_main = std::make_unique<QWidget>();
        m_main->resize(1000, 700);
        auto *bar = new TopBar(m_h->app.get(), m_main.get());
        bar->resize(1000, 48);
        m_main->show();
        bar->settingsButton()->click();
        SettingsWindow *w = SettingsWindow::current();
        QVERIFY(w);
        QVERIFY(w->isVisible());
        // The bar's button makes the top-level window the parent, not the bar, so the settings
        // window is sized and placed over the whole of it.
        QCOMPARE(w->parentWidget(), m_main.get());
        QCOMPARE(w->section(), QStringLiteral("appearance"));
    }

    void railOrderAndSelection()
    {
        SettingsWindow *w = open();
        QStringList ids;
        for (const SettingsSection &s : settingsSections())
            ids << s.id;
        // Other tests pick rail entries by number, such as 3 for "connection", so a new order here
        // also means new numbers there.
        QCOMPARE(ids, (QStringList{"appearance", "agents", "display", "connection", "remote", "help", "about"}));
        w->railEntries().at(3)->tap();
        QCOMPARE(w->section(), QStringLiteral("connection"));
        QVERIFY(w->railEntries().at(3)->selected());
        QVERIFY(!w->railEntries().at(0)->selected());
        // The selected entry again keeps the section as it is (typed values too).
        QWidget *body = w->sectionBody();
        w->railEntries().at(3)->tap();
        QCOMPARE(w->sectionBody(), body);
    }

    // A title that is too long for the rail wraps onto another line and its entry grows; only
    // the subtitle is cut. Selecting an entry (semi-bold) wraps nothing anew.
    void railTitlesShowWhole_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::newRow("en") << "en";
        QTest::newRow("zh") << "zh";
    }
    void railTitlesShowWhole()
    {
        QFETCH(QString, lang);
        setAppLang(lang);
        SettingsWindow *w = open();
        // The title and subtitle rectangles depend on the final width, so they are read once the
        // window is exposed and its pending layout is done.
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QApplication::processEvents();
        // Counts the titles of more than one line, so that the test cannot pass in English without
        // having met a wrapped one.
        int wrapped = 0;
        for (RailEntry *entry : w->railEntries()) {
            const QRectF title = entry->titleRect();
            // Measures in the semi-bold weight of a selected entry, the wider one, so a title that
            // fits here also fits unselected.
            const QFontMetricsF fm(uiFont(13.5, 600));
            // Every word of the title fits its width; the lines it takes fit its height.
            const QRectF need = fm.boundingRect(QRectF(0, 0, title.width(), 1e6), Qt::TextWordWrap, entry->title());
            QVERIFY2(need.width() <= title.width() + 0.5 && need.height() <= title.height() + 0.5, qPrintable(entry->title()));
            QVERIFY(entry->height() >= entry->heightForWidth(entry->width()));
            QVERIFY(QRectF(entry->rect()).contains(entry->subtitleRect()));
            // One line is about 1.0 line spacings high and two are about 2.0, so 1.5 tells them
            // apart.
            if (title.height() > 1.5 * fm.lineSpacing())
                ++wrapped;
            const int before = entry->height();
            entry->tap();
            QApplication::processEvents();
            QCOMPARE(entry->height(), before);
        }
        // "Notifications and display" takes two lines in English.
        if (lang == QLatin1String("en"))
            QVERIFY(wrapped >= 1);
    }

    // A font sample that does not fit its card fades out at its end instead of being cut.
    void fontSamplesFadeOut()
    {
        SettingsWindow *w = open();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // Samples are found by object name and then by text, since the cards show several of them.
        const auto samples = w->findChildren<FadingSample *>(QStringLiteral("fontSample"));
        QVERIFY(!samples.isEmpty());
        FadingSample *sample = nullptr;
        for (FadingSample *s : samples)
            if (s->text() == QLatin1String("Velquora 2026"))
                sample = s;
        QVERIFY(sample);
        // Forces a width of 70, too narrow for the text; the height stays, so that width alone
        // decides.
        sample->resize(70, sample->height());
        QVERIFY(sample->fadesOut());
        const QImage img = sample->grab().toImage();
        const QColor ink = theme().text;
        // Counts the pixels of column x that look like text: alpha above 120 and a lightness less
        // than 40 from the text colour's. With a text lightness of 30, a pixel of 65 counts and
        // one of 70 does not. Faded pixels drop out by either measure.
        const auto inkIn = [&](int x) {
            int n = 0;
            for (int y = 0; y < img.height(); ++y) {
                const QColor c = img.pixelColor(x, y);
                n += c.alpha() > 0 && std::abs(c.lightness() - ink.lightness()) < 40 && c.alpha() > 120;
            }
            return n;
        };
        // Text reaches the fade, and its last pixels before the edge are all but gone.
        const int dpr = int(img.devicePixelRatio());
        // Looks at two columns, 4 and 8 pixels before the fade begins, because a single one could
        // fall into the gap between two letters.
        QVERIFY(inkIn((70 - FadingSample::fadeWidth - 4) * dpr) + inkIn((70 - FadingSample::fadeWidth - 8) * dpr) > 0);
        QCOMPARE(inkIn(img.width() - 1) + inkIn(img.width() - 2), 0);
        // A sample that fits is drawn whole.
        sample->resize(400, sample->height());
        QVERIFY(!sample->fadesOut());
    }

    void sectionsStartAtTheTop()
    {
        SettingsWindow *w = open({800, 600});
        w->showSection(QStringLiteral("display"));
        // The scroll bar gets its range from the layout, so events are processed before its
        // maximum is read.
        QApplication::processEvents();
        w->scrollArea()->verticalScrollBar()->setValue(w->scrollArea()->verticalScrollBar()->maximum());
        // Without this check the zero at the end would also hold for a section that never
        // scrolled.
        QVERIFY(w->scrollArea()->verticalScrollBar()->value() > 0);
        w->showSection(QStringLiteral("appearance"));
        w->showSection(QStringLiteral("display"));
        QApplication::processEvents();
        QCOMPARE(w->scrollArea()->verticalScrollBar()->value(), 0);
    }

    void appearanceChoicesApplyAtOnce()
    {
        SettingsWindow *w = open();
        auto *section = qobject_cast<AppearanceSection *>(w->sectionBody());
        QVERIFY(section);
        const auto themes = section->cards(QStringLiteral("theme"));
        QCOMPARE(themes.size(), 3);
        themes.at(2)->tap();
        QCOMPARE(m_h->app->themeMode(), ThemeMode::Dark);
        QCOMPARE(m_h->prefs->string(QStringLiteral("theme")).value_or(QString()), QStringLiteral("dark"));
        // The body is fetched again after a choice instead of reusing the old pointer, which holds
        // whether or not the choice rebuilt it.
        section = qobject_cast<AppearanceSection *>(w->sectionBody());
        QVERIFY(section->cards(QStringLiteral("theme")).at(2)->selected());
        QVERIFY(!section->cards(QStringLiteral("theme")).at(0)->selected());

        // The English font group always offers "same".
        const auto latins = section->cards(QStringLiteral("latin"));
        QVERIFY(!latins.isEmpty());
        QVERIFY(labelTexts(latins.first()).contains(QStringLiteral("Same as Chinese")));

        // 中文 turns the whole window Chinese at once; the language names stay as they are.
        const auto langs = section->cards(QStringLiteral("lang"));
        QCOMPARE(langs.size(), 2);
        langs.at(0)->tap();
        QCOMPARE(appLang(), QStringLiteral("zh"));
        // The leading :: picks the global function; inside a QObject class a plain `tr` would be
        // QObject's own.
        QCOMPARE(w->headerTitle(), ::tr(QStringLiteral("Appearance")));
        // Guards the comparison above, which would also pass if the translation were missing and
        // the English text came back.
        QVERIFY(w->headerTitle() != QStringLiteral("Appearance"));
        QCOMPARE(w->railEntries().at(3)->title(), ::tr(QStringLiteral("Connection")));
        section = qobject_cast<AppearanceSection *>(w->sectionBody());
        QVERIFY(section->cards(QStringLiteral("lang")).at(0)->selected());
        QVERIFY(labelTexts(section).contains(QStringLiteral("English")));
        // The controller is shared and `cleanup` does not reset its theme or its own language
        // setting, so both are put back here.
        m_h->app->setTheme(ThemeMode::System);
        m_h->app->setLang(QStringLiteral("en"));
    }

    void agentsShowTheToolsStatus()
    {
        SettingsWindow *w = open();
        w->showSection(QStringLiteral("agents"));
        auto *list = w->sectionBody()->findChild<SetupStatusList *>();
        QVERIFY(list);
        // The rows arrive with an answer from the backend, so they are waited for; the three
        // buttons are there without it.
        QTRY_VERIFY_WITH_TIMEOUT(list->rowIds().contains(QStringLiteral("claude")), waitMs);
        QVERIFY(w->sectionBody()->findChild<AppButton *>(QStringLiteral("open-setup-guide")));
        QVERIFY(w->sectionBody()->findChild<AppButton *>(QStringLiteral("open-clis")));
        QVERIFY(w->sectionBody()->findChild<AppButton *>(QStringLiteral("open-providers")));
    }

    void displaySwitchesStoreAtOnce()
    {
        SettingsWindow *w = open();
        w->showSection(QStringLiteral("display"));
        auto *section = qobject_cast<DisplaySection *>(w->sectionBody());
        QVERIFY(section);
        // The starting values are read and not assumed, so the test works from either state. The
        // second clicks at the end restore them.
        const bool notify = m_h->app->notificationsEnabled();
        section->notificationsRow()->button()->click();
        QCOMPARE(m_h->app->notificationsEnabled(), !notify);
        const bool meter = m_h->app->planMeter();
        section->planMeterRow()->button()->click();
        QCOMPARE(m_h->app->planMeter(), !meter);
        // The fallback is the old value, so a switch that stored nothing fails the comparison.
        QCOMPARE(m_h->prefs->flag(QStringLiteral("planMeter")).value_or(meter), !meter);
        section->notificationsRow()->button()->click();
        section->planMeterRow()->button()->click();
    }

    void replayForgetsToursAndClosesTheWindow()
    {
        m_h->prefs->setFlag(QStringLiteral("tour_shown_home"), true);
        m_h->prefs->setFlag(QStringLiteral("tour_shown_session"), true);
        // A key without the tour prefix, to show that replay removes the tour marks and leaves
        // other flags alone.
        m_h->prefs->setFlag(QStringLiteral("theme_kept"), true);
        QPointer<SettingsWindow> w = open();
        w->showSection(QStringLiteral("help"));
        auto *help = qobject_cast<HelpSection *>(w->sectionBody());
        QVERIFY(help);
        QVERIFY(!m_h->app->toursReset());
        help->replayButton()->click();
        QVERIFY(m_h->app->toursReset());
        // The mark has to be absent altogether, not stored as false.
        QVERIFY(!m_h->prefs->flag(QStringLiteral("tour_shown_home")).has_value());
        QVERIFY(!m_h->prefs->flag(QStringLiteral("tour_shown_session")).has_value());
        QVERIFY(m_h->prefs->flag(QStringLiteral("theme_kept")).has_value());
        QTRY_VERIFY(!w);
        m_h->app->setToursReset(false);
    }

    void aboutShowsVersionAndLicences()
    {
        SettingsWindow *w = open();
        w->showSection(QStringLiteral("about"));
        auto *about = qobject_cast<AboutSection *>(w->sectionBody());
        QVERIFY(about);
        QVERIFY(labelTexts(about).contains(QStringLiteral("VELQUORA  ·  1.0.0")));
        about->licensesButton()->click();
        ModalDialog *licences = nullptr;
        // The licences open as a top-level dialog of their own. The settings window is left out by
        // pointer, and hidden or finished dialogs that still await deletion are skipped.
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<ModalDialog *>(top); d && d != w && d->isVisible() && !d->finished())
                licences = d;
        QVERIFY(licences);
        // Ends the dialog here, so that it is not left standing over the settings window when
        // `cleanup` closes that.
        licences->finish(0);
    }
};

QTEST_MAIN(TestSettingsWindow)
#include "tst_settings_window.moc"
