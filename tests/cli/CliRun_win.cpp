/*
 * Starts the program with its standard streams on inheritable file handles, waits up to a limit
 * and reads the captured files back. Arguments are joined into one command line, quoted so that
 * the program splits it into the same arguments. Handle objects close what was opened on each way
 * out, including the throws.
 */
#include "CliRun.h"

#include "StartProcess.h"
#include "WaitScale.h"

#include <windows.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

std::string ReadBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The console streams are text streams on Windows: "\r\n" reads back as "\n" here, so the
// tests compare the same texts on both platforms.
std::string ReadAll(const std::string& path)
{
    const std::string raw = ReadBytes(path);
    std::string text;
    text.reserve(raw.size());
    // Drops a '\r' only when '\n' follows, so a lone one stays: "a\r\r\nb" becomes "a\r\nb".
    for (size_t i = 0; i < raw.size(); ++i)
        if (!(raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n'))
            text += raw[i];
    return text;
}

// One argument as the C runtime's command-line parser reads it back: in quotes, with the
// backslashes before a quote doubled.
std::string Quote(const std::string& arg)
{
    std::string out = "\"";
    // Backslashes are held back until the next character shows whether they need doubling.
    size_t backslashes = 0;
    for (const char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            // One backslash before a quote becomes three: two for itself and one to escape the
            // quote.
            out.append(backslashes * 2 + 1, '\\');
        } else {
            // Before any other character they are literal, so C:\x stays as it is.
            out.append(backslashes, '\\');
        }
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, '\\');
    out += '"';
    return out;
}

// Owns one handle and closes it once, which is why it can't be copied.
class Handle
{
public:
    explicit Handle(HANDLE handle) : m_handle(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle()
    {
        // CreateFileA reports failure as INVALID_HANDLE_VALUE, other calls as null; neither may be
        // closed.
        if (m_handle && m_handle != INVALID_HANDLE_VALUE)
            ::CloseHandle(m_handle);
    }
    HANDLE Get() const { return m_handle; }

private:
    HANDLE m_handle;
};

// The caller must close the result. The TRUE lets the child inherit the handle, and the sharing
// flags let the capture files be read while `out` and `err` are still open.
HANDLE OpenInheritable(const std::string& path, DWORD access, DWORD disposition)
{
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE file = ::CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot open " + path);
    return file;
}

// Unix paths from the build reach Windows programs under Wine through drive Z:.
std::string ToWindowsPath(std::string path)
{
    if (!path.empty() && path[0] == '/')
        path = "Z:" + path;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

}  // namespace

const std::string& CliProgramPath()
{
    static const std::string path = ToWindowsPath(TARNQUIL_CLI_PROGRAM);
    return path;
}

CliResult RunCli(const std::vector<std::string>& args, const std::string& workingDir,
                 const std::string& captureDir)
{
    const std::string outPath = captureDir + "\\stdout";
    const std::string errPath = captureDir + "\\stderr";
    std::string commandLine = Quote(CliProgramPath());
    for (const std::string& arg : args)
        commandLine += " " + Quote(arg);
    {
        // Reading from NUL ends at once, so a program that asks for input doesn't hang.
        Handle in(OpenInheritable("NUL", GENERIC_READ, OPEN_EXISTING));
        Handle out(OpenInheritable(outPath, GENERIC_WRITE, CREATE_ALWAYS));
        Handle err(OpenInheritable(errPath, GENERIC_WRITE, CREATE_ALWAYS));

        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        // Without this flag the three handles below are ignored.
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = in.Get();
        startup.hStdOutput = out.Get();
        startup.hStdError = err.Get();
        PROCESS_INFORMATION process = {};
        // The command line is passed as a writable buffer, so a copy goes in and commandLine stays
        // whole for the messages.
        std::string mutableLine = commandLine;
        if (!StartProcessPatiently(CliProgramPath().c_str(), &mutableLine[0], TRUE, CREATE_NO_WINDOW,
                                   workingDir.c_str(), &startup, &process))
            throw std::runtime_error("cannot start " + commandLine);
        Handle thread(process.hThread);
        Handle child(process.hProcess);
        // 120000 ms, two minutes, before scaling.
        const DWORD limitMs = test_waits::Scaled(120000);
        if (::WaitForSingleObject(child.Get(), limitMs) != WAIT_OBJECT_0) {
            ::TerminateProcess(child.Get(), 255);
            throw std::runtime_error("still running after " + std::to_string(limitMs / 1000) +
                                     " s: " + commandLine);
        }
        DWORD code = 0;
        ::GetExitCodeProcess(child.Get(), &code);
        CliResult result;
        // A crash code turns negative as an int: 0xC0000005 becomes -1073741819.
        result.status = static_cast<int>(code);
        result.out = ReadAll(outPath);
        result.outBytes = ReadBytes(outPath);
        result.err = ReadAll(errPath);
        return result;
    }
}
