#pragma once

#include "cli/CommandLine.h"
#include "engine/ArchiveStack.h"

#include <string>
#include <vector>

// The stack options that list, extract, resolve and conflicts share: --layer, --game, --base
// and --order, their help text, and the stack they name opened.

extern const char kStackOptionsHelp[];
// How diff and patch name their two sides.
extern const char kSideOptionsHelp[];

// `known` with the stack options added.
std::vector<KnownOption> WithStackOptions(std::vector<KnownOption> known);

// `prefix` names one side of diff and patch: "old-" for --old-layer, --old-game, --old-base
// and --old-order; "new-" likewise.
bool HasStackOptions(const ParsedArguments& parsed, const std::string& prefix = std::string());

// `known` with the stack options of both sides of diff and patch, "old-" and "new-".
std::vector<KnownOption> WithSideStackOptions(std::vector<KnownOption> known);

// Opens both sides of diff or patch: each the stack its options ("old-", "new-") name, or,
// without them, the next operand (an archive or folder) as a stack of one layer. False after
// reporting bad usage (too many or too few operands) or a side with no readable layer;
// `allRead` is cleared when some layer could not be read.
bool OpenSidesOrReport(const char* command, const char* help, const ParsedArguments& parsed,
                       CArchiveStack& oldStack, CArchiveStack& newStack, bool& allRead);

// Opens the stack: each --layer, then each of `layers` (both highest first), then the layers
// of --game and --base. Each layer that cannot be read is reported and `allRead` cleared; bad
// usage (no layer, --base without --game, an unknown --order) or a stack with no readable
// layer is reported and false comes back, for the bad-usage status.
bool OpenStackOrReport(const char* command, const char* help, const ParsedArguments& parsed,
                       const std::vector<std::string>& layers, CArchiveStack& stack, bool& allRead,
                       const std::string& prefix = std::string());
