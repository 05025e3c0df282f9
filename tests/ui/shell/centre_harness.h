#pragma once

// The shell's tests and their neighbours name the shared controller harness by this namespace.

#include "tests/support/controller_harness.h"

namespace centre_test {

using harness::editedModel;
using harness::Harness;
using harness::loadAndWait;
using harness::requestsSettled;
using harness::resetAndPush;
using harness::startConnected;
using harness::waitMs;

} // namespace centre_test
