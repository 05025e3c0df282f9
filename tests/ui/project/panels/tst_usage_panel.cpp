// The usage tab on a real controller connected to the test backend: totals, per-agent usage,
// session limits and guardrails, and the requests it sends (and refuses to send).
#include "tests/ui/project/panels/panels_test_util.h"

#include "core/text/format.h"
#include "core/text/i18n.h"
#include "ui/kit/style.h"
#include "ui/kit/widgets.h"
#include "ui/project/panels/guardrail_row.h"
#include "ui/project/panels/panel_numbers.h"
#include "ui/project/panels/panel_table.h"
#include "ui/project/panels/stat_card.h"
#include "ui/project/panels/synced_field.h"
#include "ui/project/panels/usage_logic.h"
#include "ui/project/panels/usage_panel.h"

#include <QApplication>
#include <QJsonArray>
#include <QScrollArea>
#include <QScrollBar>
#include <QLineEdit>

#include <cmath>

using namespace centre_test;
using namespace panels_test;

// Runs the usage panel inside an offscreen-style test window against one controller and one test
// backend, which are started once and shared by the tests below. Before a test, the demo data is
// put back; a test then opens a panel, clicks or types in it or pushes edited data through the
// backend, and compares cells, fields, toasts and the request bodies the backend recorded. Two
// data-driven tests skip the widgets and call the parsing and stepping functions directly. Because
// the controller, language and theme outlive a single test, a test that changes the language or
// theme sets it back at its end.
class TestUsagePanel : public QObject
{
    Q_OBJECT
    TestBackend m_backend;
    // Declared before the window, so that implicit destruction, which runs in reverse order, also
    // takes the window down while the controller still exists.
    std::unique_ptr<Harness> m_h;
    std::unique_ptr<QWidget> m_window;

    // Dereferences m_h, so it is valid from a successful initTestCase() until cleanupTestCase()
    // resets it.
    AppController &app() { return *m_h->app; }

    UsagePanel *openPanel() { return showPanel<UsagePanel>(m_window, &app(), QSize(1100, 800)); }

    // Returns a reference reached through the table model. The tests fetch the cell again after a
    // push or language switch instead of holding the reference across it.
    static const TableCell &cell(UsagePanel *panel, int row, int column)
    {
        return panel->agentTable()->tableModel()->row(row).cells.at(column);
    }

    // Replaces the whole "limits" object and does not merge: a key left out of the argument counts
    // as no limit after the push. The result must be checked, since false means the edit did not
    // get through.
    bool setLimits(const QJsonObject &limits)
    {
        return pushEdited(m_backend, app(), [&](QJsonObject &d) { d.insert(QStringLiteral("limits"), limits); });
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(startConnected(m_backend, m_h), qPrintable(m_backend.errorString())); }
    void cleanupTestCase()
    {
        // The panel was built with a pointer to the controller, so the window goes before the
        // harness that owns that controller.
        m_window.reset();
        m_h.reset();
    }
    // Runs before each test function and each data row, so edits pushed by one test do not reach
    // the next one's expected numbers.
    void init() { QVERIFY(freshDemo(m_backend, *m_h)); }
    void cleanup()
    {
        // Closes the panel between tests while the controller lives on. Clearing the faults
        // matters after saveSendsOnce(), whose delay on the limits path would otherwise slow later
        // requests.
        m_window.reset();
        QVERIFY(m_backend.clearFaults());
    }

    // Text that is not a number never becomes "no limit"; only an empty field does.
    void parseLimitTexts_data()
    {
        QTest::addColumn<QStringList>("texts");   // in limitKeys order
        QTest::addColumn<QString>("badKey");      // empty: all good
        QTest::addColumn<QJsonArray>("sent");
        const QJsonValue null = QJsonValue::Null;
        QTest::newRow("empty, blanks, decimal") << QStringList{"", " 150 ", "2.5", ""} << ""
                                                << QJsonArray{null, 150, 2.5, null};
        // 0 must come out as the number 0 and not as null, because null means no limit while 0
        // means nothing may be used.
        QTest::newRow("zero is a limit") << QStringList{"0", "0.0", "", ""} << "" << QJsonArray{0, 0, null, null};
        for (const char *bad : {"50k", "50,000", "inf", "nan", "-1", "1e999", "abc", "Infinity"})
            QTest::addRow("%s", bad) << QStringList{"10", "", "", QString::fromLatin1(bad)} << "session_cost_usd"
                                     << QJsonArray{};
        // Both the second and the third text are bad; the earlier one in limitKeys() order is
        // reported.
        QTest::newRow("first bad field is named") << QStringList{"", "x", "y", ""} << "agent_cost_usd" << QJsonArray{};
    }
    void parseLimitTexts()
    {
        QFETCH(QStringList, texts);
        QFETCH(QString, badKey);
        QFETCH(QJsonArray, sent);
        QMap<QString, QString> fields;
        for (int i = 0; i < 4; ++i)
            fields.insert(limitKeys().at(i), texts.at(i));
        const ParsedLimits parsed = parseLimits(fields);
        // An absent badKey becomes an empty string here, which is how the data rows mark fully
        // valid input.
        QCOMPARE(parsed.badKey.value_or(QString()), badKey);
        // With a bad field there is nothing to send, and the row's "sent" array is empty, so the
        // comparison below has no values to use.
        if (!badKey.isEmpty())
            return;
        for (int i = 0; i < 4; ++i)
            QCOMPARE(parsed.limits.value(limitKeys().at(i)), sent.at(i));
    }

    void guardrailSteps_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("delta");
        QTest::addColumn<QString>("result");
        // The result is clamped at 0, and text that is not a number counts as 0: "abc" minus 1
        // gives 0, "abc" plus 1 gives 1, and "0.5" minus 1 would be -0.5 but gives 0.
        QTest::newRow("minus at 0 stays 0") << "0" << -1 << "0";
        QTest::newRow("minus on letters") << "abc" << -1 << "0";
        QTest::newRow("plus on letters") << "abc" << 1 << "1";
        // A step adds 1 and keeps the fraction instead of rounding to a whole number.
        QTest::newRow("plus on a decimal") << "2.5" << 1 << "3.5";
        QTest::newRow("minus below one") << "0.5" << -1 << "0";
        QTest::newRow("blanks around") << " 7 " << -1 << "6";
    }
    void guardrailSteps()
    {
        QFETCH(QString, text);
        QFETCH(int, delta);
        QFETCH(QString, result);
        QCOMPARE(stepGuardrail(text, delta), result);
    }

    // A language switch while the tab is shown retranslates the cards, headers, titles and
    // buttons in place and leaves typed limits alone; switching back restores the texts.
    void followsTheLanguage()
    {
        UsagePanel *panel = openPanel();
        QLineEdit *field = panel->limitField(limitKeys().first());
        QVERIFY(field);
        // Differs from the loaded limit, so it stands for unsaved typing that a retranslation
        // could overwrite by refilling the field.
        field->setText(QStringLiteral("1234"));
        GuardrailRow *guard = panel->guardrailRow(QStringLiteral("session_cost_usd"));
        QVERIFY(guard);
        // Reads the texts afresh on each call but keeps the same panel and guard pointers. The
        // guardrail row therefore has to survive a language switch as the same widget; rebuilding
        // it would leave guard dangling.
        const auto shown = [panel, guard] {
            return QStringList{panel->statCards().at(1)->label(), panel->agentTable()->columns().at(0).header,
                               panel->saveLimitsButton()->text(), cell(panel, 0, UsagePanel::SettingsCol).text,
                               guard->setButton()->text(), guard->findChild<PillBadge *>()->text()};
        };
        const QStringList english = shown();
        QCOMPARE(english.at(0), QStringLiteral("Cost (all agents)"));
        app().setLang(QStringLiteral("zh"));
        const QStringList chinese = shown();
        // Checked text by text, so a single label left in English fails and is named in the
        // message.
        for (int i = 0; i < english.size(); ++i)
            QVERIFY2(chinese.at(i) != english.at(i), qPrintable(english.at(i)));
        // The leading :: is needed: inside a QObject class a plain tr would find QObject::tr
        // instead of the project's function. The lookup uses the language set at this moment, so
        // it has to come before the switch back.
        QCOMPARE(chinese.at(2), ::tr(QStringLiteral("Save limits")));
        QCOMPARE(field->text(), QStringLiteral("1234"));
        // Also restores the shared controller for the later tests, which compare English texts.
        app().setLang(QStringLiteral("en"));
        QCOMPARE(shown(), english);
    }

    // The cost card sums what every agent reports, and the per-agent column shows those same
    // values; limits of 0 fill the bars instead of dividing by zero.
    void totalsAndAgents()
    {
        UsagePanel *panel = openPanel();
        const auto &cards = panel->statCards();
        // Input and output tokens of the four agents add up to 866,190; the expected text goes
        // through the same formatter as the card.
        QCOMPARE(cards.at(0)->value(), fmtTokens(qint64(412'300 + 38'950 + 233'010 + 19'400 + 98'200 + 7'310 + 51'000 + 6'020)));
        QCOMPARE(cards.at(1)->value(), QStringLiteral("$7.48"));
        QCOMPARE(cards.at(1)->label(), QStringLiteral("Cost (all agents)"));
        QCOMPARE(cards.at(1)->limitText(), QStringLiteral("limit $25.00"));
        // 7.48 of 25 is 29.92 percent, compared with a small tolerance because of floating-point
        // rounding. The fallback of -1 makes a missing percentage fail.
        QVERIFY(std::abs(cards.at(1)->percent().value_or(-1) - 7.48 / 25 * 100) < 1e-9);
        // The demo session has no limit on its total tokens, so the card has no percentage at all,
        // which is different from 0 percent.
        QVERIFY(!cards.at(0)->percent());
        QCOMPARE(cards.at(3)->value(), QStringLiteral("3"));
        QCOMPARE(cards.at(4)->value(), QStringLiteral("7"));
        // Adds up the displayed texts without their dollar sign. Formatting the sum to two
        // decimals removes the binary rounding noise before the comparison.
        double columnSum = 0;
        for (int row = 0; row < 4; ++row) {
            const QString cost = cell(panel, row, UsagePanel::CostCol).text;
            QVERIFY2(cost.startsWith(QLatin1Char('$')), qPrintable(cost));
            columnSum += cost.mid(1).toDouble();
        }
        QCOMPARE(QString::number(columnSum, 'f', 2), QStringLiteral("7.48"));
        // Ada's own limit; Linus falls back to the session's per-agent limit.
        QCOMPARE(cell(panel, 0, UsagePanel::LimitCol).text, QStringLiteral("451.3k / 1.5M"));
        QVERIFY(cell(panel, 1, UsagePanel::LimitCol).text.endsWith(QStringLiteral(" (session default)")));
        QCOMPARE(cell(panel, 1, UsagePanel::AgentCol).sub, QStringLiteral("codex · gpt-5-codex · medium"));

        // Sets three limits to 0 and leaves the third agent without a cost and with no tokens
        // used, which gives both zero-limit cases: some usage against 0, and 0 against 0. The
        // panel is already open, so this also covers updating in place.
        QVERIFY(pushEdited(m_backend, app(), [](QJsonObject &d) {
            d.insert(QStringLiteral("limits"), QJsonObject{{QStringLiteral("agent_tokens"), 0},
                                                            {QStringLiteral("session_tokens"), 0},
                                                            {QStringLiteral("session_cost_usd"), 0}});
            // Using slots as a variable name compiles only with Qt's lower-case keyword macros
            // turned off, which is why the class says Q_SLOTS. The array and the object inside it
            // are copies, so both have to be written back below.
            QJsonArray slots = d.value(QStringLiteral("slots")).toArray();
            QJsonObject fang = slots.at(2).toObject();
            fang.remove(QStringLiteral("cost_usd"));
            fang.insert(QStringLiteral("input_tokens"), 0);
            fang.insert(QStringLiteral("output_tokens"), 0);
            slots.replace(2, fang);
            d.insert(QStringLiteral("slots"), slots);
        }));
        QCOMPARE(cards.at(0)->percent().value_or(-1), 100.0);
        QCOMPARE(cards.at(1)->percent().value_or(-1), 100.0);
        // The total falls by the third agent's 0.64: a missing cost adds nothing to the sum, and
        // its cell shows a dash instead of $0.00.
        QCOMPARE(cards.at(1)->value(), QStringLiteral("$6.84"));
        QCOMPARE(cell(panel, 2, UsagePanel::CostCol).text, QStringLiteral("—"));
        // Usage above a limit of 0 fills the bar; the next row's 0 out of 0 leaves it empty.
        QCOMPARE(cell(panel, 1, UsagePanel::LimitCol).percent, 100.0);
        QCOMPARE(cell(panel, 2, UsagePanel::LimitCol).percent, 0.0);
        QCOMPARE(cell(panel, 2, UsagePanel::LimitCol).text, QStringLiteral("0 / 0 (session default)"));
        // Dividing by a limit of 0 would give infinity or NaN, and neither is a usable bar width.
        for (int row = 0; row < 4; ++row)
            QVERIFY(std::isfinite(cell(panel, row, UsagePanel::LimitCol).percent));
    }

    // In the centre of a 1440 px window with both side panes open, each agent's Settings button
    // stands on the card whole, without scrolling the table sideways; in either language.
    void settingsButtonsStayOnTheCard_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("lang");
        QTest::newRow("760 en") << 760 << "en";
        QTest::newRow("760 zh") << 760 << "zh";
        // 1100 is the width openPanel() uses; 760 is the tight case, so it is the one tried in
        // both languages.
        QTest::newRow("1100 en") << 1100 << "en";
    }
    void settingsButtonsStayOnTheCard()
    {
        QFETCH(int, width);
        QFETCH(QString, lang);
        // Set before the panel is built, so the columns are laid out with this language's button
        // text from the start.
        app().setLang(lang);
        UsagePanel *panel = showPanel<UsagePanel>(m_window, &app(), QSize(width, 900));
        // Geometry is dependable only once the window is shown and the pending layout events have
        // run.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QApplication::processEvents();
        PanelTable *table = panel->agentTable();
        // QScrollArea puts its content widget inside its viewport, so the scroll area is two
        // parents up from the table. The check below fails clearly if the nesting changes.
        auto *scroll = qobject_cast<QScrollArea *>(table->parentWidget()->parentWidget());
        QVERIFY(scroll);
        // A scroll bar maximum of 0 means the table is no wider than the viewport.
        QCOMPARE(scroll->horizontalScrollBar()->maximum(), 0);
        const QRect shown = scroll->viewport()->rect();
        for (int row = 0; row < table->tableModel()->rowCount(); ++row) {
            const TableCell &settings = cell(panel, row, UsagePanel::SettingsCol);
            const QRect cellRect = table->cellRect(row, UsagePanel::SettingsCol);
            QVERIFY2(cellRect.width() >= PanelTable::buttonColumnWidth(settings.text),
                     qPrintable(QStringLiteral("%1 < %2").arg(cellRect.width()).arg(PanelTable::buttonColumnWidth(settings.text))));
            // cellRect() is relative to the table's own viewport, so the corner is mapped to the
            // scroll area's viewport before comparing. contains() tests the vertical extent too,
            // so the rows must also fit the height of 900.
            const QRect inViewport(table->viewport()->mapTo(scroll->viewport(), cellRect.topLeft()), cellRect.size());
            QVERIFY2(shown.contains(inViewport), qPrintable(QStringLiteral("cell %1..%2 in a viewport of %3, table %4")
                                                              .arg(inViewport.left()).arg(inViewport.right()).arg(shown.width()).arg(table->width())));
        }
        app().setLang(QStringLiteral("en"));
    }

    // The big numbers of the totals stay readable on the dark card: the badges' lightening.
    void statValuesReadableInDark()
    {
        UsagePanel *panel = openPanel();
        // Switched after the panel is open, so the cards have to give a dark-theme colour without
        // being rebuilt.
        ThemeManager::instance().setDark(true);
        for (StatCard *card : panel->statCards()) {
            const double lv = relativeLuminance(card->valueColor()), lb = relativeLuminance(theme().lowest);
            // The WCAG contrast ratio: lighter luminance over darker, each plus 0.05. White on
            // black gives 1.05 / 0.05 = 21; the 4.5 below is the AA minimum for normal text.
            const double contrast = (std::max(lv, lb) + 0.05) / (std::min(lv, lb) + 0.05);
            QVERIFY2(contrast >= 4.5, qPrintable(QStringLiteral("%1: %2").arg(card->label()).arg(contrast)));
        }
        // The theme manager is a singleton, so the dark theme would carry over into later tests.
        ThemeManager::instance().setDark(false);
    }

    // Without any limit a row says so; a reason without a limit shows no badge.
    void agentWithoutLimit()
    {
        // Removes the per-agent token limit from both "limits" and "session", so that neither can
        // supply a default. The third agent also gets an empty model name and a "tokens" limit
        // reason that has no limit to go with it.
        QVERIFY(pushEdited(m_backend, app(), [](QJsonObject &d) {
            d.insert(QStringLiteral("limits"), QJsonObject());
            QJsonObject session = d.value(QStringLiteral("session")).toObject();
            session.remove(QStringLiteral("agent_tokens"));
            d.insert(QStringLiteral("session"), session);
            QJsonArray slots = d.value(QStringLiteral("slots")).toArray();
            QJsonObject fang = slots.at(2).toObject();
            fang.insert(QStringLiteral("context_snapshot"),
                        QJsonObject{{QStringLiteral("model"), QStringLiteral("")}, {QStringLiteral("limit_hit"), QStringLiteral("tokens")}});
            slots.replace(2, fang);
            d.insert(QStringLiteral("slots"), slots);
        }));
        // Opened after the push, so this covers the first fill of the table rather than an update.
        UsagePanel *panel = openPanel();
        const TableCell &limit = cell(panel, 2, UsagePanel::LimitCol);
        // The badge says there is no limit, although the snapshot carries a limit reason.
        QCOMPARE(limit.badge, QStringLiteral("no limit"));
        QVERIFY(limit.text.isEmpty());
        QCOMPARE(cell(panel, 2, UsagePanel::AgentCol).sub, QStringLiteral("gemini · default model"));
        QCOMPARE(panel->limitField(QStringLiteral("agent_tokens"))->text(), QString());
    }

    // "Save limits" refuses text that is not a number, naming the field, and sends nothing.
    void saveRefusesUnparsable()
    {
        UsagePanel *panel = openPanel();
        // Fields hold plain digits, not the shortened form the table uses, so that their text can
        // be parsed again on saving.
        QCOMPARE(panel->limitField(QStringLiteral("agent_tokens"))->text(), QStringLiteral("2000000"));
        QCOMPARE(panel->limitField(QStringLiteral("session_cost_usd"))->text(), QStringLiteral("25"));
        panel->limitField(QStringLiteral("session_tokens"))->setText(QStringLiteral("50k"));
        QTest::mouseClick(panel->saveLimitsButton(), Qt::LeftButton);
        // Waits for outstanding requests first; without this, an empty list could just mean that a
        // request had not arrived yet.
        QVERIFY(requestsSettled(app()));
        // Compares the whole list, so a second toast would fail as well.
        QCOMPARE(m_h->toasts, QStringList{QStringLiteral(
                                  "Whole session · tokens: enter a number of 0 or more, or leave it empty for no limit")});
        QVERIFY(bodiesOf(m_backend, QStringLiteral("/api/session/limits")).isEmpty());
        QVERIFY(panel->limitField(QStringLiteral("session_tokens"))->hasFocus());
    }

    // A double click saves once; all four keys go, an emptied field as null.
    void saveSendsOnce()
    {
        BackendFault slow;
        slow.path = QStringLiteral("/api/session/limits");
        // Holds the answer back for 400 ms, so the second click surely lands while the first save
        // is still running and the busy state can be observed.
        slow.delayMs = 400;
        QVERIFY(m_backend.setFault(slow));
        UsagePanel *panel = openPanel();
        // The blanks around the number are dropped before sending; the body below carries 3000000.
        panel->limitField(QStringLiteral("agent_tokens"))->setText(QStringLiteral(" 3000000 "));
        panel->limitField(QStringLiteral("agent_cost_usd"))->setText(QStringLiteral("2.5"));
        panel->limitField(QStringLiteral("session_cost_usd"))->clear();
        QTest::mouseClick(panel->saveLimitsButton(), Qt::LeftButton);
        QTest::mouseClick(panel->saveLimitsButton(), Qt::LeftButton);
        QVERIFY(panel->saveLimitsButton()->busy());
        QTRY_VERIFY_WITH_TIMEOUT(!panel->saveLimitsButton()->busy(), waitMs);
        const auto bodies = bodiesOf(m_backend, QStringLiteral("/api/session/limits"));
        QCOMPARE(bodies.size(), 1);
        const QJsonObject limits = bodies.at(0).value(QStringLiteral("limits")).toObject();
        QCOMPARE(limits.keys().size(), 4);
        QCOMPARE(limits.value(QStringLiteral("agent_tokens")).toDouble(), 3'000'000.0);
        QCOMPARE(limits.value(QStringLiteral("agent_cost_usd")).toDouble(), 2.5);
        // This field was never touched and started empty. isNull() is false for a missing key, so
        // the check also proves that the key was sent.
        QVERIFY(limits.value(QStringLiteral("session_tokens")).isNull());
        QVERIFY(limits.value(QStringLiteral("session_cost_usd")).isNull());
        QCOMPARE(bodies.at(0).value(QStringLiteral("session_id")).toString(), QStringLiteral("demo-web"));
        QTRY_VERIFY_WITH_TIMEOUT(m_h->toasts.contains(QStringLiteral("Limits saved")), waitMs);
        // The push that follows agrees with the fields: no note.
        QTRY_VERIFY_WITH_TIMEOUT(app().state()->limits().value(QStringLiteral("agent_cost_usd")) == 2.5, waitMs);
        for (const QString &key : limitKeys())
            QCOMPARE(panel->limitSync(key)->noteText(), QString());
    }

    // A push never refills a field being edited; the field says when the backend changed it
    // meanwhile. Fields left alone follow the backend.
    void pushKeepsEditedFields()
    {
        UsagePanel *panel = openPanel();
        QLineEdit *agentTokens = panel->limitField(QStringLiteral("agent_tokens"));
        agentTokens->setFocus();
        // Focus can arrive after setFocus() returns, so this retries until it does.
        QTRY_VERIFY(agentTokens->hasFocus());
        agentTokens->setText(QStringLiteral("2500000"));
        // QLineEdit::setText moves the cursor to the end, so a cursor still at 3 shows that the
        // field was not rewritten even with equal text.
        agentTokens->setCursorPosition(3);
        QVERIFY(setLimits(QJsonObject{{QStringLiteral("agent_tokens"), 1'000'000}, {QStringLiteral("session_tokens"), 900}}));
        QCOMPARE(agentTokens->text(), QStringLiteral("2500000"));
        QCOMPARE(agentTokens->cursorPosition(), 3);
        QVERIFY(agentTokens->hasFocus());
        QCOMPARE(panel->limitSync(QStringLiteral("agent_tokens"))->noteText(),
                 QStringLiteral("Changed on the backend to 1000000 while you were editing — saving replaces it."));
        QCOMPARE(panel->limitField(QStringLiteral("session_tokens"))->text(), QStringLiteral("900"));
        // Held 25 before; the push left this key out, so the untouched field is emptied.
        QCOMPARE(panel->limitField(QStringLiteral("session_cost_usd"))->text(), QString());
        QCOMPARE(panel->limitSync(QStringLiteral("session_tokens"))->noteText(), QString());

        // A field edited without focus keeps its text too.
        panel->limitField(QStringLiteral("agent_cost_usd"))->setText(QStringLiteral("4"));
        // This push carries a single key, so agent_tokens goes from 1000000 to no limit. Its note
        // below has to follow the newest backend value while the typed 2500000 is still unsaved.
        QVERIFY(setLimits(QJsonObject{{QStringLiteral("agent_cost_usd"), 9}}));
        QCOMPARE(panel->limitField(QStringLiteral("agent_cost_usd"))->text(), QStringLiteral("4"));
        QVERIFY(!panel->limitSync(QStringLiteral("agent_cost_usd"))->noteText().isEmpty());
        QCOMPARE(panel->limitSync(QStringLiteral("agent_tokens"))->noteText(),
                 QStringLiteral("Changed on the backend to no limit while you were editing — saving replaces it."));

        // Another session's limits replace everything.
        app().selectSession(QStringLiteral("demo-paper"));
        // The switch is asynchronous. By the time the session id has changed, the fields must
        // already be refilled: the other session has no limits, so unsaved text and notes are
        // gone.
        QTRY_COMPARE_WITH_TIMEOUT(app().sid().value_or(QString()), QStringLiteral("demo-paper"), waitMs);
        for (const QString &key : limitKeys()) {
            QCOMPARE(panel->limitField(key)->text(), QString());
            QCOMPARE(panel->limitSync(key)->noteText(), QString());
        }
    }

    // Guardrails: only adjustable, acting ones; Set sends the value and toasts the answer; a
    // push leaves an edited field alone.
    void guardrails()
    {
        UsagePanel *panel = openPanel();
        QVERIFY(panel->guardrailsCard());
        // The extra parentheses keep the commas in the braces from being read as separate macro
        // arguments.
        QCOMPARE(panel->guardrailOrder(), (QStringList{QStringLiteral("agent_tokens"), QStringLiteral("session_cost_usd")}));
        GuardrailRow *row = panel->guardrailRow(QStringLiteral("session_cost_usd"));
        QCOMPARE(row->title(), QStringLiteral("Session cost"));
        QVERIFY(row->overridden());
        // The line and the field show different numbers on this overridden row: 10 in the line, 25
        // in the field.
        QCOMPARE(row->line(), QStringLiteral("Warns when the session costs more. · usage 7.48/10 USD"));
        QCOMPARE(row->field()->text(), QStringLiteral("25"));
        // Steps from the text in the field, 25 to 26 to 27, and sends nothing until Set is
        // clicked.
        QTest::mouseClick(row->plusButton(), Qt::LeftButton);
        QTest::mouseClick(row->plusButton(), Qt::LeftButton);
        QCOMPARE(row->field()->text(), QStringLiteral("27"));
        QTest::mouseClick(row->setButton(), Qt::LeftButton);
        // The second click must not produce another request; the body count below is 1.
        QTest::mouseClick(row->setButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(m_h->toasts.contains(QStringLiteral("Session cost set to 27 USD")), waitMs);
        const auto bodies = bodiesOf(m_backend, QStringLiteral("/api/guardrail"));
        QCOMPARE(bodies.size(), 1);
        // Compares the complete object, so an extra or renamed key fails too.
        QCOMPARE(bodies.at(0), (QJsonObject{{QStringLiteral("session_id"), QStringLiteral("demo-web")},
                                            {QStringLiteral("guardrail_id"), QStringLiteral("session_cost_usd")},
                                            {QStringLiteral("value"), 27},
                                            {QStringLiteral("reason"), QStringLiteral("Adjusted via web dashboard")}}));

        // Unparsable text sends nothing and says which guardrail.
        GuardrailRow *tokens = panel->guardrailRow(QStringLiteral("agent_tokens"));
        tokens->field()->setText(QStringLiteral("lots"));
        // Drops the success toast from above, so that the exact comparison below sees just the new
        // message.
        m_h->toasts.clear();
        panel->setGuardrail(QStringLiteral("agent_tokens"));
        QCOMPARE(m_h->toasts, QStringList{QStringLiteral("Tokens per agent: enter a number")});
        // The one recorded body is still the earlier change to 27.
        QCOMPARE(bodiesOf(m_backend, QStringLiteral("/api/guardrail")).size(), 1);

        // Monitor-only or fixed guardrails leave no card.
        QVERIFY(pushEdited(m_backend, app(), [](QJsonObject &d) {
            QJsonArray rails = d.value(QStringLiteral("guardrails")).toArray();
            QJsonObject a = rails.at(0).toObject();
            a.insert(QStringLiteral("action"), QStringLiteral("monitor"));
            QJsonObject b = rails.at(1).toObject();
            b.insert(QStringLiteral("adjustable"), false);
            d.insert(QStringLiteral("guardrails"), QJsonArray{a, b});
        }));
        QVERIFY(!panel->guardrailsCard());
        QVERIFY(panel->guardrailOrder().isEmpty());
    }
};

QTEST_MAIN(TestUsagePanel)
#include "tst_usage_panel.moc"
