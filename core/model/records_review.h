#pragma once

// What waits for the person's or a reviewer's word: tool-call approvals and cross-reviews.

#include "core/model/json_record.h"

#include <QList>
#include <QString>

#include <optional>

// A tool call of an agent waiting for the person's decision. Read directly: "title".
class Approval : public JsonRecord
{
public:
    using JsonRecord::JsonRecord;

    qint64 id() const;
    qint64 slotId() const;
    qint64 createdAt() const;
    QString tool() const;
    // The tool's input: an object, or the JSON text of one; else empty.
    QJsonObject input() const;
};

// One side of a review: who asked, who is awaited.
class ReviewParty : public JsonRecord
{
public:
    using JsonRecord::JsonRecord;

    QString type() const;
    QString name() const;
};

class ReviewVerdict : public ReviewParty
{
public:
    using ReviewParty::ReviewParty;

    QString verdict() const;
    QString points() const;
};

// A cross-review of a deliverable.
class Review : public JsonRecord
{
public:
    using JsonRecord::JsonRecord;

    QString id() const;
    QString title() const;
    QString kind() const;
    qint64 round() const;
    // A new party on every call; "requested_by" may be an object or its JSON text.
    ReviewParty author() const;
    QList<ReviewParty> waitingFor() const;
    QString artifact() const;
    std::optional<QString> notes() const;
    std::optional<QString> dispute() const;
    QList<ReviewVerdict> verdicts() const;
    // Only a real object counts; a JSON text here is not decoded.
    std::optional<QJsonObject> reply() const;
    std::optional<QJsonObject> decision() const;
    QString status() const;
    qint64 updatedAt() const;
};
