/*
 * Builds a fixed widget tree in one constructor: theme first, then the layouts from top to bottom,
 * and last the tour keys, once the widgets they point to exist. After that the object is driven
 * through its public fields and selectTab, while the TourShell overrides hand those fields to the
 * tours. Opening the wizard is only recorded; its closing callback is kept until the test calls
 * it.
 */
#pragma once

// A stand-in for the workspace window until the real one exists: a top bar, a session list, a
// session centre with its bar, tab strip, one page per tab and the composer, and a right pane,
// each carrying the tour key the real control will carry. It also answers the tours' questions
// about the shell from fields the test sets.

#include "ui/onboarding/style_tour.h"
#include "ui/onboarding/tour_controller.h"
#include "ui/kit/tour_keys.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

// A flat panel painted in a shade of the window colour, with a thin divider.
class Panel : public QWidget {
public:
    // The shade is a percentage that paintEvent adds to 100, so a larger number stands out more
    // from the window colour.
    explicit Panel(int shade, QWidget *parent = nullptr) : QWidget(parent), shadeBy(shade) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QColor base = palette().color(QPalette::Window);
        const bool dark = TourStyle::isDark();
        // Dark themes lighten the base and light themes darken it by half as much: shade 12 gives
        // lighter(112) or darker(106).
        p.fillRect(rect(), dark ? base.lighter(100 + shadeBy) : base.darker(100 + shadeBy / 2));
        p.setPen(TourStyle::withAlpha(TourStyle::accent(dark), 0.25));
        // A one-pixel outline is drawn one pixel past the rectangle's width and height. Without
        // the -1 the right and bottom edges would fall outside the widget.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }

private:
    int shadeBy;
};

// Needs a live QApplication, since the theme is applied to qApp. The mode is set before it is
// applied.
inline void applyTheme(bool dark)
{
    ThemeManager::instance().setDark(dark);
    ThemeManager::instance().applyTo(qApp);
}

class StandInWorkspace : public QWidget, public TourShell {
public:
    // The shell's answers, set by the test.
    bool local = false;
    bool session = true;
    // Writing this field changes only what currentTab reports. Use selectTab to switch the visible
    // page as well.
    QString tab = QStringLiteral("chat");
    // A one-time request: takeToursReset clears it when read.
    bool resetRequested = false;
    // The setup wizard: opened count and the pending close.
    int wizardOpened = 0;
    // Empty until showSetupWizard has run, and calling an empty std::function throws. A test calls
    // it to act out the user closing the wizard.
    std::function<void()> closeWizard;
    // Optional hook that runs at the end of showSetupWizard, when closeWizard is already set.
    std::function<void()> onWizardOpened;

    QWidget *topBar;
    QLabel *planMeter;
    QPushButton *settings;
    QListWidget *sidebar;
    QWidget *sessionBar;
    QTabBar *tabs;
    QStackedWidget *pages;
    QWidget *composer;
    QWidget *preview;
    QPushButton *newTeam;
    QScrollArea *planScroll;
    QWidget *planList;
    QWidget *planAdd;
    QWidget *kbList;
    QWidget *kbAdd;

    explicit StandInWorkspace(bool dark = true)
    {
        applyTheme(dark);
        setAutoFillBackground(true);
        resize(1180, 760);
        auto *col = new QVBoxLayout(this);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);

        // Created without a parent, like most widgets here. Adding it to a layout that is
        // installed on a widget gives it its parent, and with that its owner.
        topBar = new Panel(12);
        topBar->setFixedHeight(48);
        auto *top = new QHBoxLayout(topBar);
        top->setContentsMargins(16, 6, 12, 6);
        auto *brand = new QLabel(QStringLiteral("Velquora"));
        QFont bf = TourStyle::titleFont(18);
        brand->setFont(bf);
        top->addWidget(brand);
        top->addStretch(1);
        planMeter = new QLabel(QStringLiteral("Claude 42 %   ·   Codex 17 %"));
        top->addWidget(planMeter);
        settings = new QPushButton(QStringLiteral("Settings"));
        top->addWidget(settings);
        col->addWidget(topBar);

        // This layout has no widget yet, so what is added to it gets a parent only when col takes
        // the row at the end of the tree. The same holds for centre, which row takes.
        auto *row = new QHBoxLayout;
        row->setSpacing(0);
        sidebar = new QListWidget;
        sidebar->setFixedWidth(270);
        // The separator dot is not ASCII, so these strings are read as UTF-8; the button and tab
        // labels below are plain ASCII.
        for (const char *s : {"paper-review · active", "data-pipeline · active", "thesis-ch3 · paused",
                              "grant-draft · archived"})
            sidebar->addItem(QString::fromUtf8(s));
        row->addWidget(sidebar);

        auto *centre = new QVBoxLayout;
        centre->setSpacing(0);
        sessionBar = new Panel(6);
        sessionBar->setFixedHeight(52);
        auto *sb = new QHBoxLayout(sessionBar);
        sb->setContentsMargins(16, 8, 16, 8);
        sb->addWidget(new QLabel(QStringLiteral("paper-review  ·  4 agents  ·  working")));
        sb->addStretch(1);
        for (const char *b : {"Pause all", "Raise hand", "Add agent"})
            sb->addWidget(new QPushButton(QString::fromLatin1(b)));
        centre->addWidget(sessionBar);

        tabs = new QTabBar;
        tabs->setDrawBase(false);
        tabs->setExpanding(false);
        for (const char *t : {"Chat", "Activity", "Changes", "Terminal", "Agents", "Plan", "Reviews",
                              "Knowledge", "Locks", "Usage"})
            tabs->addTab(QString::fromLatin1(t));
        centre->addWidget(tabs);

        // The order of the addWidget calls fixes the indexes selectTab relies on: 0 chat, 1 plan,
        // 2 knowledge. A page inserted between them would shift the later ones.
        pages = new QStackedWidget;
        auto *chatPage = new QListWidget;
        for (const char *m : {"Analyst → all: I read the draft; section 3 needs the new figures.",
                              "Reviewer → Analyst: agreed, but check the caption of figure 4.",
                              "You → all: please wrap up section 3 first."})
            chatPage->addItem(QString::fromUtf8(m));
        pages->addWidget(chatPage);

        planScroll = new QScrollArea;
        planScroll->setWidgetResizable(true);
        auto *planBody = new QWidget;
        auto *pl = new QVBoxLayout(planBody);
        auto *filler = new QWidget;
        // The window is 760 high, and the top bar, session bar and composer take 196 of it. A 900
        // filler therefore pushes the plan list below the visible area, and a tour has to scroll
        // to reach it.
        filler->setMinimumHeight(900);
        pl->addWidget(filler);
        planList = new Panel(10);
        planList->setMinimumHeight(160);
        pl->addWidget(planList);
        planAdd = new Panel(10);
        planAdd->setMinimumHeight(80);
        pl->addWidget(planAdd);
        auto *tail = new QWidget;
        // Room below the last target lets the scroll area bring planAdd well up into view instead
        // of stopping with it at the bottom edge.
        tail->setMinimumHeight(900);
        pl->addWidget(tail);
        planScroll->setWidget(planBody);
        pages->addWidget(planScroll);

        auto *kbPage = new QWidget;
        auto *kl = new QVBoxLayout(kbPage);
        kbList = new Panel(10);
        kbList->setMinimumHeight(200);
        kbAdd = new Panel(10);
        kbAdd->setMinimumHeight(80);
        kl->addWidget(kbList);
        kl->addWidget(kbAdd);
        kl->addStretch(1);
        pages->addWidget(kbPage);
        centre->addWidget(pages, 1);

        composer = new Panel(8);
        composer->setFixedHeight(96);
        auto *cl = new QHBoxLayout(composer);
        cl->setContentsMargins(16, 12, 16, 12);
        auto *input = new QLineEdit;
        input->setPlaceholderText(QStringLiteral("Write to the team…"));
        cl->addWidget(input, 1);
        cl->addWidget(new QPushButton(QStringLiteral("Send")));
        centre->addWidget(composer);

        newTeam = new QPushButton(QStringLiteral("New Team"));
        // Hidden at first, yet its key is attached below, so a tour can meet a target that exists
        // but is not visible. A test shows it when needed.
        newTeam->hide();
        centre->addWidget(newTeam);
        row->addLayout(centre, 1);

        preview = new Panel(4);
        preview->setFixedWidth(300);
        auto *pv = new QVBoxLayout(preview);
        pv->addWidget(new QLabel(QStringLiteral("Preview")));
        pv->addStretch(1);
        row->addWidget(preview);
        col->addLayout(row, 1);

        TourKeys::planMeter.attach(planMeter);
        TourKeys::settings.attach(settings);
        TourKeys::sidebar.attach(sidebar);
        TourKeys::sessionBar.attach(sessionBar);
        TourKeys::tabs.attach(tabs);
        TourKeys::composer.attach(composer);
        TourKeys::preview.attach(preview);
        TourKeys::newTeam.attach(newTeam);
        // The chat list has no field of its own, so this key is the direct handle to it.
        TourKeys::chatList.attach(chatPage);
        TourKeys::planList.attach(planList);
        TourKeys::planAdd.attach(planAdd);
        TourKeys::kbList.attach(kbList);
        TourKeys::kbAdd.attach(kbAdd);
    }

    // Selects a main tab as the real tab strip would.
    void selectTab(const QString &id)
    {
        // The id is stored whatever it is, and ids without a page of their own show the chat page:
        // "usage" is reported by currentTab while page 0 is visible.
        tab = id;
        if (id == QLatin1String("plan"))
            pages->setCurrentIndex(1);
        else if (id == QLatin1String("knowledge"))
            pages->setCurrentIndex(2);
        else
            pages->setCurrentIndex(0);
    }

    bool isLocalMode() const override { return local; }
    bool hasSession() const override { return session; }
    QString currentTab() const override { return tab; }
    bool takeToursReset() override
    {
        // Copied before clearing, so one request yields true once and then false until the test
        // sets it again.
        const bool r = resetRequested;
        resetRequested = false;
        return r;
    }
    void showSetupWizard(std::function<void()> closed) override
    {
        ++wizardOpened;
        // Stored before the hook runs, so a test's hook may call closeWizard at once and close the
        // wizard while it is still being opened.
        closeWizard = std::move(closed);
        if (onWizardOpened)
            onWizardOpened();
    }
};
