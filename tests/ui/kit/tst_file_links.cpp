/*
 * Follows a file name from plain text to an opened preview. linkFiles turns names in Markdown into
 * ztfile: links, parseLinkTarget reads such a target back, and handleLink and openFileRef ask a
 * host to resolve the path, then preview it or warn. Tables of rows drive the text tests, while
 * the click tests hand a recording host to the code and then inspect its lists. That host answers
 * before apiGet returns, so no test has to wait, and each click test builds its own host, so no
 * records carry over.
 */
#include "ui/kit/rich_md.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

namespace {

// A controller stand-in at the interface the kit asks for: it answers resolve requests from a
// table and records what the link handling did.
class RecordingHost : public LinkHost {
public:
  // The defaults let a request through; a test clears one of these two fields to block it.
  QString sid = QStringLiteral("s1");
  bool api = true;
  QHash<QString, QJsonValue> answers;  // path -> answer
  QHash<QString, QString> failures;    // path -> server message
  QList<QUrlQuery> requests;
  QList<std::pair<QString, std::optional<int>>> previews;
  QStringList toasts;
  QList<QUrl> opened;

  QString sessionId() const override { return sid; }
  bool hasApi() const override { return api; }
  void apiGet(const QString &path, const QUrlQuery &q, std::function<void(const QJsonValue &)> ok,
              std::function<void(const QString &)> fail) override {
    // On a mismatch QCOMPARE marks the test failed and leaves apiGet here, so neither callback
    // runs.
    QCOMPARE(path, QStringLiteral("/api/fs/resolve"));
    requests.append(q);
    // Fully decoded, so that the tables can be keyed by the plain path, such as docs/setup.md.
    const QString p = q.queryItemValue(QStringLiteral("path"), QUrl::FullyDecoded);
    // A failure wins over an answer for the same path. A path in neither table reaches ok with a
    // null JSON value.
    if (failures.contains(p))
      fail(failures.value(p));
    else
      ok(answers.value(p));
  }
  void openPreview(const QString &path, std::optional<int> line) override { previews.append({path, line}); }
  void toastWarn(const QString &text) override { toasts.append(text); }
  void openExternal(const QUrl &url) override { opened.append(url); }
};

} // namespace

class TstFileLinks : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void linkFiles_data() {
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    auto row = [](const char *name, const QString &in, const QString &out) { QTest::newRow(name) << in << out; };
    // The label keeps the text as typed, while the target escapes the slash and moves the line
    // number into the fragment: ":12" becomes "#L12".
    row("path with line", QStringLiteral("see docs/setup.md:12 now"),
        QStringLiteral("see [docs/setup.md:12](ztfile:docs%2Fsetup.md#L12) now"));
    row("upper-case extension", QStringLiteral("README.MD"), QStringLiteral("[README.MD](ztfile:README.MD)"));
    row("dot slash", QStringLiteral("./run.sh"), QStringLiteral("[./run.sh](ztfile:.%2Frun.sh)"));
    row("home", QStringLiteral("~/notes.txt"), QStringLiteral("[~/notes.txt](ztfile:~%2Fnotes.txt)"));
    row("parent with line", QStringLiteral("../lib/x.c:10"), QStringLiteral("[../lib/x.c:10](ztfile:..%2Flib%2Fx.c#L10)"));
    row("double extension", QStringLiteral("archive.tar.gz"), QStringLiteral("[archive.tar.gz](ztfile:archive.tar.gz)"));
    row("plain name", QStringLiteral("open main.py please"), QStringLiteral("open [main.py](ztfile:main.py) please"));
    // In this row and the next three the name already sits in code, a link or an image, and the
    // text must come back unchanged.
    row("inline code", QStringLiteral("`docs/a.md` x"), QStringLiteral("`docs/a.md` x"));
    row("fenced code", QStringLiteral("```\nsee a.md\n```"), QStringLiteral("```\nsee a.md\n```"));
    row("markdown link", QStringLiteral("[a.md](b.md)"), QStringLiteral("[a.md](b.md)"));
    row("image", QStringLiteral("![shot.png](shot.png)"), QStringLiteral("![shot.png](shot.png)"));
    row("web address ending in .md", QStringLiteral("https://x.org/README.md"), QStringLiteral("https://x.org/README.md"));
    row("version number", QStringLiteral("v1.2.3"), QStringLiteral("v1.2.3"));
    row("unknown extension", QStringLiteral("file.pyc"), QStringLiteral("file.pyc"));
    // A hyphen or digit right after the extension rejects the whole name; it must not be cut to a
    // shorter link, such as file.md with a loose 5 behind it.
    row("hyphen follows", QStringLiteral("notes.md-old"), QStringLiteral("notes.md-old"));
    row("digit follows", QStringLiteral("file.md5"), QStringLiteral("file.md5"));
    // A name behind a leading dot or underscore is not linked either, so notes.md is not picked
    // out of the middle.
    row("hidden file", QStringLiteral(".notes.md"), QStringLiteral(".notes.md"));
    row("emphasis underscores", QStringLiteral("_notes.md_"), QStringLiteral("_notes.md_"));
    row("trailing full stop", QStringLiteral("read a.md."), QStringLiteral("read [a.md](ztfile:a.md)."));
    row("trailing comma", QStringLiteral("a.md, b.md"), QStringLiteral("[a.md](ztfile:a.md), [b.md](ztfile:b.md)"));
    row("colon without digits", QStringLiteral("a.md: done"), QStringLiteral("[a.md](ztfile:a.md): done"));
    row("chinese name", QStringLiteral("打开 文档/说明.md"),
        QStringLiteral("打开 [文档/说明.md](ztfile:%E6%96%87%E6%A1%A3%2F%E8%AF%B4%E6%98%8E.md)"));
    // A fence that is never closed protects nothing, so the name after it is still linked.
    row("unclosed fence", QStringLiteral("```\na.md"), QStringLiteral("```\n[a.md](ztfile:a.md)"));
    // The longer extension must win: matching js first would leave a stray x behind.
    row("jsx over js", QStringLiteral("App.jsx"), QStringLiteral("[App.jsx](ztfile:App.jsx)"));
    row("after a protected span", QStringLiteral("`x`a.md"), QStringLiteral("`x`[a.md](ztfile:a.md)"));
  }
  void linkFiles() {
    QFETCH(QString, in);
    QFETCH(QString, out);
    // The leading :: is needed because this slot has the same name and hides the global function.
    QCOMPARE(::linkFiles(in), out);
  }

  void linkFiles_extraProtectedSpansAreCopied() {
    const QString text = QStringLiteral("a.md\n    b.md\nc.md");
    // The span starts at 9 and ends at 13, one past the last character of b.md. The names on
    // either side must still be linked.
    const qsizetype s = text.indexOf(QStringLiteral("b.md"));
    QCOMPARE(::linkFiles(text, {{s, s + 4}}),
             QStringLiteral("[a.md](ztfile:a.md)\n    b.md\n[c.md](ztfile:c.md)"));
  }

  void encodeDecode_data() {
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("encoded");
    QTest::newRow("slash") << "docs/a.md" << "docs%2Fa.md";
    // These punctuation marks pass through unescaped, unlike the space, plus and slash in the
    // other rows.
    QTest::newRow("unreserved") << "a-_.!~*'()b" << "a-_.!~*'()b";
    QTest::newRow("space and plus") << "a b+c" << "a%20b%2Bc";
    QTest::newRow("utf8") << "说明" << "%E8%AF%B4%E6%98%8E";
  }
  void encodeDecode() {
    QFETCH(QString, raw);
    QFETCH(QString, encoded);
    QCOMPARE(encodeUriComponent(raw), encoded);
    QCOMPARE(decodeUriComponent(encoded), std::optional<QString>(raw));
  }

  // A plus is not read as a space. %ZZ is not hexadecimal, and %E8 alone is only the first byte of
  // a three-byte UTF-8 sequence, so both give no value.
  void decode_plusStaysAndBadEncodingIsNone() {
    QCOMPARE(decodeUriComponent(QStringLiteral("a+b")), std::optional<QString>(QStringLiteral("a+b")));
    QVERIFY(!decodeUriComponent(QStringLiteral("a%ZZ")).has_value());
    QVERIFY(!decodeUriComponent(QStringLiteral("a%E8")).has_value());
  }

  void parseTarget_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("line");  // -1: none
    const int none = int(LinkTarget::Kind::None), file = int(LinkTarget::Kind::File), web = int(LinkTarget::Kind::Web);
    QTest::newRow("file with line") << "ztfile:docs%2Fsetup.md#L12" << file << "docs/setup.md" << 12;
    QTest::newRow("file no line") << "ztfile:a.md" << file << "a.md" << -1;
    // A malformed line number costs only the line; the path is still usable.
    QTest::newRow("line not integer") << "ztfile:a.md#Lx2" << file << "a.md" << -1;
    // When decoding fails, the raw text is kept as the path.
    QTest::newRow("bad encoding kept") << "ztfile:a%ZZ.md" << file << "a%ZZ.md" << -1;
    QTest::newRow("http") << "http://example.org/x" << web << "" << -1;
    QTest::newRow("https upper") << "HTTPS://example.org" << web << "" << -1;
    QTest::newRow("mailto") << "mailto:a@b.c" << none << "" << -1;
    QTest::newRow("file scheme") << "file:///etc/passwd" << none << "" << -1;
    QTest::newRow("javascript") << "javascript:alert(1)" << none << "" << -1;
    QTest::newRow("relative") << "docs/a.md" << none << "" << -1;
    QTest::newRow("empty") << "" << none << "" << -1;
  }
  void parseTarget() {
    QFETCH(QString, target);
    QFETCH(int, kind);
    QFETCH(QString, path);
    QFETCH(int, line);
    const LinkTarget t = parseLinkTarget(target);
    QCOMPARE(int(t.kind), kind);
    // The path and line columns are compared for file targets only; in the other rows they are
    // fillers.
    if (t.kind == LinkTarget::Kind::File) {
      QCOMPARE(t.path, path);
      QCOMPARE(t.line, line < 0 ? std::nullopt : std::optional<int>(line));
    }
  }

  void handleLink_schemes() {
    RecordingHost h;
    // The preview must get the path from the answer, not the one in the link, while the line comes
    // from the link.
    h.answers.insert(QStringLiteral("docs/setup.md"), QJsonObject{{QStringLiteral("path"), QStringLiteral("/p/docs/setup.md")}});
    handleLink(&h, QStringLiteral("ztfile:docs%2Fsetup.md#L12"));
    QCOMPARE(h.requests.size(), 1);
    QCOMPARE(h.requests.first().queryItemValue(QStringLiteral("session_id")), QStringLiteral("s1"));
    QCOMPARE(h.previews.size(), 1);
    QCOMPARE(h.previews.first().first, QStringLiteral("/p/docs/setup.md"));
    QCOMPARE(h.previews.first().second, std::optional<int>(12));
    handleLink(&h, QStringLiteral("https://example.org/a"));
    // These three targets must cause neither a request nor an opened address, which is why both
    // counts below stay at one.
    handleLink(&h, QStringLiteral("mailto:x@y.z"));
    handleLink(&h, QStringLiteral("file:///etc/hosts"));
    handleLink(&h, QStringLiteral("relative.md"));
    QCOMPARE(h.opened.size(), 1);
    QCOMPARE(h.opened.first(), QUrl(QStringLiteral("https://example.org/a")));
    QCOMPARE(h.requests.size(), 1);
  }

  void openFileRef_withoutSessionOrApi_doesNothing() {
    RecordingHost h;
    h.sid.clear();
    openFileRef(&h, QStringLiteral("a.md"));
    // The session is restored so that the missing API alone has to stop the second call.
    h.sid = QStringLiteral("s1");
    h.api = false;
    openFileRef(&h, QStringLiteral("a.md"));
    openFileRef(nullptr, QStringLiteral("a.md"));
    QVERIFY(h.requests.isEmpty());
    QVERIFY(h.previews.isEmpty());
    QVERIFY(h.toasts.isEmpty());
  }

  void openFileRef_failures_warn() {
    RecordingHost h;
    h.failures.insert(QStringLiteral("gone.md"), QStringLiteral("File not found"));
    // Here the path is a number, and the next answer is an array instead of an object. Both must
    // warn like a server failure, but only the server's own message is compared word for word.
    h.answers.insert(QStringLiteral("odd.md"), QJsonObject{{QStringLiteral("path"), 3}});
    h.answers.insert(QStringLiteral("list.md"), QJsonArray{});
    openFileRef(&h, QStringLiteral("gone.md"));
    openFileRef(&h, QStringLiteral("odd.md"));
    openFileRef(&h, QStringLiteral("list.md"));
    QCOMPARE(h.toasts.size(), 3);
    QCOMPARE(h.toasts.first(), QStringLiteral("File not found"));
    QVERIFY(h.previews.isEmpty());
  }
};

// The moc output is included below because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TstFileLinks)
#include "tst_file_links.moc"
