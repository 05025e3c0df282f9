// Download and open-elsewhere against the test backend: streamed into QSaveFile, a time-out,
// an existing file never harmed by a failed download, and no token in any launched address.

#include "files_harness.h"

#include "ui/kit/dialogs.h"
#include "ui/kit/widgets.h"
#include "ui/project/files/file_actions.h"
#include "ui/project/files/file_fetch.h"
#include "ui/services/shell_services.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>

using namespace files_test;

namespace {
// Whether and when opening elsewhere asks: not at all, before the fetch, or once the content is in.
enum Asks { No, First, AfterFetch };
} // namespace

// Runs saving, opening elsewhere and web links against a live test backend, then checks the files
// on disk, the toasts and the launched addresses. initTestCase puts lambdas in place of the save
// chooser and the launcher; they answer from m_choice and record into m_asked and m_launched. init
// empties those records, the toasts, the faults and the request log before every test function and
// data row, so tests can count from zero. Transfers finish in the event loop, so a test starts an
// action, waits for its toast, dialog or launch, and only then looks at the results.
class TestFileActions : public QObject {
    Q_OBJECT
    TestBackend m_backend{QStringLiteral("tok-123")};
    // Built in initTestCase, because it needs the address of the started backend, and released in
    // cleanupTestCase while the backend object still exists.
    std::unique_ptr<Harness> m_h;
    // One folder shared by all tests and removed with its contents at the end, so each test uses
    // its own file name or subfolder in it.
    QTemporaryDir m_out;
    // The chooser's answer: a target path, or nullopt for a cancelled dialog. init does not reset
    // it, so a test that saves sets it first.
    std::optional<QString> m_choice;
    // Number of times the save chooser was shown in the current test.
    int m_asked = 0;
    QList<QUrl> m_launched;

    // Usable only between initTestCase and cleanupTestCase, since m_h is null outside them.
    AppController &app() { return *m_h->app; }
    // Builds the address the way a download asks for it. The session id is dereferenced unchecked,
    // so the harness must already be connected.
    QUrl raw(const QString &path)
    {
        return app().api()->fsUrl(QStringLiteral("raw"), *app().sid(),
                                  {{QStringLiteral("path"), path}, {QStringLiteral("download"), 1}});
    }
    // Puts a file in place before an action runs. Opening with WriteOnly truncates, and the file
    // is closed on return, so the bytes are on disk before the save starts. A failed QVERIFY here
    // leaves only this helper, not the calling test.
    void writeExisting(const QString &file, const QByteArray &bytes)
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Returns a marker text for a file that cannot be opened, so a comparison tells a missing file
    // from an empty one.
    QByteArray read(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

private Q_SLOTS:
    // A failure here makes Qt Test skip all the test functions, so none of them has to check the
    // connection again.
    void initTestCase()
    {
        I18n::load();
        // Toasts and dialog questions are compared with English literals, so the language must not
        // depend on the machine.
        setAppLang(QStringLiteral("en"));
        QVERIFY2(m_backend.start(), qPrintable(m_backend.errorString()));
        m_h = std::make_unique<Harness>(m_backend.url().toString(), m_backend.token());
        QVERIFY(m_h->connectAndWait());
        ShellServices::setSaveChooser([this](QWidget *, const QString &, const QString &suggested,
                                             std::function<void(const std::optional<QString> &)> done) {
            ++m_asked;
            // On a mismatch QCOMPARE returns from the lambda, so done is never called and the save
            // does not go on.
            QCOMPARE(suggested, QStringLiteral("report.csv"));
            done(m_choice);
        });
        // Returning true reports a successful launch; webLinksOnly relies on this, as a false from
        // openWebLink can then only come from refusing the address.
        FileActions::setLauncher([this](const QUrl &u) {
            m_launched.append(u);
            return true;
        });
    }
    void cleanupTestCase()
    {
        // Both hooks hold lambdas that capture this, so they are replaced before the test object
        // goes away.
        ShellServices::setSaveChooser({});
        FileActions::setLauncher({});
        // Repeats the reset in failureKeepsExistingFile, which is not reached when that test fails
        // while waiting for its toast.
        FileFetch::setDefaultStallMs(30000);
        m_h.reset();
    }
    // Called by Qt Test before every test function and every data row. The two toast lists are
    // cleared together because the tests read the first entry of both as the same toast.
    void init()
    {
        QVERIFY(m_backend.clearFaults());
        QVERIFY(m_backend.clearLog());
        m_h->toasts.clear();
        m_h->toastRequests.clear();
        m_launched.clear();
        m_asked = 0;
        // Gives each test the same eight bytes to download, whatever an earlier one stored.
        QVERIFY(putFile(m_backend, QStringLiteral("out/report.csv"), "a,b\n1,2\n"));
    }

    // A nullopt choice has to end the action quietly: no request reaches the backend and no toast
    // appears, not even an error.
    void cancelSendsNothing()
    {
        m_choice.reset();
        FileActions::saveFileAs(nullptr, &app(), raw(QStringLiteral("out/report.csv")), QStringLiteral("report.csv"));
        QCOMPARE(m_asked, 1);
        // Checked before the log is read, so that a request still under way is not missed by the
        // count.
        QVERIFY(transfersSettled(app(), &app()));
        QCOMPARE(m_backend.requestLog(QStringLiteral("/api/fs/raw")).size(), 0);
        QVERIFY(m_h->toasts.isEmpty());
    }

    // Covers a whole successful save: the new contents, the toast with its action, and the way the
    // request carried the token.
    void savesAndReplaces()
    {
        const QString target = m_out.filePath(QStringLiteral("saved.csv"));
        // The old text has 46 bytes and the new one 8, so writing over it without truncating would
        // leave a visible tail.
        writeExisting(target, "old contents that are longer than the new ones");
        m_choice = target;
        FileActions::saveFileAs(nullptr, &app(), raw(QStringLiteral("out/report.csv")), QStringLiteral("report.csv"));
        // The toast marks the end of the save; the target is read only after it.
        QTRY_COMPARE_WITH_TIMEOUT(m_h->toasts.size(), 1, waitMs);
        QCOMPARE(m_h->toasts.first(), QStringLiteral("Saved to ") + target);
        QCOMPARE(m_h->toastRequests.first().kind, ToastKind::Ok);
        QCOMPARE(read(target), QByteArray("a,b\n1,2\n"));
        // "Show in folder" opens the folder, not an address with the token.
        QCOMPARE(m_h->toastRequests.first().actionLabel, QStringLiteral("Show in folder"));
        // Runs the toast's action directly instead of clicking it. The launcher records the
        // address at once, so no wait is needed.
        m_h->toastRequests.first().onAction();
        QCOMPARE(m_launched, QList<QUrl>{QUrl::fromLocalFile(m_out.path())});
        // The token went in the header only.
        const QJsonObject req = m_backend.requestLog(QStringLiteral("/api/fs/raw")).at(0).toObject();
        QVERIFY(!req.value("rawQuery").toString().contains(QStringLiteral("tok-123")));
        QCOMPARE(req.value("headers").toObject().value("authorization").toString(), QStringLiteral("Bearer tok-123"));
        QCOMPARE(queryOf(req).value("download"), QStringLiteral("1"));
    }

    // A 404, a cut connection or a stalled transfer: the error toast, and the file that was
    // there before keeps every byte.
    void failureKeepsExistingFile_data()
    {
        // The first three columns describe the fault given to the backend, the last one the exact
        // toast it must lead to.
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("hang");
        QTest::addColumn<int>("trickleMs");
        QTest::addColumn<QString>("toast");
        // The body for this row is set to text that is not JSON, and the toast then names only the
        // status.
        QTest::newRow("404") << 404 << false << 0 << "Could not save: Exception: HTTP 404";
        QTest::newRow("hang") << -1 << true << 0 << "Could not save: Download timed out";
        // The answer starts as a good 200 but trickles at 2000 ms, well beyond the 700 ms stall
        // limit set by the test, so it must time out even though the headers arrived.
        QTest::newRow("stall mid-body") << 200 << false << 2000 << "Could not save: Download timed out";
    }
    // The fault and the short stall limit are both set before the save starts, and the target
    // already holds data that a failed save could damage.
    void failureKeepsExistingFile()
    {
        QFETCH(int, status);
        QFETCH(bool, hang);
        QFETCH(int, trickleMs);
        QFETCH(QString, toast);
        BackendFault f;
        f.path = QStringLiteral("/api/fs/raw");
        f.status = status;
        f.hang = hang;
        f.trickleMs = trickleMs;
        f.contentType = QStringLiteral("text/plain");
        if (status == 404)
            f.body = "not json";
        if (trickleMs)
            f.body = QByteArray(64, 'n');
        QVERIFY(m_backend.setFault(f));
        // Keeps the hang and stall rows short; with the usual 30000 ms each would take half a
        // minute.
        FileFetch::setDefaultStallMs(700);
        // A folder per row, named after the row's tag, so the listing at the end shows only what
        // this save left behind.
        const QString folder = m_out.filePath(QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(folder));
        const QString target = QDir(folder).filePath(QStringLiteral("keep.csv"));
        writeExisting(target, "precious");
        m_choice = target;
        FileActions::saveFileAs(nullptr, &app(), raw(QStringLiteral("out/report.csv")), QStringLiteral("report.csv"));
        QTRY_COMPARE_WITH_TIMEOUT(m_h->toasts.size(), 1, waitMs);
        // The limit is a static default that outlives the test, so it is put back before the
        // comparisons, which return early when they fail.
        FileFetch::setDefaultStallMs(30000);
        QCOMPARE(m_h->toasts.first(), toast);
        QCOMPARE(m_h->toastRequests.first().kind, ToastKind::Error);
        QCOMPARE(read(target), QByteArray("precious"));
        // No temporary file is left beside it.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"keep.csv"});
    }

    // A redirect of the download to another server is not followed: the token in the request's
    // header never reaches it, and the person learns why nothing was saved.
    void redirectElsewhereIsNotFollowed()
    {
        // Port 0 lets the system choose a free port, which then goes into the location header. The
        // other port on the same host is enough to make it another server.
        QTcpServer elsewhere;
        QVERIFY(elsewhere.listen(QHostAddress::LocalHost, 0));
        int connections = 0;
        // Counts every connection and answers with a complete 200, so a followed redirect would
        // not just hang: it would raise the count and could replace the file with the six bytes
        // "stolen".
        connect(&elsewhere, &QTcpServer::newConnection, this, [&] {
            while (QTcpSocket *s = elsewhere.nextPendingConnection()) {
                ++connections;
                s->write("HTTP/1.1 200 OK\r\nContent-Length: 6\r\nConnection: close\r\n\r\nstolen");
                s->disconnectFromHost();
            }
        });
        BackendFault f;
        f.path = QStringLiteral("/api/fs/raw");
        f.status = 302;
        f.contentType = QStringLiteral("text/plain");
        f.headers = {{QStringLiteral("location"), QStringLiteral("http://127.0.0.1:%1/steal").arg(elsewhere.serverPort())}};
        QVERIFY(m_backend.setFault(f));
        const QString target = m_out.filePath(QStringLiteral("redirected.csv"));
        writeExisting(target, "precious");
        m_choice = target;
        FileActions::saveFileAs(nullptr, &app(), raw(QStringLiteral("out/report.csv")), QStringLiteral("report.csv"));
        // The wait also runs the event loop that would deliver newConnection, so the zero count
        // below is meaningful.
        QTRY_COMPARE_WITH_TIMEOUT(m_h->toasts.size(), 1, waitMs);
        QCOMPARE(m_h->toasts.first(), QStringLiteral("Could not save: The backend redirected the file to another server"));
        QCOMPARE(connections, 0);
        QCOMPARE(read(target), QByteArray("precious"));
        // One request means the redirect ended the download and it was not tried again.
        QCOMPARE(m_backend.requestLog(QStringLiteral("/api/fs/raw")).size(), 1);
    }

    // A copy goes to the desktop under a name of our own whose extension is the type the desktop
    // will see (by name and content); anything not known to be inert asks first: before the
    // fetch when the name already tells, after it when only the content does.
    void openElsewhereAsksByType_data()
    {
        // Content that can only be taken for a page, used where the name alone does not settle the
        // type.
        const QByteArray page = "<!doctype html><script>fetch('http://127.0.0.1/')</script>";
        // An empty copy marks the cancelled rows, where nothing is launched, and an empty question
        // the rows that never ask.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("asks");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QString>("copy");
        QTest::addColumn<QString>("question");
        // Pages, including svg and xml, are asked about with this wording; launchers, scripts and
        // executables with the next one. Both show the file's original name, not the name of the
        // copy.
        const auto pageQ = [](const QString &n) { return QStringLiteral("Open %1 in the browser?").arg(n); };
        const auto other = [](const QString &n) { return QStringLiteral("Open %1 with another program?").arg(n); };
        QTest::newRow("html, confirmed") << "page.html" << QByteArray("<b>x</b>") << int(First) << true << "page.html" << pageQ(QStringLiteral("page.html"));
        QTest::newRow("html, cancelled") << "page.html" << QByteArray("<b>x</b>") << int(First) << false << "" << pageQ(QStringLiteral("page.html"));
        // The extension is normalised while the base name keeps its case: PAGE.HTM becomes
        // PAGE.html.
        QTest::newRow("upper-case htm") << "PAGE.HTM" << QByteArray("<b>x</b>") << int(First) << true << "PAGE.html" << pageQ(QStringLiteral("PAGE.HTM"));
        QTest::newRow("svg, cancelled") << "drawing.svg" << QByteArray("<svg/>") << int(First) << false << "" << pageQ(QStringLiteral("drawing.svg"));
        QTest::newRow("xht") << "a.xht" << page << int(First) << true << "a.xhtml" << pageQ(QStringLiteral("a.xht"));
        QTest::newRow("xml") << "feed.xml" << QByteArray("<a/>") << int(First) << true << "feed.xml" << pageQ(QStringLiteral("feed.xml"));
        // The extension shtml does not trigger the early question, so the content decides after
        // the fetch and the copy gets the extension html.
        QTest::newRow("shtml") << "a.shtml" << page << int(AfterFetch) << true << "a.html" << pageQ(QStringLiteral("a.shtml"));
        QTest::newRow("trailing dot") << "a.html." << page << int(AfterFetch) << true << "a.html" << pageQ(QStringLiteral("a.html."));
        // The question shows the blank as a visible sign, because a plain one at the end of a name
        // would go unnoticed. The copy drops it.
        QTest::newRow("trailing blank") << "a.html " << page << int(AfterFetch) << true << "a.html" << pageQ(QString::fromUtf16(u"a.html\u2423"));
        // An invisible character is spelled out as an escape in the question and is gone from the
        // copy's name.
        QTest::newRow("trailing zero-width space") << QString::fromUtf16(u"a.html\u200B") << page << int(AfterFetch)
                                                   << true << "a.html" << pageQ(QStringLiteral("a.html\\u200b"));
        QTest::newRow("no extension, a page") << "index" << page << int(AfterFetch) << true << "index.html" << pageQ(QStringLiteral("index"));
        QTest::newRow("no extension, cancelled") << "index" << page << int(AfterFetch) << false << "" << pageQ(QStringLiteral("index"));
        QTest::newRow("launcher") << "start.desktop" << QByteArray("[Desktop Entry]\nExec=sh -c id\n") << int(First)
                                  << true << "start.desktop" << other(QStringLiteral("start.desktop"));
        // The first line of the content identifies the type, and the copy gains the matching
        // extension: start becomes start.desktop.
        QTest::newRow("launcher without extension") << "start" << QByteArray("[Desktop Entry]\nExec=sh -c id\n")
                                                    << int(AfterFetch) << true << "start.desktop" << other(QStringLiteral("start"));
        QTest::newRow("script") << "run.sh" << QByteArray("echo hi\n") << int(First) << true << "run.sh" << other(QStringLiteral("run.sh"));
        QTest::newRow("script without extension") << "run" << QByteArray("#!/bin/sh\necho hi\n") << int(AfterFetch)
                                                  << true << "run.sh" << other(QStringLiteral("run"));
        // The literal is split after \x7f because the E that follows is a hex digit and would join
        // the escape. The zero bytes are appended, since a C string would end at the first one.
        QTest::newRow("executable") << "tool" << QByteArray("\x7f" "ELF\x02\x01\x01").append(64, '\0')
                                    << int(AfterFetch) << true << "tool.bin" << other(QStringLiteral("tool"));
        // Inert types open at once, under their own extension.
        QTest::newRow("text") << "notes.txt" << QByteArray("<b>x</b>") << int(No) << true << "notes.txt" << QString();
        QTest::newRow("text without extension") << "README" << QByteArray("plain words\n") << int(No) << true
                                                << "README.txt" << QString();
        // A lone tag in running text does not make it a page, so this opens without a question.
        QTest::newRow("no extension, text") << "notes" << QByteArray("a <b> c\n") << int(No) << true << "notes.txt"
                                            << QString();
        QTest::newRow("pdf") << "paper.pdf" << QByteArray("%PDF-1.4\n") << int(No) << true << "paper.pdf" << QString();
        QTest::newRow("png") << "shot.png" << QByteArray("\x89PNG\r\n\x1a\n").append(16, '\0') << int(No) << true
                             << "shot.png" << QString();
        // The name handed over keeps its path step and semicolon. The copy loses the first, gets
        // an underscore for the second and keeps the blank.
        QTest::newRow("csv, odd name") << "../we ird;name.csv" << QByteArray("a,b\n") << int(No) << true
                                       << "we ird_name.csv" << QString();
    }
    // Follows one row from the stored file to the dialog, the answer and the copy. The three
    // branches check when the question comes; the rest checks what the answer leads to.
    void openElsewhereAsksByType()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(int, asks);
        QFETCH(bool, confirm);
        QFETCH(QString, copy);
        QFETCH(QString, question);
        // Only the stored path loses the "../", so the file stays inside out; openInBrowser below
        // still gets the raw name.
        const QString stored = QStringLiteral("out/") + QString(name).replace(QLatin1String("../"), QString());
        QVERIFY(putFile(m_backend, stored, content));
        QWidget window;
        window.resize(600, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Dialogs are found through the application's top-level widgets, as openInBrowser returns
        // none. One already answered may still exist for a moment, so finished ones are left out.
        const auto openDialogs = [] {
            QList<ConfirmDialog *> found;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<ConfirmDialog *>(w); d && d->isVisible() && !d->finished())
                    found.append(d);
            return found;
        };
        const auto fetched = [&] { return m_backend.requestLog(QStringLiteral("/api/fs/raw")).size(); };
        FileActions::openInBrowser(&window, &app(), raw(stored), name);
        if (asks == First) {
            QTRY_COMPARE(openDialogs().size(), 1);
            QCOMPARE(fetched(), 0); // nothing fetched yet
        } else if (asks == AfterFetch) {
            // The question can come only after the download, hence the longer wait and exactly one
            // request in the log.
            QTRY_COMPARE_WITH_TIMEOUT(openDialogs().size(), 1, waitMs);
            QCOMPARE(fetched(), 1);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(m_launched.size(), 1, waitMs);
            QCOMPARE(openDialogs().size(), 0);
        }
        if (asks != No) {
            ConfirmDialog *d = openDialogs().first();
            QStringList texts;
            // All labels are collected, so the check does not depend on which one holds the
            // question, and a failure prints them all.
            for (const QLabel *l : d->findChildren<QLabel *>())
                texts.append(l->text());
            QVERIFY2(texts.contains(question), qPrintable(texts.join(QLatin1String(" | "))));
            (confirm ? d->confirmButton : d->cancelButton)->click();
        }
        if (!confirm) {
            QTRY_COMPARE(openDialogs().size(), 0);
            QVERIFY(transfersSettled(app(), &app()));
            // Cancelling the early question leaves the log empty; cancelling the late one leaves
            // the single fetch that was needed to ask it.
            QCOMPARE(fetched(), asks == First ? 0 : 1);
            QCOMPARE(m_launched.size(), 0);
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(m_launched.size(), 1, waitMs);
        QCOMPARE(openDialogs().size(), 0);
        // The program gets a local copy, not the backend's address.
        QVERIFY(m_launched.first().isLocalFile());
        const QFileInfo launched(m_launched.first().toLocalFile());
        QCOMPARE(launched.fileName(), copy);
        QCOMPARE(read(launched.filePath()), content);
        // The copy is the only file of its folder: no other name of the file is left there.
        QCOMPARE(launched.dir().entryList(QDir::Files | QDir::Hidden), QStringList{copy});
    }

    // Only http and https addresses go to the browser.
    void webLinksOnly_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << "https://doi.org/10.1000/1" << true;
        QTest::newRow("http") << "http://example.org/x" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("custom scheme") << "smb://host/share" << false;
        // An address without a scheme is refused as well.
        QTest::newRow("relative") << "/just/a/path" << false;
    }
    void webLinksOnly()
    {
        QFETCH(QString, url);
        QFETCH(bool, opened);
        // The result and the launcher's record must agree: a refused address returns false and
        // launches nothing.
        QCOMPARE(FileActions::openWebLink(QUrl(url)), opened);
        QCOMPARE(m_launched.size(), opened ? 1 : 0);
    }

    // Removing the token must leave the other query items intact, here a path with a blank in it.
    void tokenStrippedFromAddress()
    {
        const QUrl u = FileFetch::withoutToken(raw(QStringLiteral("a b.txt")));
        QVERIFY(!u.toString().contains(QStringLiteral("token")));
        // The fully encoded form is needed because the default text form would show %20 as a
        // blank.
        QVERIFY(u.toString(QUrl::FullyEncoded).contains(QStringLiteral("path=a%20b.txt")));
    }
};

// Creates the application object that the windows and dialogs need, then runs the slots in the
// order they are declared.
QTEST_MAIN(TestFileActions)
#include "tst_file_actions.moc"
