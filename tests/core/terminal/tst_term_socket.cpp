// The terminal session on /ws/term of our test backend: query, input, resizes, output frames
// and the ways a shell ends.
#include "core/terminal/term_session.h"

#include "core/net/api_client.h"

#include "tests/support/test_backend.h"

#include <QHostAddress>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QWebSocket>

namespace {
// Gives an empty object while the backend has recorded no terminal, and the readers below turn a
// missing key into an empty map or list, so a QTRY_ check may poll them before the shell is there.
// The result is a snapshot: ask again to see newer input or sizes.
QJsonObject lastTerminal(TestBackend &server)
{
    const QJsonArray terms = server.terminals();
    return terms.isEmpty() ? QJsonObject() : terms.last().toObject();
}

QMap<QString, QString> queryOf(const QJsonObject &term)
{
    // The backend reports the query as [name, value] pairs with the values already decoded. A name
    // given twice keeps its last value, as insert() replaces.
    QMap<QString, QString> query;
    for (const QJsonValue &pair : term.value("query").toArray())
        query.insert(pair.toArray().at(0).toString(), pair.toArray().at(1).toString());
    return query;
}

QStringList inputsOf(const QJsonObject &term)
{
    // One entry per recorded input, in order, so comparing the whole list also catches input that
    // was merged, split or reordered.
    QStringList inputs;
    for (const QJsonValue &v : term.value("inputs").toArray())
        inputs << v.toString();
    return inputs;
}

QList<QPair<int, int>> resizesOf(const QJsonObject &term)
{
    QList<QPair<int, int>> sizes;
    // c is the number of columns and r the number of rows, the order that resize() takes them in.
    // A missing number reads as 0.
    for (const QJsonValue &v : term.value("resizes").toArray())
        sizes.append({v.toObject().value("c").toInt(), v.toObject().value("r").toInt()});
    return sizes;
}

// Every line of the screen that has text, top to bottom.
QStringList screenText(const TermSession &session)
{
    QStringList lines;
    // Blank rows are skipped, so an index in the result is not a row number: text on rows 0 and 2
    // gives a list of two.
    for (int row = 0; row < session.rows(); ++row) {
        const QString text = session.lineText(row);
        if (!text.isEmpty())
            lines << text;
    }
    return lines;
}

// The backend's shell prints this on row 0 and its prompt "$" on row 1. Most tests wait for the
// prompt before they act, which shows that the socket is open and that output arrives.
const QString greeting = QStringLiteral("velquora test terminal");

// The session's socket has closed on its side too, and what it queued meanwhile has run: it
// reports nothing more after this, so a second end or a late send would have shown by now.
bool socketDone(TermSession &session)
{
    // QPointer turns null when the socket is deleted, so the check below never touches a dead
    // object. A session that has no socket left counts as closed.
    const QPointer<QWebSocket> socket = session.findChild<QWebSocket *>();
    // qWaitFor runs the event loop while it waits and gives false after 20 seconds, so callers
    // have to check the result.
    const bool closed = QTest::qWaitFor([&socket] { return !socket || socket->state() == QAbstractSocket::UnconnectedState; },
                                        20000);
    QCoreApplication::processEvents();
    return closed;
}
} // namespace

// Each test builds its own backend or plain TCP server and its own session, so the order of the
// tests doesn't matter. The session is declared after the server and is thus destroyed first,
// while the other end still exists.
class TestTermSocket : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void opensWithQueryAndTellsItsSize_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<int>("slot"); // -1: the project folder
        QTest::addColumn<QString>("sessionId");
        QTest::addColumn<QString>("rawQuery");
        // The last column is the exact text of the query, so it pins the order of the parameters
        // and their encoding, and that slot_id and token are left out when there is none.
        QTest::newRow("project folder") << QString() << -1 << "s1" << "session_id=s1&cols=80&rows=24";
        QTest::newRow("agent, token") << "t0k" << 2 << "s1" << "session_id=s1&slot_id=2&cols=80&rows=24&token=t0k";
        // A plain "+" may be read as a space, and "&" or "=" would cut the token into further
        // parameters. Hence "+" has to travel as %2B, the space as %20, "&" as %26 and "=" as %3D.
        QTest::newRow("reserved characters survive")
            << "a+b c&d=e" << -1 << "s 1+2"
            << "session_id=s%201%2B2&cols=80&rows=24&token=a%2Bb%20c%26d%3De";
    }
    void opensWithQueryAndTellsItsSize()
    {
        QFETCH(QString, token);
        QFETCH(int, slot);
        QFETCH(QString, sessionId);
        QFETCH(QString, rawQuery);
        TestBackend server(token);
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        const std::optional<int> slotId = slot < 0 ? std::nullopt : std::optional<int>(slot);
        TermSession session(slotId, QStringLiteral("Project folder"));
        session.connect(ApiClient(server.url().toString(), token), sessionId);
        QTRY_VERIFY(session.isConnected());
        QTRY_COMPARE(session.lineText(0), greeting);
        // One logged upgrade means that the session connected at the first try and opened no
        // second socket.
        const QJsonArray upgrades = server.requestLog("/ws/term");
        QCOMPARE(upgrades.size(), 1);
        QCOMPARE(upgrades.at(0).toObject().value("rawQuery").toString(), rawQuery);
        const QMap<QString, QString> query = queryOf(lastTerminal(server));
        QCOMPARE(query.value("session_id"), sessionId);
        // A missing name gives a null string, which equals the empty token of the first row. That
        // the parameter is really absent is shown by the raw query above.
        QCOMPARE(query.value("token"), token);
        QCOMPARE(query.contains("slot_id"), slotId.has_value());
        // Once open, the session tells the shell the size it has now.
        QTRY_COMPARE(resizesOf(lastTerminal(server)), (QList<QPair<int, int>>{{80, 24}}));
        QVERIFY(!session.ended());
    }

    void keystrokesAndResizesReachTheShell()
    {
        TestBackend server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        TermSession session(std::nullopt, QStringLiteral("t"));
        session.resize(100, 30); // before the socket opens: sent once it is
        session.connect(ApiClient(server.url().toString(), QString()), QStringLiteral("s1"));
        QTRY_VERIFY(session.isConnected());
        // The list holds only 100 by 30: the initial 80 by 24 is not sent first when the size
        // changes before the socket opens.
        QTRY_COMPARE(resizesOf(lastTerminal(server)), (QList<QPair<int, int>>{{100, 30}}));
        QTRY_COMPARE(session.lineText(1), QStringLiteral("$"));

        session.sendText(QStringLiteral("ls \u00e9"));
        // The echo comes back as output.
        QTRY_COMPARE(session.lineText(1), QStringLiteral("$ ls \u00e9"));
        session.sendKey(TermKey::Enter);
        session.sendKey(TermKey::Up);
        session.sendChar('c', TermCtrl);
        session.paste(QStringLiteral("pasted"));
        session.resize(90, 20);
        // Five calls give five inputs in call order. Enter is a carriage return, Up is ESC [ A,
        // and Ctrl with c is the control character 3 (0x63 & 0x1f). The paste comes without
        // bracketing marks, as no program has asked for them.
        QTRY_COMPARE(inputsOf(lastTerminal(server)),
                     (QStringList{QStringLiteral("ls \u00e9"), "\r", "\x1b[A", "\x03", "pasted"}));
        QTRY_COMPARE(resizesOf(lastTerminal(server)), (QList<QPair<int, int>>{{100, 30}, {90, 20}}));
    }

    // The tab takes keys as soon as it shows, while its socket is still opening: they reach the
    // shell once it is open, whole and in order.
    void keysTypedBeforeTheSocketOpensArriveInOrder()
    {
        TestBackend server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        TermSession session(std::nullopt, QStringLiteral("t"));
        // This only starts the connection. Nothing up to the isConnected() check runs the event
        // loop, so the socket can't open while the keys are typed.
        session.connect(ApiClient(server.url().toString(), QString()), QStringLiteral("s1"));
        const QString line = QStringLiteral("git log --oneline --graph --decorate --all | head -n 40 # é中");
        QStringList typed;
        // Goes by UTF-16 unit, which is right here because each character of the line is a single
        // unit. A character beyond U+FFFF would be sent as two halves.
        for (const QChar c : line) {
            session.sendChar(c.unicode());
            typed << QString(c);
        }
        session.sendKey(TermKey::Enter);
        session.paste(QStringLiteral("pasted"));
        typed << QStringLiteral("\r") << QStringLiteral("pasted");
        QVERIFY(line.size() > 55);
        QVERIFY(!session.isConnected()); // all of it before the socket opened
        // The line has 60 characters, so with Enter and the paste 62 separate inputs are expected:
        // what waited for the socket is neither merged nor dropped.
        QTRY_COMPARE(inputsOf(lastTerminal(server)), typed);
        QCOMPARE(resizesOf(lastTerminal(server)), (QList<QPair<int, int>>{{80, 24}}));
    }

    void outputFramesSplitInsideACharacter()
    {
        TestBackend server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        TermSession session(std::nullopt, QStringLiteral("t"));
        session.connect(ApiClient(server.url().toString(), QString()), QStringLiteral("s1"));
        QTRY_COMPARE(session.lineText(1), QStringLiteral("$"));
        // The line break moves to row 2, below the prompt. F0 9F is the first half of U+1F600, so
        // the session has to keep these bytes until the next frame.
        QVERIFY(server.termSend("\r\nA\xF0\x9F"));
        // 98 80 completes the character, and E4 B8 begins U+4E2D. The literal is cut before B
        // because B is a hex digit and would otherwise become part of the \x80 escape.
        QVERIFY(server.termSend("\x98\x80" "B\xE4\xB8"));
        // AD completes U+4E2D. FF can't occur in UTF-8 and shows as one U+FFFD.
        QVERIFY(server.termSend("\xAD\xFF"));
        // Text frames take another path than binary ones: this one is shown as it is, while the
        // next two, which are a JSON number and a JSON object, must leave nothing on the screen.
        QVERIFY(server.termSendText(QStringLiteral("|text|")));
        QVERIFY(server.termSendText(QStringLiteral("5")));
        QVERIFY(server.termSendText(QStringLiteral(R"({"t":"note"})")));
        // Sent last as a marker: once "end" shows, the frames before it have been handled, so what
        // is missing from the line was really left out.
        QVERIFY(server.termSend("end"));
        QTRY_COMPARE(session.lineText(2), QString::fromUtf16(u"A\U0001F600B\u4E2D\uFFFD|text|end"));
        QVERIFY(!session.ended());
    }

    void exitMessageEndsOnce_data()
    {
        QTest::addColumn<QJsonValue>("code");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("line");
        QTest::newRow("code 130") << QJsonValue(130) << QString() << "[The shell ended (130)]";
        QTest::newRow("code 0") << QJsonValue(0) << QString() << "[The shell ended (0)]";
        // The error follows the code after a dot; with an empty error, as in the rows above, the
        // dot goes too.
        QTest::newRow("code and error") << QJsonValue(1) << "spawn failed" << "[The shell ended (1) · spawn failed]";
    }
    void exitMessageEndsOnce()
    {
        QFETCH(QJsonValue, code);
        QFETCH(QString, error);
        QFETCH(QString, line);
        TestBackend server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        TermSession session(std::nullopt, QStringLiteral("t"));
        // Set up before connect(), so that no end signal can be missed.
        QSignalSpy ended(&session, &TermSession::endedChanged);
        session.connect(ApiClient(server.url().toString(), QString()), QStringLiteral("s1"));
        QTRY_COMPARE(session.lineText(1), QStringLiteral("$"));
        QVERIFY(server.termExit(code, error));
        QTRY_VERIFY(session.ended());
        // The server closes the socket after the message: still one end line.
        QTRY_COMPARE(server.sockets().value("term").toInt(), 0);
        // The backend counting no socket is only its own side. The session may still have its
        // close to handle, which is when a second end would come.
        QVERIFY(socketDone(session));
        QCOMPARE(ended.count(), 1);
        QCOMPARE(screenText(session), (QStringList{greeting, "$", line}));
        // Keystrokes after the end are not sent.
        const int inputsBefore = int(inputsOf(lastTerminal(server)).size());
        session.sendText(QStringLiteral("late"));
        session.sendKey(TermKey::Enter);
        // The socket is closed already, so this just gives the event loop another turn in which a
        // late send would show.
        QVERIFY(socketDone(session));
        QCOMPARE(int(inputsOf(lastTerminal(server)).size()), inputsBefore);
    }

    void lostConnectionEnds()
    {
        TestBackend server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        TermSession session(std::nullopt, QStringLiteral("t"));
        QSignalSpy ended(&session, &TermSession::endedChanged);
        session.connect(ApiClient(server.url().toString(), QString()), QStringLiteral("s1"));
        QTRY_COMPARE(session.lineText(1), QStringLiteral("$"));
        // No exit message comes before this close, so the session has to end on the close alone.
        QVERIFY(server.closeSockets("term", 1001));
        QTRY_VERIFY(session.ended());
        QVERIFY(socketDone(session));
        QCOMPARE(ended.count(), 1);
        const QStringList lines = screenText(session);
        // Greeting, prompt and a single end line. Its wording between the brackets is left open.
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines.last().startsWith("[The shell ended") && lines.last().endsWith("]"), qPrintable(lines.last()));
    }

    // The server's end drops the connection without a close frame: the session ends as for
    // any lost connection, and Qt has nothing to complain about on the way.
    void droppedWithoutCloseFrameIsQuiet()
    {
        TestBackend server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        TermSession session(std::nullopt, QStringLiteral("t"));
        session.connect(ApiClient(server.url().toString(), QString()), QStringLiteral("s1"));
        QTRY_COMPARE(session.lineText(1), QStringLiteral("$"));
        // Static because the handler below has to be a plain function pointer: a lambda that
        // captured a local list would not convert to one.
        static QStringList messages;
        messages.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext &context, const QString &text) {
                messages.append(text);
                // Messages are collected silently unless this variable is set; then they are
                // printed as well.
                if (qEnvironmentVariableIsSet("VELQUORA_TRACE_MESSAGES"))
                    qt_message_output(type, context, text);
            });
        const QJsonValue dropped = server.control("POST", QStringLiteral("ws/close"),
                                                  QJsonObject{{QStringLiteral("which"), QStringLiteral("term")},
                                                              {QStringLiteral("abrupt"), true}});
        QTRY_VERIFY(session.ended());
        QVERIFY(socketDone(session));
        qInstallMessageHandler(previous);
        QVERIFY(!dropped.isUndefined());
        // Only a message that names QSocketNotifier fails the test; the others are merely listed
        // with the failure.
        QVERIFY2(messages.filter(QStringLiteral("QSocketNotifier")).isEmpty(), qPrintable(messages.join(u'\n')));
        QVERIFY(screenText(session).last().startsWith(QStringLiteral("[The shell ended")));
    }

    void refusedSocketEndsWithTheError()
    {
        TestBackend server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        // Has to come before connect(), whose upgrade request is the one to be refused. No shell
        // starts, so the end line is the first text on the screen.
        QVERIFY(server.refuseUpgrades(1, 403, "/ws/term"));
        TermSession session(std::nullopt, QStringLiteral("t"));
        QSignalSpy ended(&session, &TermSession::endedChanged);
        session.connect(ApiClient(server.url().toString(), QString()), QStringLiteral("s1"));
        QTRY_VERIFY(session.ended());
        QVERIFY(socketDone(session));
        QCOMPARE(ended.count(), 1);
        // A long error wraps over several rows.
        const QString text = screenText(session).join(QString());
        QVERIFY2(text.startsWith(QStringLiteral("[The shell ended · ")) && text.endsWith(']'), qPrintable(text));
        // The text must be longer than the bare frame, which means that some error stands in it.
        QVERIFY(text.size() > QStringLiteral("[The shell ended · ]").size());
    }

    // A frame of a few megabytes (a program printing a large file at once) and a sequence with
    // too many arguments, as the shell's output arrives: the session lives and shows them.
    void hostileFramesOverTheSocket()
    {
        TestBackend server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        TermSession session(std::nullopt, QStringLiteral("t"));
        session.connect(ApiClient(server.url().toString(), QString()), QStringLiteral("s1"));
        QTRY_COMPARE(session.lineText(1), QStringLiteral("$"));
        QByteArray big;
        // Gives about 270,000 short rows, each ended by a line break, so the text after them
        // starts at column 0.
        for (int i = 0; big.size() < 3 * 1024 * 1024; ++i)
            big += "row " + QByteArray::number(i) + "\r\n";
        // The sequence has 41 arguments, all 1 for bold, so the outcome is the same whether the
        // surplus ones are used or dropped.
        QVERIFY(server.termSend(big + "\x1b[" + QByteArray("1;").repeated(40) + "1mlast"));
        QTRY_COMPARE(session.lineText(session.cursor().row), QStringLiteral("last"));
        // Bold on the first letter of "last" shows that the long sequence was applied and not
        // printed or skipped.
        QVERIFY(session.cell(session.cursor().row, 0).bold);
        // The history is filled exactly to its limit, so the oldest rows were dropped as new ones
        // came.
        QCOMPARE(session.scrollbackCount(), TermSession::scrollbackLimit);
        QVERIFY(!session.ended());
    }

    // An error that quotes the socket's address (here a refusal whose status line repeats the
    // request, as a proxy may write it) never shows the token, in whatever encoding the address
    // carries it.
    void socketErrorHidesTheToken()
    {
        QTcpServer proxy;
        QVERIFY(proxy.listen(QHostAddress::LocalHost, 0));
        connect(&proxy, &QTcpServer::newConnection, this, [&proxy] {
            QTcpSocket *s = proxy.nextPendingConnection();
            connect(s, &QTcpSocket::readyRead, s, [s] {
                // The request may arrive in pieces. readyRead comes again with more data, so an
                // incomplete first line is left in the buffer.
                if (!s->canReadLine())
                    return;
                const QList<QByteArray> request = s->readLine().trimmed().split(' '); // GET <target> HTTP/1.1
                // value(1) gives an empty array for a malformed request, where at(1) would assert.
                s->write("HTTP/1.1 403 Refused " + request.value(1) + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                s->disconnectFromHost();
            });
        });
        // The slash, plus and equals signs differ between the plain and the percent-encoded form,
        // but the letters at the start are the same in both, so looking for those covers either.
        const QString token = QStringLiteral("s3cret/+=token");
        TermSession session(std::nullopt, QStringLiteral("t"));
        session.connect(ApiClient(QStringLiteral("http://127.0.0.1:%1").arg(proxy.serverPort()), token), QStringLiteral("s1"));
        QTRY_VERIFY(session.ended());
        const QString text = screenText(session).join(QString());
        // Proves that the error does quote the address. Without this, the next check would also
        // pass on an error that has no address in it.
        QVERIFY2(text.contains(QStringLiteral("/ws/term?session_id=s1")), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("s3cret")), qPrintable(text));
    }

    void closeBeforeTheSocketOpens()
    {
        // Nothing listens on this port; close() comes before the refusal would.
        QTcpServer probe;
        // Port 0 lets the system choose a free port, which close() then releases again.
        probe.listen(QHostAddress::LocalHost, 0);
        const quint16 port = probe.serverPort();
        probe.close();
        TermSession session(std::nullopt, QStringLiteral("t"));
        QSignalSpy ended(&session, &TermSession::endedChanged);
        session.connect(ApiClient(QStringLiteral("http://127.0.0.1:%1").arg(port), QString()), QStringLiteral("s1"));
        // No event has run since connect(), so the refusal can't have been reported yet.
        session.close();
        QVERIFY(session.ended());
        QVERIFY(socketDone(session));
        // ended() turns true at once, but a close asked for by the caller sends no endedChanged
        // and writes no end line.
        QCOMPARE(ended.count(), 0);
        QCOMPARE(screenText(session), QStringList());
    }

    void closeStopsSending()
    {
        TestBackend server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        TermSession session(std::nullopt, QStringLiteral("t"));
        QSignalSpy ended(&session, &TermSession::endedChanged);
        session.connect(ApiClient(server.url().toString(), QString()), QStringLiteral("s1"));
        QTRY_COMPARE(session.lineText(1), QStringLiteral("$"));
        session.close();
        session.sendText(QStringLiteral("after close"));
        // Once the backend has seen the socket go, no more input can reach it, so the empty list
        // below is final.
        QTRY_COMPARE(server.sockets().value("term").toInt(), 0);
        QCOMPARE(inputsOf(lastTerminal(server)), QStringList());
        QCOMPARE(ended.count(), 0);
        // What the shell had printed stays on the screen after close().
        QCOMPARE(screenText(session), (QStringList{greeting, "$"}));
    }
};

// Runs on a QCoreApplication: the sockets get their event loop and no display is needed. The moc
// output is included below because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestTermSocket)
#include "tst_term_socket.moc"
