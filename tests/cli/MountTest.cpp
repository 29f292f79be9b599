// mount under a real FUSE mount: the tree and bytes that extract writes, the hostile corpus,
// readers in parallel, edits while mounted (in place, by rename, of a stack's layers,
// interrupted, in a loop under a reader), changes by other programs, and every way a mount
// ends leaving neither process nor mount behind. Without FUSE the tests skip, saying why.
#include "CliFixture.h"

#include "HostileCorpus.h"
#include "archive/EditJournalFormat.h"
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
#include <functional>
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

// Asks `condition` until it holds or a limit passes: what the kernel cached of a version goes
// once the mount has seen the edit, moments after it commits.
bool Eventually(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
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

    // Mounts `archive` beside extract's output of it, both with `options`: both trees and the
    // entries each reports must be the same, and each entry left out is reported once.
    void ExpectMountShowsWhatExtractWrites(const std::string& archive, const std::string& label,
                                           const std::vector<std::string>& options = {})
    {
        RemoveFolder("out");
        std::vector<std::string> args = {"extract", archive, "-C", "out"};
        args.insert(args.end(), options.begin(), options.end());
        const CliResult extract = Run(args);
        ASSERT_LT(extract.status, 2) << label << ": " << extract.err;
        const std::unique_ptr<CMountProcess> mount = Mount(archive, options);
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
    // By default, unpacked: the files the game reads.
    ASSERT_EQ(Run({"extract", "packed.hog", "-C", "out"}).status, 0);
    const std::unique_ptr<CMountProcess> unpacked = Mount("packed.hog");
    ASSERT_TRUE(unpacked->Mounted()) << unpacked->Stderr();
    EXPECT_EQ(TreeBelow(Work("mnt")), TreeBelow(Work("tree")));
    EXPECT_EQ(TreeBelow(Work("mnt")), TreeBelow(Work("out")));
    EXPECT_EQ(fs::file_size(Work("mnt/art/big.txt")), 3 * text.size());
    EXPECT_EQ(unpacked->Unmount(), 0) << unpacked->Stderr();
    // With --stored, the entries as stored, as extract --stored writes them.
    ExpectMountShowsWhatExtractWrites("packed.hog", "as stored", {"--stored"});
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

// Changes by programs that take no lock: the mount reads the archive again as it finds it and
// shows what it can read; what it cannot read leaves the last tree, whose reads fail.
TEST_F(MountTest, AnArchiveChangedInPlaceByAnotherProgramIsReadAgainOrItsReadsFail)
{
    ArchiveBuilder archive;
    archive.Add("first.txt", "the first entry")
        .Add("second.txt", "the second entry")
        .Add("folder\\last.bin", GeneratedBytes(1 << 20, 9));
    const size_t lastOffset = archive.DataOffset(2);
    const std::vector<std::string> before = {"first.txt", "folder", "second.txt"};
    const struct
    {
        const char* label;
        std::function<void(const std::string&)> change;
        bool readable;  // the changed file is still an archive
    } cases[] = {
        {"cut inside the last entry", [&](const std::string& path) { ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(lastOffset + 100)), 0); }, true},
        {"cut to nothing", [](const std::string& path) { ASSERT_EQ(::truncate(path.c_str(), 0), 0); }, false},
        {"rewritten with other bytes", [&](const std::string& path) {
             std::ofstream file(path, std::ios::binary | std::ios::trunc);
             file << std::string(archive.String().size(), 'z');
         }, false},
    };
    for (const auto& c : cases) {
        WriteDatedArchive(archive);
        const std::unique_ptr<CMountProcess> mount = Mount("test.hog");
        ASSERT_TRUE(mount->Mounted()) << c.label << ": " << mount->Stderr();
        std::string bytes;
        EXPECT_EQ(ReadError(Work("mnt/first.txt"), &bytes), 0) << c.label;
        EXPECT_EQ(bytes, "the first entry") << c.label;
        EXPECT_EQ(NamesIn("mnt/folder"), std::vector<std::string>{"last.bin"}) << c.label;

        c.change(Work("test.hog"));
        if (c.readable) {
            // The entry whose data is cut is left out, as extract leaves it, and its folder too.
            EXPECT_TRUE(Eventually([&] { return !fs::exists(Work("mnt/folder")); })) << c.label;
            EXPECT_EQ(NamesIn("mnt"), (std::vector<std::string>{"first.txt", "second.txt"})) << c.label;
            EXPECT_EQ(ReadError(Work("mnt/second.txt"), &bytes), 0) << c.label;
            EXPECT_EQ(bytes, "the second entry") << c.label;
            EXPECT_TRUE(Eventually([&] { return mount->Stderr().find("entry 2 \"folder\\last.bin\": left out: ") != std::string::npos; }))
                << c.label << ": " << mount->Stderr();
        } else {
            EXPECT_TRUE(Eventually([&] { return mount->Stderr().find("the mount keeps the tree it read before") != std::string::npos; }))
                << c.label << ": " << mount->Stderr();
            // What was not read before fails: the file is no longer the one the tree was read from.
            EXPECT_EQ(ReadError(Work("mnt/folder/last.bin")), EIO) << c.label;
            EXPECT_EQ(ReadError(Work("mnt/second.txt")), EIO) << c.label;
            // What the kernel kept from before may still be read, as it was; never other bytes.
            bytes.clear();
            const int again = ReadError(Work("mnt/first.txt"), &bytes);
            EXPECT_TRUE(again == EIO || (again == 0 && bytes == "the first entry")) << c.label << ": " << again;
            EXPECT_EQ(NamesIn("mnt"), before) << c.label;
        }
        EXPECT_TRUE(mount->Running()) << c.label;
        EXPECT_EQ(mount->Unmount(), 0) << c.label << ": " << mount->Stderr();
        EXPECT_FALSE(IsMountPoint(Work("mnt"))) << c.label;
    }
}

// Each edit as a shell runs it, on one mount whose every name, listing and file the kernel has
// already cached: once the edit commits the mount shows the files the archive should now hold,
// as the test keeps them itself (and as extract then writes them). In place,
// and as rewrites (a delete that would leave too much unused space, and a new archive moved
// over the old one, as mv does).
TEST_F(MountTest, EditsWhileMountedShowOnceTheyCommit)
{
    ArchiveBuilder archive;
    archive.Add("a.txt", "the first a")
        .Add("b.txt", "b, to be deleted")
        .Add("data\\c.txt", "c, to be renamed")
        .Add("big.bin", GeneratedBytes(200000, 4));
    WriteDatedArchive(archive);
    WriteFile("new.txt", "a new entry");
    WriteFile("longer.txt", "a replacement of another size");
    ArchiveBuilder other;
    other.Add("other\\only.txt", "the archive moved over the mounted one");
    WriteArchive(other, "other.hog");
    const std::unique_ptr<CMountProcess> mount = Mount("test.hog");
    ASSERT_TRUE(mount->Mounted()) << mount->Stderr();
    // A miss of the name the first edit adds, for the kernel to keep.
    struct stat status;
    EXPECT_NE(::stat(Work("mnt/new.txt").c_str(), &status), 0);

    using Tree = std::map<std::string, std::string>;
    Tree model{{"a.txt", "the first a"},
               {"b.txt", "b, to be deleted"},
               {"data", "<folder>"},
               {"data/c.txt", "c, to be renamed"},
               {"big.bin", GeneratedBytes(200000, 4)}};
    const struct
    {
        std::vector<std::string> edit;
        bool inPlace;
        std::function<void(Tree&)> change;
    } edits[] = {
        {{"add", "test.hog", "new.txt"}, true, [](Tree& t) { t["new.txt"] = "a new entry"; }},
        {{"add", "test.hog", "longer.txt", "--as", "a.txt"}, true,
         [](Tree& t) { t["a.txt"] = "a replacement of another size"; }},
        {{"delete", "test.hog", "b.txt"}, true, [](Tree& t) { t.erase("b.txt"); }},
        {{"rename", "test.hog", "data\\c.txt", "moved\\c.txt"}, true,
         [](Tree& t) {
             t.erase("data/c.txt");
             t.erase("data");
             t["moved"] = "<folder>";
             t["moved/c.txt"] = "c, to be renamed";
         }},
        {{"delete", "test.hog", "big.bin"}, false, [](Tree& t) { t.erase("big.bin"); }},
        {{"mv", Work("other.hog"), Work("test.hog")}, false,
         [](Tree& t) {
             t = {{"other", "<folder>"}, {"other/only.txt", "the archive moved over the mounted one"}};
         }},
    };
    ASSERT_EQ(TreeBelow(Work("mnt")), model);
    for (const auto& e : edits) {
        const std::string label = e.edit[0] + " " + e.edit[2];
        // Every name looked up and every file read.
        TreeBelow(Work("mnt"));
        struct stat archiveBefore;
        ASSERT_EQ(::stat(Work("test.hog").c_str(), &archiveBefore), 0);

        if (e.edit[0] == "mv") {
            ASSERT_EQ(RunQuietly(e.edit), 0) << label;
        } else {
            const CliResult result = Run(e.edit);
            ASSERT_EQ(result.status, 0) << label << ": " << result.err;
        }
        struct stat archiveAfter;
        ASSERT_EQ(::stat(Work("test.hog").c_str(), &archiveAfter), 0);
        EXPECT_EQ(archiveAfter.st_ino == archiveBefore.st_ino, e.inPlace) << label;

        e.change(model);
        EXPECT_TRUE(Eventually([&] { return TreeBelow(Work("mnt")) == model; }))
            << label << ": the mount does not show the edited archive";
        RemoveFolder("out");
        ASSERT_EQ(Run({"extract", "test.hog", "-C", "out"}).status, 0) << label;
        EXPECT_EQ(TreeBelow(Work("out")), model) << label << ": extract";
    }
    EXPECT_EQ(mount->Unmount(), 0) << mount->Stderr();
}

// A folder where something is mounted already is refused, and unmount ends a mount as
// fusermount3 -u does: the serving process ends with it.
TEST_F(MountTest, AMountedFolderIsRefusedAndUnmountEndsTheMount)
{
    ArchiveBuilder archive;
    archive.Add("a.txt", "the a");
    WriteDatedArchive(archive);
    const std::unique_ptr<CMountProcess> mount = Mount("test.hog");
    ASSERT_TRUE(mount->Mounted()) << mount->Stderr();
    const CliResult again = Run({"mount", "test.hog", "mnt"});
    EXPECT_EQ(again.status, 2);
    EXPECT_THAT(again.err, HasSubstr("mount: mnt: something is mounted there already (tarnquil-cli unmount mnt)"));
    EXPECT_EQ(ReadFile("mnt/a.txt"), "the a");

    const CliResult unmounted = Run({"unmount", "mnt"});
    EXPECT_EQ(unmounted.status, 0) << unmounted.err;
    EXPECT_FALSE(IsMountPoint(Work("mnt")));
    EXPECT_EQ(mount->Wait(), 0) << mount->Stderr();

    const CliResult nothing = Run({"unmount", "mnt"});
    EXPECT_EQ(nothing.status, 2);
    EXPECT_EQ(nothing.err, "tarnquil-cli: unmount: mnt: nothing is mounted there\n");
    EXPECT_EQ(Run({"unmount", "no-such-folder"}).status, 2);
}

// A file open before an edit is a file of the version it was opened in: after a rename over
// the archive it reads that version to the end; after an edit in place its bytes may have been
// written over, so what the kernel does not hold already fails.
TEST_F(MountTest, AFileOpenAcrossAnEditReadsItsOwnVersionOrFails)
{
    const std::string old = GeneratedBytes(4 << 20, 1);
    const struct
    {
        const char* label;
        std::vector<std::string> edit;
        bool keepsItsBytes;
    } cases[] = {
        {"replaced by a rename", {"mv", Work("new.hog"), Work("test.hog")}, true},
        {"edited in place", {"add", "test.hog", "big.bin"}, false},
    };
    for (const auto& c : cases) {
        ArchiveBuilder archive;
        archive.Add("big.bin", old);
        WriteDatedArchive(archive);
        ArchiveBuilder replacement;
        replacement.Add("big.bin", GeneratedBytes(4 << 20, 2));
        WriteArchive(replacement, "new.hog");
        WriteFile("big.bin", GeneratedBytes(4 << 20, 2));
        const std::unique_ptr<CMountProcess> mount = Mount("test.hog");
        ASSERT_TRUE(mount->Mounted()) << c.label << ": " << mount->Stderr();

        const int fd = ::open(Work("mnt/big.bin").c_str(), O_RDONLY);
        ASSERT_GE(fd, 0) << c.label;
        char first[4096];
        ASSERT_EQ(::pread(fd, first, sizeof first, 0), static_cast<ssize_t>(sizeof first)) << c.label;
        if (c.edit[0] == "mv")
            ASSERT_EQ(RunQuietly(c.edit), 0) << c.label;
        else
            ASSERT_EQ(Run(c.edit).status, 0) << c.label;
        EXPECT_TRUE(Eventually([&] { return ReadFile("mnt/big.bin") == GeneratedBytes(4 << 20, 2); })) << c.label;

        // The end of the file, which read-ahead has not reached.
        std::string rest(1 << 20, '\0');
        const ssize_t got = ::pread(fd, &rest[0], rest.size(), static_cast<off_t>(old.size() - rest.size()));
        const int error = got < 0 ? errno : 0;
        ::close(fd);
        if (c.keepsItsBytes) {
            EXPECT_EQ(got, static_cast<ssize_t>(rest.size())) << c.label << ": " << std::strerror(error);
            EXPECT_TRUE(rest == old.substr(old.size() - rest.size())) << c.label;
        } else {
            EXPECT_EQ(got, -1) << c.label;
            EXPECT_EQ(error, EIO) << c.label;
        }
        EXPECT_EQ(mount->Unmount(), 0) << c.label << ": " << mount->Stderr();
    }
}

// One reader reads a file over and over, past the kernel's pages (O_DIRECT) so that every read
// reaches the mount, while its entry is replaced by one or the other of two versions of the
// same size, which an edit in place writes over each other's bytes: every read gets one
// version whole (or the start of one, where a later piece failed) or fails, never a mix, and
// the mount ends on the last version.
TEST_F(MountTest, ReadsDuringALoopOfEditsGetOneVersionWholeOrFail)
{
    const std::string versions[] = {GeneratedBytes(1 << 20, 11), GeneratedBytes(1 << 20, 12)};
    WriteFile("v0.bin", versions[0]);
    WriteFile("v1.bin", versions[1]);
    ArchiveBuilder archive;
    archive.Add("file.bin", versions[0]).Add("other.txt", "stays");
    WriteDatedArchive(archive);
    const std::unique_ptr<CMountProcess> mount = Mount("test.hog");
    ASSERT_TRUE(mount->Mounted()) << mount->Stderr();

    std::atomic<bool> editing{true};
    std::atomic<int> whole{0}, failed{0}, mixed{0};
    std::thread reader([&] {
        const size_t size = versions[0].size();
        std::unique_ptr<char[]> buffer(new char[size + 4096]);
        char* bytes = buffer.get() + (4096 - reinterpret_cast<uintptr_t>(buffer.get()) % 4096) % 4096;
        while (editing) {
            const int fd = ::open(Work("mnt/file.bin").c_str(), O_RDONLY | O_DIRECT);
            if (fd < 0) {
                ++failed;
                continue;
            }
            const ssize_t got = ::pread(fd, bytes, size, 0);
            ::close(fd);
            if (got < 0)
                ++failed;
            else if (std::memcmp(bytes, versions[0].data(), static_cast<size_t>(got)) == 0 ||
                     std::memcmp(bytes, versions[1].data(), static_cast<size_t>(got)) == 0)
                ++whole;
            else
                ++mixed;
        }
    });
    constexpr int kEdits = 16;
    for (int i = 1; i <= kEdits; ++i) {
        const CliResult add = Run({"add", "test.hog", "v" + std::to_string(i % 2) + ".bin", "--as", "file.bin"});
        EXPECT_EQ(add.status, 0) << add.err;
    }
    editing = false;
    reader.join();
    EXPECT_EQ(mixed.load(), 0) << whole.load() << " whole, " << failed.load() << " failed";
    EXPECT_GT(whole.load(), 0);
    EXPECT_TRUE(Eventually([&] { return ReadFile("mnt/file.bin") == versions[kEdits % 2]; }));
    EXPECT_EQ(mount->Unmount(), 0) << mount->Stderr();
}

// An edit killed halfway leaves its journal and a torn archive: the mount keeps its tree and
// fails every read it has not served before, until a command rolls the edit back; then the
// archive as it was shows again. A journal torn itself (killed while writing it) is thrown
// away by that command and the archive, never changed, reads again. A mount started beside
// such a journal rolls the edit back itself.
TEST_F(MountTest, AnInterruptedEditFailsReadsUntilACommandRollsItBack)
{
    ArchiveBuilder archive;
    archive.Add("a.txt", "the a entry").Add("b.txt", "the b entry, torn by the edit");
    const std::string image = archive.String();
    const size_t bOffset = archive.DataOffset(1);
    const size_t bSize = std::string("the b entry, torn by the edit").size();
    const struct
    {
        const char* label;
        bool tornJournal;
    } cases[] = {{"rolled back", false}, {"torn journal thrown away", true}};
    // As an edit in place does it: the journal with the old bytes first, then the archive.
    const auto interrupt = [&](bool tornJournal) {
        std::string journal(kJournalHeaderSize, '\0');
        if (tornJournal) {
            journal = std::string(kJournalMagic, sizeof kJournalMagic);
        } else {
            EncodeJournalHeader({image.size(), image.size(), 1}, reinterpret_cast<unsigned char*>(&journal[0]));
            std::string record(kJournalRecordHeaderSize, '\0');
            const ByteRange range{bOffset, bSize};
            EncodeJournalRecord(range, reinterpret_cast<const unsigned char*>(image.data() + bOffset),
                                reinterpret_cast<unsigned char*>(&record[0]));
            journal += record + image.substr(bOffset, bSize);
        }
        WriteFile("test.hog.journal", journal);
        if (!tornJournal) {
            std::fstream file(Work("test.hog"), std::ios::binary | std::ios::in | std::ios::out);
            file.seekp(static_cast<std::streamoff>(bOffset));
            file << std::string(bSize, '#');
        }
    };
    for (const auto& c : cases) {
        WriteDatedArchive(archive);
        const std::unique_ptr<CMountProcess> mount = Mount("test.hog");
        ASSERT_TRUE(mount->Mounted()) << c.label << ": " << mount->Stderr();
        ASSERT_EQ(NamesIn("mnt"), (std::vector<std::string>{"a.txt", "b.txt"})) << c.label;

        interrupt(c.tornJournal);
        EXPECT_EQ(ReadError(Work("mnt/b.txt")), EIO) << c.label;
        EXPECT_EQ(ReadError(Work("mnt/a.txt")), EIO) << c.label;
        EXPECT_EQ(NamesIn("mnt"), (std::vector<std::string>{"a.txt", "b.txt"})) << c.label;

        const CliResult list = Run({"list", "test.hog"});
        EXPECT_EQ(list.status, 0) << c.label << ": " << list.err;
        EXPECT_FALSE(Exists("test.hog.journal")) << c.label;
        EXPECT_EQ(ReadFile("test.hog"), image) << c.label;
        EXPECT_TRUE(Eventually([&] {
            std::string bytes;
            return ReadError(Work("mnt/b.txt"), &bytes) == 0 && bytes == "the b entry, torn by the edit";
        })) << c.label;
        EXPECT_EQ(ReadFile("mnt/a.txt"), "the a entry") << c.label;
        EXPECT_EQ(mount->Unmount(), 0) << c.label << ": " << mount->Stderr();
    }

    // A mount that starts beside an interrupted edit rolls it back first, as every command does.
    WriteDatedArchive(archive);
    interrupt(false);
    const std::unique_ptr<CMountProcess> mount = Mount("test.hog");
    ASSERT_TRUE(mount->Mounted()) << mount->Stderr();
    EXPECT_EQ(ReadFile("mnt/b.txt"), "the b entry, torn by the edit");
    EXPECT_FALSE(Exists("test.hog.journal"));
    EXPECT_THAT(mount->Stderr(), HasSubstr("test.hog: an edit was interrupted; rolled back"));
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
    EXPECT_EQ(shown.at("scripts/long.lua"), text);
    EXPECT_EQ(shown, TreeBelow(Work("out")));
    EXPECT_EQ(mount->Unmount(), 0) << mount->Stderr();
    EXPECT_THAT(mount->Stderr(), HasSubstr("broken.big: "));
    EXPECT_THAT(mount->Stderr(), HasSubstr("base.big: entry 2 \"..\\up.txt\": left out: "));

    mount.reset();
    mount = Mount("packed.big", {"--stored", "-L", "mod"});
    ASSERT_TRUE(mount->Mounted()) << mount->Stderr();
    std::string bytes;
    EXPECT_EQ(ReadError(Work("mnt/scripts/long.lua"), &bytes), 0);
    EXPECT_EQ(bytes.substr(0, 2), "\x10\xFB") << "as stored, a RefPack stream";
    // A loose file is read as it is at each read, and no longer once its size is not the one shown.
    WriteFile("mod/Data/INI/x.ini", "now longer than it was when mounted");
    EXPECT_EQ(ReadError(Work("mnt/Data/INI/x.ini")), EIO);
    EXPECT_EQ(mount->Unmount(), 0) << mount->Stderr();
}

// Each archive layer follows its edits: a new entry in the lowest layer, and a replacement in
// the top one of the copy that wins, show as extract over the same stack then writes them.
TEST_F(MountTest, AStackShowsTheEditsOfItsLayers)
{
    ArchiveBuilder patch;
    patch.Add("art\\a.tga", "patched art");
    WriteDatedArchive(patch, "patch.big");
    ArchiveBuilder base;
    base.Add("ART\\A.TGA", "old art").Add("readme.txt", "base readme");
    WriteDatedArchive(base, "base.big");
    WriteFile("added.txt", "added to the base");
    WriteFile("newer.tga", "newer art in the patch");
    const std::vector<std::string> layers = {"-L", "patch.big"};
    const std::unique_ptr<CMountProcess> mount = Mount("base.big", layers);
    ASSERT_TRUE(mount->Mounted()) << mount->Stderr();
    ASSERT_EQ(ReadFile("mnt/art/a.tga"), "patched art");

    const std::vector<std::vector<std::string>> edits = {
        {"add", "base.big", "added.txt", "--as", "extra\\added.txt"},
        {"add", "patch.big", "newer.tga", "--as", "art\\a.tga"},
    };
    for (const std::vector<std::string>& edit : edits) {
        TreeBelow(Work("mnt"));
        const CliResult result = Run(edit);
        ASSERT_EQ(result.status, 0) << result.err;
        RemoveFolder("out");
        ASSERT_LT(Run({"extract", "-C", "out", "-L", "patch.big", "-L", "base.big"}).status, 2);
        const std::map<std::string, std::string> expected = TreeBelow(Work("out"));
        EXPECT_TRUE(Eventually([&] { return TreeBelow(Work("mnt")) == expected; })) << edit[1];
    }
    EXPECT_EQ(ReadFile("mnt/art/a.tga"), "newer art in the patch");
    EXPECT_EQ(ReadFile("mnt/extra/added.txt"), "added to the base");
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
