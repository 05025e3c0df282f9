/*
 * Converts connection and theme modes to and from their names, lists the tabs and keeps the
 * revision counters. `bump` and `since` share one table that pairs a change kind with its counter:
 * `bump` raises the counters of the flagged kinds, and `since` compares two snapshots and turns
 * the counters that differ back into flags.
 */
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
    // System arrives here through its break, and so would a value outside the enum.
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

namespace {

// Each kind of change and its counter; State's counter is bumped for any of the state's sections.
struct Counter {
    Change kind;
    quint64 Revisions::*counter;
};
// A kind without a row, such as Session, raises only `any` in `bump` and cannot come out of
// `since`. A new kind that gets a counter needs a row here as well.
constexpr Counter counters[] = {
    {Change::Sessions, &Revisions::sessions},
    {Change::SessionInfo, &Revisions::sessionInfo},
    {Change::SlotsPeers, &Revisions::slotsPeers},
    {Change::Messages, &Revisions::messages},
    {Change::Approvals, &Revisions::approvals},
    {Change::Plan, &Revisions::plan},
    {Change::Knowledge, &Revisions::knowledge},
    {Change::LocksZones, &Revisions::locksZones},
    {Change::Reviews, &Revisions::reviews},
    {Change::LimitsGuardrails, &Revisions::limitsGuardrails},
    {Change::Flags, &Revisions::flags},
    {Change::Live, &Revisions::live},
    {Change::Activity, &Revisions::activity},
    {Change::Git, &Revisions::git},
    {Change::PlanUsage, &Revisions::planUsage},
    {Change::BackendLog, &Revisions::backendLog},
    {Change::Tick, &Revisions::tick},
    {Change::Settings, &Revisions::settings},
    {Change::Connection, &Revisions::connection},
    {Change::Ui, &Revisions::ui},
    {Change::Terminals, &Revisions::terminals},
    {Change::Registries, &Revisions::registries},
};

} // namespace

void Revisions::bump(Changes what)
{
    // Any one section bit is enough, and several still count once: Messages | Plan raises `state`,
    // `messages` and `plan` by one each.
    if (what & Change::State)
        ++state;
    for (const Counter &c : counters) {
        if (what.testFlag(c.kind))
            ++(this->*c.counter);
    }
    // Outside the conditions, so it grows even when no flag is set.
    ++any;
}

Changes Revisions::since(const Revisions &before) const
{
    Changes out;
    for (const Counter &c : counters) {
        // Only inequality matters: snapshots with `messages` at 4 and at 7 report Messages once,
        // without saying how many changes lie between.
        if (this->*c.counter != before.*c.counter)
            out |= c.kind;
    }
    return out;
}
