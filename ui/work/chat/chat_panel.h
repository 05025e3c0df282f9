#pragma once

#include "core/model/app_types.h"
#include "core/model/records.h"
#include "ui/work/chat/chat_stream.h"

#include <QWidget>

#include <optional>

class AppButton;
class AppController;
class ChatList;
class ChatToolbar;
class Composer;
class EmptyNote;
class LinkHost;
class QStackedLayout;
class QTimer;

// The chat tab: the toolbar, the painted message list (or the empty note) with the agents
// that are busy right now at its end, and the composer. It follows the controller in place:
// a push that appends messages appends rows, one that changes no message touches no row, a
// live poll re-lays only the live rows and the tick repaints only their times.
class ChatPanel : public QWidget
{
    Q_OBJECT

public:
    explicit ChatPanel(AppController *app, QWidget *parent = nullptr);
    ~ChatPanel() override;

    ChatList *list() const { return m_list; }
    ChatToolbar *toolbar() const { return m_toolbar; }
    Composer *composer() const { return m_composer; }
    const ChatStream &stream() const { return m_stream; }
    bool newBelow() const { return m_newBelow; }
    AppButton *newMessagesButton() const { return m_newButton; }
    bool showsEmptyNote() const;
    // Jumps to the end of the list (after a send, or the new-messages button).
    void toBottom();

protected:
    void paintEvent(QPaintEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void sync(Changes what);
    // Makes the rows of up to `items` more items before those made, for the list.
    void growHead(qsizetype items);
    void syncLive();
    void setNewBelow(bool on);
    void placeNewButton();
    QString slotsSignature() const;

    AppController *m_app;
    LinkHost *m_links;
    ChatStream m_stream;
    ChatToolbar *m_toolbar = nullptr;
    QStackedLayout *m_stack = nullptr;
    EmptyNote *m_empty = nullptr;
    QWidget *m_listHost = nullptr;
    ChatList *m_list = nullptr;
    AppButton *m_newButton = nullptr;
    Composer *m_composer = nullptr;
    QTimer *m_head = nullptr;

    bool m_built = false;
    std::optional<QString> m_sessionId;
    ChatFilter m_filter;
    QString m_lang;
    QString m_slots;
    quint64 m_stateRev = 0, m_liveRev = 0, m_settingsRev = 0, m_messagesRev = 0, m_slotsRev = 0;
    qsizetype m_lastCount = 0;
    bool m_newBelow = false;
    bool m_liveExpanded = true;
};
