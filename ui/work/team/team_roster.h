#pragma once

#include "core/model/records_team.h"
#include "ui/kit/widgets.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <optional>

class AppController;
class QHBoxLayout;
class AppButton;
class EmptyNote;
class GlassDropdownButton;
class QGraphicsOpacityEffect;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class ThemedLabel;

namespace team {

// Up to two lines of plain text, the second cut with an ellipsis.
class ClampedText : public QWidget
{
    Q_OBJECT
public:
    ClampedText(double pixelSize, QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const { return m_text; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }
    // The lines as painted at width w (the last one elided).
    QStringList linesFor(int w) const;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_text;
    QFont m_font;
    // The heights last asked for, by width: layouts ask at the width they give and at the one
    // the hint implies, and laying the text out again for each would cost every row of the list
    // on each relayout.
    struct Measured {
        int width = -1;
        int height = 0;
    };
    mutable Measured m_measured[2];
};

// One agent of the roster: avatar, name and role, the state line and the "···" menu. Kept
// across pushes and updated in place.
class RosterRow : public QWidget
{
    Q_OBJECT
public:
    RosterRow(AppController *app, QWidget *parent = nullptr);
    void setSlot(const Slot &slot, const QString &sid, const std::optional<QString> &summary);
    void invalidate()
    {
        m_key.clear();
        m_menuKey.clear();
    }
    const Slot &slot() const { return m_slot; }
    qint64 slotId() const { return m_slot.id(); }
    GlassDropdownButton *menuButton() const { return m_menu; }
    QString titleText() const;
    QString subtitleText() const;
    bool dimmed() const;
    int builds() const { return m_builds; }
    // Opens the "···" menu for the slot and session shown now (what a click on it does).
    void openMenu();
    // A tap on the row: message the agent, except a released one.
    void tap();

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;
    void focusInEvent(QFocusEvent *) override;
    void focusOutEvent(QFocusEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void keyPressEvent(QKeyEvent *) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void capture();

    QPointer<AppController> m_app;
    Slot m_slot;
    QString m_sid;
    std::optional<QString> m_summary;
    QString m_key;
    QString m_avatarKey;
    QString m_menuKey;
    int m_builds = 0;
    bool m_hover = false;
    bool m_keyFocus = false;
    QHBoxLayout *m_row;
    Avatar *m_avatar = nullptr;
    ThemedLabel *m_name;
    ThemedLabel *m_role;
    ClampedText *m_subtitle;
    GlassDropdownButton *m_menu;
    QGraphicsOpacityEffect *m_fade = nullptr;
    // What the open menu acts on: taken when it opened.
    Slot m_menuSlot;
    QString m_menuSid;
};

} // namespace team

// The right pane's Team tab: the session's agents, connected first and released last, each with
// its menu of actions. Rows are kept by slot id and update in place; a push that leaves the
// shown slots unchanged does no work and the one-second tick does none.
class TeamRoster : public QWidget
{
    Q_OBJECT
public:
    explicit TeamRoster(AppController *app, QWidget *parent = nullptr);

    QList<team::RosterRow *> rows() const { return m_order; }
    team::RosterRow *row(qint64 slotId) const { return m_rows.value(slotId); }
    int rowsCreated() const { return m_created; }
    EmptyNote *noSessionNote() const { return m_noSession; }
    EmptyNote *noAgentsNote() const { return m_noAgents; }
    AppButton *addButton() const { return m_add; }
    QWidget *currentPage() const;

private:
    void sync(bool force);
    void clearRows();

    QPointer<AppController> m_app;
    QStackedWidget *m_stack;
    EmptyNote *m_noSession;
    EmptyNote *m_noAgents;
    AppButton *m_add;
    QScrollArea *m_scroll;
    QWidget *m_list;
    QVBoxLayout *m_listLayout;
    QHash<qint64, team::RosterRow *> m_rows;
    QList<team::RosterRow *> m_order;
    // The sections the roster shows, as last synced: a push that changes neither costs nothing.
    quint64 m_seenSlots = ~quint64(0), m_seenSession = ~quint64(0);
    int m_syncs = 0;

public:
    // Times the rows were reconciled with the state (for tests).
    int syncs() const { return m_syncs; }
    QString m_lang;
    int m_created = 0;
};
