#pragma once

// The rules of the usage tab as plain functions: the session's totals, an agent's limit, the
// limits the person typed, and the guardrails that can be adjusted.

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

class DashboardState;
class Guardrail;
class Slot;

// The four session limits, in the order they are shown and sent.
const QStringList &limitKeys();
// The field label of a limit key (English; translated where shown).
QString limitLabel(const QString &key);
QString limitHint(const QString &key);

struct UsageTotals {
    qint64 tokens = 0;        // input + output over all agents
    double cost = 0;          // every agent's reported cost, whatever its type
    qint64 cacheReads = 0;
    int online = 0;
    int messages = 0;
};
UsageTotals usageTotals(const DashboardState &state);

// Whether an agent's reported cost is shown: the slot reports "cost_usd" as a number. The cost
// card sums the same values, so the table's column adds up to the card.
bool reportsCost(const Slot &slot);

struct AgentLimit {
    std::optional<double> limit;   // none: no limit
    bool sessionDefault = false;   // the session's per-agent limit applies
};
AgentLimit agentLimit(const Slot &slot, const QMap<QString, double> &limits);

struct ParsedLimits {
    QJsonObject limits;             // the four keys, each a number or null
    std::optional<QString> badKey;  // the first field that holds no usable number
};
// Empty text means no limit (null); any other text must be a finite number of 0 or more.
ParsedLimits parseLimits(const QMap<QString, QString> &texts);

bool guardrailQualifies(const Guardrail &g);
// The text after the minus or plus of a guardrail row: max(0, n − 1) or n + 1, n being the
// number in the text, or 0 when it holds none.
QString stepGuardrail(const QString &text, int delta);
// "{description} · usage {current}/{limit} {unit}".
QString guardrailLine(const Guardrail &g);
QString guardrailTitle(const Guardrail &g);
