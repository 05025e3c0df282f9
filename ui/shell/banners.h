#pragma once

#include "ui/shell/centre_logic.h"
#include "ui/kit/anim.h"
#include "ui/kit/widgets.h"

#include <QList>
#include <QPointer>

class AppController;
class PressGuard;
class QLabel;
class QVBoxLayout;

// One banner: a tinted box with a bold title, an optional hint line and its buttons.
class BannerView : public ThemedWidget {
    Q_OBJECT
public:
    BannerView(AppController *app, const centre::Banner &banner, QWidget *parent = nullptr);
    centre::BannerKind kind() const { return m_banner.kind; }
    const centre::Banner &banner() const { return m_banner; }
    // Takes new contents of the same kind; touches only what differs.
    void setBanner(const centre::Banner &banner);
    QLabel *titleLabel() const { return m_title; }
    QLabel *textLabel() const { return m_text; }
    QList<AppButton *> buttons() const { return m_buttons; }
    // Whether the actions stand under the text (the row is too narrow for both side by side).
    bool actionsWrapped() const { return m_wrapped; }
    // Below this width of the text column the actions move under it.
    static constexpr int minTextWidth = 260;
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
    bool m_wrapped = false;
    QLabel *m_title;
    QLabel *m_text;
    QList<AppButton *> m_buttons;
};

// The banners between the session bar and the tab strip, kept by kind so that a banner
// that stays across pushes keeps its widget (and any hover or focus on its buttons).
class BannerStack : public QWidget {
    Q_OBJECT
public:
    explicit BannerStack(AppController *app, QWidget *parent = nullptr);
    void setBanners(const QList<centre::Banner> &banners);
    QList<BannerView *> views() const { return m_views; }
    // A banner coming or going changes the stack's height over this time, so the tabs and
    // the terminal below glide instead of jumping under the pointer.
    static constexpr int heightMs = 180;
    bool animating() const { return m_height.animating(); }

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void glideTo(int from, int target);
    // While the height glides the banners keep their own height and the stack uncovers them
    // (the layout would squeeze their texts into the height shown so far).
    void placeWhole();
    QPointer<AppController> m_app;
    QVBoxLayout *m_layout;
    QList<BannerView *> m_views;
    AnimatedValue m_height;
};

// The colour of a centre tone.
QColor toneColor(centre::Tone tone);
