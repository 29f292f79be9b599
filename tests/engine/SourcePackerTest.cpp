// The packer of create --compress and add --compress, driven directly: a stream that went over
// the memory budget is encoded again when written, and must come out as it was planned.
#include "CliFixture.h"

#include "archive/RefPackEncoder.h"
#include "platform/FileSystem.h"
#include "platform/OutputFile.h"
#include "engine/SourcePacker.h"

namespace {

class SourcePackerTest : public CliTest
{
protected:
    std::string Written(const CSourcePacker& packer, size_t file, bool& ok, std::string& error)
    {
        platform::COutputFile out;
        ok = out.CreateNew(Work("stream.out"), error) &&
             packer.WriteStream(file, out, error) && out.Close(error);
        const std::string bytes = ok ? ReadFile("stream.out") : std::string();
        platform::RemoveFileQuietly(Work("stream.out"));
        return bytes;
    }
};

std::string Text(int rows)
{
    std::string text;
    for (int i = 0; i < rows; ++i)
        text += "line " + std::to_string(i % 13) + " of a packed file\n";
    return text;
}

std::string Encoded(const std::string& text)
{
    const std::vector<uint8_t> stream =
        EncodeRefPack(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    return std::string(stream.begin(), stream.end());
}

TEST_F(SourcePackerTest, StreamsPastTheBudgetAreMadeAgainWithTheSameBytes)
{
    WriteFile("a.txt", Text(400));
    WriteFile("b.txt", Text(900));
    const std::vector<SourceFile> files = {{"a.txt", Work("a.txt"), Text(400).size()},
                                           {"b.txt", Work("b.txt"), Text(900).size()}};
    // Room for a's stream only.
    CSourcePacker packer(files, Encoded(Text(400)).size());
    IOperationCallback quiet;
    ASSERT_EQ(packer.Pack(quiet), OperationStatus::Done);
    for (size_t i = 0; i < files.size(); ++i) {
        ASSERT_TRUE(packer.IsPacked(i));
        bool ok = false;
        std::string error;
        const std::string stream = Written(packer, i, ok, error);
        EXPECT_TRUE(ok) << error;
        EXPECT_EQ(stream, Encoded(ReadFile(files[i].name)));
        EXPECT_EQ(packer.StoredSize(i), stream.size());
    }

    // A file that changes between packing and writing is not written with a wrong size.
    WriteFile("b.txt", std::string(Text(900).size(), 'z'));
    bool ok = true;
    std::string error;
    Written(packer, 1, ok, error);
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, Work("b.txt") + ": changed while being packed");
}

}  // namespace
