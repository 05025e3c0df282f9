/*
 * Checks where AppDelegate puts its items in an existing menu bar, and how triggering them hides
 * the main window and brings it back. The insertion table builds a bar from a list of titles,
 * while the other tests set up a single Window menu or no menu at all. Triggered items are found
 * by position, so the order close, show, separator is part of what is tested.
 */
#include "host/app_delegate.h"

#include <QMainWindow>
#include <QMenuBar>
#include <QtTest>

class TestWindowMenu : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void insertion_data();
    void insertion();
    void items_haveTitlesShortcutsAndSeparator();
    void closeHidesWindow_showBringsItBack();
    void showMainWindow_withoutWindow_doesNothing();
};

namespace {

QStringList texts(const QMenu *menu)
{
    QStringList out;
    const auto actions = menu->actions();
    // A separator becomes "---", so one list comparison checks the titles, their order and where
    // the separator stands.
    for (const QAction *a : actions)
        out.append(a->isSeparator() ? QStringLiteral("---") : a->text());
    return out;
}

} // namespace

void TestWindowMenu::insertion_data()
{
    QTest::addColumn<QStringList>("menus");   // titles; "-" is an item without a submenu
    QTest::addColumn<int>("expectedMenu");    // index into menus of the menu that gets the items; -1 none
    QTest::newRow("Window menu") << QStringList{QStringLiteral("Velquora"), QStringLiteral("Window")} << 1;
    QTest::newRow("no Window menu") << QStringList{QStringLiteral("Velquora"), QStringLiteral("Edit")} << -1;
    // This row and the three after it expect no match: the title has to equal "Window" as written,
    // so a translation, another case or a mnemonic ampersand leaves the menu alone.
    QTest::newRow("translated title") << QStringList{QStringLiteral("窗口")} << -1;
    QTest::newRow("German title") << QStringList{QStringLiteral("Fenster")} << -1;
    QTest::newRow("lower case title") << QStringList{QStringLiteral("window")} << -1;
    QTest::newRow("mnemonic title") << QStringList{QStringLiteral("&Window")} << -1;
    QTest::newRow("plain item named Window is skipped")
        << QStringList{QStringLiteral("-Window"), QStringLiteral("Window")} << 1;
    QTest::newRow("first of two Window menus")
        << QStringList{QStringLiteral("Window"), QStringLiteral("Window")} << 0;
    QTest::newRow("empty menu bar") << QStringList{} << -1;
}

void TestWindowMenu::insertion()
{
    QFETCH(QStringList, menus);
    QFETCH(int, expectedMenu);
    QMenuBar bar;
    QList<QMenu *> created;
    for (const QString &title : menus) {
        if (title.startsWith(u'-')) {
            bar.addAction(title.mid(1));
            // The null entry keeps `created` in step with `menus`: for "-Window", "Window" the
            // real menu stays at index 1, which is what expectedMenu counts.
            created.append(nullptr);
            continue;
        }
        QMenu *menu = bar.addMenu(title);
        menu->addAction(QStringLiteral("Minimize"));
        created.append(menu);
    }
    AppDelegate delegate;
    QCOMPARE(delegate.addWindowMenuItems(&bar), expectedMenu >= 0);
    for (int i = 0; i < created.size(); ++i) {
        if (!created.at(i))
            continue;
        // Minimize was there first, so the new items must come in front of it; a menu that is not
        // the expected one must still hold Minimize alone.
        const QStringList expected = i == expectedMenu
            ? QStringList{QStringLiteral("关闭窗口"), QStringLiteral("显示主窗口"), QStringLiteral("---"),
                          QStringLiteral("Minimize")}
            : QStringList{QStringLiteral("Minimize")};
        QCOMPARE(texts(created.at(i)), expected);
    }
    QVERIFY(!delegate.addWindowMenuItems(nullptr));
}

void TestWindowMenu::items_haveTitlesShortcutsAndSeparator()
{
    QMenuBar bar;
    QMenu *window = bar.addMenu(QStringLiteral("Window"));
    AppDelegate delegate;
    QVERIFY(delegate.addWindowMenuItems(&bar));
    const auto actions = window->actions();
    // The menu started empty, so three means two items plus the separator, which is added even
    // with nothing below it.
    QCOMPARE(actions.size(), 3);
    QCOMPARE(actions.at(0)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_W));
    QCOMPARE(actions.at(1)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_0));
    QVERIFY(actions.at(2)->isSeparator());
}

void TestWindowMenu::closeHidesWindow_showBringsItBack()
{
    QMainWindow window;
    QMenu *menu = window.menuBar()->addMenu(QStringLiteral("Window"));
    AppDelegate delegate;
    delegate.setMainWindow(&window);
    QVERIFY(delegate.addWindowMenuItems(window.menuBar()));
    QVERIFY(!QApplication::quitOnLastWindowClosed());

    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    bool quitRequested = false;
    connect(qApp, &QCoreApplication::aboutToQuit, this, [&] { quitRequested = true; });

    menu->actions().at(0)->trigger(); // 关闭窗口
    QTRY_VERIFY(!window.isVisible());
    QCoreApplication::processEvents();
    QVERIFY(!quitRequested);

    QWidget *before = &window;
    menu->actions().at(1)->trigger(); // 显示主窗口
    QVERIFY(window.isVisible());
    QCOMPARE(delegate.mainWindow(), before);

    // A minimized window still counts as visible in Qt, so isMinimized() is what shows that
    // handleReopen() restored it.
    window.showMinimized();
    delegate.handleReopen();
    QTRY_VERIFY(!window.isMinimized());
    QVERIFY(window.isVisible());
}

void TestWindowMenu::showMainWindow_withoutWindow_doesNothing()
{
    // Without setMainWindow() both calls must return with the pointer still null.
    AppDelegate delegate;
    delegate.showMainWindow();
    delegate.handleReopen();
    QCOMPARE(delegate.mainWindow(), nullptr);
}

QTEST_MAIN(TestWindowMenu)
#include "tst_window_menu.moc"
