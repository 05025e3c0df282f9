// Pictures of the setup wizard's two pages in both themes and both languages, written to
// build/screenshots/ (look at them), with a check that each follows its theme.
#include "tests/support/manual_clock.h"
#include "tests/ui/shell/centre_harness.h"

#include "core/text/i18n.h"
#include "ui/kit/anim.h"
#include "ui/kit/style.h"
#include "ui/services/setup_gate.h"
#include "ui/setup/status/setup_agent_card.h"
#include "ui/setup/status/setup_model.h"
#include "ui/setup/status/setup_status_list.h"
#include "ui/setup/status/setup_texts.h"
#include "ui/setup/wizard/agents_page.h"
#include "ui/setup/wizard/setup_wizard.h"
#include "tests/support/screenshot_looks.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

using namespace centre_test;

using looks::shotDir;
using looks::settle;

namespace {
// Indexed by the `step` column, so the order must match the numbers used in pages_data(). There is
// no range check: only 0 to 3 are valid. The word goes into both the row's name and the file name.
const char *kindOf(int step)
{
    const char *kinds[] = {"welcome", "agents", "steps", "pagefocus"};
    return kinds[step];
}
} // namespace

// Each data row sets language and theme first, builds a window with the wizard or the list in it,
// waits for the backend's answers, and grabs the result as a picture. The picture is saved and one
// background pixel is read back, to check that it is dark in the dark theme and light in the light
// one. Backend and controller are shared by the rows, and each row puts the language back to
// English and leaves no wizard open for the next.
class TestSetupScreenshots : public QObject {
    Q_OBJECT
    TestBackend m_backend;
    std::unique_ptr<Harness> m_h;
    // Handed to each wizard and not advanced here, so the wizard's timed refresh cannot fire in
    // the middle of a picture.
    ManualClock m_clock;

private Q_SLOTS:
    void initTestCase()
    {
        I18n::load();
        AppFonts::loadAvailableFonts();
        // Fixes the non-Mac wording, so the pictures read the same whatever system they are made
        // on.
        SetupTexts::setMacForTests(false);
        QVERIFY2(m_backend.start(), qPrintable(m_backend.errorString()));
        m_h = std::make_unique<Harness>(m_backend.url().toString());
        m_h->app->connect();
        QTRY_VERIFY_WITH_TIMEOUT(m_h->app->api(), waitMs);
    }
    void cleanupTestCase() { m_h.reset(); }

    void pages_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("lang");
        // 2: the agents page scrolled to a card opened on its steps; 3: the agents page holding
        // the keyboard, with its focus ring.
        for (int step : {0, 1, 2, 3})
            for (const QSize &size : {QSize(1024, 768), QSize(1440, 900)}) {
                // The two extra views are taken at the smaller size only: 2 pages x 2 sizes x 4
                // looks plus 2 views x 4 looks make 24 pictures.
                if (step >= 2 && size.width() > 1024)
                    continue;
                for (bool dark : {false, true})
                    for (const char *lang : {"en", "zh"})
                        QTest::addRow("%s_%d_%s_%s", kindOf(step), size.width(), dark ? "dark" : "light", lang)
                            << step << size << dark << QString::fromLatin1(lang);
            }
    }
    void pages()
    {
        QFETCH(int, step);
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        QFETCH(QString, lang);
        setAppLang(lang);
        // Theme and language are set before the widgets are made, so these are built in the look
        // they are pictured in.
        ThemeManager::instance().setDark(dark);
        ThemeManager::instance().applyTo(qApp);
        QWidget window;
        window.resize(size);
        window.setAutoFillBackground(true);
        window.show();
        int closed = 0;
        // Forced, because closing the wizard stores that setup is done; an unforced call would
        // open nothing from the second row on. The callback refers to the local counter, so the
        // wizard has to be closed before this function ends.
        showSetupWizard(&window, m_h->app.get(), true, [&closed] { ++closed; }, m_clock);
        SetupWizard *w = SetupWizard::current();
        QVERIFY(w);
        QTRY_VERIFY_WITH_TIMEOUT(w->model()->tools(), waitMs);
        // Steps 1, 2 and 3 all show page 1; the last two differ only in how that page is scrolled
        // or focused.
        w->go(qMin(step, 1));
        if (step >= 1) {
            // One card open on its steps, one with a passed test.
            w->agentsPage()->card(QStringLiteral("gemini"))->setExpanded(true);
            w->model()->test(QStringLiteral("claude"));
            // Waits for the answer, so that the picture shows a result and not a test still
            // running.
            QTRY_VERIFY_WITH_TIMEOUT(w->model()->testOf(QStringLiteral("claude")), waitMs);
        }
        settle();
        if (step >= 2) {
            QWidget *card = w->agentsPage()->card(QStringLiteral("gemini"));
            QScrollArea *area = nullptr;
            // Climbs from the card to the nearest scroll area around it. If there is none the
            // climb ends at the top with a null pointer, which the check below catches.
            for (QWidget *p = card; p && !area; p = p->parentWidget())
                area = qobject_cast<QScrollArea *>(p);
            QVERIFY(area);
            // The card's top is taken in the scrolled content's own coordinates. With the card at
            // y 600 the bar goes to 580, which leaves 20 px above it; the bar limits the value to
            // its range.
            if (step == 2)
                area->verticalScrollBar()->setValue(card->mapTo(area->widget(), QPoint(0, 0)).y() - 20);
            else
                area->setFocus(Qt::TabFocusReason);
            settle();
        }
        // The wizard over its scrimmed window, as the person sees it.
        QImage shot = window.grab().toImage();
        {
            // The wizard is grabbed apart from the window and laid over it at the distance between
            // their positions. The block ends the painter before the image is saved.
            QPainter p(&shot);
            p.drawImage(w->pos() - window.pos(), w->grab().toImage());
        }
        const QString name = QStringLiteral("/setup_wizard_%1_%2x%3_%4_%5.png")
                                 .arg(QString::fromLatin1(kindOf(step)))
                                 .arg(size.width())
                                 .arg(size.height())
                                 .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"), lang);
        QVERIFY(shot.save(shotDir() + name));
        const QImage panel = w->grab().toImage();
        // A spot 30 px above the panel's lower edge, in the middle. Panel coordinates are logical
        // and pixelColor() counts device pixels: at ratio 2 the point (500, 700) is read at (1000,
        // 1400).
        const QPoint footer = QPoint(w->panelRect().center().x(), w->panelRect().bottom() - 30) * panel.devicePixelRatio();
        const double lum = relativeLuminance(panel.pixelColor(footer));
        // The limits lie apart on purpose: a middling value such as 0.4 fails in either theme.
        QVERIFY2(dark ? lum < 0.2 : lum > 0.6, qPrintable(QString::number(lum)));
        w->closeWizard();
        QCOMPARE(closed, 1);
        // The next row can open its wizard only once this one no longer counts as open.
        QTRY_VERIFY(!setupOpen().value());
        setAppLang(QStringLiteral("en"));
    }

    // The settings' compact list, with one passed test.
    void statusList_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("lang");
        for (bool dark : {false, true})
            for (const char *lang : {"en", "zh"})
                QTest::addRow("%s_%s", dark ? "dark" : "light", lang) << dark << QString::fromLatin1(lang);
    }
    void statusList()
    {
        QFETCH(bool, dark);
        QFETCH(QString, lang);
        setAppLang(lang);
        ThemeManager::instance().setDark(dark);
        ThemeManager::instance().applyTo(qApp);
        QWidget window;
        window.resize(620, 520);
        window.setAutoFillBackground(true);
        auto *list = new SetupStatusList(m_h->app.get(), &window);
        // Leaves 20 px of bare window on each side: 20 + 580 of 620, and 20 + 480 of 520.
        list->setGeometry(20, 20, 580, 480);
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(!list->rowIds().isEmpty(), waitMs);
        // Started on the model directly, without a click on the row's button; the row shows the
        // result all the same.
        list->model()->test(QStringLiteral("claude"));
        QTRY_VERIFY_WITH_TIMEOUT(list->model()->testOf(QStringLiteral("claude")), waitMs);
        settle();
        const QImage img = window.grab().toImage();
        QVERIFY(img.save(shotDir() + QStringLiteral("/setup_status_list_%1_%2.png").arg(dark ? "dark" : "light", lang)));
        // Four pixels in from the lower right corner lies in the bare margin round the list, so
        // this reads the window's background and no row.
        const double lum = relativeLuminance(img.pixelColor(img.width() - 4, img.height() - 4));
        QVERIFY2(dark ? lum < 0.2 : lum > 0.6, qPrintable(QString::number(lum)));
        setAppLang(QStringLiteral("en"));
    }
};

QTEST_MAIN(TestSetupScreenshots)
#include "tst_setup_screenshots.moc"
