/*
 * Checks the tours as plain data: how many steps each has, their texts and icons, and the keys
 * that tie a step to a control. A step refers to its key by address, so targets are compared as
 * pointers, and each key must exist once for a step and its control to meet. Texts depend on the
 * application language, which is shared by all tests here.
 */
#include "core/text/i18n.h"
#include "ui/onboarding/tour_contents.h"
#include "ui/kit/tour_icons.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QSet>
#include <QTest>

class TestTourContents : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { I18n::load(); }
    // Runs after each test and data row, also after a failed check, so a test that stops while the
    // language is Chinese does not spoil the English titles expected by the others.
    void cleanup() { setAppLang(QStringLiteral("en")); }

    void stepCounts_data()
    {
        QTest::addColumn<QString>("tour");
        QTest::addColumn<int>("count");
        QTest::newRow("home") << "home" << 5;
        QTest::newRow("session") << "session" << 3;
        QTest::newRow("chat") << "chat" << 6;
        QTest::newRow("activity") << "activity" << 4;
        QTest::newRow("changes") << "changes" << 5;
        QTest::newRow("terminal") << "terminal" << 3;
        QTest::newRow("agents") << "agents" << 20;
        QTest::newRow("plan") << "plan" << 2;
        QTest::newRow("reviews") << "reviews" << 3;
        QTest::newRow("knowledge") << "knowledge" << 2;
        QTest::newRow("files") << "files" << 4;
        QTest::newRow("stats") << "stats" << 4;
        // An unknown id yields an empty list rather than an error, and the loop over the steps
        // then checks nothing.
        QTest::newRow("a tab without a tour") << "nonesuch" << 0;
        QTest::newRow("the empty tab id") << "" << 0;
    }
    void stepCounts()
    {
        QFETCH(QString, tour);
        QFETCH(int, count);
        // Home and session have functions of their own; all other ids, the empty one included, go
        // through Tours::tab.
        const QList<TourStep> steps = tour == QLatin1String("home")      ? Tours::home()
                                      : tour == QLatin1String("session") ? Tours::session()
                                                                         : Tours::tab(tour);
        QCOMPARE(steps.size(), count);
        for (const TourStep &s : steps) {
            QVERIFY(s.target);
            QVERIFY(!s.title.isEmpty());
            QVERIFY(!s.body.isEmpty());
            // Every icon has a glyph in the icon font.
            QVERIFY2(!TourIcons::glyph(s.icon).isNull(), qPrintable(s.icon));
            // A name can map to a character that the font does not contain, so the font itself is
            // asked too.
            QVERIFY2(QFontMetrics(TourIcons::font(16)).inFont(TourIcons::glyph(s.icon)), qPrintable(s.icon));
        }
    }

    // The glyphs come from the Material Icons font that setup installs.
    void iconFontIsInstalled()
    {
        // QFontInfo reports the font actually matched, not the one requested, so a silent
        // substitute fails here.
        QCOMPARE(QFontInfo(TourIcons::font(16)).family(), QStringLiteral("Material Icons"));
        QVERIFY(QFontMetrics(TourIcons::font(16)).inFont(TourIcons::glyph(QStringLiteral("groups"))));
    }

    void firstAndLastStepsPointWhereTheyShould()
    {
        QCOMPARE(Tours::home().first().target, &TourKeys::newTeam);
        QCOMPARE(Tours::home().last().target, &TourKeys::settings);
        QCOMPARE(Tours::session().last().target, &TourKeys::composer);
        const QList<TourStep> agents = Tours::tab(QStringLiteral("agents"));
        // Index 4 is the fifth step. Comparing addresses works because agentButton returns the
        // same object for the same action.
        QCOMPARE(agents.at(4).target, &TourKeys::agentButton(QStringLiteral("take-offline")));
        QCOMPARE(agents.last().target, &TourKeys::agentButton(QStringLiteral("remove")));
        QCOMPARE(agents.at(4).title, QStringLiteral("Take offline"));
    }

    void keyLabelsAreUnique()
    {
        QSet<QString> labels;
        for (TourKey *k : TourKeys::all()) {
            QVERIFY(k->label().startsWith(QLatin1String("tour-")));
            labels.insert(k->label());
        }
        // A set drops duplicates: two keys sharing a label would leave it one smaller than the
        // list.
        QCOMPARE(labels.size(), TourKeys::all().size());
        // The label is not always built from the member's name: planMeter has "tour-plan".
        QCOMPARE(TourKeys::planMeter.label(), QStringLiteral("tour-plan"));
    }

    void agentButtonKeysAreMadeOnce()
    {
        TourKey &a = TourKeys::agentButton(QStringLiteral("pause"));
        TourKey &b = TourKeys::agentButton(QStringLiteral("pause"));
        QCOMPARE(&a, &b);
        QCOMPARE(a.label(), QStringLiteral("tour-agent-pause"));
        QVERIFY(&TourKeys::agentButton(QStringLiteral("resume")) != &a);
    }

    // A key marks one control at a time and lets go of a destroyed one by itself.
    void keyMarksOneControl()
    {
        TourKey key("tour-test");
        // Neither widget has a parent, so the test deletes both itself; second goes while still
        // attached, to show that the key notices.
        auto *first = new QWidget;
        auto *second = new QWidget;
        key.attach(first);
        QCOMPARE(key.widget(), first);
        key.attach(second);
        QCOMPARE(key.widget(), second);
        key.detach(first); // an old control letting go does not take the key from the new one
        QCOMPARE(key.widget(), second);
        delete second;
        QVERIFY(!key.isAttached());
        delete first;
    }

    // Texts are translated when the list is built, in the language of that moment.
    void textsFollowTheLanguage()
    {
        const QString english = Tours::home().first().title;
        setAppLang(QStringLiteral("zh"));
        const QList<TourStep> zh = Tours::home();
        QVERIFY(zh.first().title != english);
        // An empty title would also differ from the English one, so the inequality alone would not
        // prove a translation.
        QVERIFY(!zh.first().title.isEmpty());
        setAppLang(QStringLiteral("en"));
        QCOMPARE(Tours::home().first().title, english);
    }
};

// Unlike an appless main, this creates the application object that widgets and fonts need.
QTEST_MAIN(TestTourContents)
#include "tst_tour_contents.moc"
