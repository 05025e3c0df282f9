#pragma once

#include "ui/shell/centre_logic.h"
#include "ui/kit/anim.h"
#include "ui/kit/widgets.h"

#include <QList>

#include <functional>
#include <optional>
#include <QPointer>

class AppController;
class ElideLine;
class PressGuard;
class QBoxLayout;
class QLabel;
class QVBoxLayout;

// One banner: a tinted box with a bold title, an optional hint line and its buttons.
class BannerView : public ThemedWidget {
    Q_OBJECT
public:
    // Whole: title, text and buttons. Folded: one line (the title cut with "…", the buttons when
    // they fit beside it) with a chevron that opens it. Line: the same line without buttons.
    // Opened: whole, with a chevron that folds it.
    enum class Fold { Whole, Folded, Line, Opened };
    // Where the buttons stand: beside the text, under it in a row, under it one per line (a row
    // would be wider than the banner), or away (a folded line has no room for them).
    enum class Actions { Beside, Under, Stacked, Hidden };

    BannerView(AppController *app, const centre::Banner &banner, QWidget *parent = nullptr);
    centre::BannerKind kind() const { return m_banner.kind; }
    const centre::Banner &banner() const { return m_banner; }
    // Takes new contents of the same kind; touches only what differs. Answers whether its
    // texts changed.
    bool setBanner(const centre::Banner &banner);
    QLabel *titleLabel() const { return m_title; }
    QLabel *textLabel() const { return m_text; }
    QList<AppButton *> buttons() const { return m_buttons; }
    // Whether the actions stand under the text (the row is too narrow for both side by side).
    bool actionsWrapped() const { return m_place == Actions::Under || m_place == Actions::Stacked; }
    Actions actionsPlace() const { return m_place; }
    // Below this width of the text column the actions move under it.
    static constexpr int minTextWidth = 260;
    // A folded line keeps its buttons only when its title still gets this much.
    static constexpr int minFoldedTitle = 120;
    Fold fold() const { return m_fold; }
    // Folds or unfolds, laid out for the given width.
    void setFold(Fold fold, int width);
    ElideLine *foldedTitle() const { return m_foldTitle; }
    AppButton *foldToggle() const { return m_toggle; }
    // The chevron was pressed: the stack opens or folds this banner.
    std::function<void()> onToggle;
    // A release the banner asked for is on its way, or answered while the banner still stands:
    // its buttons stay off until the push that takes the banner away.
    bool answering() const { return m_answer != Answer::None; }
    PressGuard *pressGuard() const { return m_guard; }

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    enum class Answer { None, Sending, Answered };
    void arrange(int width);
    Actions placeFor(Fold fold, int width) const;
    void placeActions(Actions place);
    void relayoutNow();
    int actionsRowWidth() const;
    void restyle();
    void act(centre::BannerAction action, const QString &sid);
    void setAnswer(Answer answer);
    QPointer<AppController> m_app;
    Answer m_answer = Answer::None;
    quint64 m_answeredAt = 0;   // the state revision when the answer came
    QString m_pressedSid;        // the session on screen when the press began
    PressGuard *m_guard = nullptr;
    centre::Banner m_banner;
    QWidget *m_box;
    class QGridLayout *m_grid = nullptr;
    QWidget *m_actions = nullptr;
    QBoxLayout *m_actionRow = nullptr;
    Actions m_place = Actions::Beside;
    Fold m_fold = Fold::Whole;
    QLabel *m_title;
    QLabel *m_text;
    ElideLine *m_foldTitle;
    AppButton *m_toggle;
    QList<AppButton *> m_buttons;
};

// The banners between the session bar and the tab strip, kept by kind so that a banner
// that stays across pushes keeps its widget (and any hover or focus on its buttons).
class BannerStack : public QWidget {
    Q_OBJECT
public:
    explicit BannerStack(AppController *app, QWidget *parent = nullptr);
    // Shows these banners. While a mouse button is held down the change waits for its release:
    // nothing below moves under a pointer that is pressing it. Offline, the buttons of every
    // banner but the connection's own are off (what they ask for needs the backend).
    void setBanners(const QList<centre::Banner> &banners, bool online = true);
    QList<BannerView *> views() const { return m_views; }
    // Banners waiting for a held mouse button to be let go.
    bool deferred() const { return m_deferred.has_value(); }
    // The most height the banners may take together (a third of the centre's): past it every
    // banner folds into one line but the one the person opened.
    void setHeightBudget(int height);
    int heightBudget() const { return m_budget; }
    // The height the banners take at this width as they are folded now, margins included.
    int contentHeight(int width) const;
    // A banner coming or going changes the stack's height over this time, so the tabs and
    // the terminal below glide instead of jumping under the pointer.
    static constexpr int heightMs = 180;
    bool animating() const { return m_height.animating(); }

Q_SIGNALS:
    // The stack's height is about to change because banners came or went.
    void heightMoving();

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void apply(const QList<centre::Banner> &banners, bool online);
    // Folds the banners, or opens them all, for the budget at the stack's width.
    void refold();
    void toggle(centre::BannerKind kind);
    void glideTo(int from, int target);
    // While the height glides the banners keep their own height and the stack uncovers them
    // (the layout would squeeze their texts into the height shown so far).
    void placeWhole();
    QPointer<AppController> m_app;
    QVBoxLayout *m_layout;
    QList<BannerView *> m_views;
    AnimatedValue m_height;
    int m_budget = QWIDGETSIZE_MAX;
    std::optional<centre::BannerKind> m_opened;   // the folded banner the person opened
    struct Pending {
        QList<centre::Banner> banners;
        bool online;
    };
    std::optional<Pending> m_deferred;
};

// The colour of a centre tone.
QColor toneColor(centre::Tone tone);
