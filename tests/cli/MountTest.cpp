// mount under a real FUSE mount: the tree and bytes that extract writes, the hostile corpus,
// readers in parallel, an archive truncated or replaced while mounted, and every way a mount
// ends leaving neither process nor mount behind. Without FUSE the tests skip, saying why.
#include "CliFixture.h"

#include "HostileCorpus.h"
#include "engine/EntryNameRules.h"

#include <set>

#ifndef _WIN32
#include "MountProcess.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using ::testing::HasSubstr;

namespace {

#ifdef _WIN32

class MountTest : public CliTest {};

TEST_F(MountTest, SaysItIsNotAvailableOnWindows)
{
    ArchiveBuilder archive;
    archive.Add("a.txt", "abc");
    WriteArchive(archive);
    MakeFolder("mnt");
    const CliResult result = Run({"mount", "test.hog", "mnt"});
    EXPECT_EQ(result.status, 2);
    EXPECT_THAT(result.err, HasSubstr("mount: not available on Windows"));
}

#else

namespace fs = std::filesystem;

// A fixed modification time for the archives, far from now, so a rewrite always changes it.
constexpr time_t kArchiveTime = 1000000000;

// Every file and folder below `folder`: the path relative to it, with the bytes of a file or
// "<folder>" for a folder.
std::map<std::string, std::string> TreeBelow(const std::string& folder)
{
    std::map<std::string, std::string> tree;
    if (!fs::is_directory(folder))
        return tree;
    for (const fs::directory_entry& item : fs::recursive_directory_iterator(folder)) {
        const std::string relative = fs::relative(item.path(), folder).string();
        if (item.is_directory()) {
            tree[relative] = "<folder>";
        } else {
            std::ifstream file(item.path(), std::ios::binary);
            tree[relative] = std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        }
    }
    return tree;
}

// The entry numbers that messages on stderr name ("entry N"), and how many lines do.
std::multiset<int> EntriesNamed(const std::string& err)
{
    std::multiset<int> entries;
    static const std::regex pattern(": entry ([0-9]+) ");
    for (std::sregex_iterator it(err.begin(), err.end(), pattern), end; it != end; ++it)
        entries.insert(std::stoi((*it)[1]));
    return entries;
}

std::set<int> Distinct(const std::multiset<int>& entries)
{
    return std::set<int>(entries.begin(), entries.end());
}

// Reads the whole file; the errno of the first failure, or 0.
int ReadError(const std::string& path, std::string* bytes = nullptr)
{
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return errno;
    std::string all;
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        all.append(buffer, static_cast<size_t>(n));
    const int error = n < 0 ? errno : 0;
    ::close(fd);
    if (bytes)
        *bytes = all;
    return error;
}

class MountTest : public CliTest
{
protected:
    void SetUp() override
    {
        CliTest::SetUp();
        const std::string why = WhyMountCannotRun();
        if (!why.empty())
            GTEST_SKIP() << why;
        MakeFolder("mnt");
    }

    void WriteDatedArchive(const ArchiveBuilder& archive, const std::string& relative = "test.hog") const
    {
        WriteArchive(archive, relative);
        SetTime(relative);
    }
    void SetTime(const std::string& relative) const
    {
        const struct timespec times[2] = {{kArchiveTime, 0}, {kArchiveTime, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, Work(relative).c_str(), times, 0), 0);
    }

    // tarnquil-cli mount --foreground ARCHIVE mnt, running until the object goes.
    std::unique_ptr<CMountProcess> Mount(const std::string& archive,
                                         const std::vector<std::string>& options = {}) const
    {
        std::vector<std::string> args = {"mount", "--foreground"};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(archive);
        args.push_back(Work("mnt"));
        return std::make_unique<CMountProcess>(Work(), args, Work("mnt"), Work("../io/mount-stderr"));
    }

    // Mounts `archive` beside extract's output of it: both trees and the entries each reports
    // must be the same, and each entry left out is reported once.
    void ExpectMountShowsWhatExtractWrites(const std::string& archive, const std::string& label)
    {
        RemoveFolder("out");
        const CliResult extract = Run({"extract", archive, "-C", "out"});
        ASSERT_LT(extract.status, 2) << label << ": " << extract.err;
        const std::unique_ptr<CMountProcess> mount = Mount(archive);
        ASSERT_TRUE(mount->Mounted()) << label << ": " << mount->Stderr();
        EXPECT_EQ(TreeBelow(Work("mnt")), TreeBelow(Work("out"))) << label;
        EXPECT_EQ(mount->Unmount(), 0) << label << ": " << mount->Stderr();
        const std::multiset<int> reported = EntriesNamed(mount->Stderr());
        EXPECT_EQ(Distinct(reported), Distinct(EntriesNamed(extract.err))) << label << ": " << mount->Stderr();
        EXPECT_EQ(reported.size(), Distinct(reported).size()) << label << ": " << mount->Stderr();
    }
};

TEST_F(MountTest, ShowsTheTreeAndBytesThatExtractWritesForGeneratedArchives)
{
    ArchiveBuilder nested;
    nested.Signature("BIG4")
        .Add("data\\b.txt", "bee")
        .Add("data/sub\\c.txt", "sea")
        .Add("top.txt", "top")
        .Add("a\\.\\\\d.txt", "dropped components")
        .Add("empty.bin", "")
        .Add("big\\large.bin", GeneratedBytes((3 << 20) + 17, 7))
        .Add(std::string(255, 'n') + "\\longest.txt", "255 bytes is a name");

    ArchiveBuilder clashes;
    clashes.Add("x.txt", "first x")
        .Add("x.txt", "second x")
        .Add("d", "a file called d")
        .Add("d\\e.txt", "under the file d")
        .Add("f\\g.txt", "g in f")
        .Add("f", "a file where the folder f is")
        .Add("f/g.txt", "the same path as f\\g.txt")
        .Add("..\\up.txt", "leaves the folder")
        .Add("C:\\abs.txt", "drive letter")
        .Add("sub\\CON", "device")
        .Add("dir\\", "names a folder")
        .Add(std::string(256, 'o') + "\\x.txt", "component too long")
        .Add("left\\behind\\" + std::string(256, 'p'), "its folders stay")
        .Add("outside.bin", "no bytes here")
        .Add("kept.txt", "kept");
    clashes.Offset(13, 0x7FFFFFF0);

    const struct
    {
        const char* label;
        const ArchiveBuilder& archive;
    } cases[] = {{"nested", nested}, {"clashes", clashes}};
    for (const auto& c : cases) {
        WriteDatedArchive(c.archive);
        ExpectMountShowsWhatExtractWrites("test.hog", c.label);
    }
    // The first of two entries of one path is the one shown, as extract leaves it.
    EXPECT_EQ(ReadFile("out/x.txt"), "first x");
}

TEST_F(MountTest, ShowsTheTreeAndBytesThatExtractWritesForTheRealArchives)
{
    if (RealFixturesDir().empty())
        GTEST_SKIP() << "archives written by other tools are not here: " << TARNQUIL_REAL_FIXTURES_DIR;
    for (const char* name : {"bigf-two-entries.big", "big4-forward-slash.big", "big4-empty-entry-at-eof.big"})
        ExpectMountShowsWhatExtractWrites(RealFixture(name), name);
}

TEST_F(MountTest, DecompressShowsCompressedEntriesUnpackedAsExtractDecompressWritesThem)
{
    // Text packs well, random bytes not at all: create stores a mix.
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "line " + std::to_string(i % 97) + " of a text that repeats\n";
    WriteFile("tree/scripts/long.lua", text);
    WriteFile("tree/scripts/short.lua", "return 1\n");
    WriteFile("tree/art/noise.tga", GeneratedBytes(300000, 5));
    WriteFile("tree/art/big.txt", text + text + text);
    const CliResult create = Run({"create", "--compress", "packed.hog", "tree"});
    ASSERT_EQ(create.status, 0) << create.err;
    ASSERT_LT(ReadFile("packed.hog").size(), text.size()) << "nothing was compressed";

    RemoveFolder("out");
    ASSERT_EQ(Run({"extract", "--decompress", "packed.hog", "-C", "out"}).status, 0);
    const std::unique_ptr<CMountProcess> unpacked = Mount("packed.hog", {"--decompress"});
    ASSERT_TRUE(unpacked->Mounted()) << unpacked->Stderr();
    EXPECT_EQ(TreeBelow(Work("mnt")), TreeBelow(Work("tree")));
    EXPECT_EQ(TreeBelow(Work("mnt")), TreeBelow(Work("out")));
    EXPECT_EQ(fs::file_size(Work("mnt/art/big.txt")), 3 * text.size());
    EXPECT_EQ(unpacked->Unmount(), 0) << unpacked->Stderr();
    // Without it, the entries as stored, as extract writes them.
    ExpectMountShowsWhatExtractWrites("packed.hog", "as stored");
}

TEST_F(MountTest, ABrokenStreamGivesIoErrorsAndIsReportedOnce)
{
    // Declares 8 bytes, then copies from before the start of the output.
    const std::string broken("\x10\xFB\x00\x00\x08" "\x00\x00" "\xFC", 8);
    ArchiveBuilder archive;
    archive.Add("plain.txt", "stored as it is").Add("broken.dat", broken);
    WriteDatedArchive(archive);
    const std::unique_ptr<CMountProcess> mount = Mount("test.hog", {"--decompress"});
    ASSERT_TRUE(mount->Mounted()) << mount->Stderr();
    EXPECT_EQ(fs::file_size(Work("mnt/broken.dat")), 8u);
    EXPECT_EQ(ReadError(Work("mnt/broken.dat")), EIO);
    EXPECT_EQ(ReadError(Work("mnt/broken.dat")), EIO);
    EXPECT_EQ(ReadFile("mnt/plain.txt"), "stored as it is");
    EXPECT_EQ(mount->Unmount(), 0);
    EXPECT_EQ(EntriesNamed(mount->Stderr()), std::multiset<int>{1}) << mount->Stderr();
    EXPECT_THAT(mount->Stderr(), HasSubstr("entry 1 \"broken.dat\": compressed stream broken at byte"));
}

TEST_F(MountTest, FilesAreReadOnlyAndDatedAndSizedAsTheArchiveSays)
{
    ArchiveBuilder archive;
    archive.Add("folder\\inner\\file.txt", "twelve bytes").Add("plain.bin", GeneratedBytes(5000, 3));
    WriteDatedArchive(archive);
    const std::unique_ptr<CMountProcess> mount = Mount("test.hog");
    ASSERT_TRUE(mount->Mounted()) << mount->Stderr();

    struct stat archiveStatus;
    ASSERT_EQ(::stat(Work("test.hog").c_str(), &archiveStatus), 0);
    const struct
    {
        const char* path;
        mode_t mode;
        off_t size;
        nlink_t links;
    } cases[] = {
        {"mnt", S_IFDIR | 0555, 0, 3},
        {"mnt/folder", S_IFDIR | 0555, 0, 3},
        {"mnt/folder/inner", S_IFDIR | 0555, 0, 2},
        {"mnt/folder/inner/file.txt", S_IFREG | 0444, 12, 1},
        {"mnt/plain.bin", S_IFREG | 0444, 5000, 1},
    };
    for (const auto& c : cases) {
        struct stat status;
        ASSERT_EQ(::stat(Work(c.path).c_str(), &status), 0) << c.path;
        EXPECT_EQ(status.st_mode, c.mode) << c.path;
        EXPECT_EQ(status.st_size, c.size) << c.path;
        EXPECT_EQ(status.st_nlink, c.links) << c.path;
        EXPECT_EQ(status.st_mtime, kArchiveTime) << c.path;
        EXPECT_EQ(status.st_uid, archiveStatus.st_uid) << c.path;
    }
    // Nothing can be written, made or removed, root or not.
    EXPECT_LT(::open(Work("mnt/plain.bin").c_str(), O_WRONLY), 0);
    EXPECT_EQ(errno, EROFS);
    EXPECT_LT(::open(Work("mnt/new.txt").c_str(), O_WRONLY | O_CREAT, 0644), 0);
    EXPECT_EQ(errno, EROFS);
    EXPECT_NE(::unlink(Work("mnt/plain.bin").c_str()), 0);
    EXPECT_NE(::mkdir(Work("mnt/made").c_str(), 0755), 0);
    EXPECT_EQ(mount->Unmount(), 0);
}

// The archive's path goes into the mount options (as the source the mount table shows): a
// comma in it must not add options of its own.
TEST_F(MountTest, AnArchivePathWithCommasAddsNoMountOptions)
{
    ArchiveBuilder archive;
    archive.Add("a.txt", "abc");
    WriteDatedArchive(archive, "odd,allow_other,rw.hog");
    const std::unique_ptr<CMountProcess> mount = Mount("odd,allow_other,rw.hog");
    ASSERT_TRUE(mount->Mounted()) << mount->Stderr();

    const std::string mountPoint = fs::canonical(Work("mnt")).string();
    std::ifstream table("/proc/self/mountinfo");
    std::string line;
    std::string found;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string id, parent, device, root, point;
        fields >> id >> parent >> device >> root >> point;
        if (point == mountPoint)
            found = line;
    }
    ASSERT_FALSE(found.empty()) << "no mount at " << mountPoint;
    // "... - fuse.tarnquil SOURCE SUPER-OPTIONS": the last field holds the file system's own.
    const std::string superOptions = found.substr(found.rfind(' ') + 1);
    EXPECT_THAT(superOptions, ::testing::Not(HasSubstr("allow_other"))) << found;
    EXPECT_EQ(superOptions.substr(0, 3), "ro,") << found;
    EXPECT_THAT(found, HasSubstr("odd,allow_other,rw.hog")) << found;
    EXPECT_EQ(mount->Unmount(), 0);
}

TEST_F(MountTest, ParallelReadersAllSeeTheEntriesBytes)
{
    ArchiveBuilder archive;
    std::vector<std::pair<std::string, std::string>> files;
    for (int i = 0; i < 40; ++i) {
        const std::string name = "set" + std::to_string(i % 4) + "\\file" + std::to_string(i) + ".bin";
        const std::string bytes = GeneratedBytes(static_cast<size_t>(1 + i * 17011), static_cast<unsigned>(i));
        archive.Add(name, bytes);
        std::string path = name;
        path[4] = '/';
        files.emplace_back("mnt/" + path, bytes);
    }
    WriteDatedArchive(archive);
    const std::unique_ptr<CMountProcess> mount = Mount("test.hog");
    ASSERT_TRUE(mount->Mounted()) << mount->Stderr();

    // Each reader goes through every file from its own starting point, half of them front to
    // back with their own chunk size, the others back to front with positioned reads.
    std::atomic<int> mismatches{0};
    std::vector<std::thread> readers;
    constexpr int kReaders = 8;
    for (int r = 0; r < kReaders; ++r) {
        readers.emplace_back([&, r] {
            const size_t chunk = 4093 * static_cast<size_t>(r + 1);
            std::vector<char> buffer(chunk);
            for (size_t k = 0; k < files.size(); ++k) {
                const auto& [path, expected] = files[(k + static_cast<size_t>(r) * 5) % files.size()];
                const int fd = ::open(Work(path).c_str(), O_RDONLY);
                if (fd < 0) {
                    ++mismatches;
                    continue;
                }
                std::string got(expected.size(), '\0');
                bool ok = true;
                if (r % 2 == 0) {
                    size_t at = 0;
                    for (ssize_t n; (n = ::read(fd, buffer.data(), chunk)) > 0; at += static_cast<size_t>(n)) {
                        if (at + static_cast<size_t>(n) > got.size()) {
                            ok = false;
                            break;
                        }
                        std::memcpy(&got[at], buffer.data(), static_cast<size_t>(n));
                    }
                    ok = ok && at == got.size();
                } else {
                    for (size_t end = got.size(); end > 0 && ok;) {
                        const size_t start = end > chunk ? end - chunk : 0;
                        ok = ::pread(fd, &got[start], end - start, static_cast<off_t>(start)) ==
                             static_cast<ssize_t>(end - start);
                        end = start;
                    }
                }
                ::close(fd);
                if (!ok || got != expected)
                    ++mismatches;
            }
        });
    }
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(mount->Unmount(), 0) << mount->Stderr();
}

TEST_F(MountTest, AnArchiveChangedInPlaceGivesIoErrorsAndTheMountStaysUntilUnmounted)
{
    ArchiveBuilder archive;
    archive.Add("first.txt", "the first entry")
        .Add("second.txt", "the second entry")
        .Add("folder\\last.bin", GeneratedBytes(1 << 20, 9));
    const size_t lastOffset = archive.DataOffset(2);
    const struct
    {
        const char* label;
        std::function<void(const std::string&)> change;
    } cases[] = {
        {"cut inside the last entry", [&](const std::string& path) { ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(lastOffset + 100)), 0); }},
        {"cut to nothing", [](const std::string& path) { ASSERT_EQ(::truncate(path.c_str(), 0), 0); }},
        {"rewritten with other bytes", [&](const std::string& path) {
             std::ofstream file(path, std::ios::binary | std::ios::trunc);
             file << std::string(archive.String().size(), 'z');
         }},
    };
    for (const auto& c : cases) {
        WriteDatedArchive(archive);
        const std::unique_ptr<CMountProcess> mount = Mount("test.hog");
        ASSERT_TRUE(mount->Mounted()) << c.label << ": " << mount->Stderr();
        std::string bytes;
        EXPECT_EQ(ReadError(Work("mnt/first.txt"), &bytes), 0) << c.label;
        EXPECT_EQ(bytes, "the first entry") << c.label;

        c.change(Work("test.hog"));
        // What was not read before fails, the bytes still in the file as well as those gone:
        // the file is no longer the one the tree was read from.
        EXPECT_EQ(ReadError(Work("mnt/folder/last.bin")), EIO) << c.label;
        EXPECT_EQ(ReadError(Work("mnt/second.txt")), EIO) << c.label;
        // What the kernel kept from before may still be read, as it was; never other bytes.
        bytes.clear();
        const int again = ReadError(Work("mnt/first.txt"), &bytes);
        EXPECT_TRUE(again == EIO || (again == 0 && bytes == "the first entry")) << c.label << ": " << again;
        // The folders still answer, and the mount goes when asked.
        EXPECT_EQ(NamesIn("mnt"), (std::vector<std::string>{"first.txt", "folder", "second.txt"})) << c.label;
        EXPECT_TRUE(mount->Running()) << c.label;
        EXPECT_EQ(mount->Unmount(), 0) << c.label << ": " << mount->Stderr();
        EXPECT_FALSE(IsMountPoint(Work("mnt"))) << c.label;
    }
}

TEST_F(MountTest, AnArchiveReplacedByARenameKeepsServingTheFileThatWasMounted)
{
    ArchiveBuilder archive;
    archive.Add("a.txt", "the mounted archive");
    WriteDatedArchive(archive);
    const std::unique_ptr<CMountProcess> mount = Mount("test.hog");
    ASSERT_TRUE(mount->Mounted()) << mount->Stderr();

    // The way the edits replace an archive: a new file renamed over the old one.
    WriteFile("new.txt", "the new archive's entry");
    const CliResult add = Run({"add", "test.hog", "new.txt", "--as", "a.txt"});
    ASSERT_EQ(add.status, 0) << add.err;
    std::string bytes;
    EXPECT_EQ(ReadError(Work("mnt/a.txt"), &bytes), 0);
    EXPECT_EQ(bytes, "the mounted archive");
    EXPECT_EQ(mount->Unmount(), 0) << mount->Stderr();
}

TEST_F(MountTest, ASignalUnmountsAndEndsTheForegroundProcess)
{
    ArchiveBuilder archive;
    archive.Add("a.txt", "abc");
    WriteDatedArchive(archive);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        const std::unique_ptr<CMountProcess> mount = Mount("test.hog");
        ASSERT_TRUE(mount->Mounted()) << signal << ": " << mount->Stderr();
        ASSERT_EQ(ReadFile("mnt/a.txt"), "abc") << signal;
        mount->Signal(signal);
        EXPECT_EQ(mount->Wait(), 0) << signal << ": " << mount->Stderr();
        EXPECT_FALSE(IsMountPoint(Work("mnt"))) << signal;
    }
}

TEST_F(MountTest, WithoutForegroundItReturnsOnceMountedAndTheDaemonEndsWithTheMount)
{
    ArchiveBuilder archive;
    archive.Add("data\\a.txt", "abc");
    WriteDatedArchive(archive);
    const struct
    {
        const char* label;
        bool bySignal;
    } cases[] = {{"fusermount3 -u", false}, {"SIGTERM to the daemon", true}};
    for (const auto& c : cases) {
        CBackgroundMount mount(Work("mnt"));
        const CliResult result = Run({"mount", "test.hog", Work("mnt")});
        ASSERT_EQ(result.status, 0) << c.label << ": " << result.err;
        ASSERT_TRUE(IsMountPoint(Work("mnt"))) << c.label;
        EXPECT_EQ(ReadFile("mnt/data/a.txt"), "abc") << c.label;
        const pid_t daemon = mount.FindDaemon(CliProgramPath());
        ASSERT_GT(daemon, 0) << c.label;
        if (c.bySignal)
            ::kill(daemon, SIGTERM);
        else
            EXPECT_EQ(RunQuietly({"fusermount3", "-u", Work("mnt")}), 0) << c.label;
        EXPECT_TRUE(WaitUntilGone(daemon)) << c.label << ": the daemon is still running";
        EXPECT_FALSE(IsMountPoint(Work("mnt"))) << c.label;
    }
}

TEST_F(MountTest, BadUsageAndUnreadableArchivesAreStatusTwoAndMountNothing)
{
    ArchiveBuilder archive;
    archive.Add("a.txt", "abc");
    WriteDatedArchive(archive);
    WriteFile("plain.txt", "not an archive");
    const struct
    {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"mount", "test.hog"}, "expects an ARCHIVE and a MOUNTPOINT"},
        {{"mount", "test.hog", "mnt", "extra"}, "expects an ARCHIVE and a MOUNTPOINT"},
        {{"mount", "--readwrite", "test.hog", "mnt"}, "readwrite"},
        {{"mount", "missing.hog", "mnt"}, "missing.hog: cannot open"},
        {{"mount", "plain.txt", "mnt"}, "plain.txt: not a BIGF or BIG4 archive"},
        {{"mount", "mnt", "mnt"}, "mnt: cannot open: is a folder"},
        {{"mount", "test.hog", "nowhere"}, "mount: nowhere: No such file or directory"},
        {{"mount", "test.hog", "plain.txt"}, "mount: plain.txt: not a folder"},
    };
    for (const auto& c : cases) {
        const CliResult result = Run(c.args);
        EXPECT_EQ(result.status, 2) << c.message;
        EXPECT_THAT(result.err, HasSubstr(c.message));
        EXPECT_FALSE(IsMountPoint(Work("mnt"))) << c.message;
    }
    const CliResult help = Run({"mount", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_THAT(help.out, HasSubstr("fusermount3 -u MOUNTPOINT"));
}

TEST_F(MountTest, WithoutAFuseDeviceItSaysSoAndIsStatusTwo)
{
    // A mount namespace of its own with an empty /dev: the machine as one without FUSE.
    if (::geteuid() != 0 || ::access("/usr/bin/unshare", X_OK) != 0)
        GTEST_SKIP() << "needs root and /usr/bin/unshare to hide /dev/fuse";
    ArchiveBuilder archive;
    archive.Add("a.txt", "abc");
    WriteDatedArchive(archive);
    const CliResult result =
        RunProgram("/usr/bin/unshare",
                   {"--mount", "--propagation", "private", "sh", "-c",
                    "mount -t tmpfs none /dev && exec \"$0\" mount test.hog mnt", CliProgramPath()},
                   Work(), Work("../io"));
    EXPECT_EQ(result.status, 2) << result.err;
    EXPECT_THAT(result.err, HasSubstr("mount: FUSE is not available here: /dev/fuse: No such file or directory"));
    EXPECT_FALSE(IsMountPoint(Work("mnt")));
}

class MountHostileCorpusTest : public MountTest, public ::testing::WithParamInterface<hostile::CorpusEntry> {};

TEST_P(MountHostileCorpusTest, MountsWithoutACrashAndShowsOnlySafeNames)
{
    const hostile::CorpusCase c = GetParam().make();
    WriteFile("case.hog", c.image);
    const CliResult list = Run({"list", "case.hog"});
    const std::unique_ptr<CMountProcess> mount = Mount("case.hog");
    if (list.status == 2) {
        EXPECT_EQ(mount->Wait(), 2) << mount->Stderr();
        EXPECT_THAT(mount->Stderr(), HasSubstr("tarnquil-cli: case.hog: "));
        EXPECT_FALSE(IsMountPoint(Work("mnt")));
        return;
    }
    ASSERT_TRUE(mount->Mounted()) << mount->Stderr();
    const std::map<std::string, std::string> shown = TreeBelow(Work("mnt"));
    for (const auto& [path, bytes] : shown)
        EXPECT_EQ(EntryNameRefusal(path.c_str()), "") << path;
    EXPECT_EQ(mount->Unmount(), 0) << mount->Stderr();

    const CliResult extract = Run({"extract", "case.hog", "-C", "out"});
    EXPECT_EQ(shown, TreeBelow(Work("out")));
    EXPECT_EQ(Distinct(EntriesNamed(mount->Stderr())), Distinct(EntriesNamed(extract.err)));
}

// A stack of a folder, two archives and a broken one: each name's winner from its own layer,
// a loose file over an archive's copy, names equal but for case shown once, the broken layer
// reported and the rest served, all as extract over the same stack writes it.
TEST_F(MountTest, StackShowsEachWinnerFromItsLayerAsExtractOverTheStackWritesIt)
{
    MakeFolder("mod/Data/INI");
    WriteFile("mod/Data/INI/x.ini", "the loose file wins");
    ArchiveBuilder patch;
    patch.Add("data\\ini\\X.ini", "shadowed by the loose file").Add("Art\\a.tga", "new art");
    WriteDatedArchive(patch, "patch.big");
    WriteFile("broken.big", "not an archive");
    ArchiveBuilder base;
    base.Add("ART\\A.TGA", "old art").Add("readme.txt", "base readme").Add("..\\up.txt", "refused");
    WriteDatedArchive(base, "base.big");
    std::string text;
    for (int i = 0; i < 2000; ++i)
        text += "packed line " + std::to_string(i % 13) + "\n";
    WriteFile("tree/scripts/long.lua", text);
    ASSERT_EQ(Run({"create", "--compress", "packed.big", "tree"}).status, 0);
    ASSERT_LT(ReadFile("packed.big").size(), text.size()) << "nothing was compressed";

    const std::vector<std::string> layers = {"-L", "mod", "-L", "patch.big", "-L", "broken.big", "-L", "base.big"};
    std::vector<std::string> extract = {"extract", "-C", "out"};
    extract.insert(extract.end(), layers.begin(), layers.end());
    extract.insert(extract.end(), {"-L", "packed.big"});
    const CliResult extracted = Run(extract);
    ASSERT_LT(extracted.status, 3) << extracted.err;

    std::unique_ptr<CMountProcess> mount = Mount("packed.big", layers);
    ASSERT_TRUE(mount->Mounted()) << mount->Stderr();
    std::map<std::string, std::string> shown = TreeBelow(Work("mnt"));
    EXPECT_EQ(shown.at("Data/INI/x.ini"), "the loose file wins");
    EXPECT_EQ(shown.at("Art/a.tga"), "new art");
    EXPECT_EQ(shown.count("ART"), 0u);
    EXPECT_EQ(shown.at("readme.txt"), "base readme");
    EXPECT_NE(shown.at("scripts/long.lua"), text);
    EXPECT_EQ(shown, TreeBelow(Work("out")));
    EXPECT_EQ(mount->Unmount(), 0) << mount->Stderr();
    EXPECT_THAT(mount->Stderr(), HasSubstr("broken.big: "));
    EXPECT_THAT(mount->Stderr(), HasSubstr("base.big: entry 2 \"..\\up.txt\": left out: "));

    mount.reset();
    mount = Mount("packed.big", {"--decompress", "-L", "mod"});
    ASSERT_TRUE(mount->Mounted()) << mount->Stderr();
    std::string bytes;
    EXPECT_EQ(ReadError(Work("mnt/scripts/long.lua"), &bytes), 0);
    EXPECT_EQ(bytes, text);
    // A loose file is read as it is at each read, and no longer once its size is not the one shown.
    WriteFile("mod/Data/INI/x.ini", "now longer than it was when mounted");
    EXPECT_EQ(ReadError(Work("mnt/Data/INI/x.ini")), EIO);
    EXPECT_EQ(mount->Unmount(), 0) << mount->Stderr();
}

std::string CaseName(const ::testing::TestParamInfo<hostile::CorpusEntry>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Corpus, MountHostileCorpusTest, ::testing::ValuesIn(hostile::HostileCorpus()),
                         CaseName);

#endif

}  // namespace
