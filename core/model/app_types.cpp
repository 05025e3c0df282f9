#include "core/model/app_types.h"

QString connModeName(ConnMode mode)
{
    return mode == ConnMode::Remote ? QStringLiteral("remote") : QStringLiteral("local");
}

ConnMode connModeFromName(const QString &name)
{
    return name == QLatin1String("remote") ? ConnMode::Remote : ConnMode::Local;
}

QString themeModeName(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::Light:
        return QStringLiteral("light");
    case ThemeMode::Dark:
        return QStringLiteral("dark");
    case ThemeMode::System:
        break;
    }
    return QStringLiteral("system");
}

ThemeMode themeModeFromName(const QString &name)
{
    if (name == QLatin1String("light"))
        return ThemeMode::Light;
    if (name == QLatin1String("dark"))
        return ThemeMode::Dark;
    return ThemeMode::System;
}

const QStringList &visibleTabs()
{
    static const QStringList tabs = {
        QStringLiteral("chat"),    QStringLiteral("activity"), QStringLiteral("changes"),
        QStringLiteral("terminal"), QStringLiteral("agents"),  QStringLiteral("plan"),
        QStringLiteral("reviews"), QStringLiteral("knowledge"), QStringLiteral("files"),
        QStringLiteral("stats"),
    };
    return tabs;
}

void Revisions::bump(Changes what)
{
    if (what & Change::State)
        ++state;
    const auto section = [what](Change kind, quint64 &counter) {
        if (what.testFlag(kind))
            ++counter;
    };
    section(Change::Sessions, sessions);
    section(Change::SessionInfo, sessionInfo);
    section(Change::SlotsPeers, slotsPeers);
    section(Change::Messages, messages);
    section(Change::Approvals, approvals);
    section(Change::Plan, plan);
    section(Change::Knowledge, knowledge);
    section(Change::LocksZones, locksZones);
    section(Change::Reviews, reviews);
    section(Change::LimitsGuardrails, limitsGuardrails);
    section(Change::Flags, flags);
    if (what.testFlag(Change::Live))
        ++live;
    if (what.testFlag(Change::Activity))
        ++activity;
    if (what.testFlag(Change::Git))
        ++git;
    if (what.testFlag(Change::PlanUsage))
        ++planUsage;
    if (what.testFlag(Change::BackendLog))
        ++backendLog;
    if (what.testFlag(Change::Tick))
        ++tick;
    if (what.testFlag(Change::Settings))
        ++settings;
    if (what.testFlag(Change::Connection))
        ++connection;
    if (what.testFlag(Change::Ui))
        ++ui;
    if (what.testFlag(Change::Terminals))
        ++terminals;
    if (what.testFlag(Change::Registries))
        ++registries;
    ++any;
}

Changes Revisions::since(const Revisions &before) const
{
    Changes out;
    const auto kind = [&out](Change c, quint64 now, quint64 then) {
        if (now != then)
            out |= c;
    };
    kind(Change::Sessions, sessions, before.sessions);
    kind(Change::SessionInfo, sessionInfo, before.sessionInfo);
    kind(Change::SlotsPeers, slotsPeers, before.slotsPeers);
    kind(Change::Messages, messages, before.messages);
    kind(Change::Approvals, approvals, before.approvals);
    kind(Change::Plan, plan, before.plan);
    kind(Change::Knowledge, knowledge, before.knowledge);
    kind(Change::LocksZones, locksZones, before.locksZones);
    kind(Change::Reviews, reviews, before.reviews);
    kind(Change::LimitsGuardrails, limitsGuardrails, before.limitsGuardrails);
    kind(Change::Flags, flags, before.flags);
    kind(Change::Live, live, before.live);
    kind(Change::Activity, activity, before.activity);
    kind(Change::Git, git, before.git);
    kind(Change::PlanUsage, planUsage, before.planUsage);
    kind(Change::BackendLog, backendLog, before.backendLog);
    kind(Change::Tick, tick, before.tick);
    kind(Change::Settings, settings, before.settings);
    kind(Change::Connection, connection, before.connection);
    kind(Change::Ui, ui, before.ui);
    kind(Change::Terminals, terminals, before.terminals);
    kind(Change::Registries, registries, before.registries);
    return out;
}
