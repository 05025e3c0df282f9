#pragma once

#include "core/model/app_types.h"

#include <QString>

#include <optional>

// What the Connection section holds when the person presses "Save and reconnect", as typed.
struct ConnectionDraft {
  ConnMode mode = ConnMode::Local;
  bool lan = false;
  QString url;
  QString token;
  QString port;
  QString dir;
  QString savedToken; // the token saved now, which stays usable as it is
};

// The port field read as a decimal integer after trimming; none when it is not one.
std::optional<int> portFromField(const QString &text);

// The checks before anything is saved, in order; the first failing one answers its message.
// Local: the port is 1–65535; with LAN access the token has at least 12 characters. Remote:
// the address is http or https with a host (and a port 1–65535 when it names one). Both: the
// token is visible ASCII (it travels in a header); any length otherwise, an empty one too.
std::optional<QString> connectionProblem(const ConnectionDraft &draft);

// What a save stores: the fields of the draft's mode as checked by connectionProblem, and each
// field hidden in that mode only when it passes its own mode's check; otherwise the value saved
// now stays (the remote address, the port), and LAN access is stored off when the token is too
// short for it. A value the person was told is refused is thus never stored.
struct StoredConnection {
  ConnMode mode = ConnMode::Local;
  QString url;
  QString token;
  int port = 0;
  bool lan = false;
  QString dir;
};
StoredConnection storedConnection(const ConnectionDraft &draft, const QString &savedUrl, int savedPort);

// Whether saving the draft makes the controller restart a local backend.
bool draftRestartsBackend(const ConnectionDraft &draft, ConnMode savedMode, int savedPort, bool savedLan,
                          const QString &savedDir, int fallbackPort);
