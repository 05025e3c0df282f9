#pragma once

#include <QByteArray>
#include <QLatin1String>
#include <QList>
#include <QStringList>

// A decoded QJsonObject keeps its keys sorted; where the order an answer wrote them in means
// something (a CLI profile's environment, in the order the person typed it), it is read here
// from the answer's text.
//
// For each element of the answer's list (the answer itself, or its "result"), the keys of the
// object under `field`, in written order, each once; an empty list for an element whose field
// is missing or not an object. Empty when the text is no such list or does not parse.
QList<QStringList> fieldKeyOrders(const QByteArray &answer, QLatin1String field);
