#include "cli/CommandLine.h"

#include "cli/ExitStatus.h"
#include "cli/Messages.h"

#include <cstdio>

std::string ParsedArguments::Value(const std::string& longName) const
{
    const auto found = options.find(longName);
    return found == options.end() ? std::string() : found->second;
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
        parsed.values[option->longName].push_back(value);
    }
    return true;
}

int BadUsage(const char* name, const std::string& text, const char* help)
{
    cli::PrintError(std::string(name) + ": " + text);
    std::fputs(help, stderr);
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
