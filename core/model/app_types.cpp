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
