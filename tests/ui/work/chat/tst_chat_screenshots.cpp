// Pictures of the chat tab against the test backend, light and dark, English and Chinese: day
// separators, a system row, kinds with badges, a continuation, a collapsed long message, live
// rows of two busy agents and the composer. Written to <build>/screenshots/chat_*.png.
#include "chat_harness.h"
#include "tests/support/screenshot_looks.h"

#include "core/text/clock.h"
#include "core/text/i18n.h"
#include "ui/kit/anim.h"
#include "ui/kit/style.h"
#include "ui/work/chat/chat_list.h"
#include "ui/work/chat/chat_panel.h"
#include "ui/work/chat/composer.h"
#include "ui/work/chat/composer_input.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QImage>

using namespace chat_test;
using looks::settle;
using looks::shotDir;

namespace {

// Each data row resets the backend, loads these six messages through a new Harness, shows a
// ChatPanel on that state and saves one picture of it. The theme and language are set before the
// panel exists, so it is built in its final look. Before the picture is taken the test waits for
// the live rows and for the layout to settle. A few checks guard the picture's content: some row
// is folded, the list is pinned, and one pixel has the surface colour.
QJsonArray showcase(qint64 now)
{
    // One minute in milliseconds. 26 * 60 * min is 26 hours, so message 101 falls on an earlier
    // calendar day than now at whatever hour the test runs, which gives a second day to separate.
    const qint64 min = 60000;
    QString longText = QStringLiteral("## Migration plan\n\nThe charge endpoint now writes an idempotency key before it calls the provider.\n\n");
    for (int i = 1; i <= 30; ++i)
        longText += QStringLiteral("- step %1: check `src/api/charge.ts:%2` and the retry table\n").arg(i).arg(i * 3);
    // Ids rise with the times. 103 and 104 share a sender and are one minute apart, which makes
    // 104 the continuation; its first line also holds a bar that is not part of the table.
    return QJsonArray{
        message(101, QStringLiteral("peer-ada"), QStringLiteral("Morning. I will review **charge.ts** first."), now - 26 * 60 * min,
                {{QStringLiteral("from_slot_id"), 1}}),
        message(102, QStringLiteral("system"), QStringLiteral(R"({"action":"pause","reason":"budget reached"})"), now - 40 * min,
                {{QStringLiteral("msg_type"), QStringLiteral("control")}, {QStringLiteral("to_id"), QStringLiteral("all")}}),
        message(103, QStringLiteral("peer-linus"), longText, now - 20 * min, {{QStringLiteral("from_slot_id"), 2}}),
        message(104, QStringLiteral("peer-linus"), QStringLiteral("Tests are green | 42 passed\n\n| suite | result |\n|---|---|\n| cart | ok |\n| 支付 | 通过 |"),
                now - 19 * min, {{QStringLiteral("from_slot_id"), 2}}),
        message(105, QStringLiteral("peer-fang"), QStringLiteral("回归测试全部通过，可以合并了。"), now - 5 * min,
                {{QStringLiteral("from_slot_id"), 3}, {QStringLiteral("msg_type"), QStringLiteral("task_complete")}}),
        message(106, QStringLiteral("human"), QStringLiteral("Great work — please open the pull request."), now - 2 * min,
                {{QStringLiteral("to_slot_id"), 2}}),
    };
}

} // namespace

class TestChatScreenshots : public QObject {
    Q_OBJECT

    TestBackend m_backend;

private Q_SLOTS:
    void initTestCase()
    {
        I18n::load();
        AppFonts::loadAvailableFonts();
        QVERIFY2(m_backend.start(), qPrintable(m_backend.errorString()));
    }

    void cleanupTestCase()
    {
        // Language and theme belong to the whole process, not to a panel, so the last row's look
        // would otherwise outlive the test.
        setAppLang(QStringLiteral("en"));
        ThemeManager::instance().setDark(false);
    }

    void chat_data()
    {
        looks::addLookRows();
    }

    void chat()
    {
        QFETCH(bool, dark);
        QFETCH(QString, lang);
        looks::applyLook(dark, lang);
        QVERIFY(m_backend.reset());
        Harness h(m_backend.url().toString());
        h.app->setLang(lang);
        h.app->setShowSystem(true);
        QVERIFY(h.connect());
        // Taken once, so the gaps between the messages are exact.
        const qint64 now = currentMsSinceEpoch();
        QVERIFY(loadAndWait(m_backend, *h.app, editedModel(m_backend, [&](QJsonObject &entry) {
            entry.insert(QStringLiteral("messages"), showcase(now));
        })));
        ChatPanel panel(h.app.get());
        panel.resize(900, 1400);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QTRY_VERIFY_WITH_TIMEOUT(panel.list()->live().size() == 2, waitMs);
        panel.composer()->input()->setPlainText(lang == QLatin1String("zh") ? QStringLiteral("请先检查迁移脚本") : QStringLiteral("Check the migration first"));
        settle();
        // The long message is collapsed; the last row and the live rows are in view.
        bool collapsed = false;
        // Accepts a fold in whichever row it occurs, because separators shift the row numbers.
        for (qsizetype i = 0; i < panel.list()->rowCount(); ++i)
            collapsed = collapsed || panel.list()->isCollapsed(i);
        QVERIFY(collapsed);
        QVERIFY(panel.list()->pinned());
        const QImage img = panel.grab().toImage();
        QVERIFY(img.save(shotDir() + QStringLiteral("/chat_%1_%2.png").arg(dark ? "dark" : "light", lang)));
        // The list stands on the surface colour.
        const QColor corner = img.pixelColor(int(4 * img.devicePixelRatio()), int(60 * img.devicePixelRatio()));
        QCOMPARE(corner.rgb(), theme().surface.rgb());
    }
};

QTEST_MAIN(TestChatScreenshots)
#include "tst_chat_screenshots.moc"
