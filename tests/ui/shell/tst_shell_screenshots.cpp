// Screenshots of the whole workspace window against the test backend, wide and narrow, light
// and dark, English and Chinese, and of the connect screen; written as PNG files to
// <build>/screenshots/. Each shot is also checked for the frame's own surfaces.
#include "shell_harness.h"
#include "tests/support/screenshot_looks.h"

#include "core/text/i18n.h"
#include "ui/kit/anim.h"
#include "ui/shell/connect_screen.h"
#include "ui/shell/session_list.h"
#include "ui/shell/shell.h"
#include "ui/kit/style.h"
#include "ui/shell/top_bar.h"
#include "ui/shell/left_pane.h"
#include "ui/shell/session_picker.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QImage>
#include <QTcpServer>

namespace {
using looks::applyLook;
using looks::settle;
using looks::shotDir;

bool near(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) <= 3 && qAbs(a.green() - b.green()) <= 3 && qAbs(a.blue() - b.blue()) <= 3;
}
} // namespace

class TestShellScreenshots : public QObject {
    Q_OBJECT

    TestBackend m_backend;

private Q_SLOTS:
    void initTestCase()
    {
        I18n::load();
        AppFonts::loadAvailableFonts();
        QVERIFY2(m_backend.start(), qPrintable(m_backend.errorString()));
    }

    void cleanupTestCase() { applyLook(false, QStringLiteral("en")); }

    void workspace_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("lang");
        for (const bool dark : {false, true})
            for (const QString &lang : {QStringLiteral("en"), QStringLiteral("zh")}) {
                const QString look = (dark ? QStringLiteral("dark_") : QStringLiteral("light_")) + lang;
                QTest::newRow(qPrintable(QStringLiteral("wide_") + look)) << 1440 << 900 << dark << lang;
                QTest::newRow(qPrintable(QStringLiteral("narrow_") + look)) << 820 << 760 << dark << lang;
            }
    }

    void workspace()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, dark);
        QFETCH(QString, lang);
        applyLook(dark, lang);
        ShellHarness h(m_backend.url().toString());
        h.app->setLang(lang);
        h.connect();
        QTRY_COMPARE_WITH_TIMEOUT(h.app->wsStatus(), WsStatus::Live, shellWaitMs);
        Shell shell(h.app.get());
        shell.resize(width, height);
        shell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell));
        settle();
        const QImage img = shell.grab().toImage();
        QCOMPARE(img.size() / img.devicePixelRatio(), QSize(width, height));
        const QString name = QStringLiteral("workspace_%1_%2_%3.png")
                                 .arg(width >= 900 ? QStringLiteral("wide") : QStringLiteral("narrow"),
                                      dark ? QStringLiteral("dark") : QStringLiteral("light"), lang);
        QVERIFY(img.save(shotDir() + QLatin1Char('/') + name));
        // The top bar stands on the lowest surface; in the wide layout so does the left pane.
        QVERIFY(near(img.pixelColor(int(width * 0.45), 4), theme().lowest));
        if (width >= 900)
            QVERIFY(near(img.pixelColor(10, height - 10), theme().lowest));
        else
            QCOMPARE(shell.narrow(), true);
        // In Chinese the frame's own words are translated.
        if (lang == QLatin1String("zh"))
            QVERIFY(shell.rightPane()->teamLabel() != QStringLiteral("Team  4"));
    }

    void pickerAndDrawer_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void pickerAndDrawer()
    {
        QFETCH(bool, dark);
        applyLook(dark, QStringLiteral("en"));
        ShellHarness h(m_backend.url().toString());
        h.connect();
        {
            Shell shell(h.app.get());
            shell.resize(1440, 900);
            shell.show();
            QVERIFY(QTest::qWaitForWindowExposed(&shell));
            SessionPicker *picker = sessionPicker(&shell, h.app.get());
            QVERIFY(picker);
            settle();
            QVERIFY(shell.window()->grab().save(shotDir() + QStringLiteral("/picker_%1.png").arg(dark ? "dark" : "light")));
            picker->dismiss();
            settle();
            SessionList *list = shell.leftPane()->sessionList();
            QVERIFY(list->openMenu(1));
            settle();
            QVERIFY(shell.window()->grab().save(shotDir() + QStringLiteral("/session_menu_%1.png").arg(dark ? "dark" : "light")));
        }
        Shell narrow(h.app.get());
        narrow.resize(820, 760);
        narrow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&narrow));
        narrow.toggle(true);
        settle();
        QVERIFY(narrow.leftDrawer()->isOpen());
        QCOMPARE(narrow.leftDrawer()->panelRect().width(), 320);
        QVERIFY(narrow.grab().save(shotDir() + QStringLiteral("/drawer_%1.png").arg(dark ? "dark" : "light")));
    }

    void connectScreen_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("lang");
        QTest::newRow("light_en") << false << "en";
        QTest::newRow("dark_zh") << true << "zh";
    }

    void connectScreen()
    {
        QFETCH(bool, dark);
        QFETCH(QString, lang);
        applyLook(dark, lang);
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const QString url = QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
        probe.close();
        ShellHarness h(url);
        h.app->setLang(lang);
        ConnectScreen screen(h.app.get());
        QObject::connect(h.app.get(), &AppController::changed, &screen, &ConnectScreen::sync);
        screen.resize(1100, 760);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        h.app->connect();
        QTRY_VERIFY_WITH_TIMEOUT(h.app->connectFailed(), 30000);
        settle();
        const QImage img = screen.grab().toImage();
        QVERIFY(near(img.pixelColor(5, 5), theme().surface));
        QVERIFY(img.save(shotDir() + QStringLiteral("/connect_failed_%1_%2.png").arg(dark ? "dark" : "light", lang)));
    }
};

QTEST_MAIN(TestShellScreenshots)
#include "tst_shell_screenshots.moc"
