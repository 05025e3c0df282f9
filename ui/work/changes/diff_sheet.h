#pragma once

// The bottom sheet of a narrow window: a file's diff sliding up from the bottom edge over the
// window, 85 % of its height. A click beside it, Escape or a drag down closes it, and the
// keyboard focus goes back to where it was.

#include "core/model/app_types.h"
#include "ui/kit/anim.h"

#include <QPointer>
#include <QWidget>

class AppController;
class ChangedFile;
class DiffPane;

class DiffSheet : public QWidget
{
    Q_OBJECT
public:
    static DiffSheet *open(QWidget *context, AppController *app, const ChangedFile &file);

    DiffPane *pane() const { return m_pane; }
    QWidget *panel() const { return m_panel; }
    // Slides down and goes.
    void dismiss();
    bool closing() const { return m_closing; }

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    DiffSheet(QWidget *layer, AppController *app, const ChangedFile &file);
    void place();

    QWidget *m_panel;
    DiffPane *m_pane;
    AnimatedValue m_t;
    QPointer<QWidget> m_focusBefore;
    bool m_closing = false;
    bool m_dragging = false;
    int m_dragStart = 0;
    int m_dragOffset = 0;
};
