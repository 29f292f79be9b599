#pragma once

#include "cli/CommandLine.h"
#include "engine/ArchiveStack.h"

#include <string>
#include <vector>

// The stack options that list, extract, resolve and conflicts share: --layer, --game, --base
// and --order, their help text, and the stack they name opened.

extern const char kStackOptionsHelp[];

// `known` with the stack options added.
std::vector<KnownOption> WithStackOptions(std::vector<KnownOption> known);

bool HasStackOptions(const ParsedArguments& parsed);

// Opens the stack: each --layer, then each of `layers` (both highest first), then the layers
// of --game and --base. Each layer that cannot be read is reported and `allRead` cleared; bad
// usage (no layer, --base without --game, an unknown --order) or a stack with no readable
// layer is reported and false comes back, for the bad-usage status.
bool OpenStackOrReport(const char* command, const char* help, const ParsedArguments& parsed,
                       const std::vector<std::string>& layers, CArchiveStack& stack, bool& allRead);
