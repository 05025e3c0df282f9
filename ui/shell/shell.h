#pragma once

#include "core/model/app_types.h"
#include "ui/kit/anim.h"
#include "ui/kit/frame_controls.h"
#include "ui/onboarding/tour_app_shell.h"
#include "ui/onboarding/tour_controller.h"
#include "ui/onboarding/tour_overlay.h"
#include "ui/shell/sync_key.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class AppController;
class LeftPane;
class QStackedWidget;
class RightPane;
class TopBar;

// The frame's layout rules, kept apart so they can be checked as tables.
namespace ShellLayout {
inline constexpr int narrowBelow = 900;
inline constexpr double leftDefault = 270, rightDefault = 400;
inline constexpr double leftMin = 200, leftMax = 480;
inline constexpr double rightMin = 280, rightMax = 900;
inline constexpr int leftDrawerWidth = 320, rightDrawerWidth = 420;
// A window narrower than 900 logical pixels uses the narrow layout; exactly 900 is wide.
bool isNarrow(int windowWidth);
double clampLeft(double width);
double clampRight(double width);
} // namespace ShellLayout

// The draggable strip between two panes: 5 wide, a hairline that turns into a 2-pixel accent
// line while hovered or dragged.
class Resizer : public QWidget {
    Q_OBJECT
public:
    explicit Resizer(QWidget *parent = nullptr);
    // A drag reports the pointer's horizontal offset from where it was pressed, so a pane that
    // stopped at its limit follows the pointer again as soon as it comes back.
    std::function<void()> onDragStart;
    std::function<void(double offset)> onDrag;
    std::function<void()> onDragEnd;
    bool hovered() const { return m_hover; }
    bool dragging() const { return m_dragging; }

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;

private:
    void sync();
    bool m_hover = false;
    bool m_dragging = false;
    double m_startX = 0;
    double m_lastOffset = 0;
    AnimatedValue m_emphasis;
};

// A slide-in drawer of the narrow layout over a dimmed window; a tap beside it or Escape closes it.
class Drawer : public QWidget {
    Q_OBJECT
public:
    Drawer(bool left, int panelWidth, QWidget *parent);
    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }
    void open();
    void close();
    bool isOpen() const { return m_open; }
    QRect panelRect() const;

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void keyPressEvent(QKeyEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    void place();
    bool m_left;
    int m_width;
    bool m_open = false;
    QWidget *m_panel;
    QPointer<QWidget> m_content;
    AnimatedValue m_t;
};

// The right pane: the Preview and Team tabs above their bodies.
class RightPane : public QWidget {
    Q_OBJECT
public:
    explicit RightPane(AppController *app, QWidget *parent = nullptr);
    std::function<void(const QString &tab)> onTab;
    void setTab(const QString &tab);
    QString tab() const { return m_tab; }
    void sync();
    // The Team tab's label: "Team", two spaces and the number of live slots.
    QString teamLabel() const;
    QWidget *tabWidget(const QString &id) const;
    QWidget *currentBody() const;
    // The keyboard goes into the pane: the shown body's first control, else the selected tab.
    void focusBody();
    // The Team tab's roster; null until that tab has been shown.
    QWidget *teamBody() const { return m_team; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QPointer<AppController> m_app;
    SyncKey m_seen;
    QString m_tab = QStringLiteral("preview");
    class PaneTab *m_previewTab;
    class PaneTab *m_teamTab;
    QStackedWidget *m_body;
    QWidget *m_preview;
    QWidget *m_team = nullptr;
};

// The workspace: the top bar over the left pane, the session centre and the right pane, with
// resizable and collapsible side panes, drawers on narrow windows and the frame's shortcuts.
// It lives while the controller has a state and updates in place on every change.
class Shell : public QWidget {
    Q_OBJECT
public:
    explicit Shell(AppController *app, QWidget *parent = nullptr);
    ~Shell() override;

    // Shows or hides a side pane: wide layout flips and stores the flag, narrow opens the drawer.
    void toggle(bool left);
    // The shortcuts' actions (Ctrl+B, Ctrl+J, Ctrl+K).
    void openPicker();
    // Ctrl+PgDown / Ctrl+Tab (+1) and Ctrl+PgUp / Ctrl+Shift+Tab (-1): the next or previous tab
    // of the session centre, wrapping around.
    void stepTab(int delta);
    // F6 (+1) and Shift+F6 (-1): the keyboard goes to the next or previous pane that is shown,
    // of the sessions pane, the centre and the right pane.
    void cyclePane(int delta);
    // The keyboard goes to the centre's work: the composer on the chat tab, else the first
    // control of the tab's view.
    void focusWork();
    // After a session was picked: the focus goes to its work once its state is shown.
    void focusWorkOf(const QString &sessionId);

    bool narrow() const { return m_narrow; }
    double leftWidth() const { return m_leftW; }
    double rightWidth() const { return m_rightW; }
    bool leftOpen() const { return m_leftOpen; }
    bool rightOpen() const { return m_rightOpen; }
    QString rightTab() const { return m_rightTab; }
    bool sessionsOpen() const { return m_sessionsOpen; }

    TopBar *topBar() const { return m_topBar; }
    LeftPane *leftPane() const { return m_left; }
    RightPane *rightPane() const { return m_right; }
    QWidget *centre() const { return m_centre; }
    Resizer *leftResizer() const { return m_leftResizer; }
    Resizer *rightResizer() const { return m_rightResizer; }
    Drawer *leftDrawer() const { return m_leftDrawer; }
    Drawer *rightDrawer() const { return m_rightDrawer; }
    TourController *tours() const { return m_tours; }

protected:
    void resizeEvent(QResizeEvent *) override;
    void showEvent(QShowEvent *) override;
    bool eventFilter(QObject *o, QEvent *e) override;
    void paintEvent(QPaintEvent *) override;

private:
    void build();
    void onChanged(Changes what);
    void applyLayout();
    void placeBody();
    void storeFlag(const QString &key, bool value);
    void storeNumber(const QString &key, double value);
    void focusPane(QWidget *pane);

    QPointer<AppController> m_app;
    double m_leftW = ShellLayout::leftDefault;
    double m_rightW = ShellLayout::rightDefault;
    double m_dragStartW = 0;
    bool m_leftOpen = true;
    bool m_rightOpen = true;
    std::optional<QString> m_lastDiffPath;
    QString m_rightTab = QStringLiteral("preview");
    bool m_sessionsOpen = true;
    bool m_narrow = false;
    bool m_layoutApplied = false;
    bool m_building = false;
    bool m_rebuild = false;
    bool m_focusTaken = false;
    // The session whose work takes the focus when its state arrives (a pick is on its way).
    QString m_focusOnArrival;

    TopBar *m_topBar;
    QWidget *m_body;
    LeftPane *m_left;
    RightPane *m_right;
    QWidget *m_centre;
    Resizer *m_leftResizer;
    Resizer *m_rightResizer;
    Drawer *m_leftDrawer;
    Drawer *m_rightDrawer;
    std::unique_ptr<ControllerTourShell> m_tourShell;
    TourController *m_tours = nullptr;
};
