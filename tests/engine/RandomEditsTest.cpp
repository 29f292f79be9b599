// Random edits through the engine on a real archive, each checked against the files as they
// should be (RandomEdits.h), over fixed seeds. TARNQUIL_RANDOM_EDITS sets the edits per seed
// (default 50, and 25 under Wine, where each file operation costs many times more and the
// window suites beside this one wait on the same processors); TARNQUIL_RANDOM_EDIT_SEED runs
// that seed alone, to reproduce a failure.
#include "EngineFixture.h"
#include "RandomEdits.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

size_t EditsPerSeed()
{
    const char* set = std::getenv("TARNQUIL_RANDOM_EDITS");
#ifdef _WIN32
    constexpr size_t kDefault = 25;
#else
    constexpr size_t kDefault = 50;
#endif
    return set ? static_cast<size_t>(std::atoi(set)) : kDefault;
}

std::vector<uint32_t> Seeds()
{
    if (const char* one = std::getenv("TARNQUIL_RANDOM_EDIT_SEED"))
        return {static_cast<uint32_t>(std::strtoul(one, nullptr, 10))};
    return {1, 2, 3, 4, 5, 6, 7, 8};
}

using RandomEditsTest = EngineTest;

TEST_F(RandomEditsTest, EveryEditLeavesTheArchiveHoldingTheModel)
{
    size_t edits = 0;
    for (const uint32_t seed : Seeds()) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const std::string folder = "seed" + std::to_string(seed);
        MakeFolder(folder);
        CSeededChoices choices(seed);
        CRandomEdits run(Path(folder) + "/a.big", Path(folder) + "/sources", choices);
        std::string failure;
        ASSERT_TRUE(run.Start(failure)) << failure;
        for (size_t i = 0; i < EditsPerSeed(); ++i)
            ASSERT_TRUE(run.Step(failure)) << failure;
        edits += run.Steps() - 1;
    }
    std::printf("%zu random edits checked against the model\n", edits);
}

}  // namespace
