// The backend log, broker and proxy dialogs against our own test backend over loopback: the
// answers they read and write, the toasts they raise, the log that grows while the dialog is open,
// and the stop and restart buttons of a backend the application started or merely found.
#include "ui/kit/backend_dialogs.h"

#include "core/app_controller.h"
#include "core/model/dashboard_state.h"
#include "core/backend/local_backend.h"
#include "engine/plugins/settings_preferences_store.h"
#include "tests/support/test_backend.h"
#include "ui/kit/anim.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/fields.h"
#include "ui/kit/style.h"
#include "ui/kit/widgets.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QtTest>

namespace {

// Upper bound for one wait. The polling helpers return as soon as their condition holds, so only a
// failing test spends the whole 30 seconds.
constexpr int waitMs = 30000;

// Empty when the variable is not set; the paths built from it then begin at "/tests/backend", and
// the tests that start their own backend cannot find it.
QString sourceDir() { return qEnvironmentVariable("VELQUORA_SOURCE_DIR"); }

// Deferred deletes have to be sent by name: a plain processEvents() outside a running event loop
// leaves objects given to deleteLater() alive. The second call then handles whatever those
// destructors posted.
void flushDeletes() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

// A port on which nothing listens (for a moment, which is all the tests need).
quint16 closedPort() {
  // Port 0 lets the system choose a free port. The socket closes when `s` goes out of scope, so
  // the number is unused again once the caller has it. A result of 0 means that even listening
  // failed.
  QTcpServer s;
  if (!s.listen(QHostAddress::LocalHost, 0))
    return 0;
  return s.serverPort();
}

// The result is pasted in as raw text instead of being built with QJsonObject, so odd values such
// as 8080.9 or 1e300 reach the client exactly as the test row spells them. It must be valid JSON
// in itself, or the whole answer stops being JSON.
QByteArray envelope(const QByteArray &result) { return "{\"ok\":true,\"result\":" + result + "}"; }

// POST to the control API of a backend that the supervisor runs (not the fixture's own).
bool control(quint16 port, const QString &route, const QJsonObject &body) {
  // Blocks the caller but keeps events running in a nested loop, so the controller and its dialogs
  // go on working meanwhile, and output caused by the request may already be in the log on return.
  QNetworkAccessManager net;
  QNetworkRequest req(QUrl(QStringLiteral("http://127.0.0.1:%1/__control/%2").arg(port).arg(route)));
  req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
  // Without this limit a backend that never answers would keep the loop below running for good; on
  // timeout the reply is aborted, finishes with an error, and the function returns false.
  req.setTransferTimeout(10000);
  QNetworkReply *reply = net.post(req, QJsonDocument(body).toJson(QJsonDocument::Compact));
  QEventLoop loop;
  // Connected before exec(): the reply reports from the event loop, so its end cannot slip by
  // between the post and this line.
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  loop.exec();
  const bool ok = reply->error() == QNetworkReply::NoError;
  reply->deleteLater();
  return ok;
}

// One controller with its own preferences, and the toasts it asked for.
struct Harness {
  // The declaration order matters. Members are destroyed in reverse, so the controller goes before
  // the preferences it holds by raw pointer, and the folder with the preferences file goes after
  // both.
  QTemporaryDir dir;
  std::unique_ptr<SettingsPreferencesStore> prefs;
  std::unique_ptr<AppController> app;
  QList<ToastRequest> toasts;

  // Remote mode on a server URL; local mode on a port when `local` is set.
  Harness(const QString &serverUrl, bool local = false, quint16 port = 0, const QString &backendDir = {}) {
    // The preferences are filled in before the controller is built on them, so it finds its mode
    // and port in place no matter when it first reads them.
    prefs = std::make_unique<SettingsPreferencesStore>(dir.filePath(QStringLiteral("prefs.json")));
    AppController::Services services;
    if (local) {
      // No mode is written in this branch, so local mode rests on the default of the preferences.
      // Without a backendDir the controller can only use a server that already answers on the
      // port, as logOfExternalBackend does.
      prefs->setInteger(QStringLiteral("port"), port);
      if (!backendDir.isEmpty()) {
        prefs->setString(QStringLiteral("backendDir"), backendDir);
        // The program folder the supervisor looks for bun in: ours holds the test backend's.
        QDir(dir.path()).mkpath(QStringLiteral("bin"));
        // A link, so the runtime installed with the test backend is used in place; the link
        // disappears with the temporary folder.
        QFile::link(sourceDir() + QStringLiteral("/tests/backend/node_modules/.bin/bun"),
                    dir.filePath(QStringLiteral("bin/bun")));
        services.applicationDir = dir.filePath(QStringLiteral("bin"));
      }
    } else {
      prefs->setString(QStringLiteral("mode"), QStringLiteral("remote"));
      prefs->setString(QStringLiteral("remoteUrl"), serverUrl);
    }
    app = std::make_unique<AppController>(prefs.get(), services);
    // The lambda keeps `this`, so a Harness must stay where it was built. Its members and its own
    // destructor already rule out copying and moving.
    QObject::connect(app.get(), &AppController::toastRequested, [this](const ToastRequest &t) { toasts.append(t); });
  }
  // Shutdown reports through a callback, so events have to run until it comes; otherwise the
  // controller would be destroyed in the middle of stopping a child process. A timeout only gives
  // a warning and does not fail the test.
  ~Harness() {
    bool done = false;
    app->shutdown([&done] { done = true; });
    if (!QTest::qWaitFor([&done] { return done; }, waitMs))
      qWarning("the controller did not shut down in time");
  }
  // Connected means that the controller holds a dashboard state, not merely that a socket is open.
  // Tests may read app->state() once this has returned true.
  bool connectAndWait() {
    app->connect();
    return QTest::qWaitFor([this] { return app->state() != nullptr; }, waitMs);
  }
};

// The form dialogs now open over a window.
QList<FormDialog *> openForms(QWidget *win) {
  // A finished dialog can remain a child of the window until its deferred delete runs, so being
  // found is not enough to count as open. The gallery needs this when it opens the broker dialog a
  // second time.
  QList<FormDialog *> out;
  for (FormDialog *d : win->findChildren<FormDialog *>())
    if (!d->finished())
      out.append(d);
  return out;
}

// Accepts a label of that name or a widget that contains one. Failures come back as readable text
// instead of an empty string, so a failing QCOMPARE prints which name was missing.
QString labelText(QWidget *root, const QString &name) {
  QWidget *w = root->findChild<QWidget *>(name);
  if (!w)
    return QStringLiteral("<missing %1>").arg(name);
  if (auto *l = qobject_cast<QLabel *>(w))
    return l->text();
  if (auto *l = w->findChild<QLabel *>())
    return l->text();
  return QStringLiteral("<no label in %1>").arg(name);
}

// The colour at the centre of a painted widget.
QColor centreColour(QWidget *w) {
  // The middle is taken from the image size and not from the widget size, because a grab has more
  // pixels than the widget on a scaled display.
  const QImage img = w->grab().toImage();
  return img.pixelColor(img.width() / 2, img.height() / 2);
}

// The folder is created on demand, and an existing one is kept, so pictures of an earlier run are
// overwritten by name.
QString galleryDir() {
  QString d = qEnvironmentVariable("VELQUORA_GALLERY_DIR");
  if (d.isEmpty())
    d = QDir::currentPath() + QStringLiteral("/gallery");
  QDir().mkpath(d);
  return d;
}

} // namespace

// Lets the optional travel through the QVariant behind addColumn and QFETCH. It has to stand at
// global scope and before the test class that uses it.
Q_DECLARE_METATYPE(std::optional<ProxySetting>)

class TstBackendDialogs : public QObject {
  Q_OBJECT
  TestBackend m_backend;
  // A fresh window for each test and each data row, made in init() and deleted in cleanup(). The
  // dialogs are opened over it.
  QWidget *m_win = nullptr;

  // Clicks near the corner of the barrier, away from the dialog. A failed QVERIFY here leaves only
  // this helper: the test is marked as failed, yet the caller runs on.
  void clickBarrier(ModalDialog *d) {
    QWidget *b = d->barrier();
    QVERIFY(b);
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, 5));
  }

private Q_SLOTS:
  void initTestCase() {
    // Sends QStandardPaths to test locations, so a run leaves the real settings and data of the
    // user alone. It comes first, before anything asks for such a path.
    QStandardPaths::setTestModeEnabled(true);
    AppFonts::loadAvailableFonts();
    AppFonts::use(std::nullopt);
    QVERIFY2(m_backend.start(), qPrintable(m_backend.errorString()));
  }
  // Runs before every data row too. The reset gives each row an empty request log, which the
  // checks for exactly one request depend on.
  void init() {
    QVERIFY(m_backend.reset());
    m_win = new QWidget;
    m_win->resize(1000, 760);
    m_win->show();
  }
  // Runs after the locals of the test are gone, so the controller is destroyed before the window
  // and the dialogs still open in it. A dialog must therefore not touch the controller from its
  // destructor.
  void cleanup() {
    delete m_win;
    m_win = nullptr;
    flushDeletes();
  }

  // ---- proxy ---------------------------------------------------------------------------

  void proxySettingFromAnswer_data() {
    // An expected value without content means that the answer is rejected as a whole. A missing or
    // null port falls back to 7890, while a port of the wrong type discards the answer, `enabled`
    // included.
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<std::optional<ProxySetting>>("expected");
    using P = ProxySetting;
    QTest::newRow("enabled, no port") << QByteArray(R"({"enabled":true})") << std::optional(P{true, 7890});
    // The fraction is cut off and not rounded: 8080.9 gives 8080, where rounding would give 8081.
    QTest::newRow("port truncated") << QByteArray(R"({"enabled":false,"port":8080.9})") << std::optional(P{false, 8080});
    // Only a JSON true switches the proxy on; the number 1 counts as off, but the port beside it
    // is still taken.
    QTest::newRow("enabled 1 is not true") << QByteArray(R"({"enabled":1,"port":3128})") << std::optional(P{false, 3128});
    QTest::newRow("port null") << QByteArray(R"({"enabled":true,"port":null})") << std::optional(P{true, 7890});
    QTest::newRow("port as text") << QByteArray(R"({"enabled":true,"port":"8080"})") << std::optional<P>();
    QTest::newRow("port as list") << QByteArray(R"({"port":[8080]})") << std::optional<P>();
    // A number of the right JSON type can still be refused: 1e300 does not fit an int, and
    // converting it unchecked would be undefined behaviour.
    QTest::newRow("port beyond an integer") << QByteArray(R"({"port":1e300})") << std::optional<P>();
    QTest::newRow("answer a list") << QByteArray(R"([{"enabled":true}])") << std::optional<P>();
    QTest::newRow("answer a text") << QByteArray(R"("on")") << std::optional<P>();
    QTest::newRow("empty object") << QByteArray(R"({})") << std::optional(P{false, 7890});
  }
  // Every row goes through the real request: the backend answers exactly these bytes.
  void proxySettingFromAnswer() {
    QFETCH(QByteArray, answer);
    QFETCH(std::optional<ProxySetting>, expected);
    BackendFault f;
    f.path = QStringLiteral("/api/proxy/get");
    f.status = 200;
    f.body = envelope(answer);
    QVERIFY(m_backend.setFault(f));
    Harness h(m_backend.url().toString());
    QVERIFY(h.connectAndWait());
    // The outer optional tells whether the callback has run, the inner one is what it delivered.
    // For "port as text" the outer holds a value and the inner does not, which a single optional
    // could not tell from still waiting.
    std::optional<std::optional<ProxySetting>> got;
    loadProxySetting(h.app.get(), [&got](std::optional<ProxySetting> s) { got = s; });
    QTRY_VERIFY_WITH_TIMEOUT(got.has_value(), waitMs);
    // Presence is compared first, so the dereferences below run only when both sides hold a
    // setting.
    QCOMPARE(got->has_value(), expected.has_value());
    if (expected) {
      QCOMPARE((*got)->enabled, expected->enabled);
      QCOMPARE((*got)->port, expected->port);
    }
    const QJsonArray log = m_backend.requestLog(QStringLiteral("/api/proxy/get"));
    // One load makes one request, with no retry. The body must be an empty object; a request
    // without a body would give an undefined value and fail the comparison.
    QCOMPARE(log.size(), 1);
    QCOMPARE(log.first().toObject().value(QStringLiteral("method")).toString(), QStringLiteral("POST"));
    QCOMPARE(log.first().toObject().value(QStringLiteral("body")), QJsonValue(QJsonObject()));
  }

  void proxyLoadFailuresGiveNone_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    // Three different ways to fail end in the same result: an HTTP error, a body that cannot be
    // parsed, and a well-formed answer whose result is null.
    QTest::newRow("server error") << 500 << QByteArray(R"({"ok":false,"error":"proxy store is broken"})");
    QTest::newRow("not JSON") << 200 << QByteArray("<html>proxy</html>");
    QTest::newRow("result null") << 200 << QByteArray(R"({"ok":true,"result":null})");
  }
  void proxyLoadFailuresGiveNone() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    BackendFault f;
    f.path = QStringLiteral("/api/proxy/get");
    f.status = status;
    f.body = body;
    QVERIFY(m_backend.setFault(f));
    Harness h(m_backend.url().toString());
    QVERIFY(h.connectAndWait());
    bool called = false;
    // Starts with a value on purpose, so the check for none passes only if the callback really
    // overwrote it.
    std::optional<ProxySetting> got{ProxySetting{true, 1}};
    loadProxySetting(h.app.get(), [&](std::optional<ProxySetting> s) {
      called = true;
      got = s;
    });
    QTRY_VERIFY_WITH_TIMEOUT(called, waitMs);
    QVERIFY(!got.has_value());
    // A failed load is silent; it is up to the caller to react to the missing setting. The broker
    // dialog differs and raises a toast itself.
    QVERIFY(h.toasts.isEmpty());
  }

  // The harness never connects. The callback has to run before loadProxySetting returns, which is
  // why `called` is checked without waiting, and no request may reach the backend.
  void proxyLoadWithoutConnectionGivesNone() {
    Harness h(m_backend.url().toString());
    bool called = false;
    std::optional<ProxySetting> got{ProxySetting{}};
    loadProxySetting(h.app.get(), [&](std::optional<ProxySetting> s) {
      called = true;
      got = s;
    });
    QVERIFY(called);
    QVERIFY(!got.has_value());
    QVERIFY(m_backend.requestLog(QStringLiteral("/api/proxy/get")).isEmpty());
  }

  void proxySaveThenLoadRoundTrips() {
    // Stays open for the whole test, so the saved port is one on which something really listens.
    QTcpServer proxy;
    QVERIFY(proxy.listen(QHostAddress::LocalHost, 0));
    Harness h(m_backend.url().toString());
    QVERIFY(h.connectAndWait());
    std::optional<ActionResult> saved;
    saveProxySetting(h.app.get(), ProxySetting{true, proxy.serverPort()}, [&](const ActionResult &r) { saved = r; });
    QTRY_VERIFY_WITH_TIMEOUT(saved.has_value(), waitMs);
    QVERIFY2(saved->ok, qPrintable(saved->error));
    const QJsonArray log = m_backend.requestLog(QStringLiteral("/api/proxy/save"));
    QCOMPARE(log.size(), 1);
    // Compares the whole object: an extra field, or a port sent as text, would fail here.
    QCOMPARE(log.first().toObject().value(QStringLiteral("body")).toObject(),
             (QJsonObject{{QStringLiteral("enabled"), true}, {QStringLiteral("port"), proxy.serverPort()}}));
    std::optional<std::optional<ProxySetting>> got;
    loadProxySetting(h.app.get(), [&](std::optional<ProxySetting> s) { got = s; });
    QTRY_VERIFY_WITH_TIMEOUT(got.has_value(), waitMs);
    QVERIFY(got->has_value());
    QCOMPARE((*got)->enabled, true);
    QCOMPARE((*got)->port, int(proxy.serverPort()));
  }

  void proxySaveToasts_data() {
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("listen");  // "yes": a server listens; "no": nothing does; else a fake answer
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    // The port is known only at run time, so the texts carry {port} and the test fills it in
    // before comparing.
    const QString on = QStringLiteral("Proxy on: agents started from now on use 127.0.0.1:{port}");
    const QString deaf = QStringLiteral(
        "Proxy saved, but nothing is listening on 127.0.0.1:{port} — start your proxy app or check the port");
    const QString off = QStringLiteral("Proxy off: agents started from now on connect directly");
    QTest::newRow("on, listening") << true << "yes" << int(ToastKind::Ok) << on;
    QTest::newRow("on, nothing listening") << true << "no" << int(ToastKind::Warn) << deaf;
    // The warning needs `listening` to be exactly false. A missing field, the number 0 and an
    // answer that is no object all count as a normal save.
    QTest::newRow("on, answer without listening") << true << R"({"enabled":true})" << int(ToastKind::Ok) << on;
    QTest::newRow("on, listening 0 is not false") << true << R"({"listening":0})" << int(ToastKind::Ok) << on;
    QTest::newRow("on, answer not an object") << true << R"("saved")" << int(ToastKind::Ok) << on;
    QTest::newRow("off") << false << "yes" << int(ToastKind::Ok) << off;
    // With the proxy off nobody will use the port, so even an explicit false must not turn the
    // toast into a warning.
    QTest::newRow("off, answer says not listening") << false << R"({"listening":false})" << int(ToastKind::Ok) << off;
  }
  void proxySaveToasts() {
    QFETCH(bool, enabled);
    QFETCH(QString, listen);
    QFETCH(int, kind);
    QFETCH(QString, text);
    // Declared outside the branch so that it still listens when the backend handles the save.
    QTcpServer server;
    quint16 port = 0;
    if (listen == QLatin1String("yes")) {
      QVERIFY(server.listen(QHostAddress::LocalHost, 0));
      port = server.serverPort();
    } else {
      port = closedPort();
      // For "no" the backend's own save handling runs against the closed port. Other texts become
      // a canned answer, and the port then matters only for the toast text.
      if (listen != QLatin1String("no")) {
        BackendFault f;
        f.path = QStringLiteral("/api/proxy/save");
        f.status = 200;
        f.body = envelope(listen.toUtf8());
        QVERIFY(m_backend.setFault(f));
      }
    }
    QVERIFY(port != 0);
    Harness h(m_backend.url().toString());
    QVERIFY(h.connectAndWait());
    std::optional<ActionResult> saved;
    saveProxySetting(h.app.get(), ProxySetting{enabled, port}, [&](const ActionResult &r) { saved = r; });
    QTRY_VERIFY_WITH_TIMEOUT(saved.has_value(), waitMs);
    // A proxy that nobody listens on is still saved: the result is ok in every row, and only the
    // kind and text of the toast tell the cases apart.
    QVERIFY(saved->ok);
    QCOMPARE(h.toasts.size(), 1);
    QCOMPARE(int(h.toasts.first().kind), kind);
    QCOMPARE(h.toasts.first().text, QString(text).replace(QStringLiteral("{port}"), QString::number(port)));
  }

  // The port is an int and not a quint16, so values outside the range, such as 70000, get as far
  // as the check instead of wrapping round to 4464.
  void proxySaveFailureReachesCaller_data() {
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<QString>("error");
    QTest::newRow("port refused by the backend") << 0 << true
                                                 << QStringLiteral("port must be a whole number from 1 to 65535");
    QTest::newRow("port too large") << 70000 << true << QStringLiteral("port must be a whole number from 1 to 65535");
    QTest::newRow("no connection") << 7890 << false << QStringLiteral("Not connected to the dashboard server");
  }
  void proxySaveFailureReachesCaller() {
    QFETCH(int, port);
    QFETCH(bool, connected);
    QFETCH(QString, error);
    Harness h(m_backend.url().toString());
    if (connected)
      QVERIFY(h.connectAndWait());
    std::optional<ActionResult> saved;
    saveProxySetting(h.app.get(), ProxySetting{true, port}, [&](const ActionResult &r) { saved = r; });
    QTRY_VERIFY_WITH_TIMEOUT(saved.has_value(), waitMs);
    QVERIFY(!saved->ok);
    QCOMPARE(saved->error, error);
    // On failure the error text goes to the caller alone. A toast here as well would report the
    // same failure twice once the caller shows it.
    QVERIFY(h.toasts.isEmpty());
  }

  // ---- broker --------------------------------------------------------------------------

  void brokerShowsTheAnswer_data() {
    QTest::addColumn<QByteArray>("answer");  // empty: the backend's own answer
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("green");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("sessions");
    QTest::addColumn<QString>("peers");
    QTest::addColumn<QString>("current");
    QTest::newRow("backend's answer") << QByteArray() << "running" << true << "http://127.0.0.1:7899"
                                      << "2 (1 active)" << "3 registered" << "demo-web";
    // As with the proxy, only a JSON true counts as alive. The other fields are shown even when
    // the broker is not running.
    QTest::newRow("alive 1 is not true")
        << QByteArray(R"({"alive":1,"url":"http://127.0.0.1:7001","sessions":4,"active_sessions":0,"peers":0,)"
                      R"("current_session":"s-1"})")
        << "not running" << false << "http://127.0.0.1:7001" << "4 (0 active)" << "0 registered" << "s-1";
    QTest::newRow("no current session")
        << QByteArray(R"({"alive":true,"url":"u","sessions":1,"active_sessions":1,"peers":2})") << "running" << true
        << "u" << "1 (1 active)" << "2 registered" << "—";
    // Each missing value becomes a dash on its own, so the sessions row keeps its shape and reads
    // "— (— active)".
    QTest::newRow("null current session, missing counts")
        << QByteArray(R"({"alive":false,"current_session":null})") << "not running" << false << "—" << "— (— active)"
        << "— registered" << "—";
  }
  void brokerShowsTheAnswer() {
    QFETCH(QByteArray, answer);
    QFETCH(QString, word);
    QFETCH(bool, green);
    QFETCH(QString, url);
    QFETCH(QString, sessions);
    QFETCH(QString, peers);
    QFETCH(QString, current);
    if (!answer.isEmpty()) {
      BackendFault f;
      f.path = QStringLiteral("/api/broker");
      f.method = QStringLiteral("GET");
      f.status = 200;
      f.body = envelope(answer);
      QVERIFY(m_backend.setFault(f));
    }
    Harness h(m_backend.url().toString());
    QVERIFY(h.connectAndWait());
    bool closed = false;
    // The dialog opens only once the answer has arrived, so the test polls for the open form
    // instead of taking a pointer from the call.
    brokerDialog(m_win, h.app.get(), [&closed] { closed = true; });
    QTRY_COMPARE_WITH_TIMEOUT(openForms(m_win).size(), 1, waitMs);
    FormDialog *d = openForms(m_win).first();
    QVERIFY(h.toasts.isEmpty());
    QCOMPARE(labelText(d, QStringLiteral("brokerStatusWord")), word);
    QCOMPARE(labelText(d, QStringLiteral("brokerUrl")), url);
    QCOMPARE(labelText(d, QStringLiteral("brokerSessions")), sessions);
    QCOMPARE(labelText(d, QStringLiteral("brokerPeers")), peers);
    QCOMPARE(labelText(d, QStringLiteral("brokerCurrentSession")), current);
    // This row comes from the controller's state and not from the broker answer, so it stays the
    // same in every data row.
    QCOMPARE(labelText(d, QStringLiteral("brokerManaged")),
             QStringLiteral("%1 agent(s) of the current session").arg(h.app->state()->managedSlots().size()));
    QCOMPARE(h.app->state()->managedSlots().size(), 3);
    Dot *dot = d->findChild<QWidget *>(QStringLiteral("brokerStatus"))->findChild<Dot *>();
    QVERIFY(dot);
    // The centre lies clear of the smoothed edge of the dot. Comparing rgb() values leaves out the
    // colour format, which QColor's own equality also looks at.
    QCOMPARE(centreColour(dot).rgb(), (green ? StatusColor::green() : StatusColor::red()).rgb());
    // Six rows in their order.
    const QList<FieldRow *> rows = d->findChildren<FieldRow *>();
    QStringList labels;
    for (FieldRow *r : rows)
      labels << r->label()->text();
    QCOMPARE(labels, (QStringList{QStringLiteral("Status"), QStringLiteral("URL"), QStringLiteral("Sessions"),
                                  QStringLiteral("Peers"), QStringLiteral("Current session"),
                                  QStringLiteral("This dashboard runs")}));
    // "Close" is the only button; it just closes.
    QVERIFY(!d->cancelButton());
    QCOMPARE(d->submitButton()->text(), QStringLiteral("Close"));
    QVERIFY(!closed);
    d->submitButton()->click();
    QVERIFY(closed);
    // Showing, reading and closing the dialog costs a single request; the dialog does not poll.
    QCOMPARE(m_backend.requestLog(QStringLiteral("/api/broker")).size(), 1);
  }

  // The close icon must end in the same callback as the "Close" button, or a caller that waits for
  // it would never hear of the closing.
  void brokerCloseIconCloses() {
    Harness h(m_backend.url().toString());
    QVERIFY(h.connectAndWait());
    bool closed = false;
    brokerDialog(m_win, h.app.get(), [&closed] { closed = true; });
    QTRY_COMPARE_WITH_TIMEOUT(openForms(m_win).size(), 1, waitMs);
    FormDialog *d = openForms(m_win).first();
    clickBarrier(d);
    QVERIFY(!d->finished());  // a click beside a form does nothing
    d->closeButton()->click();
    QVERIFY(closed);
  }

  // A status of -1 means that no canned answer is set up, for the row that never connects. An
  // error text sent by the server appears in the toast word for word.
  void brokerFailureToastsAndOpensNothing_data() {
    QTest::addColumn<bool>("connected");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("toast");
    QTest::newRow("no connection") << false << -1 << QByteArray()
                                   << "Broker status failed: Not connected to the dashboard server";
    QTest::newRow("server error") << true << 503 << QByteArray(R"({"ok":false,"error":"broker is restarting"})")
                                  << "Broker status failed: broker is restarting";
    QTest::newRow("answer a list") << true << 200 << envelope("[1,2]")
                                   << "Broker status failed: The broker status is not a JSON object";
    QTest::newRow("answer null") << true << 200 << envelope("null")
                                 << "Broker status failed: The broker status is not a JSON object";
  }
  void brokerFailureToastsAndOpensNothing() {
    QFETCH(bool, connected);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, toast);
    if (status >= 0) {
      BackendFault f;
      f.path = QStringLiteral("/api/broker");
      f.method = QStringLiteral("GET");
      f.status = status;
      f.body = body;
      QVERIFY(m_backend.setFault(f));
    }
    Harness h(m_backend.url().toString());
    if (connected)
      QVERIFY(h.connectAndWait());
    bool closed = false;
    brokerDialog(m_win, h.app.get(), [&closed] { closed = true; });
    // The callback comes although no dialog was ever shown, so a caller can use it to clear its
    // own "dialog open" mark on every path.
    QTRY_VERIFY_WITH_TIMEOUT(closed, waitMs);
    QCOMPARE(h.toasts.size(), 1);
    QCOMPARE(h.toasts.first().kind, ToastKind::Error);
    QCOMPARE(h.toasts.first().text, toast);
    QVERIFY(openForms(m_win).isEmpty());
  }

  void brokerOpensNothingWhenTheAskingViewIsGone() {
    BackendFault f;
    f.path = QStringLiteral("/api/broker");
    f.method = QStringLiteral("GET");
    // The delay keeps the answer away until the view below has been deleted. Without it the answer
    // might arrive first and the test would prove nothing.
    f.delayMs = 400;
    f.times = 1;
    QVERIFY(m_backend.setFault(f));
    Harness h(m_backend.url().toString());
    QVERIFY(h.connectAndWait());
    // A child of the test window and not the window itself, so there is still a window over which
    // a dialog could wrongly appear after the view is gone.
    auto *view = new QWidget(m_win);
    view->show();
    bool closed = false;
    brokerDialog(view, h.app.get(), [&closed] { closed = true; });
    delete view;
    QTRY_VERIFY_WITH_TIMEOUT(closed, waitMs);
    QVERIFY(openForms(m_win).isEmpty());
    QVERIFY(h.toasts.isEmpty());
  }

  // ---- backend log ---------------------------------------------------------------------

  void stopUsefulRules_data() {
    // `child` stands for a process the application still holds. It decides the Failed case: a
    // failed start with its process left behind can still be stopped, a failed start without one
    // cannot.
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("child");
    QTest::addColumn<bool>("useful");
    // The enum travels as an int, which the data table can hold without registering another type,
    // and is cast back in the test.
    QTest::newRow("running") << int(BackendStatus::Running) << true << true;
    QTest::newRow("external") << int(BackendStatus::External) << false << true;
    QTest::newRow("starting") << int(BackendStatus::Starting) << false << true;
    QTest::newRow("stopped") << int(BackendStatus::Stopped) << false << false;
    QTest::newRow("failed") << int(BackendStatus::Failed) << false << false;
    QTest::newRow("failed, child still there") << int(BackendStatus::Failed) << true << true;
  }
  void stopUsefulRules() {
    QFETCH(int, status);
    QFETCH(bool, child);
    QFETCH(bool, useful);
    QCOMPARE(backendStopUseful(BackendStatus(status), child), useful);
  }

  void logEmptyShowsDashAndNoStop() {
    // Never connected, so no backend has been started or looked for and the log is empty.
    Harness h(m_backend.url().toString());
    QCOMPARE(h.app->backend()->status(), BackendStatus::Stopped);
    bool closed = false;
    BackendLogDialog *d = backendLogDialog(m_win, h.app.get(), [&closed] { closed = true; });
    QCOMPARE(d->parentWidget(), m_win->window());
    QVERIFY(d->logView()->showsPlaceholder());
    QCOMPARE(d->logView()->toPlainText(), QStringLiteral("—"));
    QVERIFY(d->logView()->lines().isEmpty());
    // With nothing to stop when the dialog opens, the button does not exist at all. If the backend
    // stops while the dialog is open, the button stays visible and is only disabled, as
    // logOfExternalBackend checks.
    QVERIFY(!d->stopButton());
    QVERIFY(d->restartButton()->isEnabled());
    QCOMPARE(d->logView()->size(), QSize(820 - 12, 480 - 16));
    // A click beside the log closes it.
    clickBarrier(d);
    QVERIFY(closed);
  }

  // A server that already answered on the port: the log says so, "Stop" is offered and leaves a
  // server this application did not start running; "Restart" finds it again.
  void logOfExternalBackend() {
    // The port is that of the running fixture, so the supervisor finds a server there and has no
    // need to start one. The URL is empty because local mode does not read it.
    Harness h(QString(), true, m_backend.port());
    QVERIFY(h.connectAndWait());
    QCOMPARE(h.app->backend()->status(), BackendStatus::External);
    BackendLogDialog *d = backendLogDialog(m_win, h.app.get());
    const QString found = QStringLiteral("[app] A dashboard server already answers on port %1; using it.")
                              .arg(m_backend.port());
    QCOMPARE(d->logView()->lines(), QStringList{found});
    QVERIFY(d->stopButton());
    QVERIFY(d->stopButton()->isEnabled());
    QVERIFY(d->restartButton()->isEnabled());

    d->pressStop();
    // Checked without waiting: there is no process to end, so the status changes within the press
    // itself.
    QCOMPARE(h.app->backend()->status(), BackendStatus::Stopped);
    // New log lines reach the view with a delay. Flushing brings it up to date now, so the
    // comparison below does not depend on timing.
    d->logView()->flush();
    QCOMPARE(d->logView()->lines(),
             (QStringList{found, QStringLiteral("[app] the server on this port was not started by this app; "
                                                "leaving it running")}));
    QVERIFY(m_backend.isRunning());
    QVERIFY(!d->stopButton()->busy());
    QVERIFY(d->stopButton()->isVisible());
    QVERIFY(!d->stopButton()->isEnabled());  // nothing left to stop
    QVERIFY(d->restartButton()->isEnabled());

    d->pressRestart();
    // Restart takes time, unlike the stop above. The button has to be locked as soon as
    // pressRestart returns, or a second press could start the work twice.
    QVERIFY(!d->restartButton()->isEnabled());
    QVERIFY(d->restartButton()->busy());
    QTRY_VERIFY_WITH_TIMEOUT(!d->restartButton()->busy(), waitMs);
    QCOMPARE(h.app->backend()->status(), BackendStatus::External);
    QVERIFY(d->stopButton()->isEnabled());
    QVERIFY(d->restartButton()->isEnabled());
    // The third line has the same text as the first. The view must keep repeated lines and must
    // not treat them as already shown.
    QTRY_COMPARE_WITH_TIMEOUT(d->logView()->lines().size(), 3, waitMs);
    QCOMPARE(d->logView()->lines().last(), found);
    // One full build in all, the one at opening. Later lines have to be appended, because a
    // rebuild would lose the reader's scroll position and selection.
    QCOMPARE(d->logView()->fullBuilds(), 1);
    d->closeButtonBottom()->click();
    QVERIFY(d->finished());
  }

  // A backend of our own: its output appears line by line while the dialog is open, the view keeps
  // the supervisor's last 800 lines, follows the end unless scrolled up, and Stop ends the child.
  void logOfOwnBackendGrowsCapsAndStops() {
    const quint16 port = closedPort();
    Harness h(QString(), true, port, sourceDir() + QStringLiteral("/tests/backend"));
    QVERIFY(h.connectAndWait());
    // Running and not External: nothing answered on the port, so the supervisor started its own
    // child, the only kind it may stop.
    QCOMPARE(h.app->backend()->status(), BackendStatus::Running);
    // Waits for some start-up output, so the dialog opens on a log that already has content and
    // the comparison below is not between two empty lists.
    QTRY_VERIFY_WITH_TIMEOUT(h.app->backend()->log().size() >= 2, waitMs);
    bool closed = false;
    BackendLogDialog *d = backendLogDialog(m_win, h.app.get(), [&closed] { closed = true; });
    QPointer<BackendLogDialog> guard(d);
    BackendLogView *view = d->logView();
    QCOMPARE(view->lines(), h.app->backend()->log());
    QVERIFY(d->stopButton() && d->stopButton()->isEnabled());

    QVERIFY(control(port, QStringLiteral("print"), {{QStringLiteral("text"), QStringLiteral("line {i}")},
                                                    {QStringLiteral("count"), 1000}}));
    QTRY_COMPARE_WITH_TIMEOUT(h.app->backend()->log().last(), QStringLiteral("line 1000"), waitMs);
    view->flush();
    QCOMPARE(h.app->backend()->log().size(), LocalBackendImpl::maxLogLines);
    QCOMPARE(view->lines(), h.app->backend()->log());
    QCOMPARE(view->lines().first(), QStringLiteral("line 201"));
    // One block per line, with no empty block left at the end, so a block number can be used as an
    // index into the log.
    QCOMPARE(view->document()->blockCount(), 800);
    QCOMPARE(view->fullBuilds(), 1);
    QVERIFY(view->atEnd());

    // Scrolled up to read: the same line stays at the top while older lines fall away.
    QScrollBar *sb = view->verticalScrollBar();
    const int topLine = view->document()->findBlockByNumber(400).firstLineNumber();
    sb->setValue(topLine);
    const QString top = view->cursorForPosition(QPoint(4, 4)).block().text();
    QCOMPARE(top, QStringLiteral("line 601"));
    QVERIFY(control(port, QStringLiteral("print"), {{QStringLiteral("text"), QStringLiteral("more {i}")},
                                                    {QStringLiteral("count"), 50},
                                                    {QStringLiteral("stream"), QStringLiteral("err")}}));
    QTRY_COMPARE_WITH_TIMEOUT(h.app->backend()->log().last(), QStringLiteral("more 50"), waitMs);
    view->flush();
    QCOMPARE(view->lines(), h.app->backend()->log());
    QCOMPARE(view->cursorForPosition(QPoint(4, 4)).block().text(), top);
    QVERIFY(!view->atEnd());

    // Back at the end it follows again.
    sb->setValue(sb->maximum());
    QVERIFY(control(port, QStringLiteral("print"), {{QStringLiteral("text"), QStringLiteral("tail {i}")},
                                                    {QStringLiteral("count"), 30}}));
    QTRY_COMPARE_WITH_TIMEOUT(h.app->backend()->log().last(), QStringLiteral("tail 30"), waitMs);
    // Polled without a flush, unlike the steps above, so this also shows that the view catches up
    // on its own.
    QTRY_COMPARE_WITH_TIMEOUT(view->lines().last(), QStringLiteral("tail 30"), waitMs);
    QVERIFY(view->atEnd());
    QCOMPARE(sb->value(), sb->maximum());

    // Stop ends our child; the button shows progress meanwhile and the log tells what happened.
    d->pressStop();
    // The child needs time to end, so both buttons are locked at once and stay locked until the
    // stop has settled.
    QVERIFY(d->stopButton()->busy());
    QVERIFY(!d->stopButton()->isEnabled());
    QVERIFY(!d->restartButton()->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(h.app->backend()->status(), BackendStatus::Stopped, waitMs);
    // Waited for separately from the status, since the button may be released slightly later than
    // the status changes.
    QTRY_VERIFY_WITH_TIMEOUT(!d->stopButton()->busy(), waitMs);
    QVERIFY(!h.app->backend()->hasChild());
    QVERIFY(!d->stopButton()->isEnabled());
    QVERIFY(d->restartButton()->isEnabled());
    // Only the beginning is compared; the exit code depends on how the child ended.
    QTRY_VERIFY_WITH_TIMEOUT(view->lines().last().startsWith(QStringLiteral("[app] backend exited with code ")),
                             waitMs);

    // Restart starts it again; the dialog may close before the start has settled.
    d->pressRestart();
    // Closing while the restart is pending is the point here: what runs when the start settles
    // must cope with a dialog that no longer exists.
    QVERIFY(d->restartButton()->busy());
    d->closeButtonBottom()->click();
    QVERIFY(closed);
    flushDeletes();
    // The guard turns null only when the dialog is really destroyed and not merely hidden. The
    // waits below then show that the controller finishes the start without it.
    QVERIFY(!guard);
    QTRY_COMPARE_WITH_TIMEOUT(h.app->backend()->status(), BackendStatus::Running, waitMs);
    QTRY_VERIFY_WITH_TIMEOUT(h.app->state() != nullptr, waitMs);
  }

  // ---- pictures ------------------------------------------------------------------------

  void gallery() {
    // Uses a backend of its own because the log picture needs lines that the test can print
    // through the control route. The text mixes Latin and Chinese, so the pictures also show how
    // the fonts work together.
    const quint16 port = closedPort();
    Harness h(QString(), true, port, sourceDir() + QStringLiteral("/tests/backend"));
    QVERIFY(h.connectAndWait());
    QVERIFY(control(port, QStringLiteral("print"),
                    {{QStringLiteral("text"), QStringLiteral("[broker] session demo-web: agent {i} heartbeat ok · 心跳正常")},
                     {QStringLiteral("count"), 24}}));
    QTRY_VERIFY_WITH_TIMEOUT(h.app->backend()->log().last().contains(QStringLiteral("agent 24")), waitMs);
    for (const bool dark : {false, true}) {
      ThemeManager::instance().setDark(dark);
      ThemeManager::instance().applyTo(qApp);
      const QString suffix = dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png");

      BackendLogDialog *log = backendLogDialog(m_win, h.app.get());
      // Sized by hand because the picture is taken at once, without waiting for the window system
      // to lay the dialog out.
      log->resize(log->sizeHint());
      // Jumps running animations to their end; otherwise the picture could catch the dialog half
      // faded in and differ from run to run.
      AnimationClock::instance().finishAll();
      const QImage logImg = log->grab().toImage();
      QVERIFY(logImg.width() > 820);
      QVERIFY(logImg.save(galleryDir() + QStringLiteral("/backend-log") + suffix));
      log->finish(QDialog::Rejected);

      brokerDialog(m_win, h.app.get());
      // Works on the second pass as well, because openForms leaves out the form finished in the
      // first.
      QTRY_COMPARE_WITH_TIMEOUT(openForms(m_win).size(), 1, waitMs);
      FormDialog *broker = openForms(m_win).first();
      broker->resize(broker->sizeHint());
      AnimationClock::instance().finishAll();
      const QImage brokerImg = broker->grab().toImage();
      QVERIFY(brokerImg.width() > 520);
      QVERIFY(brokerImg.save(galleryDir() + QStringLiteral("/broker") + suffix));
      broker->finish(QDialog::Rejected);
      // Removes the dialogs of this theme before the next pass switches the colours of the whole
      // application.
      flushDeletes();
    }
    // The theme belongs to the process and not to this test, so it is set back to light.
    ThemeManager::instance().setDark(false);
    ThemeManager::instance().applyTo(qApp);
  }
};

// Creates the QApplication that widgets need before the tests run. The include after it brings in
// the generated meta-object code, which a Q_OBJECT class declared in a .cpp file requires.
QTEST_MAIN(TstBackendDialogs)
#include "tst_backend_dialogs.moc"
