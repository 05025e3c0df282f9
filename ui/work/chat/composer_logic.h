#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

class DashboardState;

// The composer's rules as pure functions.
namespace composer {

// The draft key of a session: "composer:" and its id.
QString draftKey(const QString &sessionId);
// The four canned instructions of the Quick menu (English sources).
const QStringList &quickMessages();
// The addressee to use with this state: a slot id that names a slot of the state that is not
// released, else "all".
QString resolvedTarget(const DashboardState &state, const QString &target);
// Whether the Interrupt switch is offered: a slot is addressed and the session is not in Q&A mode.
bool interruptShown(const DashboardState &state, const QString &target);
// The status text beside the addressee.
QString addresseeStatus(const DashboardState &state, const QString &target);
// The body of POST messages/send. A switch that is not shown never asks for an interrupt.
QJsonObject sendBody(const QString &sessionId, const QString &target, const QString &text, bool interruptShown,
                     bool interrupt);

// A mention goes at the end of the text, wherever the caret or selection is, so nothing typed is
// replaced: one blank before it unless the text is empty or ends in a blank or a line feed, and
// one blank after it. The caret goes to the end.
struct Insertion {
    QString text;
    int caret = 0;
};
Insertion appendMention(const QString &text, const QString &mention);

// What stays in the field once `sent` went out while the person kept typing: the text typed
// after it. A field the person changed otherwise is kept whole, so no word is lost.
QString remainderAfterSend(const QString &current, const QString &sent);

} // namespace composer
