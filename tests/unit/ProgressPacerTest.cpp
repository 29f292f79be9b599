#include "operations/ProgressPacer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace {

// Ticks offered in order and whether each is shown, at a 50 ms interval.
struct PacerCase {
    const char* what;
    std::vector<std::pair<uint32_t, bool>> ticks;
};

class ProgressPacerTest : public testing::TestWithParam<PacerCase> {};

TEST_P(ProgressPacerTest, ShowsTheFirstStepThenAtMostOncePerInterval)
{
    ProgressPacer pacer(50);
    for (const auto& [tick, shown] : GetParam().ticks)
        EXPECT_EQ(pacer.IsDue(tick), shown) << "tick " << tick;
}

INSTANTIATE_TEST_SUITE_P(
    Ticks, ProgressPacerTest,
    testing::Values(
        PacerCase{"first step at any tick", {{12345, true}, {12346, false}}},
        PacerCase{"interval counted from the last shown step, not the last offered",
                  {{0, true}, {30, false}, {49, false}, {50, true}, {60, false}, {99, false}, {100, true}}},
        PacerCase{"a long step is followed at once", {{0, true}, {5000, true}, {5001, false}}},
        PacerCase{"tick counter wrapping past 2^32",
                  {{0xFFFFFFF0u, true}, {0x00000010u, false}, {0x00000022u, true}}}),
    [](const testing::TestParamInfo<PacerCase>& info) { return "case" + std::to_string(info.index); });

}  // namespace
