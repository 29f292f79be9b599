#include "HostileCorpus.h"

#include "ArchiveBuilder.h"

#include <cstdint>

namespace hostile {

namespace {

std::string CantWrite(const std::string& name)
{
    return "Can't write {out}\\" + name;
}
std::string Extracting(const std::string& name)
{
    return "Extracting " + name;
}
std::string Errors(int count)
{
    return "\n" + std::to_string(count) + " Errors";
}
std::string Files(size_t count)
{
    return "Files: " + std::to_string(count);
}

CorpusCase BadFormat(const ArchiveBuilder& archive)
{
    CorpusCase c;
    c.image = archive.String();
    c.openStatus = "Bad Format";
    return c;
}

CorpusCase BadFormat(const std::string& image)
{
    CorpusCase c;
    c.image = image;
    c.openStatus = "Bad Format";
    return c;
}

// Names that must all be refused, followed by one plain entry that must be written.
CorpusCase RefusedNamesThen(const std::vector<std::string>& refused, const std::string& plain)
{
    ArchiveBuilder archive;
    for (const std::string& name : refused)
        archive.Add(name, "must not be written: " + name);
    archive.Add(plain, "written");
    CorpusCase c;
    c.image = archive.String();
    c.openStatus = Files(refused.size() + 1);
    c.extractStatus = Extracting(plain) + Errors(static_cast<int>(refused.size()));
    c.files = {{plain, "written"}};
    return c;
}

uint32_t LengthOf(const ArchiveBuilder& archive)
{
    return static_cast<uint32_t>(archive.Bytes().size());
}

std::vector<CorpusEntry> MakeCorpus()
{
    std::vector<CorpusEntry> corpus;
    auto add = [&](const char* name, std::function<CorpusCase()> make) {
        corpus.push_back(CorpusEntry{name, std::move(make)});
    };

    // Files that are not archives at all, or whose header is cut short.
    add("EmptyFile", [] {
        CorpusCase c;
        c.openStatus = "Can't open file.";
        c.openMessage = "Unable to open shared file\n";
        return c;
    });
    add("ThreeBytes", [] { return BadFormat(std::string("BIG")); });
    add("LowerCaseSignature", [] { return BadFormat(ArchiveBuilder().Signature("bigf").Add("a", "a")); });
    add("SignatureOnly", [] { return BadFormat(std::string("BIGF")); });
    add("HeaderCutAt15", [] { return BadFormat(ArchiveBuilder().TruncateTo(15)); });
    add("HeaderOnlyNoEntries", [] {
        CorpusCase c;
        c.image = ArchiveBuilder().String();
        c.openStatus = Files(0);
        c.extractStatus = "No items were selected!";
        return c;
    });

    // Records cut short, names without their 0.
    add("RecordCutInOffset", [] { return BadFormat(ArchiveBuilder().Add("a.txt", "abc").TruncateTo(19)); });
    add("RecordCutInSize", [] { return BadFormat(ArchiveBuilder().Add("a.txt", "abc").TruncateTo(23)); });
    add("RecordCutInName", [] {
        ArchiveBuilder archive;
        archive.Add("first.txt", "").Add("second-name.txt", "");
        return BadFormat(archive.TruncateTo(archive.NameOffset(1) + 6));
    });
    add("LastNameWithoutItsZero", [] {
        ArchiveBuilder archive;
        archive.Add("first.txt", "").Add("no-terminator", "");
        return BadFormat(archive.TruncateTo(archive.IndexEnd() - 1));
    });

    // Counts that cannot be: huge, negative, one record more than the bytes can hold, and one
    // more than there are, read from the data bytes (no 0 in them) after rows were added.
    add("Count7FFFFFFF", [] { return BadFormat(ArchiveBuilder().Add("a.txt", "abc").Count(0x7FFFFFFFu)); });
    add("CountFFFFFFFF", [] { return BadFormat(ArchiveBuilder().Add("a.txt", "abc").Count(0xFFFFFFFFu)); });
    add("Count80000000", [] { return BadFormat(ArchiveBuilder().Add("a.txt", "abc").Count(0x80000000u)); });
    add("CountOneMoreThanFits", [] {
        ArchiveBuilder archive;
        archive.Add("a.txt", "abc").Add("b.txt", "def").Add("c.txt", "ghi");
        const uint32_t fits = (LengthOf(archive) - 16) / 9;
        return BadFormat(archive.Count(fits + 1));
    });
    add("CountOneMoreThanPresent", [] {
        ArchiveBuilder archive;
        archive.Add("a.txt", "xxxxxxxxxxxx").Add("b.txt", "yyyyyyyyyyyy").Add("c.txt", "zzzzzzzzzzzz");
        return BadFormat(archive.Count(4));
    });
    // One record more than added, made of nine 0 bytes: offset 0, size 0 and an empty name,
    // which the folder itself answers.
    add("ExtraRecordWithEmptyName", [] {
        ArchiveBuilder archive;
        archive.Add("a.txt", "alpha").Gap(std::string(9, '\0')).Count(2);
        CorpusCase c;
        c.image = archive.String();
        c.openStatus = Files(2);
        c.extractStatus = CantWrite("") + Errors(1);
        c.files = {{"a.txt", "alpha"}};
        return c;
    });

    // Data ranges that wrap 32 bits when added, or reach past the end of the file.
    add("DataOutsideTheFile", [] {
        ArchiveBuilder archive;
        archive.Add("ok.txt", "fine").Add("offset-wraps.bin").Add("size-wraps.bin")
            .Add("both-max.bin").Add("past-end.bin").Add("offset-past-end.bin")
            .Add("whole-file.bin").Add("last.txt", "tail");
        const uint32_t length = LengthOf(archive);
        archive.Offset(1, 0xFFFFFFF0u).Size(1, 0x20);
        archive.Offset(2, 1).Size(2, 0xFFFFFFFFu);
        archive.Offset(3, 0xFFFFFFFFu).Size(3, 0xFFFFFFFFu);
        archive.Offset(4, length - 2).Size(4, 10);
        archive.Offset(5, length + 100).Size(5, 0);
        archive.Offset(6, 0).Size(6, length);
        CorpusCase c;
        c.image = archive.String();
        c.openStatus = Files(8);
        c.extractStatus = Extracting("last.txt") + Errors(5);
        c.files = {{"ok.txt", "fine"}, {"whole-file.bin", c.image}, {"last.txt", "tail"}};
        return c;
    });

    // Names that climb out of the folder, in both slash styles and the forms Win32 trims to "..".
    add("ParentComponents", [] {
        return RefusedNamesThen({"..\\escape1.txt", "../escape2.txt", "..\\..\\escape3.txt",
                                 "sub\\..\\..\\escape4.txt", "sub/../../escape5.txt", "..",
                                 "a\\..", "...\\escape6.txt", ".. \\escape7.txt",
                                 "..\\sandbox\\out\\inside-by-detour.txt", "../",
                                 "sub/..\\../escape8.txt"},
                                "inside.txt");
    });
    add("ThousandsOfEscapes", [] {
        return RefusedNamesThen(std::vector<std::string>(2000, "..\\escape.txt"), "after.txt");
    });

    // Device names: refused by rule, so no file appears and each is counted.
    add("DeviceNames", [] {
        const std::vector<std::string> devices = {
            "NUL", "nul.txt", "Nul ", "NUL:", "CON", "con.log", "CONIN$", "conout$", "PRN",
            "prn.txt", "aux", "AUX.dat", "COM1", "com9.txt", "LPT1", "lpt3.log", "COM\xB9",
            "LPT\xB2.txt", "sub\\NUL", "sub/com1", "x:nul"};
        CorpusCase c = RefusedNamesThen(devices, "plain.txt");
        c.deviceNames = devices;
        return c;
    });

    // Absolute, rooted, drive-letter and network names.
    add("AbsoluteNames", [] {
        ArchiveBuilder archive;
        const std::vector<std::string> refused = {
            "C:\\tarnquil-hostile-1.txt", "c:/tarnquil-hostile-2.txt",
            "\\\\server\\share\\unc1.txt", "//server/share/unc2.txt",
            "\\\\?\\C:\\tarnquil-hostile-4.txt", "\\\\.\\C:\\tarnquil-hostile-5.txt"};
        for (const std::string& name : refused)
            archive.Add(name, "must not be written");
        // Below a folder a leading separator only doubles the joining one: written inside.
        // A drive letter without a separator stays one component: Wine keeps the ':' in the
        // file's name (Windows would make a file "C" with a named stream), inside either way.
        archive.Add("\\rooted1.txt", "r1").Add("/rooted2.txt", "r2")
            .Add("C:tarnquil-hostile-3.txt", "c3").Add("end.txt", "end");
        CorpusCase c;
        c.image = archive.String();
        c.openStatus = Files(archive.EntryCount());
        c.extractStatus = Extracting("end.txt") + Errors(static_cast<int>(refused.size()));
        c.files = {{"rooted1.txt", "r1"}, {"rooted2.txt", "r2"}, {"C:tarnquil-hostile-3.txt", "c3"},
                   {"end.txt", "end"}};
        c.mustNotExist = {"C:\\tarnquil-hostile-1.txt", "C:\\tarnquil-hostile-2.txt",
                          "C:\\tarnquil-hostile-3.txt", "C:\\tarnquil-hostile-4.txt",
                          "C:\\tarnquil-hostile-5.txt"};
        return c;
    });

    // Names of 1,000 bytes and more: longer than any file system takes.
    add("LongNames", [] {
        std::string deep;
        while (deep.size() < 1000)
            deep += "d\\";
        return RefusedNamesThen({std::string(1000, 'L'), std::string(1024, 'M'),
                                 std::string(4096, 'N'), std::string(70000, 'O'), deep + "x.txt"},
                                "short.txt");
    });

    // Bytes of 128 and above: ANSI characters, written under the names they stand for.
    add("HighByteNames", [] {
        const std::vector<std::string> names = {"caf\xE9.txt", "\xC3\xA9-utf8-bytes.txt",
                                                "\xA0\xA9\xAE\xB0\xBD.bin", "\xFF\xFE\xFD",
                                                "\x80\x8A\x9F.txt"};
        ArchiveBuilder archive;
        CorpusCase c;
        for (const std::string& name : names) {
            archive.Add(name, "data of " + name);
            c.files[name] = "data of " + name;
        }
        c.image = archive.String();
        c.openStatus = Files(names.size());
        c.extractStatus = "Extraction Done!";
        return c;
    });

    // Thousands of entries with one name: each overwrites the one before, no error.
    add("ThousandsOfDuplicateNames", [] {
        ArchiveBuilder archive;
        const int count = 3000;
        for (int i = 0; i < count; ++i)
            archive.Add("dup.txt", "copy " + std::to_string(i));
        CorpusCase c;
        c.image = archive.String();
        c.openStatus = Files(count);
        c.extractStatus = "Extraction Done!";
        c.files = {{"dup.txt", "copy " + std::to_string(count - 1)}};
        return c;
    });

    return corpus;
}

uint32_t Be32(const std::string& image, size_t at)
{
    auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(image[at + i])); };
    return (byte(0) << 24) | (byte(1) << 16) | (byte(2) << 8) | byte(3);
}

}  // namespace

const std::vector<CorpusEntry>& HostileCorpus()
{
    static const std::vector<CorpusEntry> corpus = MakeCorpus();
    return corpus;
}

std::vector<std::pair<std::string, std::string>> RowsOfImage(const std::string& image)
{
    std::vector<std::pair<std::string, std::string>> rows;
    const uint32_t count = Be32(image, 8);
    size_t at = 16;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t size = Be32(image, at + 4);
        const size_t end = image.find('\0', at + 8);
        rows.emplace_back(image.substr(at + 8, end - at - 8),
                          std::to_string(static_cast<int32_t>(size)));
        at = end + 1;
    }
    return rows;
}

}  // namespace hostile
