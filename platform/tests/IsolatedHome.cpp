/*
 * Registers IsolatedHome with gtest during static initialization.
 */
#include "IsolatedHome.h"

namespace {

[[maybe_unused]] testing::Environment* const kHome =
    testing::AddGlobalTestEnvironment(new IsolatedHome);

}  // namespace
