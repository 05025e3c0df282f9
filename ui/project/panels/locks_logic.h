#pragma once

// The rules of the locks tab as plain functions: a lock's time left, the minutes and patterns
// the person typed, and the force-unlock question.

#include <QString>
#include <QStringList>

#include <optional>

class DashboardState;

struct LockTimeLeft {
    QString text;      // "in 1m 1s" or "expired"
    bool soon = false; // less than a minute left, or expired: shown in amber
};
LockTimeLeft lockTimeLeft(qint64 expiresAt, qint64 nowMs);

// Minutes of a reservation: an empty field means the default of 10; otherwise a positive
// number (decimals allowed). Anything else is none, and the tab refuses to send.
std::optional<double> lockMinutes(const QString &field);

// The zone patterns of a comma-separated field: trimmed, empty pieces left out, order kept.
QStringList zonePatterns(const QString &field);

// A holder's name: the slot's name, or "Slot {id}" when the state has no such slot.
QString slotLabel(const DashboardState &state, qint64 id);

// The force-unlock question in plain text. The translated template loses its markup before the
// path and the name go in, so that either may hold "<" or ">" and still be shown as it is.
QString forceUnlockText(const QString &file, const QString &holder);

// Fills "{name}" placeholders in one pass; a value is never searched for placeholders itself.
QString fillPlaceholders(const QString &text, const QList<QPair<QString, QString>> &values);
