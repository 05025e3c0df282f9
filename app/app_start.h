#pragma once

class EngineHost;

// Prepares what the screens need before the first frame and starts the application: the
// translation table, the licence texts, the installed fonts (asked of the host), the settings,
// the controller, the root view, the connection and the notifier, in this order.
// Returns 0 when the start is under way; the steps that wait for the host continue from the
// event loop.
int startApplication(EngineHost *host);
