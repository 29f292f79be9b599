#pragma once

#include <map>
#include <string>
#include <vector>

// GNU-style options for one subcommand: "-C DIR", "-CDIR", "--directory DIR",
// "--directory=DIR", flags "-x" or "--flat", options anywhere among the operands, "--" ends
// them. "-h" and "--help" are always known.
struct KnownOption
{
    char shortName;        // 0: none
    const char* longName;  // without the dashes
    bool takesValue;
};

struct ParsedArguments
{
    std::map<std::string, std::string> options;  // by long name; flags map to "", the last value wins
    std::map<std::string, std::vector<std::string>> repeated;  // every value of each, in order
    std::vector<std::string> operands;
    bool help = false;

    bool Has(const std::string& longName) const { return options.count(longName) != 0; }
    std::string Value(const std::string& longName) const;
    std::vector<std::string> Values(const std::string& longName) const;
};

// False with the reason in `error` for an unknown option or a missing value.
bool ParseArguments(const std::vector<std::string>& args, const std::vector<KnownOption>& known,
                    ParsedArguments& parsed, std::string& error);

// The common start of every subcommand: parses `args`, prints `help` on stdout for -h (status
// 0), or the error and `help` on stderr for bad usage (status 2). False when the command is
// done and should return `status`.
bool ParseSubcommand(const char* name, const std::vector<std::string>& args,
                     const std::vector<KnownOption>& known, const char* help,
                     ParsedArguments& parsed, int& status);

// Prints "NAME: TEXT", the usage lines that open `help` and how to see the rest, on stderr;
// returns the bad-usage status.
int BadUsage(const char* name, const std::string& text, const char* help);
