/*
 * Compares the text formatting helpers with literal expected strings. Most tests are data-driven:
 * a slot ending in _data fills a table and the slot of the same name runs once per row.
 * initTestCase first pins the time zone and sets English, which tests without a LangScope rely on.
 * Tests whose result depends on the present give ClockOverride a fixed instant before calling the
 * helper, and tests that switch language do it through LangScope, so the switch ends with the row.
 */
#include "core/text/clock.h"
#include "core/text/format.h"
#include "core/text/i18n.h"

#include <QtTest>

namespace {

// Local wall-clock instants; the test pins the zone to one without daylight saving.
qint64 localMs(int y, int mo, int d, int h, int mi, int s = 0, int ms = 0)
{
    // Qt::LocalTime reads the zone in force at the moment of the call, so the same arguments give
    // another instant if this runs before initTestCase has set TZ.
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::LocalTime).toMSecsSinceEpoch();
}

// Tuesday 5 March 2024, 10:00 local; computed on use, after the test has pinned the zone.
qint64 tuesdayTenMs()
{
    // In the pinned zone this is 02:00 UTC on the same date.
    return localMs(2024, 3, 5, 10, 0);
}

// Switches the application language for the lifetime of the object and puts the previous one back.
// QCOMPARE and QVERIFY return from the test function when they fail, so restoring in a destructor
// keeps a failed row from leaking its language into the next.
class LangScope
{
public:
    explicit LangScope(const QString &lang)
        : m_old(appLang())
    {
        // The member initializer has already saved the old language by the time this line replaces
        // it.
        setAppLang(lang);
    }
    ~LangScope() { setAppLang(m_old); }

private:
    QString m_old;
};

} // namespace

class TestFormat : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once, before the first data table is built, so the local instants in the
    // tables already use the pinned zone.
    void initTestCase()
    {
        // POSIX counts the offset westward, so "CST-8" means eight hours ahead of UTC. It names no
        // summer zone, hence no daylight saving.
        qputenv("TZ", "CST-8");
        // Makes the C library read TZ again, so it has to follow the assignment.
        tzset();
        setAppLang(QStringLiteral("en"));
    }

    // Two is a minimum width, not a limit: 123 keeps its three digits. The minus sign counts
    // towards the width, so -5 gets no zero.
    void twoDigits_data()
    {
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("expected");
        QTest::newRow("7") << qint64(7) << "07";
        QTest::newRow("0") << qint64(0) << "00";
        QTest::newRow("10") << qint64(10) << "10";
        QTest::newRow("123") << qint64(123) << "123";
        QTest::newRow("-5") << qint64(-5) << "-5";
    }
    void twoDigits()
    {
        QFETCH(qint64, n);
        QFETCH(QString, expected);
        QCOMPARE(two(n), expected);
    }

    // fmtTime prints the hour and minute as the QDateTime holds them: 09:05 UTC stays 09:05 and is
    // not moved to local time. Seconds are dropped, not rounded, so 23:59:59 does not become
    // midnight. fmtTimeMs starts from a bare instant and converts it to local time.
    void clockTimes()
    {
        QCOMPARE(fmtTime(QDateTime(QDate(2024, 3, 5), QTime(9, 5), Qt::UTC)), QStringLiteral("09:05"));
        QCOMPARE(fmtTime(QDateTime(QDate(2024, 3, 5), QTime(23, 59, 59), Qt::LocalTime)), QStringLiteral("23:59"));
        // 01:05 UTC is 09:05 in the pinned zone.
        QCOMPARE(fmtTimeMs(QDateTime(QDate(2024, 3, 5), QTime(1, 5), Qt::UTC).toMSecsSinceEpoch()), QStringLiteral("09:05"));
    }

    // The label follows calendar dates, not elapsed hours. At 10:00, 23:59 of the evening before
    // is only about ten hours back yet reads "Yesterday", and so does 00:01 seen from 00:30 a day
    // later, over 24 hours on. A later time on the same date is still "Today", but there is no
    // word for tomorrow.
    void day_data()
    {
        QTest::addColumn<qint64>("now");
        QTest::addColumn<qint64>("t");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("expected");
        QTest::newRow("same day") << tuesdayTenMs() << localMs(2024, 3, 5, 0, 0) << "en" << "Today";
        QTest::newRow("late today") << tuesdayTenMs() << localMs(2024, 3, 5, 23, 59) << "en" << "Today";
        QTest::newRow("yesterday evening") << tuesdayTenMs() << localMs(2024, 3, 4, 23, 59) << "en" << "Yesterday";
        QTest::newRow("yesterday just after midnight") << localMs(2024, 3, 5, 0, 30) << localMs(2024, 3, 4, 0, 1) << "en"
                                                       << "Yesterday";
        QTest::newRow("two days ago") << tuesdayTenMs() << localMs(2024, 3, 3, 12, 0) << "en" << "2024-03-03";
        QTest::newRow("tomorrow is a date") << tuesdayTenMs() << localMs(2024, 3, 6, 1, 0) << "en" << "2024-03-06";
        // The two dates differ in year, month and day number, so this row fails if the day numbers
        // alone are subtracted.
        QTest::newRow("across a year") << localMs(2024, 1, 1, 8, 0) << localMs(2023, 12, 31, 8, 0) << "en" << "Yesterday";
        QTest::newRow("chinese date unpadded") << tuesdayTenMs() << localMs(2024, 2, 1, 12, 0) << "zh" << "2024年2月1日";
        QTest::newRow("chinese two-digit day") << tuesdayTenMs() << localMs(2023, 11, 25, 12, 0) << "zh" << "2023年11月25日";
        // A language other than zh falls back to the padded English form.
        QTest::newRow("other language reads as english") << tuesdayTenMs() << localMs(2024, 2, 1, 12, 0) << "fr"
                                                         << "2024-02-01";
    }
    void day()
    {
        QFETCH(qint64, now);
        QFETCH(qint64, t);
        QFETCH(QString, lang);
        QFETCH(QString, expected);
        ClockOverride clock(now);
        LangScope scope(lang);
        // The instant goes back to local time first, because its calendar date depends on the
        // zone.
        QCOMPARE(fmtDay(QDateTime::fromMSecsSinceEpoch(t, Qt::LocalTime)), expected);
    }

    // The value is rounded to whole seconds before the units are chosen, so 59500 ms becomes 60 s
    // and reads "1m 0s", never "60s". Two units are shown from one minute up: minutes with seconds
    // below an hour, hours with minutes below 48 hours, then days with hours.
    void duration_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("expected");
        QTest::newRow("999 ms") << qint64(999) << "1s";
        QTest::newRow("half a second rounds up") << qint64(500) << "1s";
        QTest::newRow("just under half") << qint64(499) << "0s";
        QTest::newRow("zero") << qint64(0) << "0s";
        // A negative duration is clamped to zero; timeSince below keeps the sign instead.
        QTest::newRow("negative") << qint64(-5000) << "0s";
        QTest::newRow("59.4 s") << qint64(59400) << "59s";
        QTest::newRow("59.5 s rounds to a minute") << qint64(59500) << "1m 0s";
        QTest::newRow("1 minute") << qint64(60000) << "1m 0s";
        QTest::newRow("59m 59s") << qint64(3599000) << "59m 59s";
        QTest::newRow("1 hour") << qint64(3600000) << "1h 0m";
        QTest::newRow("1 day") << qint64(86400000) << "24h 0m";
        QTest::newRow("25 hours") << qint64(90000000) << "25h 0m";
        QTest::newRow("1 day 3 h 5 min") << qint64((27 * 3600 + 5 * 60) * 1000LL) << "27h 5m";
        // Only the first rounding goes up. The 59 seconds left over are dropped, so one second
        // short of 48 hours stays in hours.
        QTest::newRow("47h 59m 59s") << qint64((48 * 3600 - 1) * 1000LL) << "47h 59m";
        QTest::newRow("48 hours") << qint64(172800000) << "2d 0h";
        QTest::newRow("3 days 4 hours") << qint64((3 * 86400 + 4 * 3600) * 1000LL) << "3d 4h";
    }
    void duration()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, expected);
        QCOMPARE(fmtDuration(ms), expected);
    }

    // Shows a single unit, with the same rounding to seconds first: 59600 ms is 60 s, so "1m ago".
    // After that the remainder is cut off: 3599 s gives 59 minutes, and 47 h 59 min gives 47
    // hours. Days begin at 48 hours.
    void since_data()
    {
        QTest::addColumn<qint64>("agoMs");
        QTest::addColumn<QString>("expected");
        QTest::newRow("just now") << qint64(0) << "0s ago";
        QTest::newRow("59.4 s") << qint64(59400) << "59s ago";
        QTest::newRow("59.6 s is a minute") << qint64(59600) << "1m ago";
        QTest::newRow("59m 59s") << qint64(3599000) << "59m ago";
        QTest::newRow("1 hour") << qint64(3600000) << "1h ago";
        QTest::newRow("47h 59m") << qint64((47 * 3600 + 59 * 60) * 1000LL) << "47h ago";
        QTest::newRow("48 hours") << qint64(48 * 3600 * 1000LL) << "2d ago";
        QTest::newRow("10 days") << qint64(10 * 86400 * 1000LL) << "10d ago";
        // A time ahead of the clock is neither clamped nor treated as missing.
        QTest::newRow("in the future") << qint64(-5000) << "-5s ago";
    }
    void since()
    {
        QFETCH(qint64, agoMs);
        QFETCH(QString, expected);
        ClockOverride clock(tuesdayTenMs());
        // The age is subtracted from the same instant the clock was given, so the difference is
        // exactly agoMs.
        QCOMPARE(timeSince(tuesdayTenMs() - agoMs), expected);
    }

    // Zero stands for "no time" and gives an empty string; otherwise it would read as an age
    // counted from 1970.
    void sinceZeroIsNoTime()
    {
        ClockOverride clock(tuesdayTenMs());
        QCOMPARE(timeSince(0), QString());
    }

    // A qint64 column cannot hold "no value", so the present flag carries it and reset() builds
    // the optional from both. A missing time and a zero time both give empty text.
    void reset_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<qint64>("at");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << false << qint64(0) << "en" << "";
        QTest::newRow("zero") << true << qint64(0) << "en" << "";
        QTest::newRow("in the past") << true << tuesdayTenMs() - 1000 << "en" << "resets now";
        // The current instant itself already counts as reached.
        QTest::newRow("exactly now") << true << tuesdayTenMs() << "en" << "resets now";
        QTest::newRow("in 90 minutes") << true << tuesdayTenMs() + 90 * 60000 << "en" << "resets in 1h 30m · 11:30";
        // 72000000 ms is 20 hours. Up to and including that limit the clock time stands alone,
        // even though 06:00 falls on the next day.
        QTest::newRow("exactly 20 hours: clock only") << true << tuesdayTenMs() + 72000000 << "en" << "resets in 20h 0m · 06:00";
        // One millisecond past the limit adds the weekday, while the duration still reads "20h
        // 0m".
        QTest::newRow("20 hours and 1 ms: weekday too") << true << tuesdayTenMs() + 72000001 << "en"
                                                        << "resets in 20h 0m · Wed 06:00";
        // From Tuesday 10:00 to Monday 08:15 is 5 days, 22 hours and 15 minutes; the minutes are
        // dropped once days are shown.
        QTest::newRow("next Monday") << true << localMs(2024, 3, 11, 8, 15) << "en" << "resets in 5d 22h · Mon 08:15";
        // Qt numbers weekdays from 1 for Monday to 7 for Sunday, so this row and the one before
        // cover both ends of the range.
        QTest::newRow("sunday") << true << localMs(2024, 3, 10, 8, 15) << "en" << "resets in 4d 22h · Sun 08:15";
    }
    void reset()
    {
        QFETCH(bool, present);
        QFETCH(qint64, at);
        QFETCH(QString, lang);
        QFETCH(QString, expected);
        ClockOverride clock(tuesdayTenMs());
        LangScope scope(lang);
        // The explicit optional gives the conditional expression a type that nullopt can convert
        // to.
        QCOMPARE(resetText(present ? std::optional<qint64>(at) : std::nullopt), expected);
    }

    void resetWeekdayInChinese_data()
    {
        QTest::addColumn<qint64>("at");
        QTest::addColumn<QString>("when");
        QTest::newRow("wednesday") << tuesdayTenMs() + 72000001 << "周三 06:00";
        QTest::newRow("sunday") << localMs(2024, 3, 10, 8, 15) << "周日 08:15";
        QTest::newRow("monday") << localMs(2024, 3, 11, 8, 15) << "周一 08:15";
    }
    void resetWeekdayInChinese()
    {
        QFETCH(qint64, at);
        QFETCH(QString, when);
        ClockOverride clock(tuesdayTenMs());
        LangScope scope(QStringLiteral("zh"));
        // The sentence around it belongs to the translation table; the weekday is ours.
        const QString text = resetText(at);
        QVERIFY2(text.contains(when), qPrintable(text));
        // An English weekday left in the Chinese sentence would otherwise go unnoticed, since the
        // check above only looks for a substring.
        QVERIFY2(!text.contains(QStringLiteral("Wed")) && !text.contains(QStringLiteral("Sun")), qPrintable(text));
    }

    // The argument type matters below 1000: an integer prints plainly, a double keeps one decimal,
    // so 999 and 999.0 differ. From 1000 on both use k or M with one decimal.
    void tokens()
    {
        QCOMPARE(fmtTokens(999), QStringLiteral("999"));
        QCOMPARE(fmtTokens(0), QStringLiteral("0"));
        QCOMPARE(fmtTokens(1000), QStringLiteral("1.0k"));
        QCOMPARE(fmtTokens(1234), QStringLiteral("1.2k"));
        // The unit is chosen before rounding: 999999 is below a million, so it is divided by 1000
        // and 999.999 rounds to "1000.0k" instead of moving on to M.
        QCOMPARE(fmtTokens(999999), QStringLiteral("1000.0k"));
        QCOMPARE(fmtTokens(1000000), QStringLiteral("1.0M"));
        QCOMPARE(fmtTokens(qint64(2500000)), QStringLiteral("2.5M"));
        QCOMPARE(fmtTokens(12.5), QStringLiteral("12.5"));
        QCOMPARE(fmtTokens(999.0), QStringLiteral("999.0"));
        QCOMPARE(fmtTokens(1500.0), QStringLiteral("1.5k"));
    }

    // Amounts below one dollar get three decimals and the rest two. The choice is made on the
    // unrounded value: 0.9999 is below 1, so it prints as "$1.000" while 1.0 prints as "$1.00".
    void usd_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<QString>("expected");
        QTest::newRow("1") << 1.0 << "$1.00";
        QTest::newRow("0.9999 keeps three decimals") << 0.9999 << "$1.000";
        QTest::newRow("0.5") << 0.5 << "$0.500";
        QTest::newRow("12.5") << 12.5 << "$12.50";
        QTest::newRow("0") << 0.0 << "$0.000";
        QTest::newRow("rounds") << 3.14159 << "$3.14";
    }
    void usd()
    {
        QFETCH(double, x);
        QFETCH(QString, expected);
        QCOMPARE(fmtUsd(x), expected);
    }

    // The limit counts UTF-16 units of the original text and the ellipsis comes on top, so a cut
    // to three yields four characters. A negative limit acts like zero. Text that already fits is
    // returned without an ellipsis, which is why the empty string stays empty at limit zero.
    void cut_data()
    {
        QTest::addColumn<QString>("s");
        QTest::addColumn<qsizetype>("n");
        QTest::addColumn<QString>("expected");
        QTest::newRow("exact length unchanged") << "0123456789" << qsizetype(10) << "0123456789";
        QTest::newRow("shorter unchanged") << "abc" << qsizetype(10) << "abc";
        QTest::newRow("cut to three") << "0123456789" << qsizetype(3) << "012…";
        QTest::newRow("cut to zero") << "abc" << qsizetype(0) << "…";
        QTest::newRow("negative limit") << "abc" << qsizetype(-2) << "…";
        QTest::newRow("empty") << "" << qsizetype(0) << "";
        QTest::newRow("chinese") << "你好世界" << qsizetype(2) << "你好…";
        QTest::newRow("before an emoji") << "ab😀cd" << qsizetype(2) << "ab…";
        // The emoji takes units 2 and 3, so a limit of 3 would split its surrogate pair. The cut
        // moves back to 2 and the emoji is lost as a whole.
        QTest::newRow("inside an emoji backs off") << "ab😀cd" << qsizetype(3) << "ab…";
        QTest::newRow("after an emoji") << "ab😀cd" << qsizetype(4) << "ab😀…";
        // Backing off from 1 leaves nothing before the ellipsis.
        QTest::newRow("emoji only") << "😀😀" << qsizetype(1) << "…";
    }
    void cut()
    {
        QFETCH(QString, s);
        QFETCH(qsizetype, n);
        QFETCH(QString, expected);
        const QString got = truncate(s, n);
        QCOMPARE(got, expected);
        // Whatever the cut, the result stays valid UTF-16.
        QCOMPARE(QString::fromUtf8(got.toUtf8()), got);
    }

    // States without a label of their own come back unchanged, as "paused" does.
    void taskLabels_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("expected");
        QTest::newRow("idle") << "idle" << "idle";
        QTest::newRow("working") << "working" << "working";
        QTest::newRow("done_pending_review") << "done_pending_review" << "in review";
        QTest::newRow("addressing_feedback") << "addressing_feedback" << "addressing feedback";
        QTest::newRow("approved") << "approved" << "approved";
        QTest::newRow("released") << "released" << "released";
        QTest::newRow("unknown") << "paused" << "paused";
    }
    void taskLabels()
    {
        QFETCH(QString, state);
        QFETCH(QString, expected);
        QCOMPARE(taskLabel(state), expected);
        // Switched only after the English comparison, which needs the language set by
        // initTestCase.
        LangScope scope(QStringLiteral("zh"));
        // The leading colons are needed: Q_OBJECT gives the class its own static tr, which would
        // hide the global function.
        QCOMPARE(taskLabel(state), ::tr(expected));
    }

    void modeLabels_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("expected");
        QTest::newRow("bypass") << "bypass" << "Fully autonomous";
        QTest::newRow("auto") << "auto" << "Auto review";
        QTest::newRow("accept_edits") << "accept_edits" << "Auto-approve edits";
        QTest::newRow("ask") << "ask" << "Ask me every step";
    }
    void modeLabels()
    {
        QFETCH(QString, mode);
        QFETCH(QString, expected);
        QCOMPARE(modeLabel(mode), expected);
    }

    // Known modes get a label, but an unknown one must skip translation. Chinese is selected here
    // because in English a translated and an untranslated result would look the same.
    void unknownModeStaysUntranslated()
    {
        LangScope scope(QStringLiteral("zh"));
        // Even a mode that happens to be a translatable English text comes back as it is.
        QCOMPARE(modeLabel(QStringLiteral("Today")), QStringLiteral("Today"));
        QCOMPARE(modeLabel(QStringLiteral("yolo")), QStringLiteral("yolo"));
    }

    // A type outside the known ones is shown under its own name and does not count as unattended.
    void agentTypes_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("shortName");
        QTest::addColumn<bool>("unattended");
        QTest::newRow("claude") << "claude" << "Claude" << false;
        QTest::newRow("codex") << "codex" << "Codex" << false;
        QTest::newRow("gemini") << "gemini" << "Gemini" << true;
        QTest::newRow("custom") << "custom" << "CLI" << true;
        QTest::newRow("api") << "api" << "API" << false;
        QTest::newRow("unknown") << "aider" << "aider" << false;
        // The short name alone would not reveal a wrong match, because "Gemini" is also the label
        // of "gemini". The false flag shows that the capitalized type was treated as unknown.
        QTest::newRow("case matters") << "Gemini" << "Gemini" << false;
    }
    void agentTypes()
    {
        QFETCH(QString, type);
        QFETCH(QString, shortName);
        QFETCH(bool, unattended);
        QCOMPARE(agentShortName(type), shortName);
        QCOMPARE(unattendedType(type), unattended);
    }

    // Takes what follows the last dot, in lower case. A dot in first place does not count, so
    // ".bashrc" has no extension. Slashes get no special treatment: "a.b/c" gives "b/c", so the
    // function expects a bare file name.
    void extensions_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("dotfile") << ".bashrc" << "";
        QTest::newRow("no dot") << "Makefile" << "";
        QTest::newRow("upper case") << "Report.PDF" << "pdf";
        QTest::newRow("dot in a folder") << "a.b/c" << "b/c";
        QTest::newRow("last dot") << "archive.tar.gz" << "gz";
        QTest::newRow("trailing dot") << "a." << "";
        QTest::newRow("empty") << "" << "";
    }
    void extensions()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(extOf(name), expected);
    }

    // Trailing slashes are ignored before the last component is taken, however many there are. A
    // path made only of a slash has no component left and gives an empty string.
    void baseNames_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("trailing slash") << "src/app/" << "app";
        QTest::newRow("root") << "/" << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("plain") << "a" << "a";
        QTest::newRow("file") << "a/b.txt" << "b.txt";
        QTest::newRow("several trailing slashes") << "/usr/lib//" << "lib";
        QTest::newRow("absolute") << "/etc/hosts" << "hosts";
    }
    void baseNames()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(baseName(path), expected);
    }
};

// Creates a QCoreApplication without a GUI. The .moc include has to follow because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestFormat)
#include "tst_format.moc"
