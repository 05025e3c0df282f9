#pragma once

// The agent configuration tables as the team rows read them: type choices with their
// availability hints, the approval modes with their descriptions, the built-in model names.

#include "ui/kit/widgets.h"

#include <QMap>
#include <QString>
#include <QStringList>

struct TeamModeRow {
    QString value;
    QString title;         // English; translated when shown
    QString description;   // English; translated when shown
};

QList<PickItem> teamTypeItems(const QMap<QString, bool> &availability);
QList<TeamModeRow> teamApprovalModes();
// The English description of a mode, "" for an unknown one.
QString teamModeDescription(const QString &mode);
QMap<QString, QStringList> teamModelAliases();
// Every built-in model name in table order, for types without names of their own.
QStringList teamAllModelNames();
