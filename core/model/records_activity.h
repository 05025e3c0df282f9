#pragma once

// What the agents are doing: live activity, the activity timeline, and the subscription
// plans' usage windows. These come from the controller's own polls, not the state push.

#include "core/model/json_record.h"

#include <QList>
#include <QString>

#include <optional>

// What one agent is doing right now.
class LiveActivity : public JsonRecord
{
public:
    using JsonRecord::JsonRecord;

    bool busy() const;
    QString text() const;
    QString phase() const;
    // Milliseconds since the epoch; none (not 0) when the backend sent no time.
    std::optional<qint64> since() const;
    std::optional<QString> tool() const;
};

// One step of the activity timeline. Read directly: "kind" (absent reads as "status").
class ActivityEntry : public JsonRecord
{
public:
    ActivityEntry() = default;
    explicit ActivityEntry(QJsonObject json);

    // "data" decoded once: an object, or the JSON text of one; else empty.
    const QJsonObject &data() const { return m_data; }

    qint64 id() const;
    qint64 ts() const;
    qint64 slotId() const;
    QString title() const;
    std::optional<QString> detail() const;

private:
    QJsonObject m_data;
};

// One usage window of a plan (five-hour, weekly, …). Read directly: "detail", "resetsAt".
class PlanWindow : public JsonRecord
{
public:
    using JsonRecord::JsonRecord;

    QString label() const;
    // Only a JSON number counts; a text gives none.
    std::optional<double> usedPercent() const;
};

// Subscription-plan usage of one provider. Read directly: "plan", "note", "error".
class PlanUsage : public JsonRecord
{
public:
    PlanUsage() = default;
    explicit PlanUsage(QJsonObject json);

    const QList<PlanWindow> &windows() const { return m_windows; }

    QString provider() const;
    bool ok() const;

private:
    QList<PlanWindow> m_windows;
};
