// Runs the built tarnquil-cli as a user would: a separate process with its own arguments and
// working folder, its stdout and stderr captured and its exit status returned.
#pragma once

#include <string>
#include <vector>

struct CliResult
{
    int status = -1;
    std::string out;     // with "\r\n" read back as "\n" on Windows, as a text stream is
    std::string err;
    std::string outBytes;  // stdout byte for byte, for output that is a file's bytes
};

// The program under test, as a path this platform can start.
const std::string& CliProgramPath();

// Runs tarnquil-cli with `args` in `workingDir`; `captureDir` receives the two capture files.
CliResult RunCli(const std::vector<std::string>& args, const std::string& workingDir,
                 const std::string& captureDir);

#ifndef _WIN32
// The same for any program, such as one that starts tarnquil-cli in a changed environment.
CliResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& workingDir, const std::string& captureDir);
#endif
