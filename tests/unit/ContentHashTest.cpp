// The content hash diff shows: XXH64 with seed 0, against the values its public description
// and its reference implementation give.
#include "archive/ContentHash.h"

#include <gtest/gtest.h>

#include <string>

namespace {

uint64_t HashOf(const std::string& text)
{
    return ContentHash64(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

TEST(ContentHashTest, KnownValues)
{
    // Each path of the algorithm: no stripe, a tail of single bytes, a stripe of 32 bytes
    // with 8-, 4- and 1-byte tails after it.
    const struct
    {
        const char* text;
        uint64_t hash;
    } cases[] = {
        {"", 0xEF46DB3751D8E999ull},
        {"a", 0xD24EC4F1A98C6E5Bull},
        {"abc", 0x44BC2CF5AD770999ull},
        {"Nobody inspects the spammish repetition", 0xFBCEA83C8A378BF1ull},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HashOf(c.text), c.hash) << '"' << c.text << '"';
}

TEST(ContentHashTest, EveryByteCounts)
{
    const std::string base(100, 'x');
    const uint64_t hash = HashOf(base);
    for (size_t at = 0; at < base.size(); ++at) {
        std::string changed = base;
        changed[at] = 'y';
        EXPECT_NE(HashOf(changed), hash) << at;
    }
    EXPECT_NE(HashOf(base + '\0'), hash);
}

}  // namespace
