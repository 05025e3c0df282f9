/*
 * Maps the status, verdict, ruling and vendor words of a review to sort ranks, English labels,
 * colours and descriptions, and puts reviews into display order. The functions keep no state
 * between calls, and the label lookups hand an unknown word back as it came, so it still shows on
 * the card. Labels leave here untranslated and callers run them through tr, while disputeText
 * returns text that is already translated. sortedReviews takes its first sort key from
 * reviewStatusOrder.
 */
#include "ui/project/panels/review_logic.h"

#include "core/model/json_coerce.h"
#include "core/model/records.h"
#include "core/text/i18n.h"

#include <algorithm>
#include <vector>

int reviewStatusOrder(const QString &status)
{
    // The position in this list is the rank, so moving an entry reorders the tab: "disputed" gives
    // 0 and "decided" gives 4.
    static const QStringList order{QStringLiteral("disputed"), QStringLiteral("pending"), QStringLiteral("revise"),
                                   QStringLiteral("agreed"), QStringLiteral("decided")};
    const qsizetype i = order.indexOf(status);
    // 9 lies past every known rank, so reviews with an unknown status go to the end.
    return i < 0 ? 9 : int(i);
}

ReviewLook reviewStatus(const QString &status)
{
    if (status == QLatin1String("disputed"))
        return {QStringLiteral("Needs your ruling"), CellTone::Red};
    if (status == QLatin1String("pending"))
        return {QStringLiteral("Under review"), CellTone::Blue};
    if (status == QLatin1String("revise"))
        return {QStringLiteral("Revising"), CellTone::Amber};
    if (status == QLatin1String("agreed"))
        return {QStringLiteral("Passed"), CellTone::Green};
    if (status == QLatin1String("decided"))
        return {QStringLiteral("Ruled"), CellTone::Purple};
    return {status, CellTone::Grey};
}

ReviewLook verdictLabel(const QString &verdict)
{
    if (verdict == QLatin1String("accept"))
        return {QStringLiteral("Accept"), CellTone::Green};
    if (verdict == QLatin1String("minor"))
        return {QStringLiteral("Minor revision"), CellTone::Teal};
    if (verdict == QLatin1String("major"))
        return {QStringLiteral("Major revision"), CellTone::Amber};
    if (verdict == QLatin1String("reject"))
        return {QStringLiteral("Reject"), CellTone::Red};
    return {verdict, CellTone::Grey};
}

QString rulingLabel(const QString &ruling)
{
    if (ruling == QLatin1String("accept"))
        return QStringLiteral("Accept as is");
    if (ruling == QLatin1String("revise"))
        return QStringLiteral("Revise");
    if (ruling == QLatin1String("reject"))
        return QStringLiteral("Reject");
    return ruling;
}

QString rulingDescription(const QString &ruling)
{
    if (ruling == QLatin1String("accept"))
        return QStringLiteral("The work stands; the team moves on.");
    if (ruling == QLatin1String("revise"))
        return QStringLiteral("The author fixes it and asks for another round.");
    if (ruling == QLatin1String("reject"))
        return QStringLiteral("Drop it; the team takes another approach.");
    // Unlike rulingLabel, an unknown ruling gives an empty text here, not the word itself.
    return {};
}

QString vendorName(const QString &type)
{
    if (type == QLatin1String("claude"))
        return QStringLiteral("Claude");
    if (type == QLatin1String("codex"))
        return QStringLiteral("Codex");
    if (type == QLatin1String("gemini"))
        return QStringLiteral("Gemini");
    if (type == QLatin1String("api"))
        return QStringLiteral("API");
    if (type == QLatin1String("custom"))
        return QStringLiteral("CLI");
    return type;
}

QList<Review> sortedReviews(const QList<Review> &reviews)
{
    // Each review's place is read from its JSON once, not at every comparison.
    struct Place {
        int order;
        qint64 updated;
        // Index into the input list; the sort moves these small records and the reviews are copied
        // once, afterwards.
        qsizetype at;
    };
    std::vector<Place> places;
    places.reserve(size_t(reviews.size()));
    for (qsizetype i = 0; i < reviews.size(); ++i)
        places.push_back({reviewStatusOrder(reviews.at(i).status()), reviews.at(i).updatedAt(), i});
    // Ranks 3, 0, 0 with times 50, 10, 20 come out as indexes 2, 1, 0. The sort must stay stable,
    // or reviews equal in both keys could swap places.
    std::stable_sort(places.begin(), places.end(), [](const Place &a, const Place &b) {
        if (a.order != b.order)
            return a.order < b.order;
        return a.updated > b.updated;
    });
    QList<Review> out;
    out.reserve(reviews.size());
    for (const Place &p : places)
        out.append(reviews.at(p.at));
    return out;
}

QString disputeText(const QString &dispute)
{
    static const QString prefix = QStringLiteral("Reviewers disagree: ");
    // The prefix includes the colon and the space, so mid drops both; what follows is appended
    // untranslated.
    if (dispute.startsWith(prefix))
        return ::tr(QStringLiteral("Reviewers disagree")) + QStringLiteral("：") + dispute.mid(prefix.size());
    return ::tr(dispute);
}

QString preselectedRuling(const Review &review)
{
    const QJsonValue verdicts = review.json().value(QLatin1String("verdicts"));
    // A missing or non-array value skips the loop and ends at "accept".
    if (verdicts.isArray())
        for (const QJsonValue &v : verdicts.toArray()) {
            const QString verdict = textOr(v.toObject(), QLatin1String("verdict"));
            // One such verdict is enough: accept, minor, major gives "revise", while accept, minor
            // gives "accept". "reject" is never preselected.
            if (verdict == QLatin1String("major") || verdict == QLatin1String("reject"))
                return QStringLiteral("revise");
        }
    return QStringLiteral("accept");
}
