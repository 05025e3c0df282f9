/*
 * Shows the reviews as a list of cards and lets the person rule on one through a form dialog. Each
 * relevant change signalled by the controller leads to sync, which sorts the reviews, rebuilds the
 * rows whose JSON changed and hands them to the model. A request from the view travels the other
 * way: onRule passes a review id to rule, which finds the review in the current state and opens
 * ruleDialog. The dialog posts the ruling and closes the exchange through its reply; the panel
 * itself changes no review.
 */
#include "ui/project/panels/reviews_panel.h"

#include "core/app_controller.h"
#include "core/model/dashboard_state.h"
#include "core/model/records.h"
#include "core/text/i18n.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/fields.h"
#include "ui/kit/tour_keys.h"
#include "ui/kit/widgets.h"
#include "ui/project/panels/panel_label.h"
#include "ui/project/panels/review_list.h"
#include "ui/project/panels/review_logic.h"

#include <QButtonGroup>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QVBoxLayout>

ReviewsPanel::ReviewsPanel(AppController *app, QWidget *parent) : QWidget(parent), m_app(app)
{
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(16, 14, 16, 0);
    v->setSpacing(6);
    m_empty = new EmptyNote(QString(), nullptr, this);
    // The label starts empty and gets its words only from this callback, so the text can be set
    // again after a language switch.
    m_texts.add([this] {
        m_empty->label()->setText(
            ::tr(QStringLiteral("No reviews yet. When an agent finishes a proposal, analysis, figure or draft it calls "
                                "request_review: teammates from other vendors check it independently, and anything they "
                                "disagree on comes here for you to decide.")));
    });
    v->addWidget(m_empty);
    m_intro = panelLabel(QString(), 12.5, 400, true, this);
    m_texts.add([this] {
        m_intro->setText(::tr(QStringLiteral("Each deliverable is checked independently by agents of other vendors. You "
                                             "only need to rule on the ones they disagree on.")));
    });
    TourKeys::revIntro.attach(m_intro);
    v->addWidget(m_intro);
    m_model = new ReviewModel(this);
    m_view = new ReviewView(m_model, this);
    m_view->setObjectName(QStringLiteral("reviewList"));
    // The cards are painted: the tour points at the list for the first card and its verdicts.
    TourKeys::revCard.attach(m_view);
    TourKeys::revVerdict.attach(m_view);
    m_view->onRule = [this](const QString &id) { rule(id); };
    v->addWidget(m_view, 1);
    connect(app, &AppController::changed, this, [this](Changes what) {
        // The cards' words (status, round, buttons) are translated: a switch repaints them all.
        if ((what & Change::Settings) && m_texts.follow()) {
            // Kept rows hold translated words but are matched by JSON alone, so without this sync
            // would reuse cards in the old language.
            m_built.clear();
            sync();
            // A row stores its button as an enum, not as words, so a card whose row stays equal
            // still needs repainting.
            m_view->viewport()->update();
        } else if (what & (Change::Reviews | Change::Session)) {
            sync();
        }
    });
    // Fills the panel from the state that already exists, without waiting for a signal.
    sync();
}

bool ReviewsPanel::emptyShown() const
{
    // isHidden reads the note's own flag; isVisible would also be false while a parent is hidden.
    return !m_empty->isHidden();
}

QString ReviewsPanel::emptyText() const
{
    return m_empty->label()->text();
}

QString ReviewsPanel::introText() const
{
    return m_intro->text();
}

void ReviewsPanel::sync()
{
    const auto &state = m_app->state();
    // Without a state the list is empty, and the note is shown in place of the cards.
    const QList<Review> reviews = state ? sortedReviews(state->reviews()) : QList<Review>();
    QList<ReviewRow> rows;
    rows.reserve(reviews.size());
    // Filled afresh on each call, so reviews that have gone also leave the cache.
    QHash<QString, std::pair<QJsonObject, ReviewRow>> built;
    built.reserve(reviews.size());
    for (const Review &r : reviews) {
        // One changed verdict among many builds one card.
        const QString id = r.id();
        const auto kept = m_built.constFind(id);
        // The end check must come first, since kept may not be dereferenced for a new id.
        const ReviewRow row = kept != m_built.cend() && kept->first == r.json() ? kept->second : reviewRow(r);
        rows.append(row);
        built.insert(id, {r.json(), row});
    }
    // Replaced only after the loop, because the lookups above read the old cache.
    m_built = built;
    m_model->setRows(rows);
    m_empty->setVisible(rows.isEmpty());
    m_intro->setVisible(!rows.isEmpty());
    m_view->setVisible(!rows.isEmpty());
}

void ReviewsPanel::rule(const QString &reviewId)
{
    const auto &state = m_app->state();
    if (!state)
        return;
    // Looked up by id at the time of the request; a review that has gone meanwhile opens nothing.
    for (const Review &r : state->reviews())
        if (r.id() == reviewId) {
            ruleDialog(this, m_app, r);
            return;
        }
}

// Returns null when there is no session id, so callers must allow for that.
FormDialog *ruleDialog(QWidget *context, AppController *app, const Review &review)
{
    const std::optional<QString> sid = app->requireSid();
    if (!sid)
        return nullptr;
    // Shared by the builder, the radio handlers and submit. The text field belongs to the dialog,
    // hence the QPointer, which turns null when the field is destroyed.
    struct Form {
        QString ruling;
        QPointer<QPlainTextEdit> reason;
    };
    auto form = std::make_shared<Form>();
    form->ruling = preselectedRuling(review);
    // Id and session are copied because submit runs later, when the review reference may no longer
    // be valid; the ruling goes to the session chosen at opening.
    const QString reviewId = review.id();
    const QString session = *sid;
    FormBuilder build = [form](FormDialog *dialog) {
        auto *body = new QWidget(dialog);
        auto *v = new QVBoxLayout(body);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(4);
        auto *group = new QButtonGroup(body);
        for (const QString &ruling : {QStringLiteral("accept"), QStringLiteral("revise"), QStringLiteral("reject")}) {
            auto *radio = new QRadioButton(::tr(rulingLabel(ruling)), body);
            radio->setObjectName(ruling);
            // Checked before toggled is connected, so this first check runs no handler;
            // form->ruling already holds the value.
            radio->setChecked(ruling == form->ruling);
            group->addButton(radio);
            v->addWidget(radio);
            QLabel *description = panelLabel(::tr(rulingDescription(ruling)), 11.5, 400, true, body);
            description->setContentsMargins(24, 0, 0, 6);
            v->addWidget(description);
            QObject::connect(radio, &QRadioButton::toggled, body, [form, ruling](bool on) {
                // Going from "revise" to "reject" toggles both buttons; only the one switched on
                // may write the ruling.
                if (on)
                    form->ruling = ruling;
            });
        }
        auto *reason = dec(new QPlainTextEdit(body),
                           QStringLiteral("Which points stand, which do not, and why (sent to the author and reviewers)"));
        reason->setObjectName(QStringLiteral("reason"));
        const int line = reason->fontMetrics().lineSpacing();
        // Between two and six text lines plus 12 pixels: a line spacing of 16 gives 44 to 108.
        reason->setMinimumHeight(2 * line + 12);
        reason->setMaximumHeight(6 * line + 12);
        form->reason = reason;
        v->addWidget(reason);
        return body;
    };
    QPointer<AppController> appPtr(app);
    auto submit = [appPtr, form, session, reviewId](FormReply reply) {
        // The controller may be gone by the time the form is sent; rejecting still gives the form
        // an answer.
        if (!appPtr) {
            reply.reject(QStringLiteral("Dashboard server unreachable"));
            return;
        }
        // The ruling is read at sending time, so the last choice counts. The reason is trimmed,
        // and is empty if the field no longer exists.
        const QJsonObject body{{QStringLiteral("session_id"), session},
                               {QStringLiteral("review_id"), reviewId},
                               {QStringLiteral("ruling"), form->ruling},
                               {QStringLiteral("text"), form->reason ? form->reason->toPlainText().trimmed() : QString()}};
        AppController *a = appPtr;
        a->post(QStringLiteral("reviews/decide"), body, [appPtr, reply](const ActionResult &r) {
            if (!r.ok) {
                reply.reject(r.error);
                return;
            }
            // Checked again because the answer arrives later; without the controller only the
            // toast is skipped and the reply is still accepted.
            if (appPtr)
                appPtr->toast(::tr(QStringLiteral("Ruling sent")), ToastKind::Ok);
            reply.accept();
        });
    };
    FormOptions opts;
    opts.sub = review.title();
    // build and submit each hold a share of form, which keeps the choice alive after this function
    // returns.
    return formDialog(context, build, submit, QStringLiteral("Send ruling"),
                      ::tr(QStringLiteral("Rule on {id}"), {{QStringLiteral("id"), reviewId}}), opts);
}
