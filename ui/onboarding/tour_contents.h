#pragma once

#include "ui/kit/tour_keys.h"

#include <QList>
#include <QString>

// One step of a tour: the control it points at, the icon of its card (a Material icon
// name) and its texts, already translated when the list was built.
struct TourStep {
    const TourKey *target = nullptr;
    QString icon;
    QString title;
    QString body;
};

// The step lists of the tours, built anew (and translated) on every call.
struct Tours {
    static QList<TourStep> home();
    static QList<TourStep> session();
    // The tour of one main tab; any other id gives an empty list.
    static QList<TourStep> tab(const QString &tab);
};
