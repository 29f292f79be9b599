#include "cli/CommandLine.h"

std::string ParsedArguments::Value(const std::string& longName) const
{
    const auto found = options.find(longName);
    return found == options.end() ? std::string() : found->second;
}

namespace {

const OptionSpec* FindLong(const std::vector<OptionSpec>& specs, const std::string& name)
{
    for (const OptionSpec& spec : specs)
        if (name == spec.longName)
            return &spec;
    return nullptr;
}

const OptionSpec* FindShort(const std::vector<OptionSpec>& specs, char name)
{
    for (const OptionSpec& spec : specs)
        if (spec.shortName != 0 && spec.shortName == name)
            return &spec;
    return nullptr;
}

}  // namespace

bool ParseArguments(const std::vector<std::string>& args, const std::vector<OptionSpec>& specs,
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

        const OptionSpec* spec = nullptr;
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
            spec = FindLong(specs, name);
            if (!spec) {
                error = "unknown option --" + name;
                return false;
            }
            if (hasInlineValue && !spec->takesValue) {
                error = "option --" + name + " takes no value";
                return false;
            }
        } else {
            spec = FindShort(specs, arg[1]);
            if (!spec) {
                error = std::string("unknown option -") + arg[1];
                return false;
            }
            if (arg.size() > 2) {
                if (!spec->takesValue) {
                    error = "unknown option " + arg + " (one option per argument)";
                    return false;
                }
                value = arg.substr(2);
                hasInlineValue = true;
            }
        }

        if (spec->takesValue && !hasInlineValue) {
            if (i + 1 >= args.size()) {
                error = std::string("option --") + spec->longName + " needs a value";
                return false;
            }
            value = args[++i];
        }
        parsed.options[spec->longName] = value;
    }
    return true;
}
