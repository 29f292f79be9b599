// The packer of create --compress and add --compress, driven directly: a stream that went over
// the memory budget is encoded again when written, and must come out as it was planned.
#include "EngineFixture.h"

#include "engine/SourcePacker.h"
#include "platform/FileSystem.h"
#include "platform/OutputFile.h"

namespace {

class EngineSourcePacker : public EngineTest
{
protected:
    std::string Written(const CSourcePacker& packer, size_t file, bool& ok, std::string& error)
    {
        platform::COutputFile out;
        ok = out.CreateNew(Path("stream.out"), error) &&
             packer.WriteStream(file, out, error) && out.Close(error);
        const std::string bytes = ok ? ReadFile("stream.out") : std::string();
        platform::RemoveFileQuietly(Path("stream.out"));
        return bytes;
    }
};

TEST_F(EngineSourcePacker, StreamsPastTheBudgetAreMadeAgainWithTheSameBytes)
{
    WriteFile("a.txt", RepetitiveText(400));
    WriteFile("b.txt", RepetitiveText(900));
    const std::vector<SourceFile> files = {{"a.txt", Path("a.txt"), RepetitiveText(400).size()},
                                           {"b.txt", Path("b.txt"), RepetitiveText(900).size()}};
    // Room for a's stream only.
    CSourcePacker packer(files, Packed(RepetitiveText(400)).size());
    IOperationCallback quiet;
    ASSERT_EQ(packer.Pack(quiet), OperationStatus::Done);
    for (size_t i = 0; i < files.size(); ++i) {
        ASSERT_TRUE(packer.IsPacked(i));
        bool ok = false;
        std::string error;
        const std::string stream = Written(packer, i, ok, error);
        EXPECT_TRUE(ok) << error;
        EXPECT_EQ(stream, Packed(ReadFile(files[i].name)));
        EXPECT_EQ(packer.StoredSize(i), stream.size());
    }

    // A file that changes between packing and writing is not written with a wrong size.
    WriteFile("b.txt", std::string(RepetitiveText(900).size(), 'z'));
    bool ok = true;
    std::string error;
    Written(packer, 1, ok, error);
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, Path("b.txt") + ": changed while being packed");
}

}  // namespace
