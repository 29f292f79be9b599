// The file limit: the least a program must do to write an archive's entries out as files under
// this platform. Maps the archive and, per entry, creates OUTDIR\name, writes its bytes from
// the view in one call and closes it. The folders must exist already.
// Prints one JSON line: files written, failures, milliseconds.
#include "BareArchiveView.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: FileWriteLimit ARCHIVE OUTDIR\n");
        return 2;
    }
    limits::Stopwatch clock;
    limits::BareArchiveView archive(argv[1]);
    if (!archive.IsValid()) {
        std::fprintf(stderr, "cannot map %s\n", argv[1]);
        return 1;
    }
    const std::string folder = argv[2];
    unsigned written = 0;
    unsigned failed = 0;
    std::string path;
    archive.ForEachEntry([&](uint32_t offset, uint32_t size, const char* name) {
        path.assign(folder).append("\\").append(name);
        HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD done = 0;
        if (file == INVALID_HANDLE_VALUE) {
            ++failed;
            return;
        }
        if (WriteFile(file, archive.Base() + offset, size, &done, nullptr) && done == size)
            ++written;
        else
            ++failed;
        CloseHandle(file);
    });
    const double ms = clock.Milliseconds();
    std::printf("{\"files\": %u, \"failed\": %u, \"ms\": %.3f}\n", written, failed, ms);
    return failed == 0 ? 0 : 1;
}
