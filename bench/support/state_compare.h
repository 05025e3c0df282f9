#pragma once

// Compares two states getter by getter: the decoded object, every record list element by
// element, the values built at construction and every getter of every record. Shared by the
// decoder's tests and the differential fuzz target.

#include <QString>

class DashboardState;

// Empty when both give the same records; else what differs first.
QString stateDifference(const DashboardState &a, const DashboardState &b);
