#pragma once

// Who is in a session: the sessions themselves, the agents ("slots") with the settings
// the backend last recorded for them, and the broker's peers.

#include "core/model/json_record.h"

#include <QString>

#include <optional>

class Session : public JsonRecord
{
public:
    using JsonRecord::JsonRecord;

    QString id() const;
    // The name when it is a non-empty text, else the id.
    QString name() const;
    qint64 createdAt() const;
    // Falls back to createdAt when the session was never active.
    qint64 lastActiveAt() const;
};

// The agent's settings, copied out of the slot's "context_snapshot" once.
struct SlotSettings
{
    SlotSettings() = default;
    explicit SlotSettings(const QJsonObject &snapshot);

    QString model;
    QString effort;
    QString approvalMode = QStringLiteral("bypass");
    QString limitHit;
    QString providerId;
    QString providerName;
    QString cliId;
    qint64 tokenLimit = 0;
    std::optional<QString> lastSummary;
};

// The agent's isolated working copy.
class Workspace : public JsonRecord
{
public:
    using JsonRecord::JsonRecord;

    QString path() const;
    QString branch() const;
};

class Slot : public JsonRecord
{
public:
    Slot() = default;
    explicit Slot(QJsonObject json);

    const SlotSettings &settings() const { return m_settings; }
    const std::optional<Workspace> &workspace() const { return m_workspace; }

    qint64 id() const;
    // "display_name" when it is a text (an empty one stays empty), else "Slot <id>".
    QString name() const;
    std::optional<QString> displayName() const;
    QString status() const;
    bool online() const;
    QString taskState() const;
    bool released() const;
    std::optional<QString> roleDescription() const;
    // The role names a reviewing duty: qa, review, test or lead, in any case.
    bool isReviewer() const;
    qint64 inputTokens() const;
    qint64 outputTokens() const;
    qint64 cacheReadTokens() const;
    // Cache reads are not counted: they cost a fraction and would swamp the figure.
    qint64 usedTokens() const;
    double costUsd() const;

private:
    SlotSettings m_settings;
    std::optional<Workspace> m_workspace;
};

// A peer registered with the backend's broker.
class Peer : public JsonRecord
{
public:
    using JsonRecord::JsonRecord;

    QString summary() const;
};
