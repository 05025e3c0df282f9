#pragma once

#include "ui/kit/clock.h"
#include "ui/onboarding/tour_contents.h"
#include "ui/onboarding/tour_placement.h"
#include "ui/kit/widgets.h"

#include <QAbstractButton>
#include <QImage>
#include <QWidget>

class QLabel;
class SpacedLabel;



// The card of one tour step: progress diamonds and counter, icon and title, body, and the
// Skip / Back / Next buttons. Its outline carries a pointer towards the highlighted control.
class TourCard : public QWidget {
    Q_OBJECT
public:
    // Room around the card's own rectangle for the pointer and the shadow.
    static constexpr int margin = 20;

    TourCard(Clock &clock, QWidget *parent);

    void setStep(int index, int count, const TourStep &step);
    void setPointer(TourPointer side, double at);
    // The height of the card itself (without the margin) at the fixed card width.
    int cardHeight() const;
    // Places the card's own rectangle (the widget grows by the margin around it).
    void placeCard(const QRectF &cardRect);

    int index() const { return current; }
    int count() const { return total; }
    QString counterText() const;
    QString titleText() const;
    // The body: plain text with a line height of 1.7 times its font's size.
    SpacedLabel *bodyLabel() const { return body; }
    QAbstractButton *nextButton() const { return next; }
    QAbstractButton *backButton() const { return back; }
    QAbstractButton *skipButton() const { return skip; }
    QAbstractButton *closeButton() const { return close; }

    // Values that move with time (the progress diamonds) are read on each frame.
    void tick();
    // Whether the diamonds have finished moving to the current step.
    bool atRest() const;

Q_SIGNALS:
    void nextRequested();
    void backRequested();
    void skipRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QPainterPath outline() const;
    void applyTheme();

    Clock &clock;
    int current = 0;
    int previous = 0;
    int total = 0;
    qint64 changedAt = 0;
    TourPointer pointer = TourPointer::Up;
    double pointerAt = 40;

    QWidget *diamonds;
    QLabel *counter;
    QAbstractButton *close;
    QWidget *iconBadge;
    QLabel *title;
    SpacedLabel *body;
    AppButton *skip;
    AppButton *back;
    AppButton *next;
    QString icon;

    QImage shadowCache;
    QSize shadowFor;
    TourPointer shadowPointer = TourPointer::Up;
    double shadowAt = -1;
    bool shadowDark = false;

    friend class TourDiamonds;
    friend class TourIconBadge;
};
