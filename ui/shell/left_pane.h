/*
 * Declares the pane that stacks a foldable session list over a file explorer. The pane does not
 * subscribe to the controller itself, so its owner has to call sync() after changes; the accessors
 * hand out child widgets that the pane keeps owning.
 */
#pragma once

#include "ui/shell/sync_key.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class AppController;
class EmptyNote;
class Explorer;
class SectionHeader;
class SessionList;
class ToolIconButton;

// The left pane: the Sessions section above the file explorer.
class LeftPane : public QWidget {
    Q_OBJECT
public:
    LeftPane(AppController *app, QWidget *parent = nullptr);
    void setSessionsOpen(bool open);
    bool sessionsOpen() const { return m_sessionsOpen; }
    // Replaces the pane's own folding on a header click; an empty function brings it back.
    void setOnToggleSessions(std::function<void()> f) { m_onToggle = std::move(f); }
    void setAfterPick(std::function<void()> f);
    SessionList *sessionList() const { return m_list; }
    QWidget *emptyNote() const;
    QString explorerTitle() const;
    Explorer *explorer() const { return m_explorer; }
    ToolIconButton *newTeamButton() const { return m_newTeam; }
    ToolIconButton *newSessionButton() const { return m_newSession; }
    void sync();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    // Turns null when the controller is destroyed first; sync() then does nothing.
    QPointer<AppController> m_app;
    // The key of the last sync() that ran through.
    SyncKey m_seen;
    bool m_sessionsOpen = true;
    std::function<void()> m_onToggle;
    SectionHeader *m_sessionsHeader;
    SectionHeader *m_explorerHeader;
    ToolIconButton *m_newTeam;
    ToolIconButton *m_newSession;
    ToolIconButton *m_refresh;
    ToolIconButton *m_collapse;
    SessionList *m_list;
    QWidget *m_listHolder;
    EmptyNote *m_empty;
    Explorer *m_explorer;
    QWidget *m_divider;
};
