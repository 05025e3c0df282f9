#pragma once

#include "core/model/records_team.h"
#include "ui/kit/widgets.h"

#include <QHash>
#include <QPointer>

#include <optional>

class AppController;
class QHBoxLayout;
class FlowLayout;
class RichMd;
class ThemedLabel;

namespace team {

// What a card shows of the state besides its slot.
struct CardContext {
    QString sid;
    bool archived = false;
    bool managed = false;
    std::optional<QString> summary;
    std::optional<double> sessionLimit;   // the session's "agent_tokens"
    bool operator==(const CardContext &) const = default;
};

// One agent's card on the board. It is kept across pushes and updates in place: each part
// (header, badges, seat line, usage, summary, buttons) is rebuilt only when what it shows
// changed, so a push that changes one agent's task state touches that card's badges and
// buttons and nothing else.
class AgentCard : public ThemedWidget
{
    Q_OBJECT
public:
    AgentCard(AppController *app, QWidget *parent = nullptr);
    ~AgentCard() override;

    void setSlot(const Slot &slot, const CardContext &ctx);
    // The first card of the board carries the tours' keys.
    void setFirst(bool first);
    // Drops what the parts were built from, so the next setSlot rebuilds them (language switch).
    void invalidate();

    qint64 slotId() const { return m_slot.id(); }
    const Slot &slot() const { return m_slot; }
    // The card's buttons by action key, in their order.
    QList<AppButton *> buttons() const { return m_buttons; }
    AppButton *button(const QString &key) const;
    QList<PillBadge *> badges() const;
    QString usageText() const;
    bool usageBarShown() const;
    double usageBarValue() const;
    QString summaryText() const;
    // How often each part was built (tests check that a push rebuilds only what changed).
    int partBuilds() const { return m_partBuilds; }

    // The height the card takes at width w: what it shows now plus the room its badges and
    // buttons would need in the tallest of the task states, so that a change of task state
    // keeps the card's height and never moves the cards around it.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void buildHeader();
    void buildBadges();
    void buildUsage();
    void buildButtons();
    void syncBusy();
    void attachTourKeys();
    void press(const QString &key);
    int taskStateReserve(int w) const;

    QPointer<AppController> m_app;
    Slot m_slot;
    CardContext m_ctx;
    bool m_hasSlot = false;
    bool m_first = false;
    bool m_approvedFrame = false;
    int m_partBuilds = 0;

    QString m_headerKey, m_badgeKey, m_seatKey, m_usageKey, m_buttonKey;
    std::optional<QString> m_summaryKey;

    QWidget *m_header;
    QHBoxLayout *m_headerRow;
    Avatar *m_avatar = nullptr;
    ThemedLabel *m_name;
    ThemedLabel *m_sub;
    PillBadge *m_conn = nullptr;
    QWidget *m_badgeRow;
    FlowLayout *m_badgeFlow;
    ThemedLabel *m_seat;
    QWidget *m_usage;
    ThemedLabel *m_usageText;
    UsageBar *m_usageBar;
    QWidget *m_summaryBox;
    RichMd *m_summary;
    QWidget *m_buttonRow;
    FlowLayout *m_buttonFlow;
    QList<AppButton *> m_buttons;
    QList<QString> m_buttonKeys;
    QList<bool> m_buttonEnabled;
    // taskStateReserve's last answer and the width it was for (-1: none).
    mutable int m_reserveWidth = -1;
    mutable int m_reserve = 0;
};

} // namespace team
