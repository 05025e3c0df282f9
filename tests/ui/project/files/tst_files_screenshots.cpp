// Pictures of the explorer and of a preview of each kind, light and dark, English and
// Chinese, written to build/screenshots/files_*.png; each also checks the theme took effect.

#include "files_harness.h"
#include "tests/support/screenshot_looks.h"

#include "ui/kit/anim.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/style.h"
#include "ui/kit/widgets.h"
#include "ui/project/files/explorer.h"
#include "ui/project/files/file_actions.h"
#include "ui/project/files/preview_pane.h"
#include "ui/project/files/refs_check.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QHBoxLayout>
#include <QPainter>
#include <QPdfWriter>

using namespace files_test;

namespace {
using looks::applyLook;
using looks::shotDir;

// Pumps the event loop eight times, jumping running animations to their end in each round and then
// waiting 20 ms. One pass would not do, because a handled event may queue a layout or start an
// animation that only a later round can finish. A call takes at least about 160 ms.
void settle()
{
    for (int i = 0; i < 8; ++i) {
        QApplication::processEvents();
        AnimationClock::instance().finishAll();
        QTest::qWait(20);
    }
}

QByteArray pngOf(int w, int h)
{
    // A fresh QImage holds undefined pixels; the gradient fill below covers the whole rectangle,
    // so none of them reach the file.
    QImage img(w, h, QImage::Format_ARGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, Qt::darkBlue);
    g.setColorAt(1, Qt::darkYellow);
    p.fillRect(img.rect(), g);
    p.setPen(Qt::white);
    p.setFont(QFont(QStringLiteral("DejaVu Sans"), 28));
    p.drawText(img.rect(), Qt::AlignCenter, QStringLiteral("chart.png"));
    // The painter is ended by hand so that it is no longer active on the image when save() reads
    // it.
    p.end();
    QByteArray out;
    // The buffer writes straight into the byte array, so the array must outlive it and holds the
    // PNG as soon as save() returns.
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return out;
}

QByteArray pdfBytes()
{
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    QPdfWriter w(&b);
    // At 72 dots per inch one painter unit is one point, so the 500 units of text width below are
    // about 6.9 inches on the page.
    w.setResolution(72);
    QPainter p(&w);
    p.setFont(QFont(QStringLiteral("DejaVu Serif"), 24));
    p.drawText(QRect(40, 40, 500, 60), QStringLiteral("A small paper"));
    p.setFont(QFont(QStringLiteral("DejaVu Serif"), 11));
    p.drawText(QRect(40, 120, 500, 300), Qt::TextWordWrap,
               QStringLiteral("Abstract. This page was written by the test to show the PDF preview."));
    // Ending the painter completes the document; without it the closing part of the PDF would not
    // yet be in the array that is returned.
    p.end();
    return out;
}
} // namespace

// One backend and one harness serve every row: initTestCase() writes the project once, and the
// tests only look at it. What a row changes in the app, such as the look, the open preview or the
// canned reference answer, is set at its start or put back at its end.
class TestFilesScreenshots : public QObject {
    Q_OBJECT
    TestBackend m_backend;
    // Created once the backend runs, since it needs the backend's address. It is declared after
    // the backend and so is destroyed before it; app() dereferences it unchecked.
    std::unique_ptr<Harness> m_h;

    AppController &app() { return *m_h->app; }

private Q_SLOTS:
    // Translations and fonts are loaded before any widget exists. A failed check in here makes Qt
    // Test skip the test functions, so they can rely on the connection and the files.
    void initTestCase()
    {
        I18n::load();
        AppFonts::loadAvailableFonts();
        QVERIFY2(m_backend.start(), qPrintable(m_backend.errorString()));
        m_h = std::make_unique<Harness>(m_backend.url().toString());
        QVERIFY(m_h->connectAndWait());
        QVERIFY(clearFiles(m_backend));
        QByteArray code;
        for (int i = 1; i <= 120; ++i)
            code += "    let total_" + QByteArray::number(i) + " = items.iter().map(|x| x.price * x.count).sum::<u64>();\n";
        QVERIFY(putFile(m_backend, QStringLiteral("src/checkout.rs"), "fn main() {\n" + code + "}\n"));
        QVERIFY(putFile(m_backend, QStringLiteral("src/cart/mod.rs"), "pub mod cart;\n"));
        QVERIFY(putFile(m_backend, QStringLiteral("docs/README.md"),
                        "# Checkout\n\nThe checkout is split into **cart**, *address* and `payment`.\n\n"
                        "- Cart keeps the items\n- Address validates the form\n\n```rust\nfn pay() {}\n```\n"));
        // Covers a quoted comma in a title and in a cell, an empty last cell, non-Latin text and
        // CRLF line ends.
        QVERIFY(putFile(m_backend, QStringLiteral("data/orders.csv"),
                        "id,customer,total,\"notes, quoted\"\r\n1,Ada,12.50,\"first, order\"\r\n2,Linus,7.00,\r\n3,王芳,99.90,VIP\r\n"));
        QVERIFY(putFile(m_backend, QStringLiteral("assets/chart.png"), pngOf(640, 360)));
        QVERIFY(putFile(m_backend, QStringLiteral("assets/logo.svg"),
                        "<svg xmlns='http://www.w3.org/2000/svg' width='200' height='120'><rect x='10' y='10' width='180' "
                        "height='100' rx='16' fill='#2E5A87'/><circle cx='100' cy='60' r='30' fill='#C9A96E'/></svg>"));
        QVERIFY(putFile(m_backend, QStringLiteral("paper.pdf"), pdfBytes()));
        QVERIFY(putFile(m_backend, QStringLiteral("bin/tool.exe"), "MZ"));
        QVERIFY(putFile(m_backend, QStringLiteral("Cargo.lock"), "x"));
        QVERIFY(putFile(m_backend, QStringLiteral("notes"), "x"));
        // Names an agent may write: a line break and a reordering mark show as escapes on one row.
        QVERIFY(putFile(m_backend, QStringLiteral("two\nlines.txt"), "x"));
        // U+202E turns the text after it right to left, so drawn raw this name would read
        // "reportexe.txt" and hide its real extension.
        QVERIFY(putFile(m_backend, QString::fromUtf16(u"report\u202Etxt.exe"), "x"));
    }
    void cleanupTestCase()
    {
        // The light English look is put back while the harness still exists.
        applyLook(false, QStringLiteral("en"));
        m_h.reset();
    }

    void previews_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("lang");
        const QList<QPair<QString, QString>> files = {
            {"src/checkout.rs", "code"}, {"docs/README.md", "markdown"}, {"data/orders.csv", "csv"},
            {"assets/chart.png", "image"}, {"assets/logo.svg", "svg"}, {"paper.pdf", "pdf"}, {"bin/tool.exe", "none"}};
        // Each theme gives seven English rows and two Chinese ones, so 18 pictures in all.
        for (const bool dark : {false, true})
            for (const QString &lang : {QStringLiteral("en"), QStringLiteral("zh")})
                for (const auto &f : files) {
                    // Chinese is pictured only for the "code" and "none" kinds; the other five are
                    // skipped.
                    if (lang == QLatin1String("zh") && f.second != QLatin1String("none") && f.second != QLatin1String("code"))
                        continue;
                    // The row name also becomes the file name, as in files_code_dark_zh.png, so it
                    // has to be unique; it is, since no kind occurs twice in the list.
                    const QString name = f.second + QLatin1Char('_') + (dark ? QStringLiteral("dark") : QStringLiteral("light")) +
                                         QLatin1Char('_') + lang;
                    QTest::newRow(qPrintable(name)) << f.first << f.second << dark << lang;
                }
    }
    // The explorer (with two folders open and the shown file marked) beside the preview.
    void previews()
    {
        QFETCH(QString, path);
        QFETCH(QString, kind);
        QFETCH(bool, dark);
        QFETCH(QString, lang);
        // The look is applied before the widgets are built, so they are created with the right
        // colours and language.
        applyLook(dark, lang);
        // The app is shared by the rows, so the file opened by the row before must go first.
        app().clearPreview();
        QWidget frame;
        frame.resize(1000, 640);
        auto *row = new QHBoxLayout(&frame);
        row->setContentsMargins(0, 0, 0, 0);
        // The one-pixel gap lets the frame's background, set to the border colour below, show as a
        // dividing line between the two panes.
        row->setSpacing(1);
        auto *explorer = new Explorer(&app(), &frame);
        explorer->setFixedWidth(280);
        auto *pane = new PreviewPane(&app(), &frame);
        row->addWidget(explorer);
        row->addWidget(pane, 1);
        frame.setAutoFillBackground(true);
        QPalette pal = frame.palette();
        pal.setColor(QPalette::Window, theme().border);
        frame.setPalette(pal);
        frame.show();
        // The taps below need the tree, which is there only once the root listing has arrived.
        QTRY_COMPARE_WITH_TIMEOUT(explorer->shownKind(), QStringLiteral("tree"), waitMs);
        for (const QString &folder : {QStringLiteral("src"), QStringLiteral("assets")}) {
            // Waiting for each listing before going on means both folders are filled when the
            // picture is taken.
            explorer->state()->tap(FsItem{folder, folder, true});
            QTRY_VERIFY_WITH_TIMEOUT(explorer->state()->listings().contains(folder), waitMs);
        }
        app().openPreview(path, kind == QLatin1String("code") ? std::optional<int>(9) : std::nullopt);
        QTRY_COMPARE_WITH_TIMEOUT(pane->contentKind(), kind, waitMs);
        settle();
        // No condition tells that the content has been painted, so a fixed time is waited, longer
        // for a PDF.
        QTest::qWait(kind == QLatin1String("pdf") ? 600 : 100);
        settle();
        const QImage shot = frame.grab().toImage();
        const QString file = shotDir() + QStringLiteral("/files_") + QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".png");
        // Saved before the colour check, so the picture is there to look at when that check fails.
        QVERIFY(shot.save(file));
        // The explorer's background is the theme's lowest surface.
        const QColor bg = shot.pixelColor(4, shot.height() - 4);
        // The sampled pixel is 4 from the left and bottom edges, inside the explorer's 280.
        // Lightness runs from 0 to 255 and may differ by at most 7, which a light pane in a dark
        // theme would exceed.
        QVERIFY2(qAbs(bg.lightness() - theme().lowest.lightness()) < 8, qPrintable(bg.name()));
    }

    void refsResult_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void refsResult()
    {
        QFETCH(bool, dark);
        applyLook(dark, QStringLiteral("en"));
        // The four results cover a match with its record, a mismatch with an issue, a missing
        // paper with a candidate, and a match that has an issue but no record. The counts (2, 1,
        // 1) agree with them.
        const QJsonObject answer = QJsonDocument::fromJson(R"({)"
R"(          "count": {"verified": 2, "mismatch": 1, "not_found": 1}, "section": false,)"
R"(          "results": [)"
R"(            {"ref": "Smith J. (2020). Checkout flows. Nature 581, 1-9.", "result": {"status": "verified",)"
R"(              "record": {"url": "https://doi.org/10.1/x", "title": "Checkout flows", "journal": "Nature", "year": 2020}}},)"
R"(            {"ref": "Jones K. (2019). Carts. Science.", "result": {"status": "mismatch", "issues": ["year differs: 2018"],)"
R"(              "record": {"url": "https://doi.org/10.1/y", "title": "Carts", "journal": "Science", "year": 2018}}},)"
R"(            {"ref": "Invented A. (2021). A paper that does not exist.", "result": {"status": "not_found",)"
R"(              "candidates": [{"title": "A paper that exists", "year": 2021}]}},)"
R"(            {"ref": "Lee (2017). Payments.", "result": {"status": "verified", "issues": ["DOI missing"]}})"
R"(          ]})").object();
        // The answer must be in place before the dialog is created, which then reaches "done" with
        // it.
        QVERIFY(m_backend.control("POST", QStringLiteral("refs/answer"), QJsonObject{{"answer", answer}}).isBool());
        QWidget host;
        host.resize(1000, 760);
        host.show();
        auto *d = new RefsResultDialog(&host, &app(), *app().sid(), QStringLiteral("docs/paper.md"), QString());
        d->show();
        QTRY_COMPARE_WITH_TIMEOUT(d->phase(), QStringLiteral("done"), waitMs);
        settle();
        QVERIFY(d->grab().toImage().save(shotDir() + QStringLiteral("/files_refs_") +
                                         QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".png")));
        d->finish(0);
        // Takes the canned answer away again, so that it does not serve a later check.
        QVERIFY(m_backend.control("POST", QStringLiteral("refs/answer"), QJsonObject{{"answer", QJsonValue::Null}}).isBool());
    }

    // The question before a page written in the project goes to the browser.
    void openPageAsks_data() { looks::addLookRows(); }
    void openPageAsks()
    {
        QFETCH(bool, dark);
        QFETCH(QString, lang);
        applyLook(dark, lang);
        QWidget host;
        host.resize(800, 500);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        const QUrl raw = app().api()->fsUrl(QStringLiteral("raw"), *app().sid(), {{QStringLiteral("path"), QStringLiteral("report.html")}});
        FileActions::openInBrowser(&host, &app(), raw, QStringLiteral("report.html"));
        ConfirmDialog *d = nullptr;
        // openInBrowser() hands back no dialog, so it is searched for among the top-level windows,
        // anew at each try. The cast on the last return gives both returns the same type, which
        // the lambda needs.
        QTRY_VERIFY((d = [] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *c = qobject_cast<ConfirmDialog *>(w); c && c->isVisible() && !c->finished())
                    return c;
            return static_cast<ConfirmDialog *>(nullptr);
        }()));
        settle();
        QVERIFY(d->grab().toImage().save(shotDir() + QStringLiteral("/files_open_page_") +
                                         QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".png")));
        // Cancelling ends the question without opening the page, and the wait lets the dialog
        // finish before its host goes out of scope.
        d->cancelButton->click();
        QTRY_VERIFY(d->finished());
    }
};

QTEST_MAIN(TestFilesScreenshots)
#include "tst_files_screenshots.moc"
