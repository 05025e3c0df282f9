#pragma once

#include <QString>

class Session;

// The session's "status", one rule for the session list, the picker and the centre: a missing
// or non-text value counts as "active"; an empty text is a status word of its own.
QString sessionStatus(const Session &session);
