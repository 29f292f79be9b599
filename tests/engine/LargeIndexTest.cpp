// Archives whose index is large enough to be read in as one copy rather than through the view
// page by page: every byte of the view is still the file's, edits in place still land, and a
// header word that misstates where the index ends changes nothing but the speed.
#include "EngineFixture.h"

#include "engine/EditArchive.h"
#include "platform/ReadOnlyFileMapping.h"

#include <gmock/gmock.h>

#include <cstring>

using ::testing::IsEmpty;

namespace {

void PutBigEndian(std::string& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

void PutLittleEndian(std::string& out, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// An archive of `count` entries with names of some 30 bytes and a few bytes of data each, laid
// out as the family's writers do; its word at 12 is `word12` when given, else the first data
// offset minus one. The entries go to `entries`.
std::string LargeIndexArchive(size_t count, std::vector<StoredEntry>& entries,
                              const uint32_t* word12 = nullptr)
{
    entries.clear();
    size_t indexEnd = 16;
    for (size_t i = 0; i < count; ++i) {
        entries.push_back({"art\\textures\\set" + std::to_string(i % 97) + "\\tile_" + std::to_string(i) + ".tga",
                           "data " + std::to_string(i * 7919)});
        indexEnd += 8 + entries.back().name.size() + 1;
    }
    std::string image = "BIGF";
    image.append(4, '\0');
    PutBigEndian(image, static_cast<uint32_t>(count));
    PutBigEndian(image, word12 ? *word12 : static_cast<uint32_t>(indexEnd - 1));
    uint32_t offset = static_cast<uint32_t>(indexEnd);
    for (const StoredEntry& entry : entries) {
        PutBigEndian(image, offset);
        PutBigEndian(image, static_cast<uint32_t>(entry.data.size()));
        image += entry.name;
        image.push_back('\0');
        offset += static_cast<uint32_t>(entry.data.size());
    }
    for (const StoredEntry& entry : entries)
        image += entry.data;
    PutLittleEndian(image, 4, static_cast<uint32_t>(image.size()));
    return image;
}

constexpr size_t kMiB = size_t(1) << 20;

TEST_F(EngineTest, AViewWithItsHeadCopiedInHoldsTheFilesBytes)
{
    struct Case
    {
        const char* what;
        size_t fileSize;
        uint64_t head;
    };
    const Case cases[] = {
        {"a head of 1 MiB, one large page copied", 3 * kMiB + 123, kMiB},
        {"a head just over a large page, two copied", 5 * kMiB + 7, 2 * kMiB + 1},
        {"a head as long as the file, whose end is inside a large page", 3 * kMiB + 4097, 3 * kMiB + 4097},
        {"a head asked for past the end", 2 * kMiB + 5, 64 * kMiB},
        {"a head too short to copy", 3 * kMiB, 4096},
        {"a file shorter than a large page", kMiB + 3, kMiB + 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes(c.fileSize, '\0');
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
        WriteFile("file.bin", bytes);
        CReadOnlyFileMapping mapping;
        std::string error;
        ASSERT_TRUE(mapping.Open(Path("file.bin"), error)) << error;
        mapping.CopyHead(c.head);
        ASSERT_EQ(mapping.Length(), bytes.size());
        EXPECT_EQ(std::memcmp(mapping.Data(), bytes.data(), bytes.size()), 0);
    }
}

TEST_F(EngineTest, ALargeIndexReadsTheSameWhateverTheHeaderSaysOfItsEnd)
{
    std::vector<StoredEntry> expected;
    const size_t count = 40000;  // an index of some 1.5 MiB
    const std::string right = LargeIndexArchive(count, expected);
    const uint32_t misstated[] = {0, 15, 1000, static_cast<uint32_t>(right.size()),
                                  static_cast<uint32_t>(right.size() - 1), 0xFFFFFFFFu};
    for (const uint32_t* word : {static_cast<const uint32_t*>(nullptr), &misstated[0], &misstated[1],
                                 &misstated[2], &misstated[3], &misstated[4], &misstated[5]}) {
        SCOPED_TRACE(word ? "word at 12: " + std::to_string(*word) : std::string("word at 12 as written"));
        WriteFile("test.big", LargeIndexArchive(count, expected, word));
        COpenedArchive archive;
        OpenArchive(Path("test.big"), archive);
        EXPECT_EQ(StoredEntries(archive), expected);
    }
}

TEST_F(EngineTest, EditsInPlaceOfALargeIndexLandAndReadBack)
{
    std::vector<StoredEntry> expected;
    const std::string path = Path("test.big");
    WriteFile("test.big", LargeIndexArchive(40000, expected));
    WriteFile("bigger.bin", std::string(5000, 'b'));
    WriteFile("new.bin", "a new entry");

    struct Step
    {
        const char* what;
        const char* file;
        std::string name;
    };
    const Step steps[] = {
        {"a replacement with more data", "bigger.bin", expected[20000].name},
        {"a new entry, the index growing into the data", "new.bin", "zz\\appended.txt"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        COpenedArchive archive;
        OpenArchive(path, archive);
        AddRequest request;
        request.sources = {Path(step.file)};
        request.name = step.name;
        RecordingCallback callback;
        const EditResult result = AddToArchive(path, archive, request, callback);
        ASSERT_EQ(result.status, OperationStatus::Done);
        EXPECT_THAT(callback.Messages(MessageKind::Error), IsEmpty());
        EXPECT_TRUE(result.inPlace);
        if (step.name == expected[20000].name)
            expected[20000].data = ReadFile(step.file);
        else
            expected.push_back({step.name, ReadFile(step.file)});

        COpenedArchive reopened;
        OpenArchive(path, reopened);
        EXPECT_EQ(StoredEntries(reopened), expected);
    }
}

}  // namespace
