// The references check against the test backend: the paste form, the confirmation before a
// file's text leaves, the result dialog, the report and the links it opens.

#include "tests/support/dialog_state.h"
#include "files_harness.h"

#include "ui/kit/widgets.h"
#include "ui/project/files/file_actions.h"
#include "ui/project/files/refs_check.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

using namespace files_test;

namespace {
// The counts deliberately disagree with the rows: "verified" is 3 although one row has that
// status, and "mismatch" is 0 although one row has it. A test can so tell whether a badge comes
// from the count or from the rows. Row order matters too, since issueColour is asked for rows 0
// and 1.
QJsonObject richAnswer()
{
    return QJsonDocument::fromJson(R"({)"
R"(      "count": {"verified": 3, "mismatch": 0, "not_found": 1},)"
R"(      "section": false,)"
R"(      "results": [)"
R"(        {"ref": "Smith 2020. A real paper.", "result": {"status": "verified", "issues": ["minor issue"],)"
R"(          "record": {"url": "https://doi.org/10.1/x", "title": "A real paper", "journal": "Nature", "year": 2020}}},)"
R"(        {"ref": "Jones 2019", "result": {"status": "mismatch", "issues": ["minor issue"],)"
R"(          "record": {"title": "No link here", "journal": "J", "year": 1}}},)"
R"(        {"ref": "Odd one", "result": {"status": "weird-status",)"
R"(          "candidates": [{"title": "C1", "year": 2001}, {"title": "C2", "year": 2002}, {"title": "C3"},)"
R"(                         {"title": "C4"}, {"title": "C5"}]}},)"
R"(        {"ref": "Evil link", "result": {"status": "not_found", "record": {"url": "file:///etc/passwd", "title": "t"}}})"
R"(      ]})")
        .object();
}
// The colour of the "• minor issue" line in a result row's reference cell.
QColor issueColour(QTextDocument *doc, int row)
{
    // Each pass overwrites the pointer with the result of the cast, so a frame that is not a table
    // sets it back to null. After the loop it is set only if the break was taken.
    QTextTable *table = nullptr;
    for (QTextFrame *f : doc->rootFrame()->childFrames())
        if ((table = qobject_cast<QTextTable *>(f)))
            break;
    // The invalid colour returned here equals no real one, so a missing table or row fails the
    // caller's comparison.
    if (!table || row >= table->rows())
        return {};
    // Row 0 is the first result, so the table has no heading row to skip. The reference text
    // stands in the third column.
    const QTextTableCell cell = table->cellAt(row, 2);
    for (QTextFrame::iterator it = cell.begin(); !it.atEnd(); ++it) {
        const QTextBlock block = it.currentBlock();
        // At a nested frame the iterator has no current block, hence the validity check. The whole
        // line must match, bullet included, so the same words inside a longer line are passed
        // over.
        if (!block.isValid() || block.text() != QStringLiteral("• minor issue"))
            continue;
        // Colour belongs to a fragment, not to the block, and the bullet may be in a fragment of
        // its own. The one holding the words decides.
        for (QTextBlock::iterator f = block.begin(); !f.atEnd(); ++f)
            if (f.fragment().text().contains(QStringLiteral("minor issue")))
                return f.fragment().charFormat().foreground().color();
    }
    return {};
}
} // namespace

// Runs every case against one backend and one connected harness, which initTestCase sets up. What
// a case can leave behind is undone around it: init resets the backend's answer, faults and log as
// well as the toasts and launched links, and cleanup closes open dialogs.
class TestRefsCheck : public QObject {
    Q_OBJECT
    TestBackend m_backend;
    // Exists only between initTestCase and cleanupTestCase, because it needs the URL of a started
    // backend; app() must not be called outside that span.
    std::unique_ptr<Harness> m_h;
    // Links handed to the launcher, which records them here instead of opening a browser.
    QList<QUrl> m_launched;
    QWidget m_context;

    AppController &app() { return *m_h->app; }

    RefsResultDialog *waitResult()
    {
        RefsResultDialog *d = nullptr;
        // On failure the macro does a plain return, which a function returning a pointer cannot
        // contain, so it sits in a void lambda. The dialog is looked up anew on each try, and
        // "failed" ends the wait just as "done" does.
        [&] { QTRY_VERIFY_WITH_TIMEOUT((d = openDialog<RefsResultDialog>()) && d->phase() != QLatin1String("pending"), waitMs); }();
        return d;
    }

private Q_SLOTS:
    void initTestCase()
    {
        I18n::load();
        // The cases compare literal English texts, so the language is fixed before any dialog is
        // built.
        setAppLang(QStringLiteral("en"));
        QVERIFY2(m_backend.start(), qPrintable(m_backend.errorString()));
        m_h = std::make_unique<Harness>(m_backend.url().toString());
        QVERIFY(m_h->connectAndWait());
        m_context.resize(900, 700);
        m_context.show();
        FileActions::setLauncher([this](const QUrl &u) {
            m_launched.append(u);
            return true;
        });
    }
    void cleanupTestCase()
    {
        // The launcher captured this object, so it is removed before the object goes.
        FileActions::setLauncher({});
        m_h.reset();
    }
    void init()
    {
        // A null answer takes back the one resultRows or sectionMissingShowsNoBadge has set, so
        // that it does not reach the next case.
        QVERIFY(m_backend.control("POST", QStringLiteral("refs/answer"), QJsonObject{{"answer", QJsonValue::Null}}).isBool());
        QVERIFY(m_backend.clearFaults());
        // The cases read entry 0 of the log or count its entries, which works only if it starts
        // empty.
        QVERIFY(m_backend.clearLog());
        m_h->toasts.clear();
        m_launched.clear();
    }
    void cleanup()
    {
        // Ends only because a finished dialog is no longer found by openDialog.
        while (auto *d = openDialog<ModalDialog>())
            d->finish(0);
        QApplication::processEvents();
    }

    // The paste form: empty text is refused under the form, nothing is sent; a text is sent
    // whole (untrimmed) with the session.
    void pasteForm()
    {
        checkReferencesDialog(&m_context, &app());
        auto *form = openDialog<FormDialog>();
        QVERIFY(form);
        auto *edit = form->findChild<QPlainTextEdit *>(QStringLiteral("refsPaste"));
        QVERIFY(edit);
        bool told = false;
        for (QLabel *l : form->findChildren<QLabel *>())
            told = told || l->text().contains(QStringLiteral("Crossref and PubMed"));
        QVERIFY2(told, "the form says where the text goes before it is sent");
        // Not empty, but nothing except white space, which has to be refused the same way.
        edit->setPlainText(QStringLiteral("   \n "));
        form->submit();
        QTRY_VERIFY(form->errorShown());
        QCOMPARE(form->errorText(), QStringLiteral("Paste the references first"));
        QCOMPARE(m_backend.requestLog(QStringLiteral("/api/refs/check")).size(), 0);
        // The two leading spaces and the final newline are there to be lost if anything trims the
        // text; the comparison below expects both.
        edit->setPlainText(QStringLiteral("  Fake et al. invented 2021\nReal 2020\n"));
        form->submit();
        RefsResultDialog *d = waitResult();
        QCOMPARE(d->phase(), QStringLiteral("done"));
        // The refused attempt sent nothing, so the first entry is the second submit.
        const QJsonObject body = m_backend.requestLog(QStringLiteral("/api/refs/check")).at(0).toObject().value("body").toObject();
        QCOMPARE(body.value("text").toString(), QStringLiteral("  Fake et al. invented 2021\nReal 2020\n"));
        QCOMPARE(body.value("session_id").toString(), *app().sid());
        QVERIFY(!body.contains("path"));
        QCOMPARE(d->badgeTexts(), (QStringList{QStringLiteral("✅ Verified 1"), QStringLiteral("❌ Not found 1"),
                                               QStringLiteral("no References heading found — every line was taken as a reference")}));
    }

    // A project file's text leaves only after the person confirmed.
    void fileNeedsConfirmation()
    {
        QVERIFY(putFile(m_backend, QStringLiteral("paper.md"), "Real 2020\n"));
        checkReferencesDialog(&m_context, &app(), QStringLiteral("paper.md"));
        auto *confirm = openDialog<ConfirmDialog>();
        QVERIFY(confirm);
        // Waiting here gives a request sent too early the time to show up in the log before it is
        // counted.
        QVERIFY(harness::requestsSettled(app()));
        QCOMPARE(m_backend.requestLog(QStringLiteral("/api/refs/check")).size(), 0);
        confirm->cancelButton->click();
        QVERIFY(harness::requestsSettled(app()));
        QCOMPARE(m_backend.requestLog(QStringLiteral("/api/refs/check")).size(), 0);
        QVERIFY(!openDialog<RefsResultDialog>());

        checkReferencesDialog(&m_context, &app(), QStringLiteral("paper.md"));
        openDialog<ConfirmDialog>()->confirmButton->click();
        RefsResultDialog *d = waitResult();
        // The cancelled attempt left the log empty, so entry 0 belongs to the confirmed one.
        const QJsonObject body = m_backend.requestLog(QStringLiteral("/api/refs/check")).at(0).toObject().value("body").toObject();
        QCOMPARE(body.value("path").toString(), QStringLiteral("paper.md"));
        QVERIFY(!body.contains("text"));
        d->copyButton()->click();
        QVERIFY(QApplication::clipboard()->text().startsWith(QStringLiteral("# Reference check — paper.md\n\n")));
        QVERIFY(m_h->toasts.contains(QStringLiteral("Copied")));
    }

    // Counts, unknown status, candidates, colours, links and the report of one rich answer.
    void resultRows()
    {
        // Set before the dialog is made, as the dialog sends its request without a further call.
        QVERIFY(m_backend.control("POST", QStringLiteral("refs/answer"), QJsonObject{{"answer", richAnswer()}}).isBool());
        (new RefsResultDialog(&m_context, &app(), *app().sid(), QString(), QStringLiteral("x")))->show();
        RefsResultDialog *d = waitResult();
        // The badges follow the count: 3 verified despite a single such row, and none for the
        // mismatch count of 0.
        QCOMPARE(d->badgeTexts(), (QStringList{QStringLiteral("✅ Verified 3"), QStringLiteral("❌ Not found 1"),
                                               QStringLiteral("no References heading found — every line was taken as a reference")}));
        const QString html = d->results()->toHtml();
        const QString plain = d->results()->toPlainText();
        QCOMPARE(plain.count(QStringLiteral("Closest real work")), 2);
        // This is how "weird-status", a status the dialog does not know, is shown.
        QVERIFY(plain.contains(QStringLiteral("⚠️ Check failed")));
        QVERIFY(plain.contains(QStringLiteral("A real paper (Nature 2020) ↗")));
        // The mismatch row's record has a title but no url, and that title must not appear.
        QVERIFY(!plain.contains(QStringLiteral("No link here")));
        // The issue of a verified reference in the hint colour, of a mismatch in amber: each
        // read from the row it belongs to (both rows say "minor issue").
        QCOMPARE(issueColour(d->results()->document(), 0), theme().hint);
        QCOMPARE(issueColour(d->results()->document(), 1), StatusColor::amber());
        QVERIFY(html.contains(QStringLiteral("minor issue")));

        // Without a file name the heading is bare; the copied report of paper.md has the name
        // after a dash.
        const QString report = refsReport(d->answer(), std::nullopt);
        QVERIFY(report.startsWith(QStringLiteral("# Reference check\n\n✅ Verified: 3 · ❌ Not found: 1\n\n")));
        QVERIFY(report.contains(QStringLiteral("1. ✅ **Verified** — Smith 2020. A real paper.\n   - minor issue\n   - https://doi.org/10.1/x\n")));
        // The closing "3." proves that nothing of the linkless record stands between the issue and
        // the next entry.
        QVERIFY(report.contains(QStringLiteral("2. ⚠️ **Mismatch** — Jones 2019\n   - minor issue\n3.")));
        QVERIFY(report.contains(QStringLiteral("3. ⚠️ **Check failed** — Odd one\n")));

        // Only http and https links go to the browser.
        Q_EMIT d->results()->anchorClicked(QUrl(QStringLiteral("https://doi.org/10.1/x")));
        Q_EMIT d->results()->anchorClicked(QUrl(QStringLiteral("file:///etc/passwd")));
        QCOMPARE(m_launched, QList<QUrl>{QUrl(QStringLiteral("https://doi.org/10.1/x"))});
    }

    void sectionMissingShowsNoBadge()
    {
        // A missing "section" is not the same as false: only false brings the badge about the
        // heading. The empty count takes away the others.
        QJsonObject a = richAnswer();
        a.remove(QStringLiteral("section"));
        a.insert(QStringLiteral("count"), QJsonObject());
        QVERIFY(m_backend.control("POST", QStringLiteral("refs/answer"), QJsonObject{{"answer", a}}).isBool());
        (new RefsResultDialog(&m_context, &app(), *app().sid(), QString(), QStringLiteral("x")))->show();
        RefsResultDialog *d = waitResult();
        QVERIFY(d->badgeTexts().isEmpty());
        // The line of counts is still written, but empty: two newlines after the heading and two
        // after the empty line make four before "1.".
        QVERIFY(refsReport(a, std::nullopt).startsWith(QStringLiteral("# Reference check\n\n\n\n1.")));
    }

    void failureKeepsCopyDisabled()
    {
        BackendFault f;
        f.path = QStringLiteral("/api/refs/check");
        f.status = 502;
        f.body = R"({"ok":false,"error":"Crossref is down"})";
        QVERIFY(m_backend.setFault(f));
        (new RefsResultDialog(&m_context, &app(), *app().sid(), QString(), QStringLiteral("x")))->show();
        RefsResultDialog *d = waitResult();
        QCOMPARE(d->phase(), QStringLiteral("failed"));
        // The text comes from the "error" field of the faulty answer's body, not from the status
        // 502.
        QCOMPARE(d->failureText(), QStringLiteral("Crossref is down"));
        QVERIFY(!d->copyButton()->isEnabled());
    }

    // The answer of a dialog closed meanwhile is dropped with it.
    void lateAnswerAfterClose()
    {
        BackendFault f;
        f.path = QStringLiteral("/api/refs/check");
        // The delay keeps the answer away until the dialog has been finished.
        f.delayMs = 500;
        QVERIFY(m_backend.setFault(f));
        // The pointer turns null when the dialog is deleted, which is what the wait below looks
        // for.
        QPointer<RefsResultDialog> d = new RefsResultDialog(&m_context, &app(), *app().sid(), QString(), QStringLiteral("x"));
        d->show();
        d->finish(0);
        QTRY_VERIFY_WITH_TIMEOUT(!d, waitMs);
        // Closing the dialog does not unsend the request: the backend still logs it once.
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.requestLog(QStringLiteral("/api/refs/check")).size(), 1, waitMs);
        // The answer has come.
        QVERIFY(harness::requestsSettled(app()));
        QVERIFY(m_h->toasts.isEmpty());
    }
};

// The macro creates the QApplication before the test object, whose QWidget member could not be
// built without one.
QTEST_MAIN(TestRefsCheck)
#include "tst_refs_check.moc"
