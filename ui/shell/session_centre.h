#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include "core/model/app_types.h"
#include "ui/shell/tab_strip.h"

class AppController;
class BannerStack;
class EmptyNote;
class QStackedLayout;
class QVBoxLayout;
class SessionBar;
class TabStrip;

// The middle of the workspace. While the state names a session: the session bar, the
// banners, the tab strip and the view of the selected tab, top to bottom; otherwise the
// welcome or a note that the broker is not running.
//
// It listens to the controller itself and updates in place: each part compares what it shows
// with the controller's revision counters and changes only what differs. Only the selected
// tab's view exists; opening a tab builds its view afresh.
class SessionCentre : public QWidget {
    Q_OBJECT
public:
    explicit SessionCentre(AppController *app, QWidget *parent = nullptr);

    // The view for a tab id (unknown ids get the chat's).
    static QWidget *createTabView(const QString &tab, AppController *app, QWidget *parent);

    // What the centre shows now.
    enum class Page { Empty, Welcome, BrokerDown, Session };
    Page page() const;
    SessionBar *bar() const { return m_bar; }
    BannerStack *banners() const { return m_banners; }
    TabStrip *tabStrip() const { return m_strip; }
    QWidget *tabView() const { return m_view; }
    const QString &viewTab() const { return m_viewTab; }
    // How often a tab view was built (for tests that pushes keep the view).
    int viewBuilds() const { return m_viewBuilds; }
    // The keyboard goes to the work of the tab shown: the composer's field on the chat tab,
    // else the view's first control, else the tab strip.
    void focusWork();

public Q_SLOTS:
    void sync();

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void showPage(QWidget *page);
    void syncSession();
    void ensureTabView();

    QPointer<AppController> m_app;
    QStackedLayout *m_pages;
    QWidget *m_empty;
    QWidget *m_welcome;
    EmptyNote *m_brokerNote;
    QWidget *m_sessionPage;
    SessionBar *m_bar;
    BannerStack *m_banners;
    TabStrip *m_strip;
    QWidget *m_viewHost;
    QVBoxLayout *m_viewLayout;
    QWidget *m_view = nullptr;
    QString m_viewTab;
    QString m_viewLang;
    int m_viewBuilds = 0;

    // The revisions the shown parts were built from, and the tabs as last handed to the strip.
    Revisions m_seen;
    QList<TabStripRow::Tab> m_tabs;
    bool m_synced = false;
    QString m_lang;
};
