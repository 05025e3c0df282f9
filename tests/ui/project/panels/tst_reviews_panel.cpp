// The reviews tab on a real controller connected to the test backend: order, card texts,
// tiles, in-place updates, texts of any size and the ruling form's request.
#include "tests/ui/project/panels/panels_test_util.h"
#include "tests/support/hostile_texts.h"
#include "tests/support/paint_log.h"

#include "core/model/records.h"
#include "core/text/i18n.h"
#include "tests/support/bare_names.h"
#include "ui/kit/text_block.h"
#include "ui/kit/text_bounds.h"
#include "ui/project/panels/review_list.h"
#include "ui/project/panels/review_logic.h"
#include "ui/project/panels/reviews_panel.h"

#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QPlainTextEdit>
#include <QRadioButton>

using namespace centre_test;
using namespace panels_test;

namespace {

// Builds one review. Null values are written as null, undefined ones leave the key out, and
// "verdicts" is there even when empty. Reviewer and points are derived from the verdict word:
// "reject" gives "R-reject" and "points of reject", which the selection test looks for.
QJsonObject review(const QString &id, const QJsonValue &status, const QJsonValue &updatedAt, const QStringList &verdicts = {})
{
    QJsonObject o{{QStringLiteral("id"), id}, {QStringLiteral("title"), QString(QStringLiteral("Title ") + id)}};
    if (!status.isUndefined())
        o.insert(QStringLiteral("status"), status);
    if (!updatedAt.isUndefined())
        o.insert(QStringLiteral("updated_at"), updatedAt);
    QJsonArray list;
    for (const QString &v : verdicts)
        list.append(QJsonObject{{QStringLiteral("name"), QString(QStringLiteral("R-") + v)}, {QStringLiteral("type"), QStringLiteral("codex")},
                                {QStringLiteral("verdict"), v}, {QStringLiteral("points"), QString(QStringLiteral("points of ") + v)}});
    o.insert(QStringLiteral("verdicts"), list);
    return o;
}

} // namespace

// The tests come in two kinds. Some call the sorting and card functions directly on JSON; the
// others push reviews through the backend and look at the model, the geometry and the painting of
// a shown panel. Backend and harness are shared by the whole run, and each test opens its own
// window, which cleanup() removes.
class TestReviewsPanel : public QObject
{
    Q_OBJECT
    TestBackend m_backend;
    std::unique_ptr<Harness> m_h;
    // Declared after m_h for the same reason that cleanupTestCase() resets it first: the panel in
    // it works on the harness's controller.
    std::unique_ptr<QWidget> m_window;

    AppController &app() { return *m_h->app; }

    ReviewsPanel *openPanel() { return showPanel<ReviewsPanel>(m_window, &app(), QSize(900, 700)); }

    // Replaces the whole list of reviews and waits until the controller has it. An empty array is
    // a valid argument and brings the panel to its empty state.
    bool setReviews(const QJsonArray &reviews)
    {
        return loadAndWait(m_backend, app(), editedModel(m_backend, [&](QJsonObject &e) {
                               e.insert(QStringLiteral("reviews"), reviews);
                           }));
    }

    // The keys as the model holds them, which is the order after sorting and not that of the
    // pushed JSON.
    static QStringList order(ReviewsPanel *panel)
    {
        QStringList ids;
        for (const ReviewRow &r : panel->model()->rows())
            ids.append(r.key);
        return ids;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(startConnected(m_backend, m_h), qPrintable(m_backend.errorString())); }
    void cleanupTestCase()
    {
        m_window.reset();
        m_h.reset();
    }
    void init() { QVERIFY(freshDemo(m_backend, *m_h)); }
    // The window goes before the faults are cleared. Clearing them here, rather than in the test
    // that set them, also covers a test that failed before its fault was used up.
    void cleanup()
    {
        m_window.reset();
        QVERIFY(m_backend.clearFaults());
    }

    // Disputed first, then pending, revise, agreed, decided, anything else; newest first within
    // a status, a missing time counting as 0; no status counts as pending.
    void sortOrder()
    {
        const QJsonValue none;
        // The times are chosen to work against the statuses: "archived" has the newest time, 99,
        // and still comes last, and "no-status" with 50 stays behind the disputed ones with 20, 10
        // and no time. Sorting by time first would fail at once.
        QList<Review> reviews;
        for (const QJsonObject &o : {review("old-disputed", QStringLiteral("disputed"), 10), review("archived", QStringLiteral("archived"), 99),
                                     review("no-status", none, 50), review("decided", QStringLiteral("decided"), 5),
                                     review("timeless-disputed", QStringLiteral("disputed"), none),
                                     review("new-disputed", QStringLiteral("disputed"), 20), review("agreed", QStringLiteral("agreed"), 1),
                                     review("revise", QStringLiteral("revise"), 1)})
            reviews.append(Review(o));
        QStringList ids;
        for (const Review &r : sortedReviews(reviews))
            ids.append(r.id());
        QCOMPARE(ids, (QStringList{"new-disputed", "old-disputed", "timeless-disputed", "no-status", "revise", "agreed",
                                   "decided", "archived"}));
    }

    void cardTexts_data()
    {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<QString>("statusLabel");
        // Held as an int so that the test table needs no registration of the enum type; the test
        // casts the row's button the same way.
        QTest::addColumn<int>("button");   // ReviewRow::Button
        QTest::addColumn<QString>("round");
        QTest::addColumn<QString>("dispute");
        const QJsonValue none;
        QTest::newRow("no status is pending") << review("a", none, none) << "Under review" << int(ReviewRow::Button::None) << ""
                                             << "";
        QTest::newRow("unknown status as it is") << review("a", QStringLiteral("archived"), none) << "archived"
                                                 << int(ReviewRow::Button::None) << "" << "";
        // Covers three rules at once: a dispute asks for a ruling, a round above 1 is named, and
        // the known opening words of the dispute are set apart from the rest by a full-width
        // colon, even in English.
        QJsonObject disputed = review("a", QStringLiteral("disputed"), none);
        disputed.insert(QStringLiteral("round"), 3);
        disputed.insert(QStringLiteral("dispute"), QStringLiteral("Reviewers disagree: the units are wrong"));
        QTest::newRow("disputed, round 3, prefixed dispute")
            << disputed << "Needs your ruling" << int(ReviewRow::Button::Rule) << "Round 3" << "Reviewers disagree：the units are wrong";
        // The counterpart: round 1 shows no round text, and a dispute without the known opening
        // words is passed on unchanged. A review that has passed can still be overruled.
        QJsonObject agreed = review("a", QStringLiteral("agreed"), none);
        agreed.insert(QStringLiteral("round"), 1);
        agreed.insert(QStringLiteral("dispute"), QStringLiteral("Something else"));
        QTest::newRow("agreed, round 1, plain dispute") << agreed << "Passed" << int(ReviewRow::Button::Overrule) << ""
                                                        << "Something else";
        QTest::newRow("revise") << review("a", QStringLiteral("revise"), none) << "Revising" << int(ReviewRow::Button::Overrule)
                                << "" << "";
    }
    void cardTexts()
    {
        QFETCH(QJsonObject, json);
        QFETCH(QString, statusLabel);
        QFETCH(int, button);
        QFETCH(QString, round);
        QFETCH(QString, dispute);
        // The row is built straight from the JSON, so a failure here lies in the card's texts and
        // not in the panel or the transport.
        const ReviewRow r = reviewRow(Review(json));
        QCOMPARE(r.statusLabel, statusLabel);
        QCOMPARE(int(r.button), button);
        // A ruling carries a gavel; an overrule is a plain text button.
        QCOMPARE(reviewButtonIcon(r.button), r.button == ReviewRow::Button::Rule ? QStringLiteral("gavel") : QString());
        QCOMPARE(r.round, round);
        QCOMPARE(r.dispute, dispute);
    }

    // The demo review: meta line, verdict tile, and what a ruling and a reply add.
    void cardOfTheDemo()
    {
        // Takes the review from the backend's own demo model and adds the fields to a local copy.
        // Nothing is pushed, so the demo data stays as it was for the tests that follow.
        QJsonObject o = m_backend.model().value(QStringLiteral("sessions")).toArray().at(0).toObject()
                            .value(QStringLiteral("reviews")).toArray().at(0).toObject();
        o.insert(QStringLiteral("requested_by"), QJsonObject{{QStringLiteral("type"), QStringLiteral("custom")},
                                                             {QStringLiteral("name"), QStringLiteral("Grace")}});
        o.insert(QStringLiteral("reply"), QJsonObject{{QStringLiteral("stance"), QStringLiteral("dispute")},
                                                      {QStringLiteral("text"), QStringLiteral("Tax is right")}});
        o.insert(QStringLiteral("decision"), QJsonObject{{QStringLiteral("ruling"), QStringLiteral("revise")},
                                                         {QStringLiteral("text"), QStringLiteral("Fix rounding")}});
        const ReviewRow r = reviewRow(Review(o));
        QCOMPARE(r.title, QStringLiteral("rev-1 · Cart totals"));
        // The type "custom" is shown as "CLI" beside the requester's name.
        QCOMPARE(bare(r.byLine), QStringLiteral("by Grace (CLI) · waiting for Ada"));
        QCOMPARE(r.round, QStringLiteral("Round 2"));
        QCOMPARE(r.notes, QStringLiteral("Notes: Rounding fixed as asked."));
        QCOMPARE(r.verdicts.size(), 1);
        QCOMPARE(bare(r.verdicts.at(0).title), QStringLiteral("王芳 (agent)"));
        // This verdict word is shown as it came and in the grey tone, whereas "minor", for
        // example, gets a wording of its own, "Minor revision".
        QCOMPARE(r.verdicts.at(0).label, QStringLiteral("approve"));
        QCOMPARE(r.verdicts.at(0).tone, CellTone::Grey);
        QCOMPARE(r.reply, QStringLiteral("The author disputes the points: Tax is right"));
        QCOMPARE(r.decision, QStringLiteral("Your ruling: Revise — Fix rounding"));
    }

    // Tiles of major and reject verdicts start open; a click on a header opens or closes it,
    // and the choice survives a push.
    void tilesOpenAndClose()
    {
        // The order of the verdicts gives the expected states below: tile 0 (minor) closed, 1
        // (reject) and 2 (major) open, 3 (accept) closed.
        QVERIFY(setReviews({review("r1", QStringLiteral("disputed"), 5, {"minor", "reject", "major", "accept"})}));
        ReviewsPanel *panel = openPanel();
        ReviewModel *model = panel->model();
        QCOMPARE(model->rowCount(), 1);
        QVERIFY(!model->tileOpen(0, 0));
        QVERIFY(model->tileOpen(0, 1));
        QVERIFY(model->tileOpen(0, 2));
        QVERIFY(!model->tileOpen(0, 3));
        QTRY_VERIFY(panel->view()->isVisible());
        // Taken before the click, so that opening a tile can be seen in the view as a taller card
        // and not just as a flag in the model.
        const int before = panel->view()->visualRect(model->index(0)).height();
        // geometryOf() answers in viewport coordinates, so the middle of the header can be clicked
        // as it is.
        QTest::mouseClick(panel->view()->viewport(), Qt::LeftButton, {}, panel->view()->geometryOf(0).tileHeaders.at(0).center());
        QVERIFY(model->tileOpen(0, 0));
        QTRY_VERIFY(panel->view()->visualRect(model->index(0)).height() > before);
        // The time goes from 5 to 6, so the pushed review really differs from the old one. The
        // tile opened by hand must stay open, although "minor" starts closed.
        QVERIFY(setReviews({review("r1", QStringLiteral("disputed"), 6, {"minor", "reject", "major", "accept"})}));
        QVERIFY(model->tileOpen(0, 0));
    }

    // The artifact and a verdict's points can be selected and copied: by dragging across them
    // with the mouse, or with Ctrl+A on the current card from the keyboard. A drag across a tile
    // never toggles it, and a selection whose text a push changed copies nothing.
    void artifactAndPointsAreSelectable_data()
    {
        QTest::addColumn<int>("block");  // 0 the artifact, 1 the open "reject" tile's points
        QTest::addColumn<QString>("text");
        QTest::newRow("artifact") << 0 << "docs/proposal.md — the checkout flow";
        // The points of "reject" are used because that tile starts open; a closed tile has no text
        // area to drag across.
        QTest::newRow("points") << 1 << "points of reject";
    }
    void artifactAndPointsAreSelectable()
    {
        QFETCH(int, block);
        QFETCH(QString, text);
        QJsonObject r = review("r1", QStringLiteral("disputed"), 5, {"minor", "reject"});
        r.insert(QStringLiteral("artifact"), QStringLiteral("docs/proposal.md — the checkout flow"));
        QVERIFY(setReviews({r}));
        ReviewsPanel *panel = openPanel();
        ReviewView *view = panel->view();
        QTRY_VERIFY(view->isVisible());
        const ReviewGeometry g = view->geometryOf(0);
        QRect area;
        // Blocks are numbered with the artifact as 0 and the points of verdict n as n + 1. The
        // "reject" verdict has index 1, so its points are block 2.
        for (const ReviewGeometry::Text &t : g.texts)
            if (t.block == (block == 0 ? 0 : 2))  // the second verdict's tile holds "reject"
                area = t.rect;
        // Stays empty if the block is not laid out, for example because its tile is closed. The
        // drag would then have no meaning, so the test stops here.
        QVERIFY(!area.isEmpty());
        const bool tileWasOpen = panel->model()->tileOpen(0, 1);
        // Drag from the very start to past the end of the first line.
        const QPoint from(area.left() + 1, area.top() + 4), to(area.right() - 1, area.top() + 4);
        // Both ends of the drag lie 4 pixels below the top of the area, on its first line. The
        // texts are short enough for that line, so the whole text is expected as the selection.
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, from);
        QTest::mouseMove(view->viewport(), to);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, to);
        QCOMPARE(view->selectedText(), text);
        // The drag starts and ends inside a tile in the "points" row, so this is where a drag
        // taken for a click would show.
        QCOMPARE(panel->model()->tileOpen(0, 1), tileWasOpen);
        // Emptied before each copy, so that text left from an earlier copy cannot make the
        // comparison pass.
        QApplication::clipboard()->clear();
        view->setFocus();
        QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), text);

        // From the keyboard: the current card's artifact.
        QApplication::clipboard()->clear();
        // Ctrl+A works on the current card and selects its artifact, whichever block the mouse had
        // selected before. The expected text is therefore the same in both rows.
        view->setCurrentIndex(panel->model()->index(0));
        QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("docs/proposal.md — the checkout flow"));

        // A push that changes the selected text: the old selection copies nothing.
        r.insert(QStringLiteral("artifact"), QStringLiteral("docs/proposal-v2.md"));
        // At this point the artifact is selected in both rows, so changing it affects the selected
        // text itself. The old positions would not fit the new text, and the selection has to
        // become empty.
        QVERIFY(setReviews({r}));
        QCOMPARE(view->selectedText(), QString());
    }

    // Whatever an agent writes into a review (its artifact, a reviewer's points, the notes, the
    // author's reply, the dispute), the card lays out the start of each text, readable and
    // bounded, followed by "…"; a copy of the artifact or the points takes the whole text.
    void hostileTextsStayBounded_data() { hostile::addRows(); }
    // The same text goes into five fields of one review. Two of them, the artifact and the points,
    // are laid out as selectable blocks that also keep the whole text; the other three reach the
    // row already shortened.
    void hostileTextsStayBounded()
    {
        QFETCH(QString, text);
        QFETCH(QString, readable);
        // "reject" makes the tile start open, so the points are laid out without a click and the
        // geometry holds two text blocks.
        QJsonObject r = review("r1", QStringLiteral("disputed"), 5, {"reject"});
        r.insert(QStringLiteral("artifact"), text);
        r.insert(QStringLiteral("notes"), text);
        r.insert(QStringLiteral("dispute"), text);
        r.insert(QStringLiteral("reply"), QJsonObject{{QStringLiteral("stance"), QStringLiteral("dispute")},
                                                      {QStringLiteral("text"), text}});
        QJsonArray verdicts = r.value(QStringLiteral("verdicts")).toArray();
        QJsonObject verdict = verdicts.at(0).toObject();
        verdict.insert(QStringLiteral("points"), text);
        verdicts.replace(0, verdict);
        r.insert(QStringLiteral("verdicts"), verdicts);
        QVERIFY(setReviews({r}));
        ReviewsPanel *panel = openPanel();
        ReviewView *view = panel->view();
        QTRY_VERIFY(view->isVisible());
        const ReviewGeometry g = view->geometryOf(0);
        QCOMPARE(g.texts.size(), 2);  // the artifact and the open tile's points
        for (const ReviewGeometry::Text &t : g.texts) {
            const QString shown = t.layout->shown();
            // The extra character is the "…" that marks the cut, as the check on the ending shows.
            QVERIFY2(shown.size() <= plainPartChars + 1, qPrintable(QString::number(shown.size())));
            QVERIFY2(shown.contains(readable), qPrintable(shown.left(200)));
            QVERIFY(shown.endsWith(QStringLiteral("…")));
            // Only the laid out part is cut. The whole text stays with the block, and the copy at
            // the end of the test relies on that.
            QCOMPARE(t.layout->text(), text);
        }
        const ReviewRow &row = panel->model()->row(0);
        for (const QString &part : {row.notes, row.dispute, row.reply}) {
            QVERIFY2(part.size() <= plainPartChars + 1, qPrintable(QString::number(part.size())));
            QVERIFY2(part.contains(readable), qPrintable(part.left(200)));
        }
        // The lower bound shows that the card was laid out at all, the upper one that no text
        // stretched it without limit.
        QVERIFY2(g.height > 100 && g.height < 60000, qPrintable(QString::number(g.height)));
        // Ctrl+A on the card selects its artifact; the copy is the whole of it.
        QApplication::clipboard()->clear();
        view->setFocus();
        view->setCurrentIndex(panel->model()->index(0));
        QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
        // The clipboard must have the length of the original text, not of the shortened one on the
        // card.
        QCOMPARE(QApplication::clipboard()->text().size(), text.size());
    }

    // Only the reviews section moves the list; a change of one review touches one row.
    void updatesInPlace()
    {
        // Statuses and times agree on the order a, b, c, so an index in the pushed JSON is also
        // the row in the model. The edit of index 1 below depends on this.
        QVERIFY(setReviews({review("a", QStringLiteral("disputed"), 30), review("b", QStringLiteral("pending"), 20),
                            review("c", QStringLiteral("agreed"), 10)}));
        ReviewsPanel *panel = openPanel();
        QCOMPARE(order(panel), (QStringList{"a", "b", "c"}));
        panel->model()->resetTouched();
        // Changes a different section of the session data. The list must not count a single
        // touched row for it, not even one rewritten with equal contents.
        QVERIFY(pushEdited(m_backend, app(), [](QJsonObject &d) {
            d.insert(QStringLiteral("fileLocks"), QJsonArray());
        }));
        QCOMPARE(panel->model()->touched(), 0);
        // Reads the current list and changes one field of "b". The other two reviews go back
        // unchanged, so a count of 1 shows that rows are compared and not just replaced.
        QVERIFY(pushEdited(m_backend, app(), [](QJsonObject &d) {
            QJsonArray reviews = d.value(QStringLiteral("reviews")).toArray();
            QJsonObject b = reviews.at(1).toObject();
            b.insert(QStringLiteral("notes"), QStringLiteral("looked again"));
            reviews.replace(1, b);
            d.insert(QStringLiteral("reviews"), reviews);
        }));
        QCOMPARE(panel->model()->touched(), 1);
        QCOMPARE(panel->model()->row(1).notes, QStringLiteral("Notes: looked again"));
        QVERIFY(setReviews({}));
        QVERIFY(panel->emptyShown());
    }

    // A verdict that changes and leaves its card as tall repaints that card alone: the list
    // neither measures nor repaints the others.
    void changedVerdictRepaintsAlone()
    {
        // Returns the same three reviews each time, with only the verdict of "b" taken from the
        // argument. Both values used, "accept" and "minor", start with a closed tile, so the
        // height of the card does not depend on which one is set.
        const auto reviewsWith = [](const QString &verdict) {
            return QJsonArray{review("a", QStringLiteral("disputed"), 30, {QStringLiteral("accept")}),
                              review("b", QStringLiteral("pending"), 20, {verdict}),
                              review("c", QStringLiteral("agreed"), 10, {QStringLiteral("accept")})};
        };
        QVERIFY(setReviews(reviewsWith(QStringLiteral("accept"))));
        ReviewsPanel *panel = openPanel();
        // Finds the view by its object name, so renaming "reviewList" breaks this lookup; the next
        // line then stops the test.
        QListView *view = panel->findChild<QListView *>(QStringLiteral("reviewList"));
        QVERIFY(view);
        QCOMPARE(order(panel), (QStringList{"a", "b", "c"}));
        // The rectangle before the change. It is compared again after the push, since the check on
        // the painted regions only makes sense if the card has neither moved nor grown.
        const QRect card = view->visualRect(panel->model()->index(1));
        // Lets pending paints finish before the log is created, so that they are not counted as a
        // result of the push.
        QCoreApplication::processEvents();
        PaintLog log(view->viewport());
        panel->model()->resetTouched();
        QVERIFY(setReviews(reviewsWith(QStringLiteral("minor"))));
        QCOMPARE(panel->model()->touched(), 1);
        QCOMPARE(panel->model()->row(1).verdicts.at(0).label, QStringLiteral("Minor revision"));
        QTRY_VERIFY(!log.paints.isEmpty());
        QCOMPARE(view->visualRect(panel->model()->index(1)), card);
        // Each logged paint is checked separately against the card of "b"; one that reaches into
        // "a" or "c" fails the test.
        for (const QRegion &painted : log.paints)
            QVERIFY2(card.contains(painted.boundingRect()), "a card that did not change was painted again");
    }

    // A language switch while the tab is shown retranslates the empty note, the introduction
    // and the cards' words in place; switching back restores the English texts.
    void followsTheLanguage()
    {
        QVERIFY(setReviews({}));
        ReviewsPanel *panel = openPanel();
        // Kept as the English reference. emptyText() can be read again later although the list
        // then holds a review, so the note is checked without emptying the list a second time.
        const QString emptyEnglish = panel->emptyText();
        QVERIFY(emptyEnglish.startsWith(QStringLiteral("No reviews yet.")));
        QVERIFY(setReviews({review("a", QStringLiteral("disputed"), 30)}));
        const QString intro = panel->introText();
        const QString status = panel->model()->row(0).statusLabel;
        QVERIFY(!status.isEmpty());
        // The switch goes through the controller while the panel is open, and the texts are
        // compared straight afterwards without waiting.
        app().setLang(QStringLiteral("zh"));
        QVERIFY(panel->introText() != intro);
        QVERIFY(panel->emptyText() != emptyEnglish);
        // The English label is itself the key for the translation. The line after it makes sure
        // that the translated label really differs, since equal texts would hide a label that was
        // never updated.
        QCOMPARE(panel->model()->row(0).statusLabel, ::tr(status));
        QVERIFY(panel->model()->row(0).statusLabel != status);
        app().setLang(QStringLiteral("en"));
        QCOMPARE(panel->introText(), intro);
        QCOMPARE(panel->emptyText(), emptyEnglish);
        QCOMPARE(panel->model()->row(0).statusLabel, status);
    }

    // The form preselects from the verdicts; it sends to the session shown when it opened, an
    // empty reason as an empty text; a failure keeps the form open with its values.
    void rulingForm_data()
    {
        QTest::addColumn<QStringList>("verdicts");
        QTest::addColumn<QString>("preselected");
        // The second column is the object name of the radio button that must be checked. Accept
        // and minor together preselect "accept"; a single major or reject is enough for "revise",
        // even beside an accept.
        QTest::newRow("accept and minor") << QStringList{"accept", "minor"} << "accept";
        QTest::newRow("one major") << QStringList{"accept", "major"} << "revise";
        QTest::newRow("one reject") << QStringList{"reject"} << "revise";
    }
    void rulingForm()
    {
        QFETCH(QStringList, verdicts);
        QFETCH(QString, preselected);
        QVERIFY(setReviews({review("r9", QStringLiteral("disputed"), 5, verdicts)}));
        ReviewsPanel *panel = openPanel();
        QTRY_VERIFY(panel->view()->isVisible());
        // The window's first layout passes may still move the card: click where it stays.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // Each poll compares the button's rectangle with the one from the poll before. If the
        // polls give A, B and B, only the third passes. The first can never pass, because the
        // stored rectangle starts empty and an empty one is refused.
        QRect button;
        QTRY_VERIFY([&] {
            const QRect now = panel->view()->geometryOf(0).button;
            const bool settled = !now.isEmpty() && now == button;
            button = now;
            return settled;
        }());
        QTest::mouseClick(panel->view()->viewport(), Qt::LeftButton, {}, button.center());
        QTRY_VERIFY(openDialog<FormDialog>());
        FormDialog *form = openDialog<FormDialog>();
        QVERIFY(form->findChild<QRadioButton *>(preselected)->isChecked());

        BackendFault fail;
        fail.path = QStringLiteral("/api/reviews/decide");
        fail.status = 500;
        fail.body = R"({"ok":false,"error":"ruling store is read-only"})";
        // The fault applies once: the first submit fails and the second, from the same form, goes
        // through.
        fail.times = 1;
        QVERIFY(m_backend.setFault(fail));
        // Replaces the preselected choice, so the later check that "reject" is still set cannot be
        // satisfied by a form that was filled in afresh.
        form->findChild<QRadioButton *>(QStringLiteral("reject"))->setChecked(true);
        form->findChild<QPlainTextEdit *>(QStringLiteral("reason"))->setPlainText(QStringLiteral("  wrong units  "));
        // The selection moves to another session while the form is open. Both requests must still
        // go to the session that was shown when it opened.
        app().selectSession(QStringLiteral("demo-paper"));
        QTRY_COMPARE_WITH_TIMEOUT(app().sid().value_or(QString()), QStringLiteral("demo-paper"), waitMs);
        form->submit();
        // Waits for the error in the form before checking that the values are kept and that no
        // success toast was shown.
        QTRY_VERIFY_WITH_TIMEOUT(form->errorShown(), waitMs);
        QVERIFY(form->errorText().contains(QStringLiteral("read-only")));
        QVERIFY(form->isVisible());
        QVERIFY(form->findChild<QRadioButton *>(QStringLiteral("reject"))->isChecked());
        QVERIFY(!m_h->toasts.contains(QStringLiteral("Ruling sent")));
        // The second attempt goes out with an empty reason, which has to be accepted.
        form->findChild<QPlainTextEdit *>(QStringLiteral("reason"))->clear();
        form->submit();
        QTRY_VERIFY_WITH_TIMEOUT(m_h->toasts.contains(QStringLiteral("Ruling sent")), waitMs);
        QTRY_VERIFY(!openDialog<FormDialog>());
        const auto bodies = bodiesOf(m_backend, QStringLiteral("/api/reviews/decide"));
        // The failed attempt is in the log as well, so the first body shows the trimmed reason and
        // the second the empty one.
        QCOMPARE(bodies.size(), 2);
        QCOMPARE(bodies.at(0).value(QStringLiteral("text")).toString(), QStringLiteral("wrong units"));
        // Comparing the whole object fixes the set of keys too. "text" must be present as an empty
        // string; leaving it out or sending null would fail.
        QCOMPARE(bodies.at(1), (QJsonObject{{QStringLiteral("session_id"), QStringLiteral("demo-web")},
                                            {QStringLiteral("review_id"), QStringLiteral("r9")},
                                            {QStringLiteral("ruling"), QStringLiteral("reject")},
                                            {QStringLiteral("text"), QString()}}));
    }
};

QTEST_MAIN(TestReviewsPanel)
#include "tst_reviews_panel.moc"
