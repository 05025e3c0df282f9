#pragma once

// The session's "activity" tab: the filter bar, the pending approval cards and the timeline.
// It reads the controller's activity log and state and never asks the backend itself; a poll
// that adds entries appends rows, only a reset of the log (a session switch, or the log
// dropping its oldest entries) builds them again.

#include "core/model/app_types.h"
#include "core/model/records.h"
#include "ui/work/activity/timeline_model.h"

#include <QJsonObject>
#include <QPointer>
#include <QWidget>

#include <optional>

class AppButton;
class AppController;
class ApprovalArea;
class ApprovalCards;
class DashboardState;
class EmptyNote;
class Pick;
class QCheckBox;
class QLabel;
class TimelineView;

// The agent whose settings "Agent settings" opens: the filtered agent when the state has it,
// else the first agent that is not released; none when there is no such agent.
std::optional<Slot> settingsAgent(const DashboardState *state, std::optional<qint64> slotFilter);
// "{n} step" or "{n} steps", translated.
QString stepCountText(int n);

class ActivityPanel : public QWidget
{
    Q_OBJECT

public:
    explicit ActivityPanel(AppController *app, QWidget *parent = nullptr);

    TimelineView *timeline() const { return m_timeline; }
    ApprovalCards *approvals() const;
    // The frame that holds the approval cards (and scrolls between them when they are many).
    ApprovalArea *approvalsArea() const { return m_area; }
    // The keyboard comes to the tab: to the first waiting approval's note (its answers follow
    // it in Tab order), else nowhere in particular. Answers whether it took the focus.
    bool focusWork();
    // The keyboard goes to the timeline (the filter bar while the log is empty).
    void focusList();
    Pick *agentPick() const { return m_pick; }
    QCheckBox *teamBox() const { return m_team; }
    QCheckBox *thinkingBox() const { return m_thinking; }
    QLabel *countLabel() const { return m_count; }
    AppButton *settingsButton() const { return m_settings; }
    AppButton *newestButton() const { return m_newest; }
    EmptyNote *emptyNote() const { return m_empty; }
    bool showNewest() const { return m_showNewest; }
    const TimelineFilter &filter() const { return m_filter; }

    void setSlotFilter(std::optional<qint64> slot);
    void setShowTeam(bool on);
    void setShowThinking(bool on);
    void openAgentSettings();

protected:
    void resizeEvent(QResizeEvent *) override;
    void paintEvent(QPaintEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onChanged(Changes what);
    void syncLog();
    void syncState();
    void mirrorControllerFilter();
    void rebuildPick();
    void applyFilter();
    void retranslate();
    void updateCount();
    void setShowNewest(bool on);
    void placeNewest();
    void placeCards();
    // The timeline keeps this much of the tab below the approval cards, once they have what one
    // card needs to show whole.
    static constexpr int minTimelineRoom = 140;
    bool m_placing = false;
    void resetSession();

    AppController *m_app;
    TimelineFilter m_filter;
    QWidget *m_bar = nullptr;
    QWidget *m_pickHost = nullptr;
    Pick *m_pick = nullptr;
    QCheckBox *m_team = nullptr;
    QCheckBox *m_thinking = nullptr;
    QLabel *m_teamLabel = nullptr;
    QLabel *m_thinkingLabel = nullptr;
    QLabel *m_count = nullptr;
    AppButton *m_settings = nullptr;
    ApprovalArea *m_area = nullptr;
    QWidget *m_body = nullptr;
    TimelineView *m_timeline = nullptr;
    EmptyNote *m_empty = nullptr;
    AppButton *m_newest = nullptr;
    bool m_showNewest = false;

    // What the timeline was built from: the log revision, how many of the log's entries it
    // holds, and the first and last of them, to tell an append from a reset.
    qint64 m_seenRevision = -1;
    int m_consumed = 0;
    QJsonObject m_firstJson, m_lastJson;
    quint64 m_stateRev = 0;
    bool m_stateSeen = false;
    QString m_slotsKey;
    QString m_lang;
    quint64 m_epoch = 0;
};
