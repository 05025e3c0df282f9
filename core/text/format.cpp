/*
 * Turns numbers, instants and state keys into the short texts shown to the user. Texts relative to
 * now read it through the clock functions, so a pinned clock fixes them too. Durations and ages
 * are rounded to whole seconds first and only then split by integer division, so a carry reaches
 * the larger unit. Translated wording goes through tr() or follows appLang(), and the lookup
 * tables are built once and not changed afterwards.
 */
#include "core/text/format.h"

#include "core/text/clock.h"
#include "core/text/i18n.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace {

// Halves away from zero, clamped so that absurd inputs stay defined.
qint64 roundToInt(double x)
{
    if (std::isnan(x))
        return 0;
    // The qint64 limit is about 9.22e18; stopping just below it keeps the cast at the end in
    // range, as casting a larger double is undefined.
    if (x >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    if (x <= -9.2e18)
        return std::numeric_limits<qint64>::min();
    return qint64(std::round(x));
}

// A number's own short text form: 999 for an integer, 999.0 or 12.5 for a double.
QString doubleText(double d)
{
    // From 1e21 up, the shortest form with an exponent is used instead of a long row of digits;
    // infinities and NaN take that way too.
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e21)
        return QString::number(d, 'f', 0) + QStringLiteral(".0");
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

QString scaled(double n, qint64 integerText, bool isInteger)
{
    // The unit is chosen on the unrounded value: 1500 gives 1.5k, and 999999 is still below the
    // million and gives 1000.0k.
    if (n >= 1000000.0)
        return QString::number(n / 1000000.0, 'f', 1) + QLatin1Char('M');
    if (n >= 1000.0)
        return QString::number(n / 1000.0, 'f', 1) + QLatin1Char('k');
    return isInteger ? QString::number(integerText) : doubleText(n);
}

QString weekdayShort(const QDate &d)
{
    static const char *const en[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char16_t *const zh[] = {u"周一", u"周二", u"周三", u"周四", u"周五", u"周六", u"周日"};
    // dayOfWeek() runs from 1 for Monday to 7, but is 0 for an invalid date; the clamp keeps that
    // from becoming index -1.
    const int i = qBound(1, d.dayOfWeek(), 7) - 1;
    if (appLang() == QLatin1String("zh"))
        return QString::fromUtf16(zh[i]);
    return QString::fromLatin1(en[i]);
}

} // namespace

QString two(qint64 n)
{
    return QString::number(n).rightJustified(2, u'0');
}

QString fmtTime(const QDateTime &t)
{
    const QTime time = t.time();
    return two(time.hour()) + QLatin1Char(':') + two(time.minute());
}

QString fmtTimeMs(qint64 msSinceEpoch)
{
    return fmtTime(QDateTime::fromMSecsSinceEpoch(msSinceEpoch, Qt::LocalTime));
}

QString fmtDay(const QDateTime &t)
{
    // Read once, so that both comparisons below use the same instant even around midnight.
    const QDateTime now = currentLocalDateTime();
    const QDate day = t.date();
    if (day == now.date())
        return ::tr(QStringLiteral("Today"));
    if (day == now.addSecs(-24 * 3600).date())
        return ::tr(QStringLiteral("Yesterday"));
    if (appLang() == QLatin1String("zh")) {
        return QString::number(day.year()) + QStringLiteral("年") + QString::number(day.month()) + QStringLiteral("月")
            + QString::number(day.day()) + QStringLiteral("日");
    }
    return QString::number(day.year()) + QLatin1Char('-') + two(day.month()) + QLatin1Char('-') + two(day.day());
}

QString fmtDuration(qint64 ms)
{
    // Rounding before the split makes 59600 ms 60 seconds, shown as 1m 0s and not as 60s.
    qint64 s = roundToInt(double(ms) / 1000.0);
    if (s < 0)
        s = 0;
    const qint64 days = s / 86400;
    const qint64 hours = (s % 86400) / 3600;
    const qint64 minutes = (s % 3600) / 60;
    const qint64 seconds = s % 60;
    if (days >= 2)
        return ::tr(QStringLiteral("{d}d {h}h"), {{QStringLiteral("d"), days}, {QStringLiteral("h"), hours}});
    // A single day is folded into the hours: 90000 seconds split into 1 day and 1 hour and read
    // 25h 0m. From two days on, the minutes are dropped.
    if (days == 1 || hours > 0) {
        return ::tr(QStringLiteral("{h}h {m}m"),
                    {{QStringLiteral("h"), days * 24 + hours}, {QStringLiteral("m"), minutes}});
    }
    if (minutes == 0)
        return ::tr(QStringLiteral("{s}s"), {{QStringLiteral("s"), seconds}});
    return ::tr(QStringLiteral("{m}m {s}s"), {{QStringLiteral("m"), minutes}, {QStringLiteral("s"), seconds}});
}

QString timeSince(qint64 msSinceEpoch)
{
    if (msSinceEpoch == 0)
        return {};
    // In double: a wild timestamp must not overflow the subtraction.
    const qint64 s = roundToInt((double(currentMsSinceEpoch()) - double(msSinceEpoch)) / 1000.0);
    if (s < 60)
        return ::tr(QStringLiteral("{n}s ago"), {{QStringLiteral("n"), s}});
    if (s / 60 < 60)
        return ::tr(QStringLiteral("{n}m ago"), {{QStringLiteral("n"), s / 60}});
    // Hours run on to 47, so 90000 seconds read 25h ago and the day form starts at 2d.
    if (s / 3600 < 48)
        return ::tr(QStringLiteral("{n}h ago"), {{QStringLiteral("n"), s / 3600}});
    return ::tr(QStringLiteral("{n}d ago"), {{QStringLiteral("n"), s / 86400}});
}

QString resetText(std::optional<qint64> msSinceEpoch)
{
    if (!msSinceEpoch || *msSinceEpoch == 0)
        return {};
    const double leftExact = double(*msSinceEpoch) - double(currentMsSinceEpoch());
    if (leftExact <= 0)
        return ::tr(QStringLiteral("resets now"));
    const qint64 left = roundToInt(leftExact);
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(*msSinceEpoch, Qt::LocalTime);
    // 72000000 ms are 20 hours. Within that span a time of day does not come round again, so it
    // stands alone; further off, the weekday is needed to tell the days apart.
    const QString when = left <= 72000000 ? fmtTime(at) : weekdayShort(at.date()) + QLatin1Char(' ') + fmtTime(at);
    return ::tr(QStringLiteral("resets in {time} · {when}"),
                {{QStringLiteral("time"), fmtDuration(left)}, {QStringLiteral("when"), when}});
}

QString fmtTokens(double n)
{
    // The 0 is not read, because false selects n itself: 12 comes out as 12.0 here and as 12 from
    // fmtTokensInt().
    return scaled(n, 0, false);
}

QString fmtTokensInt(qint64 n)
{
    return scaled(double(n), n, true);
}

QString fmtUsd(double x)
{
    return QLatin1Char('$') + QString::number(x, 'f', x < 1 ? 3 : 2);
}

QString truncate(const QString &s, qsizetype n)
{
    if (s.size() <= n)
        return s;
    // The text is longer than n here, so a positive cut is a valid index and s.at(cut) below stays
    // in range.
    qsizetype cut = qMax<qsizetype>(n, 0);
    // Cutting between the halves of a surrogate pair would leave an unpaired surrogate,
    // which renders as garbage and is invalid UTF-8 when sent on.
    if (cut > 0 && s.at(cut - 1).isHighSurrogate() && s.at(cut).isLowSurrogate())
        --cut;
    // The ellipsis is added on top of the cut, so the result can be n + 1 UTF-16 units long.
    return s.left(cut) + QStringLiteral("…");
}

QString taskLabel(const QString &state)
{
    static const QHash<QString, QString> labels = {
        {QStringLiteral("idle"), QStringLiteral("idle")},
        {QStringLiteral("working"), QStringLiteral("working")},
        {QStringLiteral("done_pending_review"), QStringLiteral("in review")},
        {QStringLiteral("addressing_feedback"), QStringLiteral("addressing feedback")},
        {QStringLiteral("approved"), QStringLiteral("approved")},
        {QStringLiteral("released"), QStringLiteral("released")},
    };
    // An unknown state serves as its own label and still goes through tr(), unlike an unknown mode
    // in modeLabel(), which is returned as it came.
    return ::tr(labels.value(state, state));
}

QString modeLabel(const QString &mode)
{
    static const QHash<QString, QString> titles = {
        {QStringLiteral("bypass"), QStringLiteral("Fully autonomous")},
        {QStringLiteral("auto"), QStringLiteral("Auto review")},
        {QStringLiteral("accept_edits"), QStringLiteral("Auto-approve edits")},
        {QStringLiteral("ask"), QStringLiteral("Ask me every step")},
    };
    const auto it = titles.constFind(mode);
    return it == titles.constEnd() ? mode : ::tr(*it);
}

QString agentShortName(const QString &type)
{
    static const QHash<QString, QString> names = {
        {QStringLiteral("claude"), QStringLiteral("Claude")}, {QStringLiteral("codex"), QStringLiteral("Codex")},
        {QStringLiteral("gemini"), QStringLiteral("Gemini")}, {QStringLiteral("custom"), QStringLiteral("CLI")},
        {QStringLiteral("api"), QStringLiteral("API")},
    };
    return names.value(type, type);
}

bool unattendedType(const QString &type)
{
    return type == QLatin1String("gemini") || type == QLatin1String("custom");
}

QString extOf(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    // Covers a name without a dot (-1) and one whose only dot leads it (0): .profile has no
    // extension, while a.tar.GZ gives gz.
    if (dot <= 0)
        return {};
    return name.mid(dot + 1).toLower();
}

QString baseName(const QString &path)
{
    QStringView p(path);
    // Trailing slashes go first, so that a/b/ gives b; a path of slashes alone ends up empty.
    while (p.endsWith(u'/'))
        p.chop(1);
    // Without a slash this is -1, and mid(0) then returns the whole name.
    const qsizetype slash = p.lastIndexOf(u'/');
    return p.mid(slash + 1).toString();
}
