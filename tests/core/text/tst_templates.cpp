/*
 * Pins down the role presets and team templates that the text library hands out: table sizes, row
 * order, the category split and which roles review. Free text is looked up through rolePresetOf,
 * and the template test uses the same lookup to prove that each agent's role resolves to a preset.
 * The tables are only read, so the tests do not depend on each other's order.
 */
#include "core/text/templates.h"

#include <QSet>
#include <QtTest>

class TestTemplates : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void presetTable()
    {
        const QList<RolePreset> &presets = rolePresets();
        QCOMPARE(presets.size(), 14);
        QCOMPARE(presets.first().name, QStringLiteral("Lead Writer & Literature Researcher"));
        QCOMPARE(presets.last().name, QStringLiteral("Tech Lead"));
        QStringList reviewers;
        for (const RolePreset &p : presets) {
            if (p.isReviewer)
                reviewers.append(p.name);
            QVERIFY(p.category == QLatin1String("research") || p.category == QLatin1String("software"));
            QVERIFY(!p.label.isEmpty());
            QVERIFY(!p.description.isEmpty());
        }
        // Order counts as well as membership: names are collected in table order, so moving one
        // reviewer past another fails here.
        QCOMPARE(reviewers, (QStringList{"Chief Editor (Reviewer)", "Methods Reviewer", "Grant Reviewer", "Code Reviewer",
                                         "QA Engineer", "Tech Lead"}));
        // Rows 8 and 9 pin the point where the table changes from research to software; a preset
        // inserted before it shifts the border.
        QCOMPARE(presets.at(9).category, QStringLiteral("software"));
        QCOMPARE(presets.at(8).category, QStringLiteral("research"));
    }

    void presetLookup_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("found");
        QTest::newRow("blanks and case") << "  qa engineer \t" << "QA Engineer";
        QTest::newRow("exact") << "Tech Lead" << "Tech Lead";
        QTest::newRow("punctuation kept") << "chief editor (reviewer)" << "Chief Editor (Reviewer)";
        // An empty found column means that no preset may match, so "QA" must not find "QA
        // Engineer".
        QTest::newRow("prefix only") << "QA" << "";
        QTest::newRow("empty") << "" << "";
    }
    void presetLookup()
    {
        QFETCH(QString, text);
        QFETCH(QString, found);
        const std::optional<RolePreset> p = rolePresetOf(text);
        QCOMPARE(p.has_value(), !found.isEmpty());
        if (p)
            QCOMPARE(p->name, found);
    }

    void teamTemplateRows()
    {
        const QList<TeamTemplate> &rows = teamTemplates();
        QCOMPARE(rows.size(), 5);
        QCOMPARE(rows.at(0).skills,
                 (QStringList{"research-proposal", "bioinformatics-analysis", "medical-paper"}));
        for (const TeamTemplate &t : rows) {
            QVERIFY(!t.title.isEmpty());
            QVERIFY(t.goalHint.startsWith(QStringLiteral("例：")));
            QCOMPARE(t.agents.size(), 3);
            // The checks further down address agents by index, so this fixed order has to hold
            // first.
            QCOMPARE(t.agents.at(0).agentType, QStringLiteral("codex"));
            QCOMPARE(t.agents.at(1).agentType, QStringLiteral("gemini"));
            QCOMPARE(t.agents.at(2).agentType, QStringLiteral("claude"));
            QSet<QString> names;
            for (const TemplateAgent &a : t.agents) {
                names.insert(a.name);
                QVERIFY2(rolePresetOf(a.role).has_value(), qPrintable(a.role));
                QVERIFY(!a.task.isEmpty());
            }
            // The claude agent is the reviewer and carries the reviewer's rule.
            QVERIFY(rolePresetOf(t.agents.at(2).role)->isReviewer);
            QVERIFY(t.agents.at(2).task.contains(QStringLiteral("submit_feedback")));
            // Every codex task carries the citation rule.
            QVERIFY(t.agents.at(0).task.contains(QStringLiteral("check_references")));
            // Each plan line is assigned by naming one of the row's agents.
            QVERIFY(!t.plan.isEmpty());
            for (const QString &line : t.plan) {
                // In "Name: text" the separator is at index 4 and left(4) is "Name". Requiring
                // colon > 0 rejects a missing separator (-1) and an empty name (0).
                const qsizetype colon = line.indexOf(QStringLiteral(": "));
                QVERIFY2(colon > 0 && names.contains(line.left(colon)), qPrintable(line));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestTemplates)
#include "tst_templates.moc"
