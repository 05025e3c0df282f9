// The whole session in a small window: the session bar, the banners and a live terminal at 1024
// and 1440 px, light and dark, English and Chinese. Badges and buttons are drawn whole or not
// at all, the banners leave the tab most of the centre, a terminal is not resized for every
// banner, nothing moves under a press, and banners wait for the connection like the bar does.
#include "centre_harness.h"
#include "shell_harness.h"
#include "tests/support/manual_clock.h"
#include "tests/support/screenshot_looks.h"

#include "core/terminal/term_session.h"
#include "ui/kit/dropdown.h"
#include "ui/kit/pointer_hold.h"
#include "ui/shell/banners.h"
#include "ui/shell/centre_logic.h"
#include "ui/shell/session_bar.h"
#include "ui/shell/session_centre.h"
#include "ui/shell/shell.h"
#include "ui/terminal/terminal.h"
#include "ui/terminal/terminal_view.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QJsonArray>
#include <QScopeGuard>

using centre_test::editedModel;
using centre_test::loadAndWait;
using centre_test::waitMs;

namespace {

// Whether w shows whole: visible, and inside every widget above it up to top (each clips what
// it holds), so no part of it is cut off.
bool drawnWhole(const QWidget *w, const QWidget *top)
{
    if (!w->isVisibleTo(top))
        return false;
    const QRect r(w->mapTo(top, QPoint(0, 0)), w->size());
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
        if (!QRect(p->mapTo(top, QPoint(0, 0)), p->size()).contains(r))
            return false;
        if (p == top)
            break;
    }
    return true;
}

QRect rectIn(const QWidget *w, const QWidget *top)
{
    return QRect(w->mapTo(top, QPoint(0, 0)), w->size());
}

QString describe(const QWidget *w, const QWidget *top)
{
    const QRect r = rectIn(w, top);
    return QStringLiteral("%1 at %2,%3 %4x%5").arg(QString::fromLatin1(w->metaObject()->className())).arg(r.x()).arg(r.y())
        .arg(r.width()).arg(r.height());
}

// Every banner at once: the person's approval, Q&A, an old broker and (off the activity tab)
// the waiting steps of the demo.
QJsonObject everyBanner(TestBackend &backend)
{
    return editedModel(backend, [](QJsonObject &e) {
        e.insert(QStringLiteral("awaitingHuman"), true);
        e.insert(QStringLiteral("qaMode"), true);
        e.insert(QStringLiteral("brokerMissing"), QJsonArray{QStringLiteral("qa")});
    });
}

BannerView *bannerOf(BannerStack *stack, centre::BannerKind kind)
{
    for (BannerView *v : stack->views())
        if (v->kind() == kind)
            return v;
    return nullptr;
}

DropdownMenu *openMenu()
{
    for (QWidget *w : QApplication::allWidgets())
        if (auto *m = qobject_cast<DropdownMenu *>(w); m && m->isVisible())
            return m;
    return nullptr;
}

// The layout promises at any size: every badge of the bar whole and clear of the buttons, the
// name readable, every banner button whole (or its banner folded to one line with its chevron
// whole), and the banners within a third of the centre.
void checkCentre(SessionCentre *centre)
{
    SessionBar *bar = centre->bar();
    QList<QWidget *> controls{bar->releaseMenu(), bar->moreMenu()};
    for (auto b : {SessionBar::Pause, SessionBar::Resume, SessionBar::Qa, SessionBar::AddAgent})
        if (bar->button(b)->isVisibleTo(bar))
            controls.append(bar->button(b));
    for (PillBadge *pill : {bar->statusBadge(), bar->gateBadge(), bar->sandboxBadge()}) {
        QVERIFY2(drawnWhole(pill, bar), qPrintable(pill->text() + u' ' + describe(pill, bar)));
        for (QWidget *c : std::as_const(controls))
            QVERIFY2(!rectIn(pill, bar).intersects(rectIn(c, bar)), qPrintable(pill->text() + u' ' + describe(c, bar)));
    }
    for (QWidget *c : std::as_const(controls)) {
        QVERIFY2(drawnWhole(c, bar), qPrintable(describe(c, bar)));
        QVERIFY(c->width() >= c->sizeHint().width());
    }
    QVERIFY2(bar->title()->width() >= std::min(bar->title()->sizeHint().width(), 160),
             qPrintable(QString::number(bar->title()->width())));
    // The buttons that left the bar are in its "···" menu.
    if (!bar->button(SessionBar::AddAgent)->isVisibleTo(bar)) {
        QVERIFY(bar->isNarrow());
        bool listed = false;
        for (const GlassDropdownItem &item : bar->moreMenu()->items())
            listed = listed || item.label == ::tr(QStringLiteral("Add Agent"));
        QVERIFY(listed);
    }

    BannerStack *stack = centre->banners();
    QVERIFY2(stack->height() <= centre->height() / 3,
             qPrintable(QStringLiteral("%1 of %2").arg(stack->height()).arg(centre->height())));
    for (BannerView *v : stack->views()) {
        QVERIFY(drawnWhole(v, centre));
        for (AppButton *b : v->buttons()) {
            const bool folded = v->fold() == BannerView::Fold::Folded || v->fold() == BannerView::Fold::Line;
            if (folded && !b->isVisibleTo(v))
                continue;
            QVERIFY2(drawnWhole(b, centre), qPrintable(b->text() + u' ' + describe(b, centre)));
            QVERIFY2(b->width() >= b->sizeHint().width(), qPrintable(b->text()));
        }
        if (v->fold() != BannerView::Fold::Whole)
            QVERIFY(drawnWhole(v->foldToggle(), centre));
    }
}


// Every control the person can see on the centre lies inside it, no button is narrower than its
// label and no empty field shorter than its placeholder. Controls scrolled inside a list or page
// are held to the centre's sides only; those in a row that scrolls only sideways (a table wider
// than its card) are that row's to show.
void checkControlsInside(QWidget *centre)
{
    const QRect box = centre->rect();
    for (QWidget *w : centre->findChildren<QWidget *>()) {
        const bool control = qobject_cast<QAbstractButton *>(w) || qobject_cast<QComboBox *>(w)
            || qobject_cast<QLineEdit *>(w) || qobject_cast<QAbstractScrollArea *>(w) || qobject_cast<QLabel *>(w);
        if (!control || !w->isVisibleTo(centre) || w->width() <= 0 || w->height() <= 0)
            continue;
        const QRect r = rectIn(w, centre);
        // A row that scrolls sideways by design (a table wider than its card) may run past.
        bool scrolled = false, sideways = false;
        for (QWidget *p = w->parentWidget(); p && p != centre; p = p->parentWidget())
            if (auto *area = qobject_cast<QAbstractScrollArea *>(p)) {
                sideways = sideways || (!scrolled && area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff);
                scrolled = true;
            }
        if (sideways)
            continue;
        const bool inside = scrolled ? r.left() >= box.left() && r.right() <= box.right() : box.contains(r);
        QString said = w->objectName();
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            said = b->text();
        else if (auto *l = qobject_cast<QLabel *>(w))
            said = l->text();
        QVERIFY2(inside, qPrintable(describe(w, centre) + u' ' + said + u" in " + describe(w->parentWidget(), centre)));
        // An empty field shows all of its placeholder, drawn wrapped from its top-left margin.
        if (auto *e = qobject_cast<QPlainTextEdit *>(w); e && e->document()->isEmpty() && !e->placeholderText().isEmpty()) {
            const int margin = int(e->document()->documentMargin());
            const QRect room = e->viewport()->rect().adjusted(margin, margin, 0, 0);
            const QRect drawn = e->fontMetrics().boundingRect(QRect(room.topLeft(), QSize(room.width(), QWIDGETSIZE_MAX)),
                                                              Qt::AlignTop | Qt::TextWordWrap, e->placeholderText());
            QVERIFY2(drawn.height() <= room.height(), qPrintable(QStringLiteral("%1: %2 of %3 px")
                .arg(e->placeholderText()).arg(drawn.height()).arg(room.height())));
        }
        if (auto *b = qobject_cast<QAbstractButton *>(w); b && !b->text().isEmpty())
            QVERIFY2(b->width() >= b->sizeHint().width(), qPrintable(b->text() + u' ' + describe(b, centre)));
    }
}

AppButton *shownButton(QWidget *in, const QString &text)
{
    for (AppButton *b : in->findChildren<AppButton *>())
        if (b->text() == text && b->isVisibleTo(in))
            return b;
    return nullptr;
}

} // namespace

class TestSmallWindow : public QObject {
    Q_OBJECT

    TestBackend m_backend;
    std::unique_ptr<centre_test::Harness> m_h;
    AppController &app() { return *m_h->app; }

    // The centre on the terminal tab with no approval waiting (no banner stands yet), on screen.
    bool showTerminalTab(std::unique_ptr<SessionCentre> &centre)
    {
        if (!loadAndWait(m_backend, app(), editedModel(m_backend, [](QJsonObject &e) {
                e.insert(QStringLiteral("approvals"), QJsonArray());
            })))
            return false;
        app().setTab(QStringLiteral("terminal"));
        centre = std::make_unique<SessionCentre>(&app());
        centre->resize(744, 728);
        centre->show();
        return QTest::qWaitForWindowExposed(centre.get());
    }

    // The window on screen at that size with the preview pane open, settled: its centre.
    static SessionCentre *shownWithPreview(Shell &shell, int width, int height)
    {
        shell.resize(width, height);
        shell.show();
        if (!QTest::qWaitForWindowExposed(&shell) || !shell.rightOpen())
            return nullptr;
        looks::settle();
        return qobject_cast<SessionCentre *>(shell.centre());
    }

private Q_SLOTS:
    void initTestCase()
    {
        AppFonts::loadAvailableFonts();
        QVERIFY2(centre_test::startConnected(m_backend, m_h), qPrintable(m_backend.errorString()));
        // The hold starts when a press is seen: it watches from the start.
        PointerHold::instance();
    }
    void cleanupTestCase()
    {
        m_h.reset();
        looks::applyLook(false, QStringLiteral("en"));
    }
    void init()
    {
        looks::applyLook(false, QStringLiteral("en"));
        app().setLang(QStringLiteral("en"));
        QVERIFY(centre_test::resetAndPush(m_backend, app()));
        app().setTab(QStringLiteral("chat"));
    }

    // The window at 1024×768 and 1440×900 with the preview pane open, every banner up, on the
    // Changes tab, in the four looks: the layout promises hold and a picture is written.
    void wholeSessionInSmallWindows_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("lang");
        for (const QSize size : {QSize(1024, 768), QSize(1440, 900)})
            looks::forEachLook([&size](bool dark, const QString &lang) {
                QTest::addRow("%dx%d %s", size.width(), size.height(), qPrintable(looks::lookName(dark, lang)))
                    << size.width() << size.height() << dark << lang;
            });
    }
    void wholeSessionInSmallWindows()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, dark);
        QFETCH(QString, lang);
        looks::applyLook(dark, lang);
        app().setLang(lang);
        QVERIFY(loadAndWait(m_backend, app(), everyBanner(m_backend)));
        app().setTab(QStringLiteral("changes"));
        app().openPreview(QStringLiteral("src/app.ts"));
        Shell shell(&app());
        SessionCentre *centre = shownWithPreview(shell, width, height);
        QVERIFY(centre);
        QCOMPARE(centre->banners()->views().size(), 4);
        checkCentre(centre);
        QVERIFY(!QTest::currentTestFailed());
        // The tab keeps the most of the centre.
        QVERIFY2(centre->tabView()->height() >= centre->height() / 3, qPrintable(QString::number(centre->tabView()->height())));
        QVERIFY(shell.grab().save(looks::shotDir() + QStringLiteral("/small_window_%1x%2_%3.png")
                                                         .arg(width).arg(height).arg(looks::lookName(dark, lang))));
        app().clearPreview();
    }

    // Every tab of the centre in both windows with the preview pane open, English and Chinese:
    // the centre asks for no more width than the window gives it, and every control it shows
    // lies inside it. The Changes and Chat tabs at 1024 px leave pictures in the four looks.
    void everyTabFitsTheCentre_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("lang");
        for (const QString &tab : centre::tabIds())
            for (const QSize size : {QSize(1024, 768), QSize(1440, 900)})
                for (const char *lang : {"en", "zh"})
                    QTest::addRow("%s %dx%d %s", qPrintable(tab), size.width(), size.height(), lang)
                        << tab << size.width() << size.height() << QString::fromLatin1(lang);
    }
    void everyTabFitsTheCentre()
    {
        QFETCH(QString, tab);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QString, lang);
        const bool pictured = width == 1024 && (tab == QLatin1String("changes") || tab == QLatin1String("chat"));
        for (const bool dark : pictured ? QList<bool>{false, true} : QList<bool>{false}) {
            looks::applyLook(dark, lang);
            app().setLang(lang);
            QVERIFY(loadAndWait(m_backend, app(), everyBanner(m_backend)));
            app().setTab(tab);
            app().openPreview(QStringLiteral("src/app.ts"));
            Shell shell(&app());
            SessionCentre *centre = shownWithPreview(shell, width, height);
            QVERIFY(centre);
            QCOMPARE(shell.width(), width);
            QCOMPARE(app().tab(), tab);
            if (tab == QLatin1String("changes")) {
                // An agent's workspace, so the scope row shows its merge button too.
                app().showChanges(2);
                QTRY_VERIFY_WITH_TIMEOUT(!app().gitLoading() && shownButton(centre, ::tr(QStringLiteral("Merge into main folder"))), waitMs);
                looks::settle();
            }
            QVERIFY2(centre->minimumSizeHint().width() <= centre->width(),
                     qPrintable(QStringLiteral("%1 > %2").arg(centre->minimumSizeHint().width()).arg(centre->width())));
            QVERIFY2(shell.minimumSizeHint().width() <= 1024, qPrintable(QString::number(shell.minimumSizeHint().width())));
            checkControlsInside(centre);
            QVERIFY(!QTest::currentTestFailed());
            if (pictured)
                QVERIFY(shell.grab().save(looks::shotDir() + QStringLiteral("/small_tab_%1_1024x768_%2.png")
                                                                 .arg(tab, looks::lookName(dark, lang))));
            app().clearPreview();
        }
    }

    // The bar and one banner at the centre widths of both windows, with and without the side
    // panes, from wide to very narrow: the promises hold at each.
    void centreAtEveryWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("lang");
        for (const int w : {1160, 1049, 760, 744, 600, 460, 344})
            for (const char *lang : {"en", "zh"})
                QTest::addRow("%d %s", w, lang) << w << QString::fromLatin1(lang);
    }
    void centreAtEveryWidth()
    {
        QFETCH(int, width);
        QFETCH(QString, lang);
        looks::applyLook(false, lang);
        app().setLang(lang);
        QVERIFY(loadAndWait(m_backend, app(), editedModel(m_backend, [](QJsonObject &e) {
            e.insert(QStringLiteral("awaitingHuman"), true);
        })));
        // A tab that lets the centre narrow that far.
        app().setTab(QStringLiteral("plan"));
        SessionCentre centre(&app());
        centre.resize(width, 1400);
        centre.show();
        QVERIFY(QTest::qWaitForWindowExposed(&centre));
        looks::settle();
        QCOMPARE(centre.bar()->width(), width);
        // Tall enough that nothing folds: the person's banner shows whole with both buttons.
        BannerView *awaiting = bannerOf(centre.banners(), centre::BannerKind::AwaitingHuman);
        QVERIFY(awaiting);
        QCOMPARE(awaiting->fold(), BannerView::Fold::Whole);
        checkCentre(&centre);
        QVERIFY(!QTest::currentTestFailed());
        // At a compact width the bar goes narrow exactly when its badges would not fit whole.
        QCOMPARE(centre.bar()->isNarrow(), centre.bar()->narrowAt(centre.bar()->width()));
        QCOMPARE(centre.bar()->button(SessionBar::AddAgent)->isVisibleTo(centre.bar()), !centre.bar()->isNarrow());
        if (width == 344)
            QVERIFY(centre.grab(QRect(0, 0, width, 520)).save(looks::shotDir() + QStringLiteral("/small_centre_344_%1.png").arg(lang)));
    }

    // Past a third of the centre the banners fold into one line each; the chevron opens one whole
    // (by mouse or keyboard) and folds it again; once they fit, they unfold by themselves.
    void bannersFoldPastAThird()
    {
        QVERIFY(loadAndWait(m_backend, app(), everyBanner(m_backend)));
        SessionCentre centre(&app());
        centre.resize(344, 728);
        centre.show();
        QVERIFY(QTest::qWaitForWindowExposed(&centre));
        looks::settle();
        BannerStack *stack = centre.banners();
        for (BannerView *v : stack->views()) {
            QVERIFY(v->fold() == BannerView::Fold::Folded || v->fold() == BannerView::Fold::Line);
            QVERIFY(v->foldedTitle()->isVisibleTo(v));
            QVERIFY(!v->titleLabel()->isVisibleTo(v));
            QVERIFY(!v->textLabel()->isVisibleTo(v));
        }
        checkCentre(&centre);
        QVERIFY(!QTest::currentTestFailed());
        BannerView *awaiting = bannerOf(stack, centre::BannerKind::AwaitingHuman);
        QVERIFY(awaiting);
        QTest::mouseClick(awaiting->foldToggle(), Qt::LeftButton);
        looks::settle();
        QCOMPARE(awaiting->fold(), BannerView::Fold::Opened);
        QVERIFY(awaiting->textLabel()->isVisibleTo(awaiting));
        for (AppButton *b : awaiting->buttons()) {
            QVERIFY2(drawnWhole(b, &centre), qPrintable(describe(b, &centre)));
            QVERIFY(b->width() >= b->sizeHint().width());
        }
        for (BannerView *v : stack->views())
            if (v != awaiting)
                QVERIFY(v->fold() == BannerView::Fold::Folded || v->fold() == BannerView::Fold::Line);
        // The keyboard folds it again.
        awaiting->foldToggle()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(awaiting->foldToggle(), Qt::Key_Space);
        looks::settle();
        QVERIFY(awaiting->fold() == BannerView::Fold::Folded || awaiting->fold() == BannerView::Fold::Line);
        // Taller, the same banners fit a third whole.
        centre.resize(1160, 1600);
        looks::settle();
        for (BannerView *v : stack->views())
            QCOMPARE(v->fold(), BannerView::Fold::Whole);
        checkCentre(&centre);
    }

    // Banners coming and going over a live terminal: the terminal keeps its rows while they
    // move, and takes the new size only once they have stood still for a moment.
    void terminalKeepsItsRowsWhileBannersComeAndGo()
    {
        ManualClock clock;
        TerminalView::setHoldClock(&clock);
        const auto systemClock = qScopeGuard([&clock] {
            clock.advance(TerminalView::holdMs);
            TerminalView::setHoldClock(nullptr);
        });
        std::unique_ptr<SessionCentre> shown;
        QVERIFY(showTerminalTab(shown));
        SessionCentre &centre = *shown;
        app().openTerminal();
        auto *panel = qobject_cast<TerminalPanel *>(centre.tabView());
        QVERIFY(panel);
        QTRY_VERIFY(panel->shownView() && panel->shownView()->isVisible());
        TerminalView *view = panel->shownView();
        QTRY_VERIFY(!view->fitPending() && view->session()->rows() == view->fittedSize().height());
        const int rows = view->session()->rows();
        const auto setQa = [this](bool on) {
            return loadAndWait(m_backend, app(), editedModel(m_backend, [on](QJsonObject &e) {
                e.insert(QStringLiteral("approvals"), QJsonArray());
                e.insert(QStringLiteral("qaMode"), on);
            }));
        };
        // A banner comes: the terminal gets less room but keeps its rows.
        QVERIFY(setQa(true));
        looks::settle();   // the glide ends and the layout below takes it
        QVERIFY(view->fittedSize().height() < rows);
        QVERIFY(view->fitHeld());
        QVERIFY(!view->fitPending());
        QCOMPARE(view->session()->rows(), rows);
        // ... and goes within the moment: the terminal was never resized.
        QVERIFY(setQa(false));
        looks::settle();
        QVERIFY(centre.banners()->isHidden());
        QCOMPARE(view->fittedSize().height(), rows);
        QVERIFY(!view->fitPending());
        clock.advance(TerminalView::holdMs);
        QVERIFY(!view->fitHeld());
        QCOMPARE(view->session()->rows(), rows);
        // A banner that stays: the terminal fits the smaller room once the banners stood still.
        QVERIFY(setQa(true));
        looks::settle();   // the glide ends and the layout below takes it
        QCOMPARE(view->session()->rows(), rows);
        clock.advance(TerminalView::holdMs - 1);
        QCOMPARE(view->session()->rows(), rows);
        clock.advance(1);
        QCOMPARE(view->session()->rows(), view->fittedSize().height());
        QVERIFY(view->session()->rows() < rows);
        app().closeTerminal(0);
    }

    // A banner that comes while the person presses "New terminal" waits for the release: the
    // control stays where the press found it, and the click lands on it.
    void pressedControlStaysPut()
    {
        std::unique_ptr<SessionCentre> shown;
        QVERIFY(showTerminalTab(shown));
        SessionCentre &centre = *shown;
        looks::settle();
        auto *panel = qobject_cast<TerminalPanel *>(centre.tabView());
        QVERIFY(panel && panel->showsEmptyNote());
        QWidget *control = panel->newTerminalControl();
        QVERIFY(control);
        const QRect before = rectIn(control, &centre);
        QTest::mousePress(control, Qt::LeftButton);
        QVERIFY(PointerHold::instance().held());
        QVERIFY(loadAndWait(m_backend, app(), editedModel(m_backend, [](QJsonObject &e) {
            e.insert(QStringLiteral("approvals"), QJsonArray());
            e.insert(QStringLiteral("awaitingHuman"), true);
        })));
        looks::settle();
        QVERIFY(centre.banners()->deferred());
        QCOMPARE(rectIn(control, &centre), before);
        QTest::mouseRelease(control, Qt::LeftButton);
        QVERIFY(!PointerHold::instance().held());
        // The click reached the control (its menu of places opens), then the banner came in.
        QTRY_VERIFY(openMenu());
        QTRY_VERIFY(bannerOf(centre.banners(), centre::BannerKind::AwaitingHuman));
        QVERIFY(!centre.banners()->deferred());
        openMenu()->close();
    }

    // While the connection is down the banners' buttons are off, as the bar's are, and a press
    // on one does nothing; they come back with the connection.
    void bannerButtonsOffWhileDisconnected()
    {
        SessionCentre centre(&app());
        centre.resize(1200, 800);
        centre.show();
        QVERIFY(QTest::qWaitForWindowExposed(&centre));
        QTRY_VERIFY_WITH_TIMEOUT(app().online(), waitMs);
        BannerView *approvals = bannerOf(centre.banners(), centre::BannerKind::Approvals);
        QVERIFY(approvals);
        AppButton *review = approvals->buttons().first();
        QVERIFY(review->isEnabled());
        QVERIFY(m_backend.refuseUpgrades(2, 403, QStringLiteral("/ws")));
        QVERIFY(m_backend.closeSockets(QStringLiteral("ws"), 1001));
        QTRY_VERIFY_WITH_TIMEOUT(!app().online(), waitMs);
        QCOMPARE(centre.banners()->views().first()->kind(), centre::BannerKind::Disconnected);
        QVERIFY(!centre.bar()->isEnabled());
        QVERIFY(!review->isEnabled());
        QVERIFY(!approvals->isEnabled());
        QTest::mouseClick(review, Qt::LeftButton);
        QCOMPARE(app().tab(), QStringLiteral("chat"));
        QTRY_VERIFY_WITH_TIMEOUT(app().online(), 30000);
        QVERIFY(review->isEnabled());
        QVERIFY(centre.bar()->isEnabled());
    }
};

QTEST_MAIN(TestSmallWindow)
#include "tst_small_window.moc"
