/*
 * Maps a top-level key of the state to the section whose listeners must hear of its change. The
 * decoder combines the results for the changed keys into one set of flags, so keys sharing a
 * section, such as "slots" and "peers", report as one.
 */
#include "core/model/state_changes.h"

#include <QHash>
#include <QString>

StateSection stateSectionOf(QStringView key)
{
    static const QHash<QString, StateSection> sections = {
        {QStringLiteral("sessions"), StateSection::Sessions},
        {QStringLiteral("session"), StateSection::Session},
        {QStringLiteral("sessionId"), StateSection::Session},
        {QStringLiteral("slots"), StateSection::SlotsPeers},
        {QStringLiteral("peers"), StateSection::SlotsPeers},
        {QStringLiteral("managedSlots"), StateSection::SlotsPeers},
        {QStringLiteral("messages"), StateSection::Messages},
        {QStringLiteral("approvals"), StateSection::Approvals},
        {QStringLiteral("plan"), StateSection::Plan},
        {QStringLiteral("knowledge"), StateSection::Knowledge},
        {QStringLiteral("fileLocks"), StateSection::LocksZones},
        {QStringLiteral("fileOwnership"), StateSection::LocksZones},
        {QStringLiteral("reviews"), StateSection::Reviews},
        {QStringLiteral("limits"), StateSection::LimitsGuardrails},
        {QStringLiteral("guardrails"), StateSection::LimitsGuardrails},
    };
    // Matching is case-sensitive. An unlisted key yields Flags, never None, so its change is still
    // reported.
    return sections.value(key.toString(), StateSection::Flags);
}
