// Pictures of the project panels (plan, knowledge, locks, usage, reviews) and of the plan meter
// in light and dark, English and Chinese, written as PNG files to <build>/screenshots for review.
#include "tests/ui/shell/centre_harness.h"
#include "tests/support/screenshot_looks.h"

#include "core/text/i18n.h"
#include "ui/kit/anim.h"
#include "ui/kit/style.h"
#include "ui/project/panels/knowledge_panel.h"
#include "ui/project/panels/locks_panel.h"
#include "ui/project/panels/plan_meter.h"
#include "ui/project/panels/plan_panel.h"
#include "ui/project/panels/reviews_panel.h"
#include "ui/project/panels/usage_panel.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QDateTime>
#include <QImage>
#include <QJsonArray>

using namespace centre_test;
using looks::settle;
using looks::shotDir;

// Each row of tabs() names one panel and one look; the slot builds that panel in a bare window,
// grabs it and saves the picture. The rows share the backend and the controller, which
// initTestCase fills once with plan usage, reviews and locks before any row runs. A row checks
// little beyond the saving: it reads one pixel near the corner, so a look that was not applied
// fails instead of leaving a wrong picture unnoticed.
class TestPanelsScreenshots : public QObject
{
    Q_OBJECT
    TestBackend m_backend;
    // Comes after m_backend, so even without cleanupTestCase the controller is destroyed before
    // the backend it talks to.
    std::unique_ptr<Harness> m_h;

private Q_SLOTS:
    void initTestCase()
    {
        AppFonts::loadAvailableFonts();
        QVERIFY2(startConnected(m_backend, m_h), qPrintable(m_backend.errorString()));
        // Plan usage for the usage tab and the meter, and reviews in every state for their tab.
        const QJsonArray usage{
            QJsonObject{{"provider", "claude"}, {"ok", true}, {"plan", "Max"},
                        {"windows", QJsonArray{QJsonObject{{"label", "5-hour"}, {"usedPercent", 96.4}, {"detail", "Opus"}},
                                               QJsonObject{{"label", "Weekly"}, {"usedPercent", 41}}}}},
            QJsonObject{{"provider", "codex"}, {"ok", true},
                        {"windows", QJsonArray{QJsonObject{{"label", "Weekly"}, {"usedPercent", 83}}}}},
            QJsonObject{{"provider", "gemini"}, {"ok", true},
                        {"windows", QJsonArray{QJsonObject{{"label", "Daily"}, {"usedPercent", 12}}}}}};
        QVERIFY(m_backend.control("POST", QStringLiteral("plan-usage"), QJsonObject{{QStringLiteral("usage"), usage}}).isBool());
        // The counter is read before the request, so the wait below cannot end on usage that
        // arrived earlier, while connecting.
        const quint64 before = m_h->app->revisions().planUsage;
        m_h->app->loadPlanUsage(true);
        QTRY_VERIFY_WITH_TIMEOUT(m_h->app->revisions().planUsage > before && !m_h->app->planUsageLoading(), waitMs);
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // Starts from the reviews already in the model, because the insert below replaces the
        // whole array and would otherwise drop them.
        QJsonArray reviews = m_backend.model().value(QStringLiteral("sessions")).toArray().at(0).toObject()
                                 .value(QStringLiteral("reviews")).toArray();
        // Two verdicts that contradict each other, accept and major, fill the disputed state.
        // Times are epoch milliseconds, here one minute ago.
        reviews.append(QJsonObject{
            {"id", "rev-2"}, {"title", "Payment API design"}, {"kind", "proposal"}, {"round", 1},
            {"requested_by", QJsonObject{{"type", "codex"}, {"name", "Linus"}}}, {"artifact", "docs/payment-api.md"},
            {"dispute", "Reviewers disagree: whether retries belong in the client"},
            {"verdicts", QJsonArray{QJsonObject{{"type", "claude"}, {"name", "Ada"}, {"verdict", "accept"}, {"points", "Clear and complete."}},
                                    QJsonObject{{"type", "gemini"}, {"name", "王芳"}, {"verdict", "major"},
                                                {"points", "Retries without idempotency keys can charge twice."}}}},
            {"status", "disputed"}, {"updated_at", double(now - 60'000)}});
        QVERIFY(loadAndWait(m_backend, *m_h->app, editedModel(m_backend, [&](QJsonObject &e) {
            e.insert(QStringLiteral("reviews"), reviews);
            QJsonArray locks = e.value(QStringLiteral("fileLocks")).toArray();
            // Taken 200 s before now and running out 40 s after it: of 240 s in all, one sixth is
            // left when the model is loaded.
            locks.append(QJsonObject{{"id", 12}, {"file_path", "src/ui/checkout/Cart.tsx"}, {"held_by_slot", 4},
                                     {"purpose", "Totals row"}, {"acquired_at", double(now - 200'000)},
                                     {"expires_at", double(now + 40'000)}});
            e.insert(QStringLiteral("fileLocks"), locks);
        })));
    }
    void cleanupTestCase() { m_h.reset(); }

    void tabs_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("lang");
        // "stats" and "stats760" are the same panel at two widths. The name goes into both the row
        // tag and the file name, so it must stay unique or one picture overwrites another.
        for (const QString &tab : {QStringLiteral("plan"), QStringLiteral("knowledge"), QStringLiteral("files"),
                                  QStringLiteral("stats"), QStringLiteral("stats760"), QStringLiteral("reviews"), QStringLiteral("meter")})
            looks::forEachLook([&tab](bool dark, const QString &lang) {
                QTest::newRow(qPrintable(tab + QLatin1Char('_') + looks::lookName(dark, lang))) << tab << dark << lang;
            });
    }
    void tabs()
    {
        QFETCH(QString, tab);
        QFETCH(bool, dark);
        QFETCH(QString, lang);
        // Must come before the widgets are built, so that they are created with the row's theme
        // and language already in force.
        looks::applyLook(dark, lang);
        QWidget window;
        window.resize(900, 640);
        AppController *app = m_h->app.get();
        // Stays null for "meter", which has its own branch below. A new name in tabs_data needs a
        // case here too, or panel->resize would use a null pointer.
        QWidget *panel = nullptr;
        if (tab == QLatin1String("plan"))
            panel = new PlanPanel(app, &window);
        else if (tab == QLatin1String("knowledge"))
            panel = new KnowledgePanel(app, &window);
        else if (tab == QLatin1String("files"))
            panel = new LocksPanel(app, &window);
        else if (tab.startsWith(QLatin1String("stats")))
            panel = new UsagePanel(app, &window);
        else if (tab == QLatin1String("reviews"))
            panel = new ReviewsPanel(app, &window);
        if (tab == QLatin1String("meter")) {
            // The meter on a strip of the top bar's height.
            window.resize(260, 40);
            auto *meter = new PlanMeter(app, &window);
            meter->resize(meter->sizeHint());
            // Centres the meter vertically: a meter 28 px high would sit at y = (40 - 28) / 2 = 6.
            meter->move(12, (window.height() - meter->height()) / 2);
        } else {
            if (tab == QLatin1String("stats"))
                window.resize(1100, 1400);
            else if (tab == QLatin1String("stats760"))
                window.resize(760, 1400);   // the centre of a 1440 px window with both side panes
            // No layout ties the panel to the window, so it is sized by hand, and only after the
            // window has its final size.
            panel->resize(window.size());
        }
        window.setAutoFillBackground(true);
        window.show();
        settle();
        const QImage img = window.grab().toImage();
        // Saved before the brightness check, so a row that fails there still leaves its picture to
        // look at.
        QVERIFY(img.save(shotDir() + QStringLiteral("/panels_%1_%2_%3.png").arg(tab, dark ? "dark" : "light", lang)));
        // The page follows the theme: its background is dark in the dark theme and light else.
        const double lum = relativeLuminance(img.pixelColor(img.width() - 4, img.height() - 4));
        // Values from 0.2 to 0.6 fail in both themes; the message prints the luminance found.
        QVERIFY2(dark ? lum < 0.2 : lum > 0.6, qPrintable(QString::number(lum)));
    }
};

QTEST_MAIN(TestPanelsScreenshots)
#include "tst_panels_screenshots.moc"
