// Pictures of the changes tab against the test backend's real git, light and dark, English and
// Chinese: the tab with a diff open beside it (wide) and in the bottom sheet (narrow), the
// branch menu open, and the pull-request form. Written as PNG files to <build>/screenshots/.
#include "tests/ui/work/changes/changes_harness.h"
#include "tests/support/screenshot_looks.h"

#include "core/text/i18n.h"
#include "ui/kit/dropdown.h"
#include "ui/kit/style.h"
#include "ui/work/activity/diff_view.h"
#include "ui/work/changes/branch_menu.h"
#include "ui/work/changes/changes_panel.h"
#include "ui/work/changes/diff_pane.h"
#include "ui/work/changes/diff_sheet.h"
#include "ui/work/changes/file_list.h"
#include "ui/work/changes/pr_button.h"

#include <QCursor>
#include <QDir>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>

using namespace changes_test;

namespace {
using looks::lookName;
using looks::shotDir;

// The controller's language follows too: the tab reads it from there.
void applyLook(AppController &app, bool dark, const QString &lang)
{
    // The qualified name is needed: inside this function a plain applyLook finds this
    // three-argument version, not the two-argument one that sets the look.
    looks::applyLook(dark, lang);
    app.setLang(lang);
}

// A window as the workspace shows it: the tab on its surface, and the diff pane at the right.
class Host : public QWidget
{
public:
    // With no margins or spacing the children share the whole width in the order they are added,
    // so the tab must go into the layout before the pane to stand left of it.
    Host()
    {
        auto *h = new QHBoxLayout(this);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(0);
    }

protected:
    // The surface has to be filled first, or it would cover the line. A pane at x 740 gets its
    // one-pixel line at x 739. Only direct children count, because x() of a pane nested deeper is
    // relative to another parent. Children paint over their parent, so both fills show only where
    // a child leaves pixels unpainted.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), theme().surface);
        for (QWidget *w : findChildren<DiffPane *>(Qt::FindDirectChildrenOnly))
            p.fillRect(QRect(w->x() - 1, 0, 1, height()), theme().border);
    }
};
} // namespace

// One backend, one controller and one repository serve all the tests here, so a test must undo
// what it changes in the controller, such as the open diff. The look is part of each picture's
// name, which keeps the rows of one test from overwriting each other.
class TestChangesScreenshots : public QObject
{
    Q_OBJECT
    TestBackend m_backend;
    // Empty until startConnected fills it, and app() dereferences it without a check. As it is
    // declared after the backend, it is destroyed before it.
    std::unique_ptr<Harness> m_h;
    AppController &app() { return *m_h->app; }

private Q_SLOTS:
    void initTestCase()
    {
        AppFonts::loadAvailableFonts();
        QVERIFY2(startConnected(m_backend, m_h), qPrintable(m_backend.errorString()));
        app().setTab(QStringLiteral("changes"));
        QString payment;
        for (int i = 1; i <= 60; ++i)
            payment += QStringLiteral("export const step%1 = charge(%1);\n").arg(i);
        QString paymentNew = payment;
        paymentNew.replace(QStringLiteral("export const step12 = charge(12);\n"),
                           QStringLiteral("// Every charge carries an idempotency key.\nexport const step12 = charge(12, { key });\n"));
        // The line feed is part of the match, so the line goes away entirely instead of leaving a
        // blank one.
        paymentNew.replace(QStringLiteral("export const step30 = charge(30);\n"), QString());
        // "files" is the state git compares with, and "changes" is laid over it. A null value
        // deletes the file, and a path found only in "changes" is a new file, so the list shows
        // two edited files, a new one and a deleted one. An empty result means the setup failed.
        QVERIFY(!setupRepo(m_backend, {
            {QStringLiteral("files"), QJsonObject{{QStringLiteral("src/checkout/payment.ts"), payment},
                                                  {QStringLiteral("src/checkout/cart.ts"), QStringLiteral("export const cart = [];\n")},
                                                  {QStringLiteral("docs/notes.md"), QStringLiteral("# Notes\n")}}},
            {QStringLiteral("changes"), QJsonObject{{QStringLiteral("src/checkout/payment.ts"), paymentNew},
                                                    {QStringLiteral("src/checkout/cart.ts"), QStringLiteral("export const cart = [] as Item[];\nexport const total = 0;\n")},
                                                    {QStringLiteral("src/checkout/steps.ts"), QStringLiteral("export const steps = [\"cart\", \"address\", \"payment\"];\n")},
                                                    {QStringLiteral("docs/notes.md"), QJsonValue()}}},
            {QStringLiteral("branches"), QJsonArray{QStringLiteral("dev"), QStringLiteral("feature/checkout")}},
            {QStringLiteral("remote"), true}, {QStringLiteral("upstream"), true}, {QStringLiteral("ahead"), 2}})
                     .isEmpty());
        QVERIFY(reloadGit(app()));
        // The branch list may still be missing when the reload returns, so it is waited for
        // separately.
        QTRY_VERIFY_WITH_TIMEOUT(app().branches().has_value(), waitMs);
    }
    void cleanupTestCase()
    {
        // This must come before the reset, since app() reads through m_h.
        applyLook(app(), false, QStringLiteral("en"));
        m_h.reset();
    }

    // Qt Test does not run a slot ending in _data as a test but looks it up by the test's name, so
    // every test below has a _data slot of its own that forwards here.
    void looks_data()
    {
        looks::addLookRows();
    }

    void tabWithDiffOpen_data() { looks_data(); }
    void tabWithDiffOpen()
    {
        QFETCH(bool, dark);
        QFETCH(QString, lang);
        applyLook(app(), dark, lang);
        // With the pointer away from the window no row or button is drawn in its hover look.
        QCursor::setPos(-100, -100);
        // The host owns the panel and the pane as its children, so they go with it even when a
        // failed check returns early.
        Host host;
        auto *panel = new ChangesPanel(&app(), &host);
        host.layout()->addWidget(panel);
        host.resize(1280, 760);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QTRY_COMPARE_WITH_TIMEOUT(panel->page(), ChangesPanel::Page::Files, waitMs);
        panel->setChecked(QStringLiteral("src/checkout/payment.ts"), true);
        panel->setChecked(QStringLiteral("src/checkout/cart.ts"), true);
        panel->openFile(QStringLiteral("src/checkout/payment.ts"));
        QVERIFY(app().openDiffFile());
        // The test builds the pane itself from the file that openFile left in the controller; the
        // check above guards the dereference. The empty callback stands for the close action. At a
        // fixed 540 of the host's 1280 pixels the pane leaves 740 to the tab.
        auto *pane = new DiffPane(&app(), ChangedFile(*app().openDiffFile()), [] {}, &host);
        pane->setFixedWidth(540);
        host.layout()->addWidget(pane);
        pane->show();
        QTRY_COMPARE_WITH_TIMEOUT(pane->state(), DiffPane::State::Diff, waitMs);
        settle();
        const QImage img = host.grab().toImage();
        QVERIFY(img.save(shotDir() + QStringLiteral("/changes_diff_wide_%1.png").arg(lookName(dark, lang))));
        // The open file's row carries the highlight.
        const int row = panel->model()->rowOf(QStringLiteral("src/checkout/payment.ts"));
        QVERIFY(panel->model()->index(row).data(FileListModel::HighlightRole).toBool());
        // Two files were checked above, so the English label would read exactly this; seeing it in
        // Chinese would mean the tab missed the change of language.
        if (lang == QLatin1String("zh"))
            QVERIFY(panel->commitText() != QStringLiteral("Commit 2 selected"));
        // The controller outlives this host, so a file left open would carry over into the next
        // row.
        app().closeDiff();
    }

    void sheetOnNarrowWindow_data() { looks_data(); }
    void sheetOnNarrowWindow()
    {
        QFETCH(bool, dark);
        QFETCH(QString, lang);
        applyLook(app(), dark, lang);
        QCursor::setPos(-100, -100);
        Host host;
        auto *panel = new ChangesPanel(&app(), &host);
        host.layout()->addWidget(panel);
        host.resize(820, 760);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QTRY_COMPARE_WITH_TIMEOUT(panel->page(), ChangesPanel::Page::Files, waitMs);
        // In this narrow window the panel brings up the diff in a sheet of its own, so no pane is
        // built here as in tabWithDiffOpen.
        panel->openFile(QStringLiteral("src/checkout/cart.ts"));
        DiffSheet *sheet = panel->diffSheet();
        QVERIFY(sheet);
        QTRY_COMPARE_WITH_TIMEOUT(sheet->pane()->state(), DiffPane::State::Diff, waitMs);
        settle();
        QVERIFY(host.grab().save(shotDir() + QStringLiteral("/changes_diff_sheet_%1.png").arg(lookName(dark, lang))));
        sheet->dismiss();
        settle();
    }

    void branchMenu_data() { looks_data(); }
    void branchMenu()
    {
        QFETCH(bool, dark);
        QFETCH(QString, lang);
        applyLook(app(), dark, lang);
        QCursor::setPos(-100, -100);
        Host host;
        auto *panel = new ChangesPanel(&app(), &host);
        host.layout()->addWidget(panel);
        host.resize(900, 560);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QTRY_COMPARE_WITH_TIMEOUT(panel->page(), ChangesPanel::Page::Files, waitMs);
        // The entries arrive after the panel is shown; opening the menu earlier could picture an
        // unfinished list.
        QTRY_VERIFY_WITH_TIMEOUT(panel->branchMenu()->items().size() == 6, waitMs);
        DropdownMenu *menu = panel->branchMenu()->button()->showDropdown();
        QVERIFY(menu);
        settle();
        // grab() renders the host with its child widgets, so the menu is in the picture only as
        // long as it is a child inside the host and not a window of its own.
        QVERIFY(host.grab().save(shotDir() + QStringLiteral("/changes_branch_menu_%1.png").arg(lookName(dark, lang))));
        menu->dismiss();
        settle();
    }

    void prDialog_data() { looks_data(); }
    void prDialog()
    {
        QFETCH(bool, dark);
        QFETCH(QString, lang);
        applyLook(app(), dark, lang);
        QCursor::setPos(-100, -100);
        Host host;
        auto *panel = new ChangesPanel(&app(), &host);
        host.layout()->addWidget(panel);
        host.resize(1100, 760);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // The button reaches this state only after the controller's answers are in. The repository
        // has a remote, an upstream and two commits ahead for it.
        QTRY_COMPARE_WITH_TIMEOUT(panel->prButton()->shown(), PrButton::Shown::Create, waitMs);
        FormDialog *form = createPrDialog(panel, &app());
        QVERIFY(form);
        QVERIFY(QTest::qWaitForWindowExposed(form));
        settle();
        // The form itself is grabbed, so the picture holds the form alone without the tab behind
        // it.
        QVERIFY(form->grab().save(shotDir() + QStringLiteral("/changes_pr_dialog_%1.png").arg(lookName(dark, lang))));
        form->finish(0);
        settle();
    }
};

QTEST_MAIN(TestChangesScreenshots)
#include "tst_changes_screenshots.moc"
