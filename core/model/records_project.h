#pragma once

// The shared project: the plan, knowledge, file ownership and locks, the guardrails the
// backend enforces, and entries of the project's file tree.

#include "core/model/json_record.h"

#include <QList>
#include <QString>

#include <optional>

// One task of the plan. Read directly: "id", "label", "status", "assigned_to_slot".
class PlanItem : public JsonRecord
{
public:
    using JsonRecord::JsonRecord;
};

// The state's "plan" object; its nested "plan" and its items are built once.
class Plan : public JsonRecord
{
public:
    Plan() = default;
    explicit Plan(QJsonObject json);

    const std::optional<QJsonObject> &plan() const { return m_plan; }
    const QList<PlanItem> &items() const { return m_items; }

    QString title() const;
    // Percent done.
    qint64 completion() const;

private:
    std::optional<QJsonObject> m_plan;
    QList<PlanItem> m_items;
};

// Read directly: "key", "value", "category", "created_by_name", "updated_at".
class Knowledge : public JsonRecord
{
public:
    using JsonRecord::JsonRecord;
};

// One ownership zone. Read directly: "path_pattern", "slot_id", "assigned_by", "assigned_at".
class Ownership : public JsonRecord
{
public:
    using JsonRecord::JsonRecord;
};

// A limit the backend enforces. Read directly: "id", "label", "description",
// "current_value", "unit", "is_overridden", and "current" and "limit" of usage().
class Guardrail : public JsonRecord
{
public:
    using JsonRecord::JsonRecord;

    QJsonObject usage() const;
    QString usageStatus() const;
    bool adjustable() const;
    QString action() const;
};

// A file lock held by an agent. Read directly: "id", "file_path", "purpose",
// "acquired_at", "expires_at".
class FileLock : public JsonRecord
{
public:
    using JsonRecord::JsonRecord;

    qint64 heldBySlot() const;
};

// One entry of a folder listing. Read directly: "path", "type" ("dir" for a folder).
class FsEntry : public JsonRecord
{
public:
    using JsonRecord::JsonRecord;

    QString name() const;
};
