#pragma once

#include "ui/kit/dropdown.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class AppController;
class QHBoxLayout;
class QScrollArea;
class QStackedLayout;
class QStackedWidget;
class Slot;
class TermSession;
class TerminalView;

// The view of the main tab "terminal": a row of tabs over the open terminal sessions, the
// selected one in a terminal view, and the control that starts a new terminal in the project
// folder or in an agent's own workspace. The sessions and the selected index belong to the
// controller; the panel only shows them and calls openTerminal, closeTerminal and
// setActiveTerminal. Each session keeps one view while both exist, so switching tabs keeps the
// view's scroll position and selection as well as the shell.
class TerminalPanel : public QWidget {
    Q_OBJECT
public:
    explicit TerminalPanel(AppController *app, QWidget *parent = nullptr);
    ~TerminalPanel() override;

    // The entries of the new-terminal menu: the project folder (no value), then each slot with
    // a workspace of its own, in state order, valued by its id.
    static QList<GlassDropdownItem> targets(const QList<Slot> &slots);
    // Whether any slot has a workspace of its own (the new-terminal control is then a menu).
    static bool withWorkspaces(const QList<Slot> &slots);
    // The index shown for a stored selection: clamped to the list, which the controller's
    // own index is not.
    static int shownIndex(int active, int count);

    // The space around is moving: the terminals keep their columns and rows until it has stood
    // still for a moment (TerminalView::holdFit).
    void holdFit();

    // What is on screen, for the shell and for tests.
    bool showsEmptyNote() const;
    TermSession *shownSession() const;
    TerminalView *shownView() const;
    QWidget *newTerminalControl() const; // the control in view (big or small form)
    QList<QWidget *> tabs() const;
    QWidget *body() const { return body_; }

protected:
    void showEvent(QShowEvent *e) override;

private:
    void sync();
    void rebuildTabs();
    void rebuildNewControls();
    void applyTheme();
    QWidget *makeNewControl(bool big);
    TerminalView *viewFor(TermSession *session);

    QPointer<AppController> app_;
    QStackedLayout *pages_ = nullptr;
    QWidget *emptyPage_ = nullptr;
    QWidget *emptyActionHost_ = nullptr;
    QWidget *termPage_ = nullptr;
    QScrollArea *tabScroll_ = nullptr;
    QWidget *tabRow_ = nullptr;
    QHBoxLayout *tabLayout_ = nullptr;
    QWidget *smallHost_ = nullptr;
    QWidget *body_ = nullptr;
    QStackedWidget *views_ = nullptr;
    QPointer<QWidget> bigControl_;
    QPointer<QWidget> smallControl_;
    QList<QWidget *> tabs_;
    QHash<TermSession *, TerminalView *> viewBySession_;
    QString controlsSignature_; // the targets the new-terminal controls were built for
    QString tabsSignature_; // the sessions, titles, ended flags and selection the tabs show
    QPointer<TermSession> lastShown_;
};
