// The command line itself: help, bad usage and unknown commands, for every subcommand.
#include "CliFixture.h"

using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// Runs tarnquil-cli with one argument list at a time through Run and checks the status, stdout and
// stderr it hands back. Help that was asked for is expected on stdout with status 0, while a bad
// command line or an archive that cannot be opened gives status 2 with the reason on stderr. Text
// is matched whole where its layout matters and by a fragment elsewhere. Tests that need a file or
// folder on disk make it before the run.
class UsageTest : public CliTest {};

TEST_F(UsageTest, HelpOfEachCommandGoesToStdoutWithStatusZero)
{
    // The loop variables are std::string because "Usage: tarnquil-cli " + command needs one such
    // operand; two character pointers cannot be added.
    for (const std::string command : {"list", "info", "extract", "create", "add", "delete", "rename", "verify"}) {
        for (const std::string flag : {"--help", "-h"}) {
            const CliResult result = Run({command, flag});
            EXPECT_EQ(result.status, 0) << command << " " << flag;
            EXPECT_THAT(result.out, StartsWith("Usage: tarnquil-cli " + command)) << command;
            EXPECT_EQ(result.err, "") << command;
        }
    }
    const CliResult general = Run({"--help"});
    EXPECT_EQ(general.status, 0);
    EXPECT_THAT(general.out, HasSubstr("extract ARCHIVE"));
}

TEST_F(UsageTest, ExtractHelpSaysWhetherStarCrossesSeparators)
{
    // The match includes the line break inside the sentence, so rewrapping the help text breaks
    // this test even if the wording stays.
    EXPECT_THAT(Run({"extract", "--help"}).out, HasSubstr("'*' any run of characters, and it does cross\nseparators"));
}

TEST_F(UsageTest, BadUsageIsStatusTwoWithTheReasonOnStderr)
{
    const struct
    {
        // What follows the program name; the empty first case is a call without any command.
        std::vector<std::string> args;
        const char* reason;
    } cases[] = {
        {{}, "Usage: tarnquil-cli COMMAND"},
        {{"unpack", "a.hog"}, "unknown command \"unpack\""},
        {{"list"}, "list: expects an ARCHIVE"},
        {{"list", "-H", "--json", "a.hog"}, "list: -H and --json do not go together"},
        {{"list", "--jsn", "a.hog"}, "list: unknown option --jsn"},
        {{"extract"}, "extract: expects an ARCHIVE"},
        {{"extract", "a.hog", "-C"}, "extract: option --directory needs a value"},
        {{"extract", "-x", "a.hog"}, "extract: unknown option -x"},
        {{"extract", "--flat=yes", "a.hog"}, "extract: option --flat takes no value"},
        {{"extract", "-O", "-C", "out", "a.hog"}, "extract: -O makes no files"},
        {{"create", "a.hog"}, "create: expects an ARCHIVE and at least one PATH"},
        {{"verify"}, "verify: expects exactly one ARCHIVE"},
        {{"info", "a.hog", "b.hog"}, "info: expects exactly one ARCHIVE"},
        {{"add", "a.hog"}, "add: expects an ARCHIVE and at least one PATH"},
        {{"add", "a.hog", "x", "y", "--as", "n"}, "add: --as takes a NAME and goes with exactly one file PATH"},
        {{"delete", "a.hog"}, "delete: expects an ARCHIVE and at least one PATTERN"},
        {{"rename", "a.hog", "old"}, "rename: expects an ARCHIVE, an OLD and a NEW name"},
    };
    // This test writes no a.hog, so getting a usage reason instead of "cannot open" shows that the
    // arguments are checked before the archive is touched.
    for (const auto& c : cases) {
        const CliResult result = Run(c.args);
        EXPECT_EQ(result.status, 2) << c.reason;
        EXPECT_THAT(result.err, HasSubstr(c.reason));
        EXPECT_EQ(result.out, "") << c.reason;
    }
    // The reason, the usage lines and where the rest is: not the whole help.
    const CliResult list = Run({"list"});
    EXPECT_EQ(list.status, 2);
    EXPECT_EQ(list.err, "tarnquil-cli: list: expects an ARCHIVE\n"
                        "Usage: tarnquil-cli list [--json | -H] [--exact] ARCHIVE [PATTERN...]\n"
                        "       tarnquil-cli list [--json | -H] STACK OPTIONS [LAYER...]\n"
                        "Try 'tarnquil-cli list --help' for more.\n");
}

TEST_F(UsageTest, HelpCommandIsTheCommandsOwnHelp)
{
    // Both spellings are compared with each other, not with a literal, so help wording can change
    // without an edit here.
    for (const char* command : {"list", "extract", "create", "patch"}) {
        const CliResult help = Run({"help", command});
        EXPECT_EQ(help.status, 0) << command;
        EXPECT_EQ(help.out, Run({command, "--help"}).out) << command;
    }
    const CliResult unknown = Run({"help", "unpack"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.err, "tarnquil-cli: unknown command \"unpack\"\nTry 'tarnquil-cli --help' for the commands.\n");
}

TEST_F(UsageTest, DoubleDashEndsOptionsSoANameMayStartWithADash)
{
    ArchiveBuilder archive;
    archive.Add("a.txt", "abc");
    // The leading dash is the point of the name: without "--" in the run below, it would be read
    // as an option.
    WriteArchive(archive, "-odd.hog");
    const CliResult result = Run({"list", "--", "-odd.hog"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_THAT(result.out, HasSubstr("a.txt"));
}

TEST_F(UsageTest, ArchiveThatCannotBeOpenedIsStatusTwoNamingIt)
{
    for (const std::string command : {"list", "info", "extract", "verify", "delete", "rename", "add"}) {
        std::vector<std::string> args = {command, "missing.hog"};
        // Each command gets enough arguments to pass its usage check, which also ends in status 2;
        // rename becomes {"rename", "missing.hog", "a", "b"}.
        if (command == "delete" || command == "add")
            args.push_back("*");
        if (command == "rename")
            args.insert(args.end(), {"a", "b"});
        const CliResult result = Run(args);
        EXPECT_EQ(result.status, 2) << command;
        // The fragment stops after the colon, leaving the system's own wording of the cause
        // unchecked.
        EXPECT_THAT(result.err, HasSubstr("tarnquil-cli: missing.hog: cannot open: ")) << command;
    }
    // A folder exists under the given name, yet must fail like a missing archive.
    MakeFolder("folder.hog");
    EXPECT_EQ(Run({"list", "folder.hog"}).status, 2);
}

}  // namespace
