#pragma once

#include <QColor>
#include <QString>

#include <optional>

// The chat's own colours, all drawn from the kit's status colours.
namespace ChatColors {
// The accent of a message kind ("task_complete", "review_request", "feedback", "approval",
// "broadcast"); none for any other kind.
std::optional<QColor> kind(const QString &msgType);
// The badge colour of a kind: its accent, else grey.
QColor kindBadge(const QString &msgType);
// The colour of senders without a slot (the person, the orchestrator, the CLI, peers).
QColor neutralSender();
// The bubble of the person's own messages and of everyone else's.
QColor humanBubble();
QColor otherBubble();
// The box around the composer.
QColor composerBox();
} // namespace ChatColors
