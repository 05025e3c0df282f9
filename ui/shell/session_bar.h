#pragma once

#include <functional>

#include "ui/shell/centre_logic.h"
#include "ui/kit/widgets.h"

#include <QPointer>
#include <QString>


class AppController;
class DashboardState;
class GlassDropdownButton;
class QScrollArea;
class Session;

// One line of text painted with an ellipsis when it does not fit.
class ElideLine : public ThemedWidget {
    Q_OBJECT
public:
    enum class Role { Title, Hint, Strong };
    ElideLine(Role role, QWidget *parent = nullptr);
    void setText(const QString &text);
    const QString &text() const { return m_text; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QFont font_() const;
    Role m_role;
    QString m_text;
};

// The face of the release menu: an outbox, the label (not when compact) and an expand mark.
class ReleaseFace : public ThemedWidget {
    Q_OBJECT
public:
    explicit ReleaseFace(QWidget *parent = nullptr);
    void setCompact(bool compact);
    bool compact() const { return m_compact; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    bool m_compact = false;
    bool m_narrow = false;
    bool m_sized = false;   // laid out at least once: its width means something
};

// The bar over the session: its name, three status badges, the project folder, and the
// session-wide buttons. It lays itself out compact (icon buttons) by its own width, and narrow
// when even then its badges would not fit whole beside the buttons: the badges take lines of
// their own under the name and the four buttons fold into the "···" menu.
class SessionBar : public ThemedWidget {
    Q_OBJECT
public:
    enum Button { Pause, Resume, Qa, AddAgent };

    explicit SessionBar(AppController *app, QWidget *parent = nullptr);

    // Shows the state's selected session; changes only what differs from what is shown.
    void sync(const DashboardState &state, const Session &session);
    // Re-reads every translated text (after a language switch).
    void retranslate();

    bool isCompact() const { return m_compact; }
    bool isNarrow() const { return m_narrow; }
    // Whether a bar of this width (compact or not by it) is narrow for the badges it shows now.
    bool narrowAt(int width) const;
    QSize minimumSizeHint() const override;
    ElideLine *title() const { return m_title; }
    ElideLine *hint() const { return m_hint; }
    PillBadge *statusBadge() const { return m_status; }
    PillBadge *gateBadge() const { return m_gate; }
    PillBadge *sandboxBadge() const { return m_sandbox; }
    AppButton *button(Button b) const { return m_buttons[b]; }
    GlassDropdownButton *releaseMenu() const { return m_release; }
    ReleaseFace *releaseFace() const { return m_releaseFace; }
    GlassDropdownButton *moreMenu() const { return m_more; }
    QScrollArea *badgeScroller() const { return m_badgeScroll; }
    // What a release entry runs, with the session the menu was built for and whether only the
    // approved agents go; the gate's release by default.
    std::function<void(const QString &sid, bool approvedOnly)> onRelease;

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    void applyCompact();
    // Compact and narrow by the bar's width.
    void relayout();
    void applyNarrow();
    void applyButtonTexts();
    void syncBadges();
    void syncRelease();
    void onButton(Button b, const QString &sid);
    void syncMoreMenu(const Session &session);

    QPointer<AppController> m_app;
    bool m_compact = false;
    bool m_narrow = false;
    bool m_sized = false;   // laid out at least once: its width means something

    // What the bar shows; the buttons act on these values.
    QString m_sid;
    QString m_statusWord;
    bool m_humanGate = false;
    bool m_confine = true;
    centre::BarControls m_controls;
    centre::ReleaseCounts m_counts;
    QByteArray m_sessionJson; // the session the more menu was built for
    QString m_projectDir;
    bool m_managed = false;

    ElideLine *m_title;
    ElideLine *m_hint;
    QScrollArea *m_badgeScroll;
    class QHBoxLayout *m_row;
    class QHBoxLayout *m_badgeRow;
    QWidget *m_badgeFlow;   // the badges' own lines while narrow
    PillBadge *m_status;
    PillBadge *m_gate;
    PillBadge *m_sandbox;
    AppButton *m_buttons[4];
    GlassDropdownButton *m_release;
    ReleaseFace *m_releaseFace;
    GlassDropdownButton *m_more;
};
