// Renders the session centre with the test backend's demo state, light and dark, English and
// Chinese, wide and compact, into the build's screenshots folder for a person to look at.
#include "tests/ui/shell/centre_harness.h"

#include "core/text/i18n.h"
#include "ui/shell/banners.h"
#include "ui/shell/session_bar.h"
#include "ui/shell/session_centre.h"
#include "ui/kit/style.h"
#include "ui/shell/tab_strip.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>

using namespace centre_test;

namespace {

// Uses the folder from the environment variable, or the current one if it is unset. mkpath() also
// creates missing parents and succeeds if the folder exists, so this can be called for each
// picture.
QString outDir()
{
    const QString dir = qEnvironmentVariable("VELQUORA_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    return dir;
}

// A drawn image has many colours in its upper part (the bar, the banner and the strip).
int colourCount(const QImage &img)
{
    QSet<QRgb> colours;
    // Sampling every second row and third column keeps this quick: a 1280 by 640 image needs 110
    // times 427 pixel reads.
    for (int y = 0; y < std::min(img.height(), 220); y += 2)
        for (int x = 0; x < img.width(); x += 3)
            colours.insert(img.pixel(x, y));
    return int(colours.size());
}

} // namespace

class TestCentreScreens : public QObject
{
    Q_OBJECT
    TestBackend m_backend;
    // Built in initTestCase(), because it needs the address of a backend that is already running.
    std::unique_ptr<Harness> m_h;

private Q_SLOTS:
    void initTestCase()
    {
        I18n::load();
        AppFonts::loadAvailableFonts();
        AppFonts::use(std::nullopt);
        QVERIFY2(m_backend.start(), qPrintable(m_backend.errorString()));
        // The demo with every banner raised, so one picture shows them all.
        QJsonObject model = editedModel(m_backend, [](QJsonObject &e) {
            e.insert(QStringLiteral("awaitingHuman"), true);
            e.insert(QStringLiteral("qaMode"), true);
        });
        // The state is loaded before the harness connects, so the wait below can end only once
        // awaitingHuman has arrived through the connection.
        QVERIFY(m_backend.loadState(model));
        m_h = std::make_unique<Harness>(m_backend.url().toString());
        m_h->app->connect();
        QTRY_VERIFY_WITH_TIMEOUT(m_h->app->state() && m_h->app->state()->awaitingHuman(), waitMs);
    }
    // The harness goes first, while the backend it is connected to still exists. Theme and
    // language are global and are put back to light and English.
    void cleanupTestCase()
    {
        m_h.reset();
        ThemeManager::instance().setDark(false);
        setAppLang(QStringLiteral("en"));
    }

    // Two themes times two languages give four wide rows, and three single rows follow. The row
    // name becomes the file name, so it must be unique.
    void render_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("banners");
        for (bool dark : {false, true})
            for (const char *lang : {"en", "zh"}) {
                const QString name = QStringLiteral("centre-%1-%2").arg(dark ? u"dark" : u"light", QLatin1String(lang));
                QTest::newRow(qPrintable(name)) << dark << QString::fromLatin1(lang) << 1280 << true;
            }
        QTest::newRow("centre-light-en-compact") << false << "en" << 860 << true;
        QTest::newRow("centre-dark-zh-compact") << true << "zh" << 860 << true;
        QTest::newRow("centre-light-en-plain") << false << "en" << 1280 << false;
    }
    void render()
    {
        QFETCH(bool, dark);
        QFETCH(QString, lang);
        QFETCH(int, width);
        QFETCH(bool, banners);
        AppController &app = *m_h->app;
        ThemeManager::instance().setDark(dark);
        ThemeManager::instance().applyTo(qApp);
        app.setLang(lang);
        // The new state must have arrived before the widget is built, since the banner count is
        // checked soon after.
        QVERIFY(loadAndWait(m_backend, app, editedModel(m_backend, [banners](QJsonObject &e) {
            e.insert(QStringLiteral("awaitingHuman"), banners);
            e.insert(QStringLiteral("qaMode"), banners);
        })));

        SessionCentre centre(&app);
        centre.resize(width, 640);
        centre.show();
        QVERIFY(QTest::qWaitForWindowExposed(&centre));
        QCOMPARE(centre.page(), SessionCentre::Page::Session);
        QCOMPARE(centre.bar()->isCompact(), width < 1050);
        // The two flags add two banners; the one that remains without them comes from the demo
        // state itself.
        QCOMPARE(centre.banners()->views().size(), banners ? 3 : 1);
        QTest::qWait(20);

        const QImage img = centre.grab().toImage();
        QVERIFY(!img.isNull());
        // A blank or one-coloured window would still save as a valid picture, so the number of
        // colours is checked before the file is written.
        QVERIFY2(colourCount(img) > 12, "the centre looks empty");
        const QString path = outDir() + u'/' + QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".png");
        QVERIFY2(img.save(path), qPrintable(path));
        QVERIFY(QFileInfo(path).size() > 2000);
    }
};

// Widgets need a full QApplication, which this main creates.
QTEST_MAIN(TestCentreScreens)
#include "tst_centre_screens.moc"
