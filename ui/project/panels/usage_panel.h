#pragma once

#include "ui/project/panels/live_texts.h"

#include <QHash>
#include <QMap>
#include <QPointer>
#include <QWidget>

class AppButton;
class AppController;
class CardBox;
class PanelTable;
class PlanLimits;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class StatCard;
class SyncedField;
class GuardrailRow;

// The usage tab ("stats"): the plan limits, the session's totals, the usage per agent, the
// session limits and the adjustable guardrails. Lists update in place; fields the person is
// editing are never refilled by a push, and say so when the backend's value changed meanwhile.
class UsagePanel : public QWidget
{
    Q_OBJECT
public:
    explicit UsagePanel(AppController *app, QWidget *parent = nullptr);

    enum AgentColumn { AgentCol, InputCol, OutputCol, CacheCol, CostCol, LimitCol, SettingsCol };

    PlanLimits *planLimits() const { return m_planLimits; }
    const QList<StatCard *> &statCards() const { return m_stats; }
    PanelTable *agentTable() const { return m_agents; }
    QLineEdit *limitField(const QString &key) const;
    SyncedField *limitSync(const QString &key) const { return m_limitSync.value(key); }
    AppButton *saveLimitsButton() const { return m_saveLimits; }
    CardBox *guardrailsCard() const { return m_guardCard; }
    GuardrailRow *guardrailRow(const QString &id) const { return m_guardRows.value(id); }
    QStringList guardrailOrder() const { return m_guardOrder; }

    void saveLimits();
    void setGuardrail(const QString &id);

private:
    void sync(bool sessionChanged);
    void syncStats();
    void syncAgents();
    void syncLimits(bool force);
    void syncGuardrails(bool force);

    AppController *m_app;
    LiveTexts m_texts;
    QVBoxLayout *m_page = nullptr;
    PlanLimits *m_planLimits = nullptr;
    QList<StatCard *> m_stats;
    PanelTable *m_agents = nullptr;
    QMap<QString, SyncedField *> m_limitSync;
    AppButton *m_saveLimits = nullptr;
    QPointer<CardBox> m_agentsCard;
    QPointer<CardBox> m_limitsCard;
    QPointer<CardBox> m_guardCard;
    QWidget *m_guardBody = nullptr;
    QVBoxLayout *m_guardLayout = nullptr;
    QHash<QString, GuardrailRow *> m_guardRows;
    QStringList m_guardOrder;
    QString m_filledSession;
    bool m_filled = false;
};
