#pragma once

#include <QString>

#include <optional>

class AppController;

// The backend's access token as this program makes and checks it. Every link to the web
// version carries it, so it is drawn from the system's secure random source and never shown.
namespace AccessToken {
inline constexpr int generatedLength = 28;
// The shortest token a person may type (a LAN backend needs one at least this long).
inline constexpr int minTypedLength = 12;
// The 56 characters a generated token is made of: no l, o, I, O, 0 or 1 to misread.
QString alphabet();
// A new token of generatedLength characters, each picked independently by the system's
// cryptographically secure generator.
QString generate();
// Why a typed token cannot be used (translated), or none: it must be of visible ASCII (it
// travels in a query and a header) and at least minTypedLength long. An empty token is fine.
std::optional<QString> typedProblem(const QString &token);
// Why this program cannot give the backend a new token (translated), or none when it can:
// only a local backend that this program started itself is restarted with a new token.
std::optional<QString> changeRefused(const AppController &app);
} // namespace AccessToken

// The link as it may be shown: every "token=" value replaced by six bullets.
QString maskedLink(const QString &link);

// What a backend restart stops, for the question asked before one (translated): the agents
// of the shown session that are online, named, or a plain note when none is.
QString restartConsequence(const AppController &app);
