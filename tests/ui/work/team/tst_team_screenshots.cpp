// Pictures of the team roster and the agents board with agents in several states (working with
// a workspace, approved, paused offline, in review with a hit limit, idle, released), light and
// dark, English and Chinese; written as PNG files to <build>/screenshots/.
#include "team_harness.h"
#include "tests/support/screenshot_looks.h"

#include "core/text/i18n.h"
#include "ui/kit/anim.h"
#include "ui/kit/style.h"
#include "ui/work/team/agent_card.h"
#include "ui/work/team/agents_panel.h"
#include "ui/work/team/team_roster.h"

#include <QCursor>
#include <QDir>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QScrollArea>

using namespace team_test;

namespace {

using looks::shotDir;

// The pane surface the views sit on in the window.
class Backdrop : public QWidget
{
public:
    explicit Backdrop(QWidget *child)
    {
        auto *l = new QHBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(child);
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), theme().surface); }
};

void settle()
{
    QCursor::setPos(-100, -100);
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
        AnimationClock::instance().finishAll();
    }
}

} // namespace

class TestTeamScreenshots : public QObject
{
    Q_OBJECT
    TestBackend m_backend;
    std::unique_ptr<Harness> m_h;

private Q_SLOTS:
    void initTestCase()
    {
        AppFonts::loadAvailableFonts();
        QVERIFY2(startConnected(m_backend, m_h), qPrintable(m_backend.errorString()));
        QVERIFY(loadAndWait(m_backend, *m_h->app, editedModel(m_backend, [](QJsonObject &e) {
            e.insert(QStringLiteral("slots"), QJsonDocument::fromJson(mixedTeam()).array());
            e.insert(QStringLiteral("managedSlots"), QJsonArray{1, 2});
        })));
    }
    void cleanupTestCase()
    {
        setAppLang(QStringLiteral("en"));
        ThemeManager::instance().setDark(false);
        m_h.reset();
    }

    void shots_data()
    {
        looks::addLookRows();
    }
    void shots()
    {
        QFETCH(bool, dark);
        QFETCH(QString, lang);
        m_h->app->setLang(lang);
        ThemeManager::instance().setDark(dark);
        ThemeManager::instance().applyTo(qApp);
        const QString look = looks::lookName(dark, lang);

        auto *roster = new TeamRoster(m_h->app.get());
        Backdrop rosterPane(roster);
        rosterPane.resize(400, 560);
        rosterPane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&rosterPane));
        settle();
        QCOMPARE(roster->rows().size(), 6);
        const QImage rosterShot = rosterPane.grab().toImage();
        QVERIFY(rosterShot.save(shotDir() + QStringLiteral("/team_roster_") + look + QStringLiteral(".png")));

        auto *panel = new AgentsPanel(m_h->app.get());
        Backdrop boardPane(panel);
        boardPane.resize(1300, 900);
        boardPane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&boardPane));
        settle();
        QCOMPARE(panel->columns(), 3);
        const QImage boardShot = boardPane.grab().toImage();
        QVERIFY(boardShot.save(shotDir() + QStringLiteral("/team_board_") + look + QStringLiteral(".png")));

        // The cards stand on the pane in the card colour, the approved one framed in green.
        const team::AgentCard *first = panel->cards().first();
        const QPoint inside = first->mapTo(&boardPane, QPoint(first->width() - 6, first->height() - 6));
        QCOMPARE(boardShot.pixelColor(inside).rgb(), theme().lowest.rgb());
        QCOMPARE(boardShot.pixelColor(4, 4).rgb(), theme().surface.rgb());

        // Short panes scroll; their page, holding the keyboard, shows the ring.
        for (auto [pane, height, name] : {std::tuple{&rosterPane, 260, "team_roster_pagefocus_"},
                                          std::tuple{&boardPane, 480, "team_board_pagefocus_"}}) {
            pane->resize(pane->width(), height);
            pane->activateWindow();   // the focus comes in only to the active window
            QVERIFY(QTest::qWaitForWindowActive(pane));
            settle();
            auto *page = pane->findChild<QScrollArea *>();
            QVERIFY(page && page->focusPolicy() & Qt::TabFocus);
            page->setFocus(Qt::TabFocusReason);
            settle();
            QVERIFY(pane->grab().toImage().save(shotDir() + QLatin1Char('/') + QLatin1String(name) + look + QStringLiteral(".png")));
        }
    }
};

QTEST_MAIN(TestTeamScreenshots)
#include "tst_team_screenshots.moc"
