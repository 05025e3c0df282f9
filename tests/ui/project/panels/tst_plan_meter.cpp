// The plan-limits card and the plan meter on a real controller whose plan usage comes from the
// test backend: provider names and letters, levels and their colours, and what each shows.
#include "tests/ui/project/panels/panels_test_util.h"

#include "core/model/records.h"
#include "core/text/i18n.h"
#include "ui/kit/style.h"
#include "ui/kit/widgets.h"
#include "ui/project/panels/gauge_painter.h"
#include "ui/project/panels/plan_limits.h"
#include "ui/project/panels/plan_meter.h"
#include "ui/project/panels/plan_usage_logic.h"

#include <QImage>
#include <QPainter>

#include <cmath>
#include <limits>

using namespace centre_test;
using namespace panels_test;

namespace {

// Builds one usage window as the backend would send it. The percentage is a QJsonValue so that a
// test can pass text in place of a number. Only an explicitly undefined argument leaves its key
// out; the default {} is JSON null, so a call without detail or resets still writes those keys,
// with null.
QJsonObject window(const QString &label, const QJsonValue &percent, const QJsonValue &detail = {}, const QJsonValue &resets = {})
{
    QJsonObject w{{QStringLiteral("label"), label}};
    if (!percent.isUndefined())
        w.insert(QStringLiteral("usedPercent"), percent);
    if (!detail.isUndefined())
        w.insert(QStringLiteral("detail"), detail);
    if (!resets.isUndefined())
        w.insert(QStringLiteral("resetsAt"), resets);
    return w;
}

// One provider per case. Claude is over the limit at 101.6, codex at 79.5 rounds up to 80 without
// reaching it, foo has a percentage that is not a number, and gemini did not answer and has only a
// note. meter() addresses rings by index, so the order matters as well as the values.
QJsonArray sampleUsage()
{
    return {
        QJsonObject{{"provider", "claude"}, {"ok", true}, {"plan", "Max"},
                    {"windows", QJsonArray{window("5-hour", 101.6, "Opus"), window("Weekly", 20)}}},
        QJsonObject{{"provider", "codex"}, {"ok", true}, {"windows", QJsonArray{window("Weekly", 79.5)}}},
        QJsonObject{{"provider", "foo"}, {"ok", true}, {"windows", QJsonArray{window("Daily", QStringLiteral("n/a"))}}},
        QJsonObject{{"provider", "gemini"}, {"ok", false}, {"note", "Not signed in"}, {"windows", QJsonArray{}}},
    };
}

} // namespace

// The name, level and gauge tests call plain functions and a painter directly; the others put
// usage into the backend through serve() and then read what the widgets made of it. All share one
// controller, so its state carries over from test to test. init() restores the meter setting and
// the light theme before each, but not the language, so a test that switches it has to go back to
// English itself. Each widget test serves its own usage first and does not rely on what an earlier
// one left.
class TestPlanMeter : public QObject
{
    Q_OBJECT
    TestBackend m_backend;
    std::unique_ptr<Harness> m_h;

    // Usable only between initTestCase, which creates the harness, and cleanupTestCase, which
    // releases it.
    AppController &app() { return *m_h->app; }

    // Gives the backend a new answer, makes the controller fetch it and returns once it has
    // arrived. False means that the backend did not accept the answer or that the wait ran out.
    // meter() serves the same usage twice, so this relies on the revision rising for an unchanged
    // answer too.
    bool serve(const QJsonValue &usage)
    {
        if (!m_backend.control("POST", QStringLiteral("plan-usage"), QJsonObject{{QStringLiteral("usage"), usage}}).isBool())
            return false;
        // Must be read before the load starts; a value read afterwards could already include the
        // new answer, and the wait would then run out.
        const quint64 before = app().revisions().planUsage;
        app().loadPlanUsage(true);
        return QTest::qWaitFor([&] { return app().revisions().planUsage > before && !app().planUsageLoading(); }, waitMs);
    }

private Q_SLOTS:
    void initTestCase()
    {
        I18n::load();
        // The expected texts in the tests are English literals, so the language is fixed before
        // anything is shown.
        setAppLang(QStringLiteral("en"));
        QVERIFY2(m_backend.start(), qPrintable(m_backend.errorString()));
        m_h = std::make_unique<Harness>(m_backend.url().toString());
        app().connect();
        QTRY_VERIFY_WITH_TIMEOUT(app().state(), waitMs);
        // Lets any load begun while connecting finish, so that the first serve() cannot mistake
        // its answer for its own.
        QTRY_VERIFY_WITH_TIMEOUT(!app().planUsageLoading(), waitMs);
    }
    void cleanupTestCase() { m_h.reset(); }
    void init()
    {
        // meter() switches the setting off halfway; if it failed there, later tests would find the
        // meter hidden without this.
        app().setPlanMeter(true);
        ThemeManager::instance().setDark(false);
    }

    void names_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("letter");
        QTest::newRow("claude") << "claude" << "Claude" << "C";
        // Claude and Codex both begin with C, so the letter is not simply the first one of a known
        // provider's name.
        QTest::newRow("codex") << "codex" << "Codex (ChatGPT)" << "X";
        QTest::newRow("gemini") << "gemini" << "Gemini (Antigravity)" << "G";
        // A provider that is not known keeps its raw name as label and takes its first letter in
        // upper case.
        QTest::newRow("unknown") << "foo" << "foo" << "F";
        // The accent is a code point of its own after the e. Taking just the first QChar would
        // lose it, so the letter has to be cut at a whole visible character and then put in upper
        // case.
        QTest::newRow("combining mark stays whole") << "e\u0301clair" << "e\u0301clair" << "E\u0301";
        QTest::newRow("empty") << "" << "" << "?";
    }
    void names()
    {
        QFETCH(QString, provider);
        QFETCH(QString, label);
        QFETCH(QString, letter);
        QCOMPARE(providerLabel(provider), label);
        QCOMPARE(providerLetter(provider), letter);
    }

    void levels_data()
    {
        QTest::addColumn<double>("level");
        QTest::addColumn<int>("tone");
        // The tone comes from the level before rounding: 79.5 reads as 80% but has not reached
        // amber. Both limits are inclusive, amber from 80 and red from 95.
        QTest::newRow("79.5 is still the accent") << 79.5 << int(LevelTone::Accent);
        QTest::newRow("80 amber") << 80.0 << int(LevelTone::Amber);
        QTest::newRow("94.9 amber") << 94.9 << int(LevelTone::Amber);
        QTest::newRow("95 red") << 95.0 << int(LevelTone::Red);
        QTest::newRow("0") << 0.0 << int(LevelTone::Accent);
    }
    void levels()
    {
        QFETCH(double, level);
        QFETCH(int, tone);
        QCOMPARE(int(levelTone(level)), tone);
        // The text is rounded but not limited, so 101.6 gives 102%, and a half goes up, 2.5 to 3%.
        // A missing value and NaN both give a dash. These checks do not depend on the row and run
        // again with each.
        QCOMPARE(windowPercentText(101.6), QStringLiteral("102%"));
        QCOMPARE(windowPercentText(2.5), QStringLiteral("3%"));
        QCOMPARE(windowPercentText(std::nullopt), QStringLiteral("—"));
        QCOMPARE(windowPercentText(std::numeric_limits<double>::quiet_NaN()), QStringLiteral("—"));
    }

    // The gauge repaints for a changed fraction or colour, always for a fraction that is not a
    // number, and draws the value arc from the top clockwise.
    void gauge()
    {
        const GaugePainter a{0.5, QColor(Qt::red), QColor(Qt::gray)};
        QVERIFY(!a.shouldRepaint(a));
        // Each of these three painters differs from a in a single field, so a comparison that
        // leaves one field out fails on its own line.
        QVERIFY((GaugePainter{0.6, a.color, a.track}).shouldRepaint(a));
        QVERIFY((GaugePainter{0.5, QColor(Qt::blue), a.track}).shouldRepaint(a));
        QVERIFY((GaugePainter{0.5, a.color, QColor(Qt::black)}).shouldRepaint(a));
        // NaN is unequal even to itself, so a painter holding it asks for a repaint when compared
        // with itself.
        const GaugePainter nan{std::numeric_limits<double>::quiet_NaN(), a.color, a.track};
        QVERIFY(nan.shouldRepaint(nan));

        QImage img(40, 40, QImage::Format_ARGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        // The track is white on a white image, so the only red comes from the value arc: 0.25 of
        // the circle, 90 degrees from twelve to three o'clock.
        GaugePainter{0.25, QColor(Qt::red), QColor(Qt::white)}.paint(p, QRectF(0, 0, 40, 40));
        // The painter has to finish before the pixels are read.
        p.end();
        // A quarter from the top clockwise covers the upper right, not the upper left.
        auto reddish = [&](int x, int y) { const QColor c = img.pixelColor(x, y); return c.red() > 200 && c.green() < 120; };
        bool upperRight = false;
        bool upperLeft = false;
        // Scans the upper half only. Columns 17 to 22, around the centre at x = 20, are left out
        // because the arc starts there and the width of its stroke may spill a little to the left.
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 40; ++x) {
                if (reddish(x, y) && x > 22)
                    upperRight = true;
                if (reddish(x, y) && x < 17)
                    upperLeft = true;
            }
        QVERIFY(upperRight);
        QVERIFY(!upperLeft);
    }

    // The meter shows one ring per provider that answered, its level limited to 100 and its
    // colour from the unrounded level; a click opens the usage tab.
    void meter()
    {
        QVERIFY(serve(sampleUsage()));
        QWidget host;
        auto *meter = new PlanMeter(&app(), &host);
        host.show();
        // Four providers were served, but gemini has ok false and gets no ring.
        QCOMPARE(meter->rings().size(), 3);
        const auto &rings = meter->rings();
        QCOMPARE(rings.at(0).letter, QStringLiteral("C"));
        // Of the windows at 101.6 and 20 the ring shows the first, limited to 100. The tooltip
        // below is not limited and still says 102%.
        QCOMPARE(rings.at(0).level, 100.0);
        QCOMPARE(rings.at(0).percentText, QStringLiteral("100%"));
        QCOMPARE(rings.at(0).gauge.color, StatusColor::red());
        QVERIFY(rings.at(0).loud);
        QCOMPARE(rings.at(0).tooltip, QStringLiteral("Claude\n5-hour: 102%\nWeekly: 20%"));
        QCOMPARE(rings.at(1).percentText, QStringLiteral("80%"));
        QVERIFY(!rings.at(1).loud);
        // The ring reads 80% but keeps the accent colour, because 79.5 is below the amber limit.
        QCOMPARE(rings.at(1).gauge.color, AppColors::accent());
        QCOMPARE(rings.at(2).letter, QStringLiteral("F"));
        // With no number to show, the ring falls back to 0% while the tooltip keeps the dash.
        QCOMPARE(rings.at(2).percentText, QStringLiteral("0%"));
        QCOMPARE(rings.at(2).tooltip, QStringLiteral("foo\nDaily: —"));
        QVERIFY(meter->isVisible());

        // The same answer again repaints nothing.
        const int repaints = meter->repaints();
        QVERIFY(serve(sampleUsage()));
        QCOMPARE(meter->repaints(), repaints);
        // The host has no layout, so the meter is given its preferred size by hand; the click
        // below needs ring 1 to lie inside the widget.
        meter->resize(meter->sizeHint());
        QVERIFY(meter->width() > 3 * 20);
        QVERIFY(!meter->grab().isNull());

        QTest::mouseClick(meter, Qt::LeftButton, {}, meter->ringRect(1).center());
        QCOMPARE(app().tab(), QStringLiteral("stats"));

        app().setPlanMeter(false);
        QVERIFY(!meter->isVisible());
        app().setPlanMeter(true);
        QVERIFY(meter->isVisible());
        // Here the setting is on again, so it is the empty answer alone that hides the meter.
        QVERIFY(serve(QJsonArray{}));
        QVERIFY(!meter->isVisible());
    }

    // The card shows every provider, answered or not, with its windows, details and notes.
    void limitsCard()
    {
        QVERIFY(serve(sampleUsage()));
        PlanLimits card(&app());
        card.show();
        const QStringList texts = card.shownTexts();
        for (const char *expected : {"Claude", "Max", "5-hour", "102%", "Opus", "Weekly", "20%", "Codex (ChatGPT)", "80%", "foo",
                                     "Daily", "—", "Gemini (Antigravity)", "Not signed in"})
            QVERIFY2(texts.contains(QString::fromUtf8(expected)), expected);
        // No provider at all: one line says so, in place of an empty box.
        QVERIFY(serve(QJsonArray{}));
        // Compares the whole list, so leftovers from the four providers shown before would fail.
        // The same card is then checked in Chinese without being rebuilt.
        QCOMPARE(card.shownTexts(), QStringList{QStringLiteral("No plan limits set")});
        app().setLang(QStringLiteral("zh"));
        QCOMPARE(card.shownTexts(), QStringList{QStringLiteral("未设置套餐额度")});
        app().setLang(QStringLiteral("en"));

        // Refresh asks again with refresh=1.
        QVERIFY(m_backend.clearLog());
        QTest::mouseClick(reinterpret_cast<QWidget *>(card.refreshButton()), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!m_backend.requestLog(QStringLiteral("/api/plan-usage")).isEmpty(), waitMs);
        // Waits for the load to end, so that it does not run on into the next test.
        QTRY_VERIFY_WITH_TIMEOUT(!app().planUsageLoading(), waitMs);
    }

    // "Refresh" sits in the card's header row: a header button's height, in either language and
    // while it reads "Loading…".
    void refreshIsAHeaderButton()
    {
        QVERIFY(serve(sampleUsage()));
        for (const QString &lang : {QStringLiteral("en"), QStringLiteral("zh")}) {
            app().setLang(lang);
            // A new card for each language, built after the switch, so its button is measured with
            // that language's text from the start.
            PlanLimits card(&app());
            card.resize(900, 400);
            card.show();
            // The real height is settled only once the window is on screen; sizeHint() is checked
            // as well, since a layout could force the height and hide a wrong hint.
            QVERIFY(QTest::qWaitForWindowExposed(&card));
            QCOMPARE(card.refreshButton()->height(), AppButtons::barHeight);
            QCOMPARE(card.refreshButton()->sizeHint().height(), AppButtons::barHeight);
            app().loadPlanUsage(true);
            // Checked with no event loop in between: loading is set within the call itself, so the
            // next line measures the button before an answer can change its text back.
            QVERIFY(app().planUsageLoading());
            QCOMPARE(card.refreshButton()->sizeHint().height(), AppButtons::barHeight);
            // The next pass must begin with no load running, or its first two checks would measure
            // the loading text.
            QTRY_VERIFY_WITH_TIMEOUT(!app().planUsageLoading(), waitMs);
        }
        app().setLang(QStringLiteral("en"));
    }

    // A language switch while they are shown retranslates the limits card (title, button,
    // window names) and the meter's name and tooltips in place; switching back restores them.
    void followsTheLanguage_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("limits card") << QStringLiteral("card");
        QTest::newRow("meter") << QStringLiteral("meter");
    }
    // Both widgets exist in both rows, and the row only chooses which one is read. The texts are
    // read straight after setLang(), without waiting, so the widgets have to be retranslated
    // within that call.
    void followsTheLanguage()
    {
        QFETCH(QString, what);
        QVERIFY(serve(sampleUsage()));
        QWidget host;
        auto *card = new PlanLimits(&app(), &host);
        auto *meter = new PlanMeter(&app(), &host);
        host.show();
        // The title or the accessible name goes first and the button text second, because the
        // checks below pick them out by index.
        const auto shown = [&] {
            QStringList texts;
            if (what == QLatin1String("card")) {
                texts << card->title() << card->refreshButton()->text() << card->shownTexts();
            } else {
                texts << meter->accessibleName();
                for (const PlanMeter::Ring &r : meter->rings())
                    texts << r.tooltip;
            }
            return texts;
        };
        const QStringList english = shown();
        QVERIFY(!english.isEmpty());
        app().setLang(QStringLiteral("zh"));
        const QStringList chinese = shown();
        QVERIFY2(chinese != english, qPrintable(english.join(QLatin1Char('|'))));
        // The leading :: selects the global function, as plain tr inside this class would mean
        // QObject::tr. It is called while Chinese is set, so it gives the Chinese text.
        QCOMPARE(chinese.at(0), ::tr(QStringLiteral("Plan limits")));
        if (what == QLatin1String("card"))
            QCOMPARE(chinese.at(1), ::tr(QStringLiteral("Refresh")));
        app().setLang(QStringLiteral("en"));
        // Compares the full list with the one read at the start, so a single text left in Chinese
        // fails.
        QCOMPARE(shown(), english);
    }
};

QTEST_MAIN(TestPlanMeter)
#include "tst_plan_meter.moc"
