#pragma once

#include <QHash>
#include <QWidget>

class AppButton;
class AppController;
class QLabel;
class QProgressBar;
class QVBoxLayout;
class SetupAgentCard;
class SetupModel;

// The wizard's second page: the ready count, the prerequisites with their install commands,
// one card per agent tool (main agents, then further CLIs) and the way to a model API. Cards
// are kept by tool id and update in place; only a change of the tools themselves re-forms the
// sections.
class AgentsPage : public QWidget {
    Q_OBJECT
public:
    AgentsPage(SetupModel *model, AppController *app, QWidget *parent = nullptr);
    void sync();

    SetupAgentCard *card(const QString &id) const { return m_cards.value(id); }
    QStringList cardIds() const;
    QLabel *readyChip() const { return m_ready; }
    AppButton *refreshButton() const { return m_refresh; }
    AppButton *addApiButton() const { return m_addApi; }
    QWidget *neededLine() const { return m_needed; }
    QWidget *prerequisiteCommands() const { return m_prereqCommands; }
    QLabel *emptyNote() const { return m_note; }

private:
    void syncPrerequisites();
    void syncCards();
    SetupModel *m_model;
    AppController *m_app;
    QProgressBar *m_progress;
    QLabel *m_note;
    QWidget *m_content;
    QLabel *m_title;
    QLabel *m_subtitle;
    QLabel *m_ready;
    AppButton *m_refresh;
    QWidget *m_needed;
    QLabel *m_neededLabel = nullptr;
    QLabel *m_terminalHint = nullptr;
    QString m_prereqKey;
    QWidget *m_prereqCommands;
    QVBoxLayout *m_coreCards;
    QVBoxLayout *m_moreCards;
    QLabel *m_sectionTitles[3] = {};
    QLabel *m_sectionSubs[3] = {};
    AppButton *m_addApi;
    QHash<QString, SetupAgentCard *> m_cards;
    QStringList m_cardOrder;
};
