#include "cli/CommandLine.h"

#include "cli/ExitStatus.h"
#include "cli/Messages.h"

#include <cstdio>
#include <cstring>

std::string ParsedArguments::Value(const std::string& longName) const
{
    const auto found = options.find(longName);
    return found == options.end() ? std::string() : found->second;
}

std::vector<std::string> ParsedArguments::Values(const std::string& longName) const
{
    const auto found = repeated.find(longName);
    return found == repeated.end() ? std::vector<std::string>() : found->second;
}

namespace {

const KnownOption* FindLong(const std::vector<KnownOption>& known, const std::string& name)
{
    for (const KnownOption& option : known)
        if (name == option.longName)
            return &option;
    return nullptr;
}

const KnownOption* FindShort(const std::vector<KnownOption>& known, char name)
{
    for (const KnownOption& option : known)
        if (option.shortName != 0 && option.shortName == name)
            return &option;
    return nullptr;
}

}  // namespace

bool ParseArguments(const std::vector<std::string>& args, const std::vector<KnownOption>& known,
                    ParsedArguments& parsed, std::string& error)
{
    parsed = ParsedArguments();
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            parsed.operands.push_back(arg);  // "-" alone is an operand too
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "-h" || arg == "--help") {
            parsed.help = true;
            continue;
        }

        const KnownOption* option = nullptr;
        std::string value;
        bool hasInlineValue = false;
        if (arg[1] == '-') {
            std::string name = arg.substr(2);
            const size_t equals = name.find('=');
            if (equals != std::string::npos) {
                value = name.substr(equals + 1);
                name.resize(equals);
                hasInlineValue = true;
            }
            option = FindLong(known, name);
            if (!option) {
                error = "unknown option --" + name;
                return false;
            }
            if (hasInlineValue && !option->takesValue) {
                error = "option --" + name + " takes no value";
                return false;
            }
        } else {
            option = FindShort(known, arg[1]);
            if (!option) {
                error = std::string("unknown option -") + arg[1];
                return false;
            }
            if (arg.size() > 2) {
                if (!option->takesValue) {
                    error = "unknown option " + arg + " (one option per argument)";
                    return false;
                }
                value = arg.substr(2);
                hasInlineValue = true;
            }
        }

        if (option->takesValue && !hasInlineValue) {
            if (i + 1 >= args.size()) {
                error = std::string("option --") + option->longName + " needs a value";
                return false;
            }
            value = args[++i];
        }
        parsed.options[option->longName] = value;
        parsed.repeated[option->longName].push_back(value);
    }
    return true;
}

int BadUsage(const char* name, const std::string& text, const char* help)
{
    cli::PrintError(std::string(name) + ": " + text);
    // The usage lines (up to the help's first empty line), and where the rest is.
    const char* end = std::strstr(help, "\n\n");
    std::fwrite(help, 1, end ? static_cast<size_t>(end - help) + 1 : std::strlen(help), stderr);
    std::fprintf(stderr, "Try 'tarnquil-cli %s --help' for more.\n", name);
    return kExitBadUsage;
}

bool ParseSubcommand(const char* name, const std::vector<std::string>& args,
                     const std::vector<KnownOption>& known, const char* help,
                     ParsedArguments& parsed, int& status)
{
    std::string error;
    if (!ParseArguments(args, known, parsed, error)) {
        status = BadUsage(name, error, help);
        return false;
    }
    if (parsed.help) {
        std::fputs(help, stdout);
        status = kExitOk;
        return false;
    }
    return true;
}
