#pragma once

#include <string>
#include <vector>

// One function per subcommand: the arguments after the subcommand's name in, the exit
// status out (ExitStatus.h).
int RunList(const std::vector<std::string>& args);
int RunExtract(const std::vector<std::string>& args);
int RunCreate(const std::vector<std::string>& args);
int RunVerify(const std::vector<std::string>& args);
