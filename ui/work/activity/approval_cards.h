#pragma once

// The pending tool-call approvals of the session, one card each, above the timeline. Cards are
// reconciled by approval id across state pushes, so a typed note, the focus in it and a
// decision on its way survive whatever else the push changed. One press answers one approval,
// the one the person saw: an answered card keeps its answers off until the push that removes
// it, and a card that has just appeared or moved ignores presses for a moment (PressGuard).

#include "core/model/records.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class AppButton;
class AppController;
class PressGuard;
class DashboardState;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class ThemedLabel;

// "<b>{name}</b> wants to run <code>{tool}</code>", translated, its tags removed, and only then
// the names filled in: markup-like text in a name or a tool stays as it was written.
QString approvalHeadline(const QString &name, const QString &tool);
// The id to answer with: none when the approval has no usable id (absent, not a whole number).
std::optional<qint64> approvalId(const Approval &approval);
// The body of POST approvals/decide for "allow", "always" or "deny"; the note is trimmed.
QJsonObject decideBody(const QString &sid, qint64 approvalId, const QString &decision, const QString &note);

class ApprovalCard : public QWidget
{
    Q_OBJECT

public:
    ApprovalCard(AppController *app, const Approval &approval, QWidget *parent = nullptr);

    // A newer copy of the same approval: the header and the input follow it; the note, the
    // busy flag and the focus stay.
    void setApproval(const Approval &approval, const DashboardState *state);
    const Approval &approval() const { return m_approval; }
    void refreshAge();
    void retranslate();

    // Sends "allow", "always" or "deny" for this card's approval; ignored while a decision is on
    // its way or answered, and without an id.
    void decide(const QString &decision);
    // A decision is on its way, or was answered and the card waits for the push that removes it.
    bool busy() const { return m_phase != Phase::Open; }
    bool answered() const { return m_phase == Phase::Answered; }
    // A state push (of this revision) still lists the approval. One that came after the answer
    // means the backend kept it: the card can be answered again.
    void stillListed(quint64 stateRevision);
    // Takes the keyboard: the note field, whose answers follow it in Tab order.
    void takeFocus();
    // The focus is in the card and came from the keyboard: the card draws its ring.
    bool showsFocusRing() const { return m_focusInside && !m_mouseFocus; }
    PressGuard *pressGuard() const { return m_guard; }
    QString note() const;

    // One line, cut with "…" to the card's width.
    ThemedLabel *headline() const { return m_headline; }
    QLabel *subtitle() const { return m_subtitle; }
    QLineEdit *noteField() const { return m_note; }
    AppButton *denyButton() const { return m_deny; }
    AppButton *alwaysButton() const { return m_always; }
    AppButton *allowButton() const { return m_allow; }
    QWidget *inputView() const { return m_input; }
    // The scrolling frame around the tool input.
    QWidget *inputFrame() const { return m_inputScroll; }
    // The most the tool input may take (0: all it needs); beyond it the input scrolls inside
    // the card, and the header and the answers stay in view.
    void setInputCap(int px);
    // The card's height at a width without its tool input: the header, the answers, the margins.
    int chromeHeight(int width) const;

protected:
    void paintEvent(QPaintEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Phase { Open, Sending, Answered };
    void answer(const QString &decision, std::optional<qint64> pressedId);
    void setPhase(Phase phase);
    void syncButtons();
    void rebuildInput();
    void refreshHeader(const DashboardState *state);

    AppController *m_app;
    Approval m_approval;
    Phase m_phase = Phase::Open;
    quint64 m_answeredAt = 0;              // the state revision when the answer came
    std::optional<qint64> m_pressedId;     // the approval under the press that is under way
    PressGuard *m_guard = nullptr;
    bool m_focusInside = false;
    bool m_mouseFocus = false;
    QWidget *m_avatarHost = nullptr;
    QWidget *m_avatar = nullptr;
    ThemedLabel *m_headline = nullptr;
    QLabel *m_subtitle = nullptr;
    QWidget *m_inputScroll = nullptr;
    QWidget *m_input = nullptr;
    QLineEdit *m_note = nullptr;
    AppButton *m_deny = nullptr;
    AppButton *m_always = nullptr;
    AppButton *m_allow = nullptr;
    QString m_avatarKey;
};

class ApprovalCards : public QWidget
{
    Q_OBJECT

public:
    explicit ApprovalCards(AppController *app, QWidget *parent = nullptr);

    // Follows the controller's current state: new approvals get a card, gone ones lose it,
    // the others are updated in place. Does nothing when the approvals did not change.
    void sync();
    void refreshAges();
    void retranslate();
    QList<ApprovalCard *> cards() const { return m_order; }

Q_SIGNALS:
    // The card that held the keyboard went: the keyboard moved on to this card.
    void focusMoved(const ApprovalCard *card);
    // The card that held the keyboard went and none is left to take it.
    void focusFreed();

private:
    AppController *m_app;
    QVBoxLayout *m_layout;
    QList<ApprovalCard *> m_order;
    QList<QJsonObject> m_shown;   // the approvals the cards show, to skip unchanged pushes
    quint64 m_slotsKey = 0;
};
