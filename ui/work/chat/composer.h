#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class AppButton;
class AppController;
class ComposerInput;
class GlassDropdownButton;
class Pick;
class QCheckBox;
class QHBoxLayout;
class QLabel;

// The box under the chat list in which the person writes to everyone or to one agent. One
// composer serves every session: it keeps an unsent draft per session (written through once
// typing pauses, under the session it was typed in) and never refills the field while the
// person types, whatever arrives.
class Composer : public QWidget
{
    Q_OBJECT

public:
    Composer(AppController *app, std::function<void()> onSent, QWidget *parent = nullptr);
    ~Composer() override;

    // Follows the controller: session switch (drafts), queued mention, addressee, buttons.
    void sync();
    // Sends the field's text (the send button and Enter).
    void send();
    // Writes the draft typed so far now instead of when typing pauses.
    void flushDraft();

    ComposerInput *input() const { return m_input; }
    AppButton *sendButton() const { return m_send; }
    QCheckBox *interruptBox() const { return m_interruptBox; }
    Pick *addressee() const { return m_pick; }
    GlassDropdownButton *quickMenu() const { return m_quick; }
    QString statusText() const;
    bool sending() const { return m_sending; }
    // Picks a canned instruction as the Quick menu does.
    void chooseQuick(const QString &english);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void retranslate();
    void restyle();
    void rebuildPick();
    void syncControls();
    void onTextChanged();
    bool archived() const;
    // A fingerprint of everything syncControls shows, read from the state without building
    // any widget text.
    size_t controlsFingerprint() const;

    AppController *m_app;
    std::function<void()> m_onSent;
    std::optional<QString> m_sessionId;
    bool m_interrupt = false;
    bool m_sending = false;
    bool m_loading = false;
    // A draft waiting for typing to pause: its key (the session it was typed in) and text.
    std::optional<QString> m_pendingKey;
    QTimer m_draftTimer;

    QWidget *m_box = nullptr;
    QLabel *m_to = nullptr;
    QHBoxLayout *m_addresseeRow = nullptr;
    Pick *m_pick = nullptr;
    QString m_pickSignature;
    class StatusLabel *m_status = nullptr;
    QCheckBox *m_interruptBox = nullptr;
    GlassDropdownButton *m_quick = nullptr;
    QLabel *m_quickLabel = nullptr;
    ComposerInput *m_input = nullptr;
    AppButton *m_send = nullptr;
    QString m_lang;
    // What the controls were last synced from: the controller's section revisions (a push
    // that leaves them alone costs nothing) and the fingerprint of what they show.
    struct Seen {
        quint64 slotsPeers = ~quint64(0), sessionInfo = ~quint64(0), flags = ~quint64(0);
        QString target;
        size_t fingerprint = 0;
        bool operator==(const Seen &) const = default;
    };
    std::optional<Seen> m_seen;
    int m_controlSyncs = 0;

public:
    // Times the controls were brought up to date (for tests: an unrelated push does none).
    int controlSyncs() const { return m_controlSyncs; }
};
