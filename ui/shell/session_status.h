#pragma once

#include <QString>

class Session;

// The session's "status", one rule for the session list, the picker and the centre: a missing,
// empty or non-text value counts as "active".
QString sessionStatus(const Session &session);
