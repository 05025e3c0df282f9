// The connect screen driven by a real controller: a remote server that does not answer, a
// local backend that cannot start, Retry, and the buttons that open what is not built yet.
#include "core/app_controller.h"
#include "core/text/i18n.h"
#include "core/backend/local_backend.h"
#include "engine/plugins/settings_preferences_store.h"
#include "ui/kit/backend_dialogs.h"
#include "ui/shell/connect_screen.h"
#include "ui/setup/settings/settings_window.h"
#include "ui/kit/style.h"
#include "ui/kit/tour_keys.h"
#include "ui/kit/widgets.h"
#include "tests/support/free_port.h"

#include "ui/kit/dialogs.h"

#include <QApplication>
#include <QMap>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
constexpr int waitMs = 30000;

struct Harness {
    QTemporaryDir dir;
    std::unique_ptr<SettingsPreferencesStore> prefs;
    std::unique_ptr<AppController> app;
    explicit Harness(const std::function<void(PreferencesStore &)> &setup)
    {
        prefs = std::make_unique<SettingsPreferencesStore>(dir.filePath(QStringLiteral("prefs.json")));
        setup(*prefs);
        app = std::make_unique<AppController>(prefs.get(), AppController::Services{});
    }
    ~Harness()
    {
        bool done = false;
        app->shutdown([&done] { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, waitMs);
    }
};
} // namespace

class TestConnectScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        I18n::load();
        setAppLang(QStringLiteral("en"));
    }

    void remoteServerThatDoesNotAnswer()
    {
        const QString url = QStringLiteral("http://127.0.0.1:%1").arg(freeTestPort());
        Harness h([&](PreferencesStore &p) {
            p.setString(QStringLiteral("mode"), QStringLiteral("remote"));
            p.setString(QStringLiteral("remoteUrl"), url);
        });
        ConnectScreen screen(h.app.get());
        QObject::connect(h.app.get(), &AppController::changed, &screen, &ConnectScreen::sync);
        screen.resize(900, 700);
        screen.show();
        h.app->connect();
        screen.sync();
        QCOMPARE(screen.serverText(), url);
        QCOMPARE(screen.statusText(), QStringLiteral("Connect"));
        QVERIFY(screen.spinnerVisible());
        QVERIFY(!screen.retryButton()->isVisibleTo(&screen));
        QVERIFY(screen.settingsButton()->isVisibleTo(&screen));
        QVERIFY(!screen.backendLogButton()->isVisibleTo(&screen));
        QCOMPARE(screen.statusColor(), theme().text);

        QTRY_VERIFY_WITH_TIMEOUT(h.app->connectFailed(), waitMs);
        QCOMPARE(screen.statusText(), QStringLiteral("Cannot reach the server"));
        QCOMPARE(screen.statusColor(), theme().error);
        QVERIFY(!screen.spinnerVisible());
        QVERIFY(screen.retryButton()->isVisibleTo(&screen));
        QVERIFY(screen.settingsButton()->isVisibleTo(&screen));
        QVERIFY(!screen.backendLogButton()->isVisibleTo(&screen));

        // Retry starts over: the failure is forgotten until the attempts fail again.
        QTest::mouseClick(screen.retryButton(), Qt::LeftButton);
        QVERIFY(!h.app->connectFailed());
        QCOMPARE(screen.statusText(), QStringLiteral("Connect"));
        QVERIFY(screen.spinnerVisible());
    }

    void localBackendThatCannotStart()
    {
        QTemporaryDir emptyBackend;
        const quint16 port = freeTestPort();
        Harness h([&](PreferencesStore &p) {
            p.setString(QStringLiteral("mode"), QStringLiteral("local"));
            p.setInteger(QStringLiteral("port"), port);
            p.setString(QStringLiteral("backendDir"), emptyBackend.path());
        });
        ConnectScreen screen(h.app.get());
        QObject::connect(h.app.get(), &AppController::changed, &screen, &ConnectScreen::sync);
        screen.resize(900, 700);
        screen.show();
        h.app->connect();
        QTRY_COMPARE_WITH_TIMEOUT(h.app->backend()->status(), BackendStatus::Failed, waitMs);
        screen.sync();
        QVERIFY(!h.app->backend()->error().isEmpty());
        QCOMPARE(screen.statusText(), ::tr(h.app->backend()->error()));
        QCOMPARE(screen.statusColor(), theme().error);
        QVERIFY(!screen.spinnerVisible());
        QVERIFY(screen.retryButton()->isVisibleTo(&screen));
        QVERIFY(screen.settingsButton()->isVisibleTo(&screen));
        QVERIFY(screen.backendLogButton()->isVisibleTo(&screen));
        QCOMPARE(screen.serverText(), QStringLiteral("http://127.0.0.1:%1").arg(port));
    }

    // In a narrow window the three buttons of a failed start wrap onto further lines, each line
    // centred; no button is cut at the window's edge or laid over another.
    void buttonsWrapWhenNarrow()
    {
        QTemporaryDir emptyBackend;
        Harness h([&](PreferencesStore &p) {
            p.setString(QStringLiteral("mode"), QStringLiteral("local"));
            p.setInteger(QStringLiteral("port"), freeTestPort());
            p.setString(QStringLiteral("backendDir"), emptyBackend.path());
        });
        ConnectScreen screen(h.app.get());
        QObject::connect(h.app.get(), &AppController::changed, &screen, &ConnectScreen::sync);
        screen.resize(900, 700);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        h.app->connect();
        QTRY_COMPARE_WITH_TIMEOUT(h.app->backend()->status(), BackendStatus::Failed, waitMs);
        for (const QString &lang : {QStringLiteral("en"), QStringLiteral("zh")}) {
            h.app->setLang(lang);
            for (const int width : {900, 480, 400, 320}) {
                screen.resize(width, 700);
                QApplication::processEvents();
                const QString where = QStringLiteral("%1 px %2").arg(width).arg(lang);
                QList<QRect> shown;
                for (AppButton *b : {screen.retryButton(), screen.settingsButton(), screen.backendLogButton()}) {
                    QVERIFY2(b->isVisible(), qPrintable(where));
                    const QRect r(b->mapTo(&screen, QPoint(0, 0)), b->size());
                    QVERIFY2(screen.rect().contains(r), qPrintable(where + QStringLiteral(": %1 at %2..%3")
                                                                    .arg(b->text()).arg(r.left()).arg(r.right())));
                    QVERIFY2(b->width() >= b->sizeHint().width(), qPrintable(where + QLatin1Char(' ') + b->text()));
                    for (const QRect &other : shown)
                        QVERIFY2(!other.intersects(r), qPrintable(where + QLatin1Char(' ') + b->text()));
                    shown.append(r);
                }
                // Each line of buttons is centred under the status.
                QMap<int, QPair<int, int>> lines;
                for (const QRect &r : shown) {
                    auto it = lines.find(r.center().y());
                    if (it == lines.end())
                        lines.insert(r.center().y(), {r.left(), r.right()});
                    else
                        *it = {qMin(it->first, r.left()), qMax(it->second, r.right())};
                }
                for (const auto &line : lines)
                    QVERIFY2(qAbs((line.first + line.second) / 2 - screen.width() / 2) <= 2, qPrintable(where));
                // Wider together than the column: more than one line.
                int together = 2 * 8;
                for (AppButton *b : {screen.retryButton(), screen.settingsButton(), screen.backendLogButton()})
                    together += b->sizeHint().width();
                QCOMPARE(lines.size() > 1, together > screen.buttonRow()->width());
                if (width == 320 && lang == QLatin1String("en"))
                    QVERIFY(lines.size() > 1);
            }
        }
        h.app->setLang(QStringLiteral("en"));
    }

    void settingsOpensTheSettingsWindow()
    {
        Harness h([](PreferencesStore &) {});
        ConnectScreen screen(h.app.get());
        screen.show();
        QTest::mouseClick(screen.settingsButton(), Qt::LeftButton);
        QPointer<SettingsWindow> open = SettingsWindow::current();
        QVERIFY(open);
        QVERIFY(open->isVisible());
        QCOMPARE(open->section(), QStringLiteral("appearance"));
        // A second press raises the same window instead of stacking another.
        QTest::mouseClick(screen.settingsButton(), Qt::LeftButton);
        QCOMPARE(SettingsWindow::current(), open.data());
        open->close();
        QTRY_VERIFY(!open);
    }

    void backendLogOpensTheLog()
    {
        Harness h([](PreferencesStore &) {});
        ConnectScreen screen(h.app.get());
        screen.show();
        QTest::mouseClick(screen.backendLogButton(), Qt::LeftButton);
        BackendLogDialog *open = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<BackendLogDialog *>(w); d && d->isVisible())
                open = d;
        QVERIFY(open);
        open->finish(QDialog::Rejected);
    }

    void welcomeOffersNewTeam()
    {
        Harness h([](PreferencesStore &) {});
        WelcomeView welcome(h.app.get());
        welcome.resize(800, 600);
        welcome.show();
        QVERIFY(QTest::qWaitForWindowExposed(&welcome));
        QCOMPARE(TourKeys::newTeam.widget(), welcome.newTeamButton());
        QTest::mouseClick(welcome.newTeamButton(), Qt::LeftButton);
        // Without a backend every load fails at once and the form opens with what it has.
        FormDialog *open = nullptr;
        QTRY_VERIFY([&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<FormDialog *>(w); d && d->isVisible() && !d->finished())
                    open = d;
            return open != nullptr;
        }());
        open->finish(QDialog::Rejected);
    }
};

QTEST_MAIN(TestConnectScreen)
#include "tst_connect_screen.moc"
