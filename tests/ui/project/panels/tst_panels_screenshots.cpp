// Pictures of the plan and knowledge tabs in light and dark, English and Chinese, written as
// PNG files to <build>/screenshots for review.
#include "tests/ui/shell/centre_harness.h"
#include "tests/support/screenshot_looks.h"

#include "core/text/i18n.h"
#include "ui/kit/anim.h"
#include "ui/kit/style.h"
#include "ui/project/panels/knowledge_panel.h"
#include "ui/project/panels/plan_panel.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QImage>

using namespace centre_test;
using looks::settle;
using looks::shotDir;

class TestPanelsScreenshots : public QObject
{
    Q_OBJECT
    TestBackend m_backend;
    std::unique_ptr<Harness> m_h;

private Q_SLOTS:
    void initTestCase()
    {
        AppFonts::loadAvailableFonts();
        QVERIFY2(startConnected(m_backend, m_h), qPrintable(m_backend.errorString()));
    }
    void cleanupTestCase() { m_h.reset(); }

    void tabs_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("lang");
        for (const QString &tab : {QStringLiteral("plan"), QStringLiteral("knowledge")})
            looks::forEachLook([&tab](bool dark, const QString &lang) {
                QTest::newRow(qPrintable(tab + QLatin1Char('_') + looks::lookName(dark, lang))) << tab << dark << lang;
            });
    }
    void tabs()
    {
        QFETCH(QString, tab);
        QFETCH(bool, dark);
        QFETCH(QString, lang);
        looks::applyLook(dark, lang);
        QWidget window;
        window.resize(900, 640);
        QWidget *panel = tab == QLatin1String("plan") ? static_cast<QWidget *>(new PlanPanel(m_h->app.get(), &window))
                                                     : new KnowledgePanel(m_h->app.get(), &window);
        panel->resize(window.size());
        window.setAutoFillBackground(true);
        window.show();
        settle();
        const QImage img = window.grab().toImage();
        QVERIFY(img.save(shotDir() + QStringLiteral("/panels_%1_%2_%3.png").arg(tab, dark ? "dark" : "light", lang)));
        // The page follows the theme: its background is dark in the dark theme and light else.
        const double lum = relativeLuminance(img.pixelColor(img.width() - 4, img.height() - 4));
        QVERIFY2(dark ? lum < 0.2 : lum > 0.6, qPrintable(QString::number(lum)));
    }
};

QTEST_MAIN(TestPanelsScreenshots)
#include "tst_panels_screenshots.moc"
