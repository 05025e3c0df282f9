#pragma once

#include <QHash>
#include <QPointer>
#include <QWidget>

class AppController;
class AppButton;
class EmptyNote;
class QScrollArea;
class QStackedWidget;

namespace team {
class AgentCard;
}

// The agents tab: one card per agent of the selected session in a wrapping grid of one to four
// columns. Cards are kept by slot id and updated in place; a push that leaves the shown slots
// unchanged does no work, and the one-second tick does none at all (the cards show no running
// times).
class AgentsPanel : public QWidget
{
    Q_OBJECT
public:
    explicit AgentsPanel(AppController *app, QWidget *parent = nullptr);

    QList<team::AgentCard *> cards() const { return m_order; }
    team::AgentCard *card(qint64 slotId) const { return m_cards.value(slotId); }
    int columns() const { return m_columns; }
    // Cards made so far (a push reuses the cards of slots it keeps).
    int cardsCreated() const { return m_created; }
    EmptyNote *emptyNote() const { return m_empty; }
    AppButton *addButton() const { return m_add; }

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void sync(bool force);
    void scheduleLayout();
    void layoutCards();

    QPointer<AppController> m_app;
    QStackedWidget *m_stack;
    EmptyNote *m_empty;
    AppButton *m_add;
    QScrollArea *m_scroll;
    QWidget *m_grid;
    QHash<qint64, team::AgentCard *> m_cards;
    QList<team::AgentCard *> m_order;
    quint64 m_seenState = ~quint64(0);
    QString m_lang;
    int m_columns = 1;
    int m_created = 0;
    bool m_layoutPending = false;
};
