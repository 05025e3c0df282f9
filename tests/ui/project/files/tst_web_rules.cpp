// What a previewed page may reach, as rules: the project path an address of our scheme names
// (none for a path that climbs out, however it is spelled), the requests a page may make, and
// the policy placed first in every page.

#include "ui/project/files/web_rules.h"

#include <QTest>

// Qt Test pairs each private slot with the slot of the same name ending in _data and runs it once
// per row. A QFETCH must repeat the column's name and type exactly, or the test aborts, so rename
// or retype a column in both places.
class TestWebRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void projectPaths_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("path"); // "<none>": refused
        // An empty path is a valid answer, the project root, so refusal needs a marker of its own
        // that no row expects as a real path.
        const QString none = QStringLiteral("<none>");
        QTest::newRow("plain") << "velquora-file://project/docs/report.html" << "docs/report.html";
        QTest::newRow("encoded blank") << "velquora-file://project/a%20b.txt" << "a b.txt";
        // The "." drops out and ".." cancels "b", so a/./b/../c.txt ends as a/c.txt.
        QTest::newRow("dot segments taken out") << "velquora-file://project/a/./b/../c.txt" << "a/c.txt";
        QTest::newRow("empty segments") << "velquora-file://project/a//b" << "a/b";
        // An encoded slash separates segments like a plain one: the path decodes to a/b/../c, and
        // the step back stays inside the project.
        QTest::newRow("encoded step back inside") << "velquora-file://project/a/b%2f..%2fc" << "a/c";
        // Decoding happens exactly once. %252e becomes the text %2e and stays part of a file name;
        // a second pass would turn this row into ../etc.
        QTest::newRow("a literal percent stays a name") << "velquora-file://project/%252e%252e%252fetc" << "%2e%2e%2fetc";
        QTest::newRow("the root") << "velquora-file://project/" << "";
        QTest::newRow("encoded slashes climbing") << "velquora-file://project/..%2f..%2fetc%2fpasswd" << none;
        QTest::newRow("encoded dots") << "velquora-file://project/%2e%2e/%2e%2e/etc/passwd" << none;
        // The first ".." cancels "docs" and the second has nothing left to cancel, so the path
        // climbs out.
        QTest::newRow("climbing from a folder") << "velquora-file://project/docs/..%2f..%2fetc" << none;
        QTest::newRow("encoded backslashes") << "velquora-file://project/..%5c..%5cetc%5cpasswd" << none;
        // No climbing here: a backslash alone is enough for refusal, since some platforms read it
        // as a separator.
        QTest::newRow("a backslash in a name") << "velquora-file://project/a%5cb" << none;
        QTest::newRow("absolute, encoded") << "velquora-file://project/%2fetc%2fpasswd" << none;
        // Unlike the empty segment inside a//b, which collapses, one at the very start makes the
        // path absolute and is refused.
        QTest::newRow("absolute, doubled slash") << "velquora-file://project//etc/passwd" << none;
        QTest::newRow("a drive letter") << "velquora-file://project/c:%2fwindows%2fwin.ini" << none;
        QTest::newRow("a NUL") << "velquora-file://project/a%00.txt" << none;
        QTest::newRow("another host") << "velquora-file://elsewhere/a.txt" << none;
        QTest::newRow("another scheme") << "http://project/a.txt" << none;
    }
    void projectPaths()
    {
        QFETCH(QString, url);
        QFETCH(QString, path);
        // StrictMode keeps Qt from repairing a malformed address, so the rule is tested on the
        // spelling in the row.
        const std::optional<QString> got = WebRules::projectPathOf(QUrl(url, QUrl::StrictMode));
        QCOMPARE(got.value_or(QStringLiteral("<none>")), path);
    }

    void requests_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("a project file") << "velquora-file://project/img/a.png" << true;
        // The scheme here is blob, and the project origin is only text inside the address, so this
        // case needs an answer apart from plain project addresses.
        QTest::newRow("what the page made") << "blob:velquora-file://project/0b6f" << true;
        QTest::newRow("inline data") << "data:image/png;base64,AAAA" << true;
        QTest::newRow("the dashboard") << "http://127.0.0.1:7900/api/messages/send" << false;
        QTest::newRow("the terminal socket") << "ws://127.0.0.1:7900/ws/term?session_id=s" << false;
        QTest::newRow("a secure socket") << "wss://example.org/x" << false;
        QTest::newRow("a remote image") << "https://example.org/pixel.png" << false;
        QTest::newRow("a local file") << "file:///etc/passwd" << false;
        // The right scheme and host are not enough; the path must also stay inside the project.
        QTest::newRow("a climbing project path") << "velquora-file://project/..%2fsecret" << false;
    }
    void requests()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QCOMPARE(WebRules::mayRequest(QUrl(url)), allowed);
    }

    // The policy comes before anything the page holds, and never costs a page its standards mode.
    void policyComesFirst_data()
    {
        QTest::addColumn<QByteArray>("html");
        QTest::addColumn<QByteArray>("before"); // what stays in front of the policy
        QTest::newRow("doctype") << QByteArray("<!DOCTYPE html><html><script>x()</script>") << QByteArray("<!DOCTYPE html>");
        QTest::newRow("lower-case doctype after a comment and blanks")
            << QByteArray("<!-- made by an agent -->\n <!doctype html>\n<p>x") << QByteArray("<!-- made by an agent -->\n <!doctype html>");
        // The mark stays at the very front, because browsers look for it in the first bytes only.
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF<!DOCTYPE html><p>x") << QByteArray("\xEF\xBB\xBF<!DOCTYPE html>");
        QTest::newRow("no doctype") << QByteArray("<script>x()</script>") << QByteArray();
        QTest::newRow("a doctype that never ends") << QByteArray("<!DOCTYPE html") << QByteArray();
        QTest::newRow("a script before the doctype") << QByteArray("<script>x()</script><!DOCTYPE html>") << QByteArray();
        QTest::newRow("empty") << QByteArray() << QByteArray();
        // Comments end where the browser ends them: a script behind one that closed early never
        // comes before the policy.
        QTest::newRow("comment closed at once") << QByteArray("<!--><script>x()</script>--><!doctype html>") << QByteArray();
        // The comment is over at <!--->. A plain search for --> would pass over the script to the
        // later one and put the policy behind it.
        QTest::newRow("comment closed by a third dash") << QByteArray("<!---><script>x()</script>--><!doctype html>")
                                                        << QByteArray();
        QTest::newRow("comment closed with a bang") << QByteArray("<!-- a --!><script>x()</script>--><!doctype html>")
                                                    << QByteArray();
        QTest::newRow("nested opening closes") << QByteArray("<!-- <!--><script>x()</script>--><!doctype html>")
                                               << QByteArray();
        // The bang closes a comment only after two dashes of its own. Here the comment runs on to
        // -->, the script is mere comment text, and the doctype after it counts.
        QTest::newRow("a bang at the start does not close")
            << QByteArray("<!--!><script>x()</script>--><!doctype html><p>") << QByteArray("<!--!><script>x()</script>--><!doctype html>");
        // After the opening <!-- come --!>, which do close it, so the doctype is real and stays in
        // front.
        QTest::newRow("dashes and a bang close") << QByteArray("<!----!><!DOCTYPE html><p>") << QByteArray("<!----!><!DOCTYPE html>");
        QTest::newRow("a comment that never ends") << QByteArray("<!-- <!doctype html>") << QByteArray();
        QTest::newRow("text before the doctype") << QByteArray("x<!doctype html>") << QByteArray();
    }
    void policyComesFirst()
    {
        QFETCH(QByteArray, html);
        QFETCH(QByteArray, before);
        // The policy text comes from the rules themselves, so these rows check where it is placed,
        // not what it says.
        const QByteArray meta = "<meta http-equiv=\"Content-Security-Policy\" content=\"" + WebRules::contentPolicy() + "\">";
        // Everything after the kept prefix must follow unchanged, so a lost or doubled byte fails
        // too. With an empty prefix the policy is simply put before the whole input.
        QCOMPARE(WebRules::withContentPolicy(html), before + meta + html.mid(before.size()));
    }

    // How a file reaches a page: HTML always under the policy; as a document, the other types
    // that run scripts of their own are confined or shown as something that runs none.
    void serving_data()
    {
        QTest::addColumn<QByteArray>("mime");
        QTest::addColumn<bool>("document");
        // The enum travels as an int, so it needs no metatype declaration to be a test column.
        QTest::addColumn<int>("serving");
        using S = WebRules::Serving;
        QTest::newRow("html page") << QByteArray("text/html") << true << int(S::WithPolicy);
        QTest::newRow("html fetched") << QByteArray("text/html") << false << int(S::WithPolicy);
        QTest::newRow("xhtml frame") << QByteArray("application/xhtml+xml") << true << int(S::WithPolicy);
        QTest::newRow("svg frame") << QByteArray("image/svg+xml") << true << int(S::Picture);
        // An SVG loaded as an image runs no scripts. The picture page relies on this answer: its
        // img asks for the same file and must get the SVG itself, not another page.
        QTest::newRow("svg picture") << QByteArray("image/svg+xml") << false << int(S::AsIs);
        QTest::newRow("xml frame") << QByteArray("application/xml") << true << int(S::AsText);
        QTest::newRow("text/xml frame") << QByteArray("text/xml") << true << int(S::AsText);
        // XHTML and SVG also end in +xml but are served differently, so a general rule for that
        // ending must leave those two out.
        QTest::newRow("feed frame") << QByteArray("application/rss+xml") << true << int(S::AsText);
        QTest::newRow("style sheet frame") << QByteArray("text/xsl") << true << int(S::AsText);
        // Each part of such a stream can declare its own type, HTML included; shown as text, no
        // part is rendered as a page.
        QTest::newRow("multipart frame") << QByteArray("multipart/x-mixed-replace") << true << int(S::AsText);
        QTest::newRow("xml fetched") << QByteArray("application/xml") << false << int(S::AsIs);
        QTest::newRow("png frame") << QByteArray("image/png") << true << int(S::AsIs);
        QTest::newRow("text frame") << QByteArray("text/plain") << true << int(S::AsIs);
    }
    void serving()
    {
        QFETCH(QByteArray, mime);
        QFETCH(bool, document);
        QFETCH(int, serving);
        QCOMPARE(int(WebRules::servingOf(mime, document)), serving);
    }

    // The picture page of an SVG document: its policy first, the file as an image.
    void pictureDocument()
    {
        // The blank and quotes in the name must come out as %20 and %22. A raw quote would end the
        // src attribute early and let the rest of the name become markup.
        const QByteArray page = WebRules::pictureDocument(QUrl(QStringLiteral("velquora-file://project/a \"b\".svg")));
        QVERIFY(page.startsWith("<!DOCTYPE html><meta http-equiv=\"Content-Security-Policy\""));
        QVERIFY(page.contains("<img src=\"velquora-file://project/a%20%22b%22.svg\""));
        QVERIFY(!page.contains("<script"));
    }

    // A UTF-16 page becomes UTF-8 with the policy in it, and says so.
    void utf16PageBecomesUtf8()
    {
        const QString text = QStringLiteral("<!DOCTYPE html><p>caf\u00e9</p>");
        QByteArray le("\xFF\xFE");
        // Little-endian order puts the low byte first: é, U+00E9, is appended as E9 00. Appending
        // single chars keeps the zero bytes, which a C string would stop at.
        for (const QChar c : text) {
            le.append(char(c.unicode() & 0xff));
            le.append(char(c.unicode() >> 8));
        }
        // Starts empty, so the comparison below passes only if the call filled it in.
        QByteArray charset;
        const QByteArray out = WebRules::withContentPolicy(le, &charset);
        QCOMPARE(charset, QByteArray("utf-8"));
        // The output must begin with the doctype itself, so the UTF-16 mark may not survive in
        // front of it.
        QVERIFY(out.startsWith("<!DOCTYPE html><meta http-equiv=\"Content-Security-Policy\""));
        QVERIFY(out.endsWith(QStringLiteral("<p>caf\u00e9</p>").toUtf8()));
    }
};

// Runs without a GUI application, so the tests need no display; keep widgets and other GUI types
// out of them.
QTEST_GUILESS_MAIN(TestWebRules)
#include "tst_web_rules.moc"
