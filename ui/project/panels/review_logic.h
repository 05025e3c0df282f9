#pragma once

// The rules of the reviews tab as plain functions: sort ranks, status, verdict and ruling
// labels with their colours, vendor names, the dispute line and the preselected ruling.

#include "ui/project/panels/panel_table.h"

#include <QList>
#include <QString>

class Review;

int reviewStatusOrder(const QString &status);

struct ReviewLook {
    QString label;   // English source text (or the value itself when unknown)
    CellTone tone;
};
ReviewLook reviewStatus(const QString &status);
ReviewLook verdictLabel(const QString &verdict);
// "Accept as is", "Revise", "Reject"; any other ruling as it is.
QString rulingLabel(const QString &ruling);
QString rulingDescription(const QString &ruling);
// "Claude", "Codex", "Gemini", "API", "CLI"; any other type as it is.
QString vendorName(const QString &type);

// The reviews in the tab's order: by status rank, then newest first; ties keep the server's order.
QList<Review> sortedReviews(const QList<Review> &reviews);

// The dispute line: a text that begins with "Reviewers disagree: " gets the translated prefix
// and a full-width colon; any other text is translated whole.
QString disputeText(const QString &dispute);

// "revise" when any verdict is "major" or "reject", else "accept".
QString preselectedRuling(const Review &review);
