// Test environment: each test process takes its own temporary-file instance,
// so that processes running side by side never share a temporary name.
#include <gtest/gtest.h>

#include "engine/tempfiles.h"

namespace {

class TempEnvironment : public testing::Environment {
public:
    void SetUp() override { file_temp_init(); }
    void TearDown() override { file_temp_erase_marker(); }
};

const testing::Environment* const g_env =
    testing::AddGlobalTestEnvironment(new TempEnvironment);

}  // namespace
