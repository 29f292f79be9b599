#pragma once

#include "archive/IndexReader.h"

#include <string>
#include <vector>

// One function per subcommand: the arguments after the subcommand's name in, the exit
// status out (ExitStatus.h).
int RunList(const std::vector<std::string>& args);
int RunExtract(const std::vector<std::string>& args);
int RunCreate(const std::vector<std::string>& args);
int RunVerify(const std::vector<std::string>& args);
int RunInfo(const std::vector<std::string>& args);
int RunAdd(const std::vector<std::string>& args);
int RunDelete(const std::vector<std::string>& args);
int RunRename(const std::vector<std::string>& args);
int RunCompact(const std::vector<std::string>& args);
int RunMount(const std::vector<std::string>& args);
int RunUnmount(const std::vector<std::string>& args);
int RunResolve(const std::vector<std::string>& args);
int RunConflicts(const std::vector<std::string>& args);
int RunGrep(const std::vector<std::string>& args);
int RunDiff(const std::vector<std::string>& args);
int RunPatch(const std::vector<std::string>& args);
int RunLint(const std::vector<std::string>& args);

// The value of --format: "bigf" or "big4" (either case); false for anything else.
bool ParseFormatOption(const std::string& value, ArchiveFormat& format);
