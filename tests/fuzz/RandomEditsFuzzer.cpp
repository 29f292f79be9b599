// libFuzzer entry point for edits made through the engine on a real archive file: the input
// chooses the archive's first files and a sequence of edits (RandomEdits.h), and after each
// edit the archive read back by the tests' own reader must hold exactly the entries the model
// says. A difference aborts with the step and the edit.

#include "tests/engine/RandomEdits.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The input's bytes as choices, one to four a choice (as the bound needs); zeros once it is
// used up.
class CInputChoices : public IEditChoices
{
public:
    CInputChoices(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    uint32_t Below(uint32_t bound) override
    {
        uint32_t value = 0;
        for (uint64_t reach = 1; reach < bound; reach <<= 8)
            value = value << 8 | (m_at < m_size ? m_data[m_at++] : 0);
        return value % bound;
    }
    bool Exhausted() const override { return m_at >= m_size; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// The folder every input works in, made once and removed when the fuzzer ends.
const fs::path& WorkFolder()
{
    static const fs::path folder = [] {
        std::error_code ignored;
        const fs::path made = fs::temp_directory_path(ignored) / ("tarnquil-random-edits-" + std::to_string(::getpid()));
        fs::remove_all(made, ignored);
        fs::create_directories(made, ignored);
        std::atexit([] {
            std::error_code unused;
            fs::remove_all(WorkFolder(), unused);
        });
        return made;
    }();
    return folder;
}

constexpr size_t kMostEdits = 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fs::path& folder = WorkFolder();
    std::error_code ignored;
    fs::remove(folder / "a.big", ignored);
    CInputChoices choices(data, size);
    CRandomEdits run((folder / "a.big").string(), (folder / "sources").string(), choices);
    std::string failure;
    if (!run.Start(failure)) {
        std::fprintf(stderr, "random edits: create: %s\n", failure.c_str());
        std::abort();
    }
    for (size_t i = 0; i < kMostEdits && !choices.Exhausted(); ++i)
        if (!run.Step(failure)) {
            std::fprintf(stderr, "random edits: %s\n", failure.c_str());
            std::abort();
        }
    return 0;
}
