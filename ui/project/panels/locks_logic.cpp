/*
 * Turns lock times, typed fields and message templates into the values and texts of the locks tab.
 * The functions keep no data between calls and work from their arguments, with ::tr supplying the
 * current language. forceUnlockText() builds on fillPlaceholders(); the others stand alone.
 */
#include "ui/project/panels/locks_logic.h"

#include "core/model/dashboard_state.h"
#include "core/text/format.h"
#include "core/text/i18n.h"
#include "ui/project/panels/panel_numbers.h"

#include <QRegularExpression>

LockTimeLeft lockTimeLeft(qint64 expiresAt, qint64 nowMs)
{
    const qint64 left = expiresAt - nowMs;
    LockTimeLeft out;
    // 60'000 ms left is not soon yet, 59'999 is. An expired lock has 0 or less left and so counts
    // as soon too.
    out.soon = left <= 59'999;
    if (expiresAt > nowMs)
        out.text = ::tr(QStringLiteral("in {time}"), {{QStringLiteral("time"), fmtDuration(left)}});
    else
        out.text = ::tr(QStringLiteral("expired"));
    return out;
}

std::optional<double> lockMinutes(const QString &field)
{
    if (field.trimmed().isEmpty())
        return 10.0;
    const std::optional<double> v = parseNumber(field);
    if (!v || *v <= 0)
        return std::nullopt;
    return v;
}

QStringList zonePatterns(const QString &field)
{
    QStringList out;
    for (const QString &piece : field.split(QLatin1Char(','))) {
        const QString p = piece.trimmed();
        if (!p.isEmpty())
            out.append(p);
    }
    return out;
}

QString slotLabel(const DashboardState &state, qint64 id)
{
    if (const auto slot = state.slotById(id))
        return slot->name();
    return QStringLiteral("Slot ") + QString::number(id);
}

QString fillPlaceholders(const QString &text, const QList<QPair<QString, QString>> &values)
{
    // Scans the template, not the growing result. A file called "{holder}.ts" therefore goes into
    // "{file} is held by {holder}" as it is, and its braces are not filled.
    static const QRegularExpression placeholder(QStringLiteral(R"(\{(\w+)\})"));
    QString out;
    qsizetype at = 0;
    auto it = placeholder.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out += text.mid(at, m.capturedStart() - at);
        const QString name = m.captured(1);
        bool filled = false;
        for (const auto &[key, value] : values)
            if (key == name) {
                out += value;
                filled = true;
                break;
            }
        // A name without a value keeps its braces, so a mismatch stays visible in the text.
        if (!filled)
            out += m.captured(0);
        at = m.capturedEnd();
    }
    out += text.mid(at);
    return out;
}

QString forceUnlockText(const QString &file, const QString &holder)
{
    static const QRegularExpression tag(QStringLiteral("<[^>]+>"));
    QString tmpl = ::tr(QStringLiteral("<span class=\"mono\">{file}</span> is held by <b>{holder}</b>. Unlocking lets "
                                       "other agents edit it while the holder may still be writing."));
    tmpl.remove(tag);
    return fillPlaceholders(tmpl, {{QStringLiteral("file"), file}, {QStringLiteral("holder"), holder}});
}
