/*
 * Starts a program in a forked child with its streams sent to files, waits for it, then reads the
 * files back. RunCli is RunProgram with the program fixed.
 */
#include "CliRun.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace

const std::string& CliProgramPath()
{
    static const std::string path = TARNQUIL_CLI_PROGRAM;
    return path;
}

CliResult RunCli(const std::vector<std::string>& args, const std::string& workingDir,
                 const std::string& captureDir)
{
    return RunProgram(CliProgramPath(), args, workingDir, captureDir);
}

CliResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& workingDir, const std::string& captureDir)
{
    const std::string outPath = captureDir + "/stdout";
    const std::string errPath = captureDir + "/stderr";
    // Points into `program` and `args` without copying, and ends with the null that execv needs.
    // Built before the fork, so the child has nothing to allocate.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    const pid_t child = ::fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // chdir comes after the opens, so a relative captureDir is still resolved from the
        // parent's folder. _exit skips the exit handlers and stream buffers copied from the
        // parent; 127 reports a failed setup or start.
        if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 ||
            ::dup2(err, 2) < 0 || ::chdir(workingDir.c_str()) != 0)
            ::_exit(127);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    // A signal can interrupt the wait, so ask again.
    while (::waitpid(child, &status, 0) < 0) {
    }
    CliResult result;
    // A child killed by a signal has no exit status: signal 11 is returned as 139.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = ReadAll(outPath);
    result.outBytes = result.out;
    result.err = ReadAll(errPath);
    return result;
}
