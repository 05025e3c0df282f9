#pragma once

#include <QtGlobal>

// A loopback port nothing listens on, for a server a test starts itself (a supervised backend,
// a test backend). It is drawn at random below the system's range of ephemeral ports: a port the
// kernel handed out with bind(0) is also what it hands to the next outgoing connection, and
// tests running side by side open many, so such a port is often taken again before the server
// binds it. 0 when no port could be found.
quint16 freeTestPort();
