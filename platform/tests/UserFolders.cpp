/*
 * Registers IsolatedUserFolders as a global test environment, which the test framework takes
 * ownership of and sets up before the tests run.
 */
#include "tests/support/IsolatedUserFolders.h"

namespace {

[[maybe_unused]] testing::Environment* const kUserFolders =
    testing::AddGlobalTestEnvironment(new IsolatedUserFolders);

}  // namespace
