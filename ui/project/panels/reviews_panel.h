#pragma once

#include "ui/project/panels/live_texts.h"
#include "ui/project/panels/review_list.h"

#include <QHash>
#include <QJsonObject>
#include <QWidget>

#include <utility>

class AppController;
class EmptyNote;
class QLabel;
class Review;
class FormDialog;

// The reviews tab: the session's cross-reviews as painted cards, disputed ones first; "Rule"
// and "Overrule" open the ruling form. The list updates in place by review id and listens to
// the reviews only.
class ReviewsPanel : public QWidget
{
    Q_OBJECT
public:
    explicit ReviewsPanel(AppController *app, QWidget *parent = nullptr);

    ReviewModel *model() const { return m_model; }
    ReviewView *view() const { return m_view; }
    bool emptyShown() const;
    QString emptyText() const;
    QString introText() const;
    // Opens the ruling form for the review with this id in the state shown.
    void rule(const QString &reviewId);

private:
    void sync();

    AppController *m_app;
    LiveTexts m_texts;
    EmptyNote *m_empty = nullptr;
    QLabel *m_intro = nullptr;
    ReviewModel *m_model = nullptr;
    ReviewView *m_view = nullptr;
    // Each shown card's review as it was built from, by id: an unchanged review keeps its card.
    QHash<QString, std::pair<QJsonObject, ReviewRow>> m_built;
};

// The ruling form of a review: accept, revise or reject, and a reason. It sends to the session
// that was shown when it opened; the form stays open with its values when the request fails.
FormDialog *ruleDialog(QWidget *context, AppController *app, const Review &review);
