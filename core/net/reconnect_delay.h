#pragma once

// Delay before the next attempt to reopen the dashboard socket: 500 ms doubled with each earlier
// attempt plus a random 0..999 ms, never more than 30 s. Any attempt count is safe: the doubling
// stops long before it could overflow.
int reconnectDelayMs(int attempts, int randomMs);
// The same with a random part drawn from the system's generator.
int reconnectDelayMs(int attempts);
