// File links resolved through the real API client against the test backend.

#include "core/net/api_client.h"
#include "tests/support/test_backend.h"
#include "ui/kit/link_host.h"

#include <QJsonDocument>
#include <QtTest>

// The tests share one backend, one client and one host, built once in initTestCase. Each test sets
// the backend's answer, sends a file reference through the host, and then reads what the hooks
// recorded in m_previews and m_toasts.
class TstLinkHost : public QObject {
  Q_OBJECT
  std::unique_ptr<TestBackend> m_backend;
  std::unique_ptr<ApiClient> m_api;
  std::optional<QString> m_sid = QStringLiteral("sess-1");
  QList<std::pair<QString, std::optional<int>>> m_previews;
  QStringList m_toasts;
  std::unique_ptr<ApiLinkHost> m_host;

  // Earlier faults are cleared first, so the answer set here is the only one in force. A failing
  // QVERIFY2 leaves this helper alone: the calling test runs on, though it is marked failed.
  void answerWith(int status, const QJsonObject &body) {
    m_backend->clearFaults();
    BackendFault f;
    f.path = QStringLiteral("/api/fs/resolve");
    f.status = status;
    f.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    QVERIFY2(m_backend->setFault(f), qPrintable(m_backend->errorString()));
  }

  // No request of the client in flight (events posted so far run first): one made by then has
  // been answered, or cancelled with whatever would have taken its answer.
  bool requestsSettled() {
    // Without this pass a request that is still to be sent from a posted event would not be
    // counted, and the wait below could end at once.
    QCoreApplication::processEvents();
    return QTest::qWaitFor([this] { return m_api->findChildren<ApiReply *>(Qt::FindDirectChildrenOnly).isEmpty(); }, 20000);
  }

private Q_SLOTS:
  void initTestCase() {
    m_backend = std::make_unique<TestBackend>(QStringLiteral("tok"));
    QVERIFY2(m_backend->start(), qPrintable(m_backend->errorString()));
    m_api = std::make_unique<ApiClient>(m_backend->url().toString(), QStringLiteral("tok"));
    ApiLinkHost::Hooks h;
    h.api = [this] { return m_api.get(); };
    // Read again at each call, so a test can change or reset m_sid after the host is built.
    h.sid = [this] { return m_sid; };
    h.openPreview = [this](const QString &p, std::optional<int> l) { m_previews.append({p, l}); };
    h.toastWarn = [this](const QString &t) { m_toasts.append(t); };
    m_host = std::make_unique<ApiLinkHost>(h);
  }
  void init() {
    m_previews.clear();
    m_toasts.clear();
    m_sid = QStringLiteral("sess-1");
    m_backend->clearLog();
  }
  // The host's hook hands out a raw pointer to the client, so the host goes first; the client goes
  // before the backend it talks to.
  void cleanupTestCase() {
    m_host.reset();
    m_api.reset();
    m_backend.reset();
  }

  void resolvedPathOpensAtTheLine() {
    answerWith(200, {{QStringLiteral("ok"), true},
                     {QStringLiteral("result"), QJsonObject{{QStringLiteral("path"), QStringLiteral("/work/p/docs/setup.md")}}}});
    // The escaped slash is decoded for the request, which asks for docs/setup.md, and #L12 arrives
    // at the preview as 12. The path opened is the one in the answer, not the one in the link.
    handleLink(m_host.get(), QStringLiteral("ztfile:docs%2Fsetup.md#L12"));
    QTRY_COMPARE(m_previews.size(), 1);
    QCOMPARE(m_previews.first().first, QStringLiteral("/work/p/docs/setup.md"));
    QCOMPARE(m_previews.first().second, std::optional<int>(12));
    const QJsonArray log = m_backend->requestLog(QStringLiteral("/api/fs/resolve"));
    QCOMPARE(log.size(), 1);
    const QUrlQuery q(log.first().toObject().value(QStringLiteral("rawQuery")).toString());
    QCOMPARE(q.queryItemValue(QStringLiteral("session_id")), QStringLiteral("sess-1"));
    QCOMPARE(q.queryItemValue(QStringLiteral("path"), QUrl::FullyDecoded), QStringLiteral("docs/setup.md"));
    QVERIFY(m_toasts.isEmpty());
  }

  void failuresBecomeWarnings_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<QString>("toast");
    QTest::newRow("server error") << 200
                                  << QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("error"), QStringLiteral("No such file: x.md")}}
                                  << "No such file: x.md";
    // The answer reports success but its result holds only a name, so the host has to check for
    // the path itself.
    QTest::newRow("no path in answer") << 200
                                       << QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("result"), QJsonObject{{QStringLiteral("name"), 1}}}}
                                       << "Unexpected answer from the server";
    QTest::newRow("http status") << 502 << QJsonObject{} << "HTTP 502";
  }
  void failuresBecomeWarnings() {
    QFETCH(int, status);
    QFETCH(QJsonObject, body);
    QFETCH(QString, toast);
    answerWith(status, body);
    openFileRef(m_host.get(), QStringLiteral("x.md"));
    // The answer comes in through the event loop, so the toast is waited for rather than read at
    // once.
    QTRY_COMPARE(m_toasts.size(), 1);
    QCOMPARE(m_toasts.first(), toast);
    QVERIFY(m_previews.isEmpty());
  }

  void noSessionNoRequest() {
    m_sid.reset();
    openFileRef(m_host.get(), QStringLiteral("x.md"));
    // An empty log proves something only once nothing is on its way any more.
    QVERIFY(requestsSettled());
    QVERIFY(m_backend->requestLog(QStringLiteral("/api/fs/resolve")).isEmpty());
    QVERIFY(m_toasts.isEmpty());
  }

  void answerAfterTheHostIsGoneIsDropped() {
    answerWith(200, {{QStringLiteral("ok"), true},
                     {QStringLiteral("result"), QJsonObject{{QStringLiteral("path"), QStringLiteral("/p/a.md")}}}});
    int previews = 0;
    ApiLinkHost::Hooks h;
    h.api = [this] { return m_api.get(); };
    h.sid = [] { return std::optional<QString>(QStringLiteral("s")); };
    h.openPreview = [&](const QString &, std::optional<int>) { ++previews; };
    auto *host = new ApiLinkHost(h);
    openFileRef(host, QStringLiteral("a.md"));
    // No event has been processed since the request was made, so the host is gone before its
    // answer can be delivered.
    delete host;
    QVERIFY(requestsSettled());
    QCOMPARE(previews, 0);
  }
};

QTEST_MAIN(TstLinkHost)
#include "tst_link_host.moc"
