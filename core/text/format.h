#pragma once

// The short texts views show for times, durations, counts, money, task states, approval
// modes and names. Texts go through ::tr, so they follow the interface language; "now"
// comes from core/clock.h, so tests can pin it.

#include <QDateTime>
#include <QString>

#include <concepts>
#include <optional>

// The decimal text of n, padded with "0" to at least two characters.
QString two(qint64 n);
// "HH:mm" on the 24-hour clock, in the date-time's own zone.
QString fmtTime(const QDateTime &t);
// fmtTime of an instant in local time.
QString fmtTimeMs(qint64 msSinceEpoch);
// "Today", "Yesterday", else the date ("2024-03-05", or "2024年3月5日" in Chinese).
QString fmtDay(const QDateTime &t);
// "2d 3h", "27h 5m", "1m 0s", "59s"; negative durations count as 0.
QString fmtDuration(qint64 ms);
// "12s ago", "3m ago", "5h ago", "2d ago"; "" for 0, which stands for no time.
QString timeSince(qint64 msSinceEpoch);
// When a plan window resets: "resets in {time} · {when}", "resets now", or "" for none or 0.
QString resetText(std::optional<qint64> msSinceEpoch);
// 2.5M, 1.2k, 999 (a double below 1000 keeps its own text form: 999.0).
QString fmtTokens(double n);
QString fmtTokensInt(qint64 n);
template <std::integral T>
QString fmtTokens(T n)
{
    return fmtTokensInt(qint64(n));
}
// $0.500, $12.50.
QString fmtUsd(double x);
// The first n UTF-16 code units and "…" when the text is longer; a surrogate pair is
// never split, so the cut may come one unit early. Pass a QString: given a plain C string,
// overload resolution would pick truncate(2) from <unistd.h> instead.
QString truncate(const QString &s, qsizetype n);
QString taskLabel(const QString &state);
// An unknown mode comes back unchanged and untranslated.
QString modeLabel(const QString &mode);
QString agentShortName(const QString &type);
// Agent types that run without per-step approvals.
bool unattendedType(const QString &type);
// The lower-case text after the last "."; "" for no dot or a leading-dot-only name.
QString extOf(const QString &name);
// The last "/"-separated segment after trailing slashes are removed.
QString baseName(const QString &path);
