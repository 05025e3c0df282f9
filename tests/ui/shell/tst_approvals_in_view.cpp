// Every waiting approval can be answered where it stands, in the real workspace against the test
// backend: at every window height and with one to four cards of short or long input, each card's
// answers can be brought into view and pressed, and the decision reaches the backend. Pictures of
// the activity tab with several cards (light, dark, English, Chinese; 1024×768 and 1440×900) go to
// <build>/screenshots/approvals_<look>_<size>.png.
#include "centre_harness.h"
#include "shell_harness.h"
#include "tests/support/press_clock.h"
#include "tests/support/screenshot_looks.h"
#include "tests/support/tab_cycle.h"
#include "tests/support/workspace_shell.h"

#include "ui/kit/style.h"
#include "ui/kit/widgets.h"
#include "ui/shell/session_centre.h"
#include "ui/shell/shell.h"
#include "ui/work/activity/activity_panel.h"
#include "ui/work/activity/approval_area.h"
#include "ui/work/activity/approval_cards.h"

#include <QApplication>
#include <QJsonArray>
#include <QScrollBar>
#include <QWheelEvent>

using centre_test::editedModel;
using centre_test::loadAndWait;

namespace {

QString fileLines(int n)
{
    QStringList lines;
    for (int i = 1; i <= n; ++i)
        lines.append(QStringLiteral("export const step%1 = compute(%1); // line %1 of the generated module").arg(i));
    return lines.join(u'\n');
}

// A waiting approval: a Write of `lines` lines, or a one-line command when lines is 0.
QJsonObject approval(qint64 id, qint64 slot, int lines)
{
    const QJsonObject input = lines > 0
        ? QJsonObject{{"file_path", QStringLiteral("src/generated/module_%1.ts").arg(id)}, {"content", fileLines(lines)}}
        : QJsonObject{{"command", QStringLiteral("bun run migrate --step %1").arg(id)}, {"description", "Applies the next migration"}};
    return {{"id", id}, {"slot_id", slot}, {"tool", lines > 0 ? "Write" : "Bash"},
            {"title", lines > 0 ? QStringLiteral("Write module %1").arg(id) : QStringLiteral("Run migration %1").arg(id)},
            {"created_at", QDateTime::currentMSecsSinceEpoch() - 60000 * id}, {"input", input}};
}

// One notch of a mouse wheel over the frame of the cards: up (+1) or down (-1).
void notch(ApprovalArea *area, int direction)
{
    const QPointF at(area->viewport()->width() / 2.0, 8);
    QWheelEvent wheel(at, area->viewport()->mapToGlobal(at), QPoint(), QPoint(0, direction * QWheelEvent::DefaultDeltasPerStep),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(area->viewport(), &wheel);
}

// Where a widget stands in its window, and whether the person sees it there whole: inside the
// frame's viewport and not covered by anything.
QRect inWindow(const QWidget *w) { return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()); }
bool seenWhole(const ApprovalArea *area, const QWidget *w)
{
    const QRect view = inWindow(area->viewport());
    const QRect at = inWindow(w);
    return w->isVisible() && view.contains(at) && w->window()->childAt(at.center()) == w;
}

ActivityPanel *activityOf(Shell *shell)
{
    auto *centre = static_cast<SessionCentre *>(shell->centre());
    return qobject_cast<ActivityPanel *>(centre->tabView());
}

} // namespace

class TestApprovalsInView : public QObject {
    Q_OBJECT
    TestBackend m_backend;

    // The demo session with these approvals waiting, on the activity tab of a shell of that size.
    bool waiting(ShellHarness &h, const QJsonArray &approvals)
    {
        h.connect();
        if (!loadAndWait(m_backend, *h.app, editedModel(m_backend, [&](QJsonObject &e) { e.insert("approvals", approvals); })))
            return false;
        h.app->setTab(QStringLiteral("activity"));
        return QTest::qWaitFor([&] { return h.app->state() && h.app->state()->approvals().size() == approvals.size(); }, shellWaitMs);
    }

    // A shell of `window` on the activity tab with one waiting card per entry of `lines` (a Write
    // of that many lines, a command for 0), every card built and settled; null when they did not come.
    std::unique_ptr<Shell> cardsShown(ShellHarness &h, const QList<int> &lines, QSize window)
    {
        QJsonArray approvals;
        for (int i = 0; i < lines.size(); ++i)
            approvals.append(approval(50 + i, 1 + i % 3, lines.at(i)));
        if (!waiting(h, approvals))
            return nullptr;
        auto shell = workspace_test::showShell(h.app.get(), window.width(), window.height());
        ActivityPanel *panel = shell ? activityOf(shell.get()) : nullptr;
        if (!panel || !QTest::qWaitFor([&] { return panel->approvals()->cards().size() == lines.size(); }, shellWaitMs))
            return nullptr;
        looks::settle();
        return shell;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(workspace_test::startBackend(m_backend), qPrintable(m_backend.errorString()));
    }

    void init() { QVERIFY(m_backend.reset()); }

    void cleanupTestCase() { looks::applyLook(false, QStringLiteral("en")); }

    // A table of windows × cards: every card's answers can be brought into view with the wheel
    // over the cards and pressed, the farthest first, and each decision reaches the backend.
    void everyCardAnswerable_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QList<int>>("lines");   // per card: lines of the file it writes, 0 a command
        const QList<QSize> windows{{1024, 600}, {1024, 768}, {1440, 900}, {1920, 1080}};
        const QList<std::pair<const char *, QList<int>>> sets{
            {"one long", {80}}, {"long then short", {80, 0}}, {"four short", {0, 0, 0, 0}}, {"four long", {80, 120, 60, 200}}};
        for (const QSize &w : windows)
            for (const auto &[name, lines] : sets)
                QTest::newRow(qPrintable(QStringLiteral("%1x%2 %3").arg(w.width()).arg(w.height()).arg(QLatin1String(name)))) << w << lines;
    }

    void everyCardAnswerable()
    {
        QFETCH(QSize, window);
        QFETCH(QList<int>, lines);
        looks::applyLook(false, QStringLiteral("en"));
        PressClock presses;
        ShellHarness h(m_backend.url().toString());
        auto shell = cardsShown(h, lines, window);
        QVERIFY(shell);
        ActivityPanel *panel = activityOf(shell.get());
        ApprovalArea *area = panel->approvalsArea();
        QList<qint64> decided;
        for (int i = int(lines.size()) - 1; i >= 0; --i) {
            ApprovalCard *card = panel->approvals()->cards().at(i);
            QCOMPARE(approvalId(card->approval()), std::optional<qint64>(50 + i));
            AppButton *allow = card->allowButton();
            for (int turn = 0; turn < 12 && !seenWhole(area, allow); ++turn) {
                notch(area, inWindow(allow).top() < inWindow(area->viewport()).top() ? 1 : -1);
                QApplication::processEvents();
            }
            QVERIFY2(seenWhole(area, allow), qPrintable(QStringLiteral("card %1's answers out of sight").arg(i)));
            QVERIFY(seenWhole(area, card->denyButton()));
            // It stood still a moment, then the person presses where they see Allow.
            presses.settle();
            QWidget *under = shell->childAt(inWindow(allow).center());
            QCOMPARE(under, static_cast<QWidget *>(allow));
            QTest::mouseClick(under, Qt::LeftButton);
            decided.append(50 + i);
            QTRY_COMPARE_WITH_TIMEOUT(m_backend.requestLog(QStringLiteral("/api/approvals/decide")).size(), decided.size(), shellWaitMs);
            QTRY_COMPARE_WITH_TIMEOUT(panel->approvals()->cards().size(), i, shellWaitMs);
            QApplication::processEvents();
        }
        QList<qint64> sent;
        for (const QJsonValue &r : m_backend.requestLog(QStringLiteral("/api/approvals/decide")))
            sent.append(r.toObject().value(QStringLiteral("body")).toObject().value(QStringLiteral("approval_id")).toInteger());
        QCOMPARE(sent, decided);
    }

    // The cards' frame is a Tab stop only while it has something to scroll, and then shows the
    // focus ring, and the keys scroll it.
    void frameIsAStopWhileItScrolls_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QList<int>>("lines");
        QTest::addColumn<bool>("scrolls");
        QTest::addColumn<bool>("inputsScroll");   // each card's tool input, held to its share of the frame
        QTest::newRow("one short, 1440x900") << QSize(1440, 900) << QList<int>{0} << false << false;
        QTest::newRow("one short, 1024x600") << QSize(1024, 600) << QList<int>{0} << true << false;   // shown from its answers up
        QTest::newRow("four long, 1024x600") << QSize(1024, 600) << QList<int>{80, 120, 60, 200} << true << true;
    }
    void frameIsAStopWhileItScrolls()
    {
        QFETCH(QSize, window);
        QFETCH(QList<int>, lines);
        QFETCH(bool, scrolls);
        QFETCH(bool, inputsScroll);
        looks::applyLook(false, QStringLiteral("en"));
        ShellHarness h(m_backend.url().toString());
        auto shell = cardsShown(h, lines, window);
        QVERIFY(shell);
        ActivityPanel *panel = activityOf(shell.get());
        ApprovalArea *area = panel->approvalsArea();
        QCOMPARE(area->verticalScrollBar()->maximum() > 0, scrolls);
        QCOMPARE(bool(area->focusPolicy() & Qt::TabFocus), scrolls);
        if (scrolls) {
            area->setFocus(Qt::TabFocusReason);
            const QByteArray fault = tab_cycle::stopFault(area, shell.get(), true, {});
            QVERIFY2(fault.isEmpty(), fault.constData());
        }
        // So is each card's tool input, its ring drawn round it in the card.
        for (ApprovalCard *card : panel->approvals()->cards()) {
            auto *input = card->findChild<QScrollArea *>(QString(), Qt::FindDirectChildrenOnly);
            QVERIFY(input);
            QCOMPARE(input->verticalScrollBar()->maximum() > 0, inputsScroll);
            QCOMPARE(bool(input->focusPolicy() & Qt::TabFocus), inputsScroll);
            if (inputsScroll) {
                input->setFocus(Qt::TabFocusReason);
                looks::settle();
                const QByteArray fault = tab_cycle::stopFault(input, shell.get(), true, looks::settle);
                QVERIFY2(fault.isEmpty(), fault.constData());
            }
        }
    }

    void screenshots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QSize>("size");
        looks::forEachLook([](bool dark, const QString &lang) {
            for (const QSize size : {QSize(1024, 768), QSize(1440, 900)})
                QTest::newRow(qPrintable(looks::lookName(dark, lang) + QStringLiteral("_%1x%2").arg(size.width()).arg(size.height())))
                    << dark << lang << size;
        });
    }

    void screenshots()
    {
        QFETCH(bool, dark);
        QFETCH(QString, lang);
        QFETCH(QSize, size);
        looks::applyLook(dark, lang);
        ShellHarness h(m_backend.url().toString());
        h.app->setLang(lang);
        QVERIFY(waiting(h, {approval(31, 2, 80), approval(32, 1, 0), approval(33, 3, 0)}));
        auto shell = workspace_test::showShell(h.app.get(), size.width(), size.height());
        QVERIFY(shell);
        ActivityPanel *panel = activityOf(shell.get());
        QVERIFY(panel);
        QTRY_COMPARE_WITH_TIMEOUT(panel->approvals()->cards().size(), 3, shellWaitMs);
        // The keyboard in the first card: its ring shows.
        QVERIFY(panel->focusWork());
        QVERIFY(panel->approvals()->cards().first()->showsFocusRing());
        looks::settle();
        const QImage img = shell->grab().toImage();
        // A line parts the cards from the timeline under them.
        ApprovalArea *area = panel->approvalsArea();
        const QPoint under = area->mapTo(shell.get(), QPoint(area->width() / 2, area->height()));
        QCOMPARE(img.pixelColor(under * img.devicePixelRatio()), theme().border);
        const QString name = QStringLiteral("approvals_%1_%2x%3.png").arg(looks::lookName(dark, lang)).arg(size.width()).arg(size.height());
        QVERIFY(img.save(looks::shotDir() + QLatin1Char('/') + name));
    }
};

QTEST_MAIN(TestApprovalsInView)
#include "tst_approvals_in_view.moc"
