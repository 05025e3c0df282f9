// Pictures of "Model providers" and "Agent CLIs", light and dark, English and Chinese,
// written to build/screenshots/registries_*.png; each also checks that the theme took effect.

#include "registries_harness.h"

#include "ui/kit/anim.h"
#include "ui/kit/style.h"
#include "ui/teams/registries/clis_dialog.h"
#include "ui/teams/registries/providers_dialog.h"
#include "tests/support/screenshot_looks.h"

#include <QDir>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>

using namespace registries_test;

using looks::shotDir;

namespace {
// Eight rounds, because handling events can post further events or start an animation that only
// the next round finishes. The waits alone take at least 160 ms, so each picture costs that much
// time.
void settle()
{
    for (int i = 0; i < 8; ++i) {
        QApplication::processEvents();
        AnimationClock::instance().finishAll();
        QTest::qWait(20);
    }
}

// Adds up the differences in red, green and blue and ignores alpha, so the result runs from 0 to
// 765. For example, (250, 250, 250) against (255, 255, 255) gives 15.
int distance(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}
} // namespace

class TestRegistriesScreenshots : public QObject {
    Q_OBJECT
    TestBackend m_backend;
    // Built in initTestCase, since it needs the address of the started backend, and reset in
    // cleanupTestCase while m_backend still exists.
    std::unique_ptr<Harness> m_h;
    QWidget m_context;

    // Grabs the dialog at its full body height, so that the picture shows the whole form.
    void shoot(FormDialog *d, const QString &name)
    {
        // Raising the minimum height makes the dialog's size hint grow with the form, up to 1500
        // pixels. The layout has to be activated before sizeHint() is read, or the resize could
        // use the old hint.
        if (auto *sa = d->findChild<QScrollArea *>()) {
            sa->setMinimumHeight(std::min(1500, sa->widget()->sizeHint().height()));
            d->layout()->activate();
            d->resize(d->sizeHint());
        }
        settle();
        const QImage shot = d->grab().toImage();
        QVERIFY(!shot.isNull());
        // A failed check returns from shoot() only; dialogs() carries on with its next step,
        // though the row is already marked as failed.
        QVERIFY(shot.save(shotDir() + QStringLiteral("/registries_") + name + QStringLiteral(".png")));
        // Inside the card, left of the title: the theme's surface.
        const QColor bg = shot.pixelColor(shot.width() / 2, 12 + (d->translucent() ? 24 : 0));
        // The limit of 30 covers all three channels together, such as 10 in each. The sample is
        // taken at mid-width, 12 pixels down, or 36 when the dialog is translucent.
        QVERIFY2(distance(bg, theme().surface) < 30, qPrintable(name + QStringLiteral(": ") + bg.name()));
    }

private Q_SLOTS:
    void initTestCase()
    {
        I18n::load();
        QVERIFY2(m_backend.start(), qPrintable(m_backend.errorString()));
        m_h = std::make_unique<Harness>(m_backend.url().toString());
        QVERIFY(m_h->connectAndWait());
        m_context.resize(1280, 1000);
        m_context.show();
        QJsonObject ds{{"id", "ds"}, {"name", "DeepSeek"}, {"base_url", "https://api.deepseek.com"},
                       {"api_key", "sk-live-abcdef0123456789"}, {"default_model", "deepseek-chat"},
                       {"models", QJsonArray{"deepseek-chat", "deepseek-reasoner"}},
                       {"anthropic_base_url", "https://api.deepseek.com/anthropic"}};
        QJsonObject ollama{{"id", "ollama"}, {"name", "Ollama (local)"}, {"base_url", "http://localhost:11434/v1"}};
        QJsonObject own{{"id", "mycli"}, {"name", "My CLI"}, {"vendor", "Example"}, {"command", "mycli"},
                        {"args", QJsonArray{"-p", "{prompt}"}}, {"install", "npm install -g mycli"}};
        // The backend must be running and the harness connected before the entries are loaded.
        QVERIFY(loadRegistries(m_backend, QJsonObject{{"providers", QJsonArray{ds, ollama}}, {"clis", QJsonArray{own}}}));
    }
    void cleanupTestCase()
    {
        ThemeManager::instance().setDark(false);
        setAppLang(QStringLiteral("en"));
        m_h.reset();
    }
    // Runs after every row, failed ones included, and closes the CLI dialog that dialogs() leaves
    // open.
    void cleanup() { closeAllDialogs(); }

    void dialogs_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("lang");
        QTest::newRow("light en") << false << "en";
        QTest::newRow("dark en") << true << "en";
        QTest::newRow("light zh") << false << "zh";
        QTest::newRow("dark zh") << true << "zh";
    }
    void dialogs()
    {
        QFETCH(bool, dark);
        QFETCH(QString, lang);
        // Language and theme are set before either dialog is opened, so both are built with them.
        setAppLang(lang);
        ThemeManager::instance().setDark(dark);
        ThemeManager::instance().applyTo(qApp);
        // Becomes part of the file name: the last row saves registries_providers_dark_zh.png and
        // registries_clis_dark_zh.png, so no row overwrites another's pictures.
        const QString tag = (dark ? QStringLiteral("dark_") : QStringLiteral("light_")) + lang;

        providersDialog(&m_context, m_h->app.get());
        QVERIFY(QTest::qWaitFor([] { return openProvidersDialog() != nullptr; }, waitMs));
        auto *providers = openProvidersDialog()->findChild<ProvidersPanel *>();
        providers->edit("ds");
        shoot(openProvidersDialog(), QStringLiteral("providers_") + tag);
        openProvidersDialog()->cancel();
        // The first dialog has to be gone before the second opens, so that the two never overlap.
        QVERIFY(QTest::qWaitFor([] { return openProvidersDialog() == nullptr; }, waitMs));

        clisDialog(&m_context, m_h->app.get());
        QVERIFY(QTest::qWaitFor([] { return openClisDialog() != nullptr; }, waitMs));
        auto *clis = openClisDialog()->findChild<ClisPanel *>();
        clis->tryIt("qwen");
        // The result arrives later, so the picture waits until the panel holds an entry for
        // "qwen".
        QTRY_VERIFY_WITH_TIMEOUT(clis->results().contains("qwen"), waitMs);
        clis->edit("qwen");
        shoot(openClisDialog(), QStringLiteral("clis_") + tag);
    }
};

QTEST_MAIN(TestRegistriesScreenshots)
#include "tst_registries_screenshots.moc"
