// Faults while an archive is written, for real: a volume that fills up, and a signal sent to
// the running program. Either way the archive stays as it was and no temporary file is left.
#include "CliFixture.h"
#include "TestScratchName.h"
#include "engine/EditJournal.h"

#include <filesystem>

#ifndef _WIN32
#include <cerrno>
#include <chrono>
#include <csignal>
#include <random>
#include <thread>

#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

class FaultTest : public CliTest {};

TEST_F(FaultTest, AFullVolumeLeavesTheArchiveAsItWasAndNoTemporaryFile)
{
    std::string why;
    const std::string volume = SmallVolumeDir(why);
    if (volume.empty())
        GTEST_SKIP() << why;
    MoveWorkTo(volume + "/" + SanitizedTestName());

    // A 20 KiB archive and 26 KiB of data to replace its small entry with, on a 64 KiB volume:
    // the 46 KiB archive it would become cannot fit.
    ArchiveBuilder archive;
    archive.Signature("BIG4").Add("old.bin", GeneratedBytes(20 << 10, 1)).Add("new.bin", GeneratedBytes(100, 3));
    WriteArchive(archive);
    WriteFile("new.bin", GeneratedBytes(26 << 10, 2));
    const std::string before = ReadFile("test.hog");

    // In place the edit is rolled back (or never begins: its journal does not fit); written
    // anew, the new file goes.
    const struct
    {
        std::vector<std::string> args;
        const char* said;
    } runs[] = {
        {{"add", "test.hog", "new.bin"}, "test.hog not changed"},
        {{"add", "test.hog", "new.bin", "--rewrite"}, "test.hog not written"},
        {{"create", "test.hog", "new.bin"}, "test.hog not written"},
        {{"create", "other.hog", "new.bin"}, "other.hog not written"},
    };
    for (const auto& run : runs) {
        const std::string label = run.args[0] + " " + run.args.back();
        const CliResult result = Run(run.args);
        EXPECT_EQ(result.status, 2) << label;
        EXPECT_THAT(result.err, HasSubstr(run.said)) << label;
        EXPECT_EQ(ReadFile("test.hog"), before) << label;
        EXPECT_EQ(NamesIn(""), (std::vector<std::string>{"new.bin", "test.hog"})) << label;
    }
}

// What a write killed outright leaves (its temporary archive, held by nobody) goes at the next
// write beside the same target; files of that name that are no archive stay.
TEST_F(FaultTest, TheNextWriteRemovesATemporaryArchiveNobodyHolds)
{
    ArchiveBuilder archive;
    archive.Add("old.txt", "the old archive");
    WriteArchive(archive);
    WriteFile("test.hog.tmp0", "BIG4 and the start of an index");
    WriteFile("test.hog.tmp1", "");
    WriteFile("test.hog.tmp7", "someone's notes");
    WriteFile("new.txt", "new");

    const CliResult result = Run({"add", "test.hog", "new.txt"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_THAT(result.err, HasSubstr("test.hog.tmp0: left by an interrupted write, removed"));
    EXPECT_THAT(result.err, HasSubstr("test.hog.tmp1: left by an interrupted write, removed"));
    EXPECT_EQ(NamesIn(""), (std::vector<std::string>{"new.txt", "test.hog", "test.hog.tmp7"}));
    EXPECT_EQ(ReadFile("test.hog.tmp7"), "someone's notes");
}

#ifndef _WIN32
// Linux only: Windows has no signals to send; its console events go to a handler of the
// same kind (SetConsoleCtrlHandler).
class SignalTest : public CliTest
{
protected:
    // Starts tarnquil-cli in work/ and returns its process id; the signals under test are
    // set to their default action in it, whatever the test runner ignores.
    pid_t Start(const std::vector<std::string>& args) const
    {
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(CliProgramPath().c_str()));
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        const std::string work = Work();
        const pid_t child = ::fork();
        if (child == 0) {
            for (const int signal : {SIGINT, SIGTERM, SIGHUP})
                ::signal(signal, SIG_DFL);
            const int null = ::open("/dev/null", O_RDWR);
            if (null < 0 || ::dup2(null, 0) < 0 || ::dup2(null, 1) < 0 || ::dup2(null, 2) < 0 ||
                ::chdir(work.c_str()) != 0)
                ::_exit(127);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        return child;
    }

    // Waits until `relative` exists and holds more than its header, or the child ended.
    bool WaitForWriting(pid_t child, const std::string& relative) const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            struct stat info;
            if (::stat(Work(relative).c_str(), &info) == 0 && info.st_size > 4096)
                return true;
            int status = 0;
            if (::waitpid(child, &status, WNOHANG) == child)
                return false;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return false;
    }

    // test.hog, a small archive, and big.bin, a file of 2 GiB that is sparse, so the disk holds
    // little of it, yet copying it takes long enough to interrupt. Gives test.hog's bytes.
    std::string WriteArchiveAndSlowSource() const
    {
        ArchiveBuilder archive;
        archive.Add("old.txt", "the old archive");
        WriteArchive(archive);
        WriteFile("big.bin", "");
        std::filesystem::resize_file(Work("big.bin"), 2ull << 30);
        return ReadFile("test.hog");
    }

    // Sends `signal` to the child and waits for it to end; gives its wait status.
    static int KillAndReap(pid_t child, int signal)
    {
        ::kill(child, signal);
        int status = 0;
        // A child already reaped (it ended while the test waited for it) gives ECHILD.
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        return status;
    }
};

TEST_F(SignalTest, ASignalMidWriteEndsTheProgramAndLeavesTheArchiveAndNoTemporaryFile)
{
    const std::string before = WriteArchiveAndSlowSource();

    const struct
    {
        int signal;
        std::vector<std::string> args;
        const char* target;
    } cases[] = {
        {SIGINT, {"add", "test.hog", "big.bin", "--rewrite"}, "test.hog"},
        {SIGTERM, {"add", "test.hog", "big.bin", "--as", "old.txt", "--rewrite"}, "test.hog"},
        {SIGHUP, {"create", "test.hog", "big.bin"}, "test.hog"},
        {SIGINT, {"create", "--format", "big4", "new.hog", "big.bin"}, "new.hog"},
    };
    for (const auto& c : cases) {
        const pid_t child = Start(c.args);
        ASSERT_GT(child, 0);
        const bool writing = WaitForWriting(child, std::string(c.target) + ".tmp0");
        const int status = KillAndReap(child, c.signal);
        EXPECT_TRUE(writing) << c.args[0] << ": the temporary file never grew";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal)
            << c.args[0] << " " << c.signal << ": status " << status;
        EXPECT_EQ(ReadFile("test.hog"), before) << c.args[0] << " " << c.signal;
        EXPECT_EQ(NamesIn(""), (std::vector<std::string>{"big.bin", "test.hog"})) << c.args[0] << " " << c.signal;
    }
}

// A file extract writes is whole under its own name, or not there: a signal while a 2 GiB
// entry (sparse, so the disk holds little of it) is written leaves no file of its name and no
// part of it, and the next extract is not told that it exists.
TEST_F(SignalTest, ASignalMidExtractLeavesNoFileCutShort)
{
    ArchiveBuilder archive;
    archive.Add("sounds\\Music_3.wav").Size(0, 0x7FFFFFF0u).Add("readme.txt", "whole");
    const std::string image = archive.String();
    WriteFile("test.hog", image);
    std::filesystem::resize_file(Work("test.hog"), image.size() + 0x7FFFFFF0u);
    // readme.txt's data right after the index, as the builder put it: it is read whole.
    for (const int signal : {SIGINT, SIGTERM}) {
        RemoveFolder("out");
        const pid_t child = Start({"extract", "test.hog", "-C", "out"});
        ASSERT_GT(child, 0);
        const bool writing = WaitForWriting(child, "out/sounds/Music_3.wav.part");
        const int status = KillAndReap(child, signal);
        EXPECT_TRUE(writing) << signal << ": the file never grew";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << signal << ": status " << status;
        EXPECT_EQ(NamesIn("out/sounds"), std::vector<std::string>{}) << signal;
    }
    const CliResult again = Run({"extract", "test.hog", "readme.txt", "-C", "out"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(ReadFile("out/readme.txt"), "whole");
}

// SIGKILL leaves no chance to clean up: the temporary file stays until the next write beside
// the same archive, which removes it, while a file a living writer holds stays where it is.
TEST_F(SignalTest, KilledOutrightTheNextWriteRemovesTheTemporaryFileLeftBehind)
{
    const std::string before = WriteArchiveAndSlowSource();

    const pid_t child = Start({"add", "test.hog", "big.bin", "--rewrite"});
    ASSERT_GT(child, 0);
    const bool writing = WaitForWriting(child, "test.hog.tmp0");
    KillAndReap(child, SIGKILL);
    ASSERT_TRUE(writing) << "the temporary file never grew";
    ASSERT_EQ(NamesIn(""), (std::vector<std::string>{"big.bin", "test.hog", "test.hog.tmp0"}));
    EXPECT_EQ(ReadFile("test.hog"), before);

    WriteFile("new.txt", "new");
    // Any command that opens the archive puts it right, an edit in place as well.
    CliResult result = Run({"add", "test.hog", "new.txt"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_THAT(result.err, HasSubstr("test.hog.tmp0: left by an interrupted write, removed"));
    EXPECT_EQ(NamesIn(""), (std::vector<std::string>{"big.bin", "new.txt", "test.hog"}));

    // A writer that is alive keeps its file while another command reads the archive; another
    // write waits for it to end.
    const pid_t writer = Start({"add", "test.hog", "big.bin", "--rewrite"});
    ASSERT_GT(writer, 0);
    const bool growing = WaitForWriting(writer, "test.hog.tmp0");
    result = Run({"list", "test.hog"});
    const bool kept = Exists("test.hog.tmp0");
    KillAndReap(writer, SIGINT);
    EXPECT_TRUE(growing) << "the temporary file never grew";
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(kept) << result.err;
    EXPECT_THAT(result.err, Not(HasSubstr("removed")));
    EXPECT_THAT(result.out, HasSubstr("new.txt"));
}

// Edits in place killed outright at random moments of a loop: after each kill the next command
// finds the archive exactly as it was before that edit or as the edit makes it, and nothing
// beside it. Each edit's outcome is first made undisturbed on a copy, which also times it, so
// the kill lands anywhere from its start to its end.
TEST_F(SignalTest, EditsInPlaceKilledAtRandomMomentsLeaveTheOldArchiveOrTheNew)
{
    ArchiveBuilder archive;
    for (int i = 0; i < 40; ++i)
        archive.Add("entry" + std::to_string(i) + ".bin", GeneratedBytes(32 << 10, static_cast<unsigned>(i)));
    WriteArchive(archive);
    std::mt19937 random(1217);
    int rolledBack = 0, finished = 0, notBegun = 0;
    constexpr int kRounds = 30;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string name = "entry" + std::to_string(round * 7 % 40) + ".bin";
        WriteFile("new.bin", GeneratedBytes((round % 3 + 1) << 16, static_cast<unsigned>(100 + round)));
        const std::string before = ReadFile("test.hog");
        WriteFile("copy.hog", before);
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(Run({"add", "copy.hog", "new.bin", "--as", name}).status, 0);
        const auto took = std::chrono::steady_clock::now() - start;
        const std::string after = ReadFile("copy.hog");
        std::filesystem::remove(Work("copy.hog"));

        const pid_t child = Start({"add", "test.hog", "new.bin", "--as", name});
        ASSERT_GT(child, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<long>(
            0, std::chrono::duration_cast<std::chrono::microseconds>(took).count())(random)));
        KillAndReap(child, SIGKILL);

        const CliResult verified = Run({"verify", "test.hog"});
        EXPECT_EQ(verified.status, 0) << verified.err;
        const std::string now = ReadFile("test.hog");
        EXPECT_TRUE(now == before || now == after);
        EXPECT_EQ(NamesIn(""), (std::vector<std::string>{"new.bin", "test.hog"}));
        if (verified.err.find("rolled back") != std::string::npos)
            ++rolledBack;
        else if (now == after)
            ++finished;
        else
            ++notBegun;
    }
    std::printf("%d edits killed: %d rolled back by the next command, %d had finished, %d had not "
                "begun to change the archive\n", kRounds, rolledBack, finished, notBegun);
}
#endif

#ifndef _WIN32
// Read-only files and folders as a user meets them: the permissions say so, and where the test
// runs as root (whom they do not stop), the immutable flag. Made writable again at the end.
class ReadOnlyTest : public CliTest
{
protected:
    void TearDown() override
    {
        for (const std::string& path : m_locked)
            Shell("chattr -i '" + path + "' 2>/dev/null; chmod u+w '" + path + "'");
        CliTest::TearDown();
    }
    // False when nothing here can make `relative` read-only for this process.
    bool MakeReadOnly(const std::string& relative)
    {
        const std::string path = Work(relative);
        m_locked.push_back(path);
        ::chmod(path.c_str(), std::filesystem::is_directory(path) ? 0555 : 0444);
        if (::access(path.c_str(), W_OK) == 0)
            Shell("chattr +i '" + path + "' 2>/dev/null");
        return ::access(path.c_str(), W_OK) != 0;
    }
    static void Shell(const std::string& command)
    {
        if (std::system(command.c_str()) == -1)
            std::perror("system");
    }

private:
    std::vector<std::string> m_locked;
};

// An edit of an archive that cannot be written is refused before anything is written beside
// it, and the archive stays readable.
TEST_F(ReadOnlyTest, AnEditOfAReadOnlyArchiveIsRefusedAndLeavesNothingBeside)
{
    ArchiveBuilder archive;
    archive.Add("a.txt", "the a").Add("b.txt", "the b");
    WriteArchive(archive);
    WriteFile("new.txt", "new");
    const std::string before = ReadFile("test.hog");
    if (!MakeReadOnly("test.hog"))
        GTEST_SKIP() << "nothing here makes a file read-only for this process";
    const std::vector<std::vector<std::string>> edits = {
        {"add", "test.hog", "new.txt"},
        {"add", "test.hog", "new.txt", "--rewrite"},
        {"delete", "test.hog", "a.txt"},
        {"rename", "test.hog", "a.txt", "c.txt"},
        {"compact", "test.hog"},
    };
    for (const std::vector<std::string>& edit : edits) {
        const CliResult result = Run(edit);
        EXPECT_EQ(result.status, 2) << edit[0];
        EXPECT_THAT(result.err, HasSubstr("test.hog: read-only;")) << edit[0];
        EXPECT_THAT(result.err, HasSubstr("not changed")) << edit[0];
        EXPECT_EQ(ReadFile("test.hog"), before) << edit[0];
        EXPECT_EQ(NamesIn(""), (std::vector<std::string>{"new.txt", "test.hog"})) << edit[0];
    }
    for (const std::vector<std::string>& read : {std::vector<std::string>{"list", "test.hog"},
                                                 std::vector<std::string>{"verify", "test.hog"},
                                                 std::vector<std::string>{"extract", "test.hog", "-C", "out"}}) {
        const CliResult result = Run(read);
        EXPECT_EQ(result.status, 0) << read[0] << ": " << result.err;
    }
    EXPECT_EQ(ReadFile("out/b.txt"), "the b");
}

// A journal that an edit left without ever changing the archive (as earlier builds left one
// when a read-only archive refused its writes) never blocks a reader: it is removed, or, where
// the folder cannot be written, the archive is read as it is, and only edits are refused.
TEST_F(ReadOnlyTest, AJournalOfAnEditThatNeverChangedTheArchiveBlocksNoReader)
{
    ArchiveBuilder archive;
    archive.Add("a.txt", "the a").Add("b.txt", "the b");
    MakeFolder("ro");
    WriteArchive(archive, "ro/test.hog");
    const std::string before = ReadFile("ro/test.hog");
    const auto leaveJournal = [&] {
        std::string error;
        const auto* view = reinterpret_cast<const unsigned char*>(before.data());
        ASSERT_TRUE(WriteEditJournal(Work("ro/test.hog.journal"), view, before.size(), before.size() + 100,
                                     {{0, 16}, {20, 8}}, error))
            << error;
    };

    leaveJournal();
    if (!MakeReadOnly("ro/test.hog"))
        GTEST_SKIP() << "nothing here makes a file read-only for this process";
    CliResult result = Run({"list", "ro/test.hog"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_THAT(result.err, HasSubstr("left by an edit that never changed the archive, removed"));
    EXPECT_EQ(NamesIn("ro"), std::vector<std::string>{"test.hog"});

    // The folder read-only too: the journal stays, the archive is read, edits are refused.
    Shell("chattr -i '" + Work("ro/test.hog") + "' 2>/dev/null; chmod u+w '" + Work("ro/test.hog") + "'");
    leaveJournal();
    if (!MakeReadOnly("ro"))
        GTEST_SKIP() << "nothing here makes a folder read-only for this process";
    for (const std::vector<std::string>& read : {std::vector<std::string>{"list", "ro/test.hog"},
                                                 std::vector<std::string>{"verify", "ro/test.hog"},
                                                 std::vector<std::string>{"extract", "ro/test.hog", "-C", "out"}}) {
        result = Run(read);
        EXPECT_EQ(result.status, 0) << read[0] << ": " << result.err;
        EXPECT_THAT(result.err, HasSubstr("cannot be changed until")) << read[0];
    }
    EXPECT_EQ(ReadFile("out/a.txt"), "the a");
    result = Run({"delete", "ro/test.hog", "a.txt"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(ReadFile("ro/test.hog"), before);
}
#endif

}  // namespace
