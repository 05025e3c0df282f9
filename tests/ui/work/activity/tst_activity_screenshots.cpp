// Screenshots of the activity tab against the test backend (light, dark, English, Chinese):
// grouped results under a call, an edit's diff, a command with its exit code, a text bubble
// and two approval cards. Written to <build>/screenshots/activity_<look>.png.
#include "activity_fixtures.h"
#include "tests/support/screenshot_looks.h"
#include "tests/ui/shell/centre_harness.h"

#include "core/text/i18n.h"
#include "ui/kit/anim.h"
#include "ui/kit/style.h"
#include "ui/kit/widgets.h"
#include "ui/work/activity/activity_panel.h"
#include "ui/work/activity/approval_cards.h"
#include "ui/work/activity/style_activity.h"
#include "ui/work/activity/timeline_view.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QtTest>

using namespace centre_test;
using namespace activity_test;
using looks::settle;
using looks::shotDir;

namespace {
// Here the role is a parameter, so that the headers in the picture show two different roles.
QJsonObject slotJson(qint64 id, const QString &name, const QString &role)
{
    return {{"id", id}, {"display_name", name}, {"role", role}, {"agent_type", "claude"}, {"status", "connected"}, {"task_state", "working"}};
}

// Twelve entries, agent 1 up to id 7 and agent 2 from id 8. The tab test relies on the count and
// on ids 5 and 8, so a change to this list must be carried over there.
QList<ActivityEntry> story()
{
    // Old and new text share their last line and differ in the others, so the diff has both
    // changed and unchanged lines.
    const QJsonObject edit{{"file_path", "src/api/charge.ts"},
                           {"old_string", "export function charge(cart: Cart) {\n  const total = sum(cart);\n  return pay(total);\n}"},
                           {"new_string", "export function charge(cart: Cart, key: string) {\n  const total = round(sum(cart));\n  return pay(total, key);\n}"}};
    // The Grep call gets two results with the same tu_g, one of them an error, to show a group
    // under one call. Some texts hold underscores, brackets or stars, which Markdown would read as
    // formatting, so the picture shows how titles, results and bubbles treat them.
    return {
        entry(1, "thinking", 1, "", {}, QStringLiteral("The charge endpoint must be idempotent: the key goes with every payment call.")),
        entry(2, "tool_call", 1, "Read src/__init__.py", callData("Read", "tu_r", {{"file_path", "src/__init__.py"}})),
        entry(3, "tool_result", 1, "r", resultData("tu_r"), QStringLiteral("from .api import charge\n__all__ = [\"charge\"]")),
        entry(4, "tool_call", 1, "Edit src/api/charge.ts", callData("Edit", "tu_e", edit)),
        entry(5, "tool_call", 1, "Grep [a](http://x) for callers", callData("Grep", "tu_g", {{"pattern", "charge("}})),
        entry(6, "tool_result", 1, "r", resultData("tu_g"), QStringLiteral("src/cart.ts:12: charge(cart)")),
        entry(7, "tool_result", 1, "r", resultData("tu_g", true), QStringLiteral("grep: tests/: Permission denied")),
        entry(8, "command", 2, "bun test src/api", {{"exit_code", 2}}, QStringLiteral("✗ charge retries with the same key\n1 failed, 41 passed")),
        entry(9, "text", 2, "", {}, QStringLiteral("One test fails: the retry path drops the **idempotency key**. Fixing it now.")),
        entry(10, "approval", 2, "Bash: bun run migrate", {{"allowed", true}}, QStringLiteral("allowed by you")),
        entry(11, "turn_end", 2, "Turn ended"),
        entry(12, "command", 2, "bun test src/api", {{"exit_code", 0}}, QStringLiteral("42 passed")),
    };
}
} // namespace

// One backend serves all looks, while each look gets its own controller and panel. Nothing drawn
// for one look can then carry over into the next.
class TestActivityScreenshots : public QObject {
    Q_OBJECT
    TestBackend m_backend;

private Q_SLOTS:
    void initTestCase()
    {
        // Translations and fonts are loaded once, before any widget measures or draws text.
        I18n::load();
        AppFonts::loadAvailableFonts();
        QVERIFY2(m_backend.start(), qPrintable(m_backend.errorString()));
    }

    // Language and theme belong to the whole process and not to the harness, so the last look is
    // undone here.
    void cleanupTestCase()
    {
        setAppLang(QStringLiteral("en"));
        ThemeManager::instance().setDark(false);
    }

    void tab_data()
    {
        // Adds the rows with the dark and lang columns that tab() fetches.
        looks::addLookRows();
    }

    void tab()
    {
        QFETCH(bool, dark);
        QFETCH(QString, lang);
        // Comes before the harness and the panel, so that both are created with the theme and
        // language already set.
        looks::applyLook(dark, lang);
        Harness h(m_backend.url().toString());
        h.app->setLang(lang);
        // The approvals' created_at is counted back from now, 120000 ms and 30000 ms, so the
        // requests are two minutes and half a minute old whenever the test runs.
        const QJsonObject session{
            {"session", QJsonObject{{"id", "shots"}, {"name", "Checkout"}}},
            {"slots", QJsonArray{slotJson(1, "Ada", "Lead"), slotJson(2, "王芳", "Tester")}},
            {"activity", toArray(story())},
            {"approvals", QJsonArray{
                QJsonObject{{"id", 41}, {"slot_id", 2}, {"tool", "Bash"}, {"title", "Run the database migration"},
                            {"created_at", QDateTime::currentMSecsSinceEpoch() - 120000},
                            {"input", QJsonObject{{"command", "bun run migrate --env test"}, {"description", "Adds the idempotency_keys table"}}}},
                QJsonObject{{"id", 42}, {"slot_id", 1}, {"tool", "Edit"}, {"title", "Edit src/cart.ts"},
                            {"created_at", QDateTime::currentMSecsSinceEpoch() - 30000},
                            {"input", QJsonObject{{"file_path", "src/cart.ts"}, {"old_string", "charge(cart)"}, {"new_string", "charge(cart, key)"}}}}}}};
        // The backend gets its state before the controller connects, so the controller finds the
        // session when it first asks.
        QVERIFY(m_backend.loadState({{"selected", "shots"}, {"brokerAlive", true}, {"sessions", QJsonArray{session}}}));
        h.app->connect();
        QTRY_VERIFY_WITH_TIMEOUT(h.app->sid() == QStringLiteral("shots"), waitMs);
        h.app->setTab(QStringLiteral("activity"));
        ActivityPanel panel(h.app.get());
        panel.resize(960, 1400);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        // 12 is the length of story(). The picture must not be taken while entries are still
        // missing.
        QTRY_COMPARE_WITH_TIMEOUT(panel.timeline()->model().entries().size(), 12, waitMs);
        QCOMPARE(panel.approvals()->cards().size(), 2);
        // Open the grouped call and the failing command so their bodies show.
        TimelineView *view = panel.timeline();
        const auto &rows = view->model().rows();
        for (int i = 0; i < rows.size(); ++i) {
            // A row number is not an entry number: headers add rows, and joined results have none
            // of their own. The row's entry index leads to the entry and so to its id.
            const qint64 id = view->model().entries()[rows[i].entry].id();
            // Header rows carry an entry index too, so the type is checked as well; otherwise the
            // header above entry 8 could match its id.
            if (rows[i].type == TimelineRow::Type::Step && (id == 5 || id == 8))
                view->setExpanded(i, true);
        }
        // The timeline opens at its newest step, so it is moved back to the top to get the start
        // of the story into the picture.
        view->setScrollOffset(0);
        // Lets the expanded rows and the scroll come to rest before the grab.
        settle();
        const QImage img = panel.grab().toImage();
        // Gives, for example, activity_dark_zh.png, so each look writes a file of its own.
        const QString name = QStringLiteral("activity_%1_%2.png").arg(dark ? QStringLiteral("dark") : QStringLiteral("light"), lang);
        QVERIFY(img.save(shotDir() + QLatin1Char('/') + name));
        // The cards stand on their amber wash, and the timeline on the surface.
        ApprovalCard *card = panel.approvals()->cards().first();
        // A point 6 px inside the card's right edge at half its height, chosen to hit the
        // background and not text or buttons.
        const QPoint inCard = card->mapTo(&panel, QPoint(card->width() - 6, card->height() / 2));
        // Widget positions are in logical pixels and the image in device pixels: at a ratio of 2,
        // point (940, 100) is pixel (1880, 200). Without the factor the wrong spot is read on a
        // scaled screen.
        const QColor wash = img.pixelColor(inCard * img.devicePixelRatio());
        QVERIFY(wash != theme().surface);
        // The bottom right corner of the panel, 3 px in from both edges, lies below the cards on
        // the timeline's side.
        QCOMPARE(img.pixelColor(QPoint(panel.width() - 3, panel.height() - 3) * img.devicePixelRatio()), theme().surface);
        // Only requires that the label is no longer the English one, so the wording of the
        // translation may change freely.
        if (lang == QLatin1String("zh"))
            QVERIFY(card->allowButton()->text() != QStringLiteral("Allow"));
    }
};

QTEST_MAIN(TestActivityScreenshots)
#include "tst_activity_screenshots.moc"
