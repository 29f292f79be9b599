// create ARCHIVE PATH...: packs files and folders into a new "BIGF" archive.
//
// Names are relative to each given folder (a file given by itself is stored under its own
// name), with '\' between components, sorted by their bytes. The archive is written to a new
// file beside the target and renamed over it only once every byte is in, so a failure leaves
// nothing behind and an existing archive stays as it was.

#include "archive/ArchiveWriter.h"
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/EntryNameRules.h"
#include "cli/ExitStatus.h"
#include "cli/FileSystem.h"
#include "cli/Messages.h"
#include "cli/ProgressBar.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const char kHelp[] =
    "Usage: tarnquil-cli create ARCHIVE PATH...\n"
    "\n"
    "Packs each file PATH under its own name, and everything below each folder PATH\n"
    "under names relative to that folder (components joined with '\\'), into a new\n"
    "\"BIGF\" archive that the window program opens. Entries are sorted by the bytes\n"
    "of their names; an existing ARCHIVE is replaced, and is never packed into\n"
    "itself.\n"
    "\n"
    "Refused, with nothing written: names that extract would skip (\"..\", device\n"
    "names such as aux.c, ':' ...), file names holding a '\\', the same name twice,\n"
    "and an archive that would reach 4 GiB. Symbolic links to files are packed as\n"
    "their files; links to folders and special files are left out with a note.\n"
    "Empty folders cannot be stored.\n"
    "\n"
    "Exit status: 0 created; 2 bad usage, or the archive could not be made (nothing\n"
    "is left behind).\n";

struct SourceFile
{
    std::string name;  // as stored
    std::string path;  // where to read it
    uint64_t size;
};

struct Collector
{
    cli::PathInfo target;
    std::vector<SourceFile> files;
    bool failed = false;

    bool IsTarget(const cli::PathInfo& info) const
    {
        return target.kind == cli::PathKind::File && info.volume == target.volume &&
               info.fileId == target.fileId;
    }

    void Fail(const std::string& text)
    {
        cli::PrintError("create: " + text);
        failed = true;
    }

    // `leaf` is the file's own name, the last part of `name`.
    void AddFile(const std::string& name, const std::string& leaf, const std::string& path,
                 const cli::PathInfo& info)
    {
        if (IsTarget(info))
            return;
#ifndef _WIN32
        // On Linux a '\' is part of a file's name, but in the archive it separates folders.
        if (leaf.find('\\') != std::string::npos) {
            Fail(path + ": '\\' in a file name (the archive's folder separator)");
            return;
        }
#else
        (void)leaf;
#endif
        const std::string refusal = EntryNameRefusal(name.c_str());
        if (!refusal.empty()) {
            Fail(path + ": name \"" + cli::PrintableName(name) + "\" refused: " + refusal);
            return;
        }
        files.push_back({name, path, info.size});
    }

    void Walk(const std::string& folder, const std::string& prefix)
    {
        std::vector<std::string> names;
        std::string error;
        if (!cli::ListFolder(folder, names, error)) {
            Fail(folder + ": cannot read the folder: " + error);
            return;
        }
        for (const std::string& leaf : names) {
            const std::string path = cli::JoinPath(folder, leaf);
            const std::string name = prefix.empty() ? leaf : prefix + "\\" + leaf;
            cli::PathInfo info;
            if (!cli::QueryPath(path, info, error)) {
                Fail(path + ": " + error);
                continue;
            }
            if (info.kind == cli::PathKind::Folder) {
                if (info.isLink)
                    cli::PrintError("create: " + path + ": link to a folder, left out");
#ifndef _WIN32
                else if (leaf.find('\\') != std::string::npos)
                    Fail(path + ": '\\' in a folder name (the archive's folder separator)");
#endif
                else
                    Walk(path, name);
            } else if (info.kind == cli::PathKind::File) {
                AddFile(name, leaf, path, info);
            } else {
                cli::PrintError("create: " + path + ": not a regular file, left out");
            }
        }
    }
};

bool IsPathSeparator(char c)
{
#ifdef _WIN32
    return c == '\\' || c == '/';
#else
    return c == '/';
#endif
}

std::string LastComponent(std::string path)
{
    while (path.size() > 1 && IsPathSeparator(path.back()))
        path.pop_back();
    size_t start = path.size();
    while (start > 0 && !IsPathSeparator(path[start - 1]) && path[start - 1] != ':')
        --start;
    return path.substr(start);
}

}  // namespace

int RunCreate(const std::vector<std::string>& args)
{
    ParsedArguments parsed;
    std::string error;
    if (!ParseArguments(args, {}, parsed, error)) {
        cli::PrintError("create: " + error);
        std::fputs(kHelp, stderr);
        return kExitBadUsage;
    }
    if (parsed.help) {
        std::fputs(kHelp, stdout);
        return kExitOk;
    }
    if (parsed.operands.size() < 2) {
        cli::PrintError("create: expects an ARCHIVE and at least one PATH");
        std::fputs(kHelp, stderr);
        return kExitBadUsage;
    }
    const std::string& target = parsed.operands[0];

    Collector collector;
    if (!cli::QueryPath(target, collector.target, error)) {
        cli::PrintError("create: " + target + ": " + error);
        return kExitBadUsage;
    }
    if (collector.target.kind != cli::PathKind::Missing &&
        collector.target.kind != cli::PathKind::File) {
        cli::PrintError("create: " + target + ": exists and is not a file");
        return kExitBadUsage;
    }

    for (size_t i = 1; i < parsed.operands.size(); ++i) {
        const std::string& source = parsed.operands[i];
        cli::PathInfo info;
        if (!cli::QueryPath(source, info, error)) {
            collector.Fail(source + ": " + error);
        } else if (info.kind == cli::PathKind::Missing) {
            collector.Fail(source + ": no such file or folder");
        } else if (info.kind == cli::PathKind::Folder) {
            collector.Walk(source, "");
        } else if (info.kind == cli::PathKind::File) {
            if (collector.IsTarget(info))
                collector.Fail(source + ": is the archive being created");
            else
            {
                const std::string leaf = LastComponent(source);
                collector.AddFile(leaf, leaf, source, info);
            }
        } else {
            collector.Fail(source + ": not a regular file or folder");
        }
    }

    std::vector<SourceFile>& files = collector.files;
    std::sort(files.begin(), files.end(),
              [](const SourceFile& a, const SourceFile& b) { return a.name < b.name; });
    for (size_t i = 1; i < files.size(); ++i) {
        if (files[i].name == files[i - 1].name)
            collector.Fail("name \"" + cli::PrintableName(files[i].name) + "\" twice: " +
                           files[i - 1].path + " and " + files[i].path);
    }
    if (collector.failed) {
        cli::PrintError("create: " + target + ": not written");
        return kExitBadUsage;
    }

    std::vector<PlannedEntry> planned;
    planned.reserve(files.size());
    uint64_t totalData = 0;
    for (const SourceFile& file : files) {
        planned.push_back({file.name, file.size});
        totalData += file.size;
    }
    ArchivePlan plan;
    if (!PlanArchive(planned, plan)) {
        cli::PrintError("create: " + target + ": would be " + std::to_string(plan.totalSize) +
                        " bytes, and archives stop short of 4 GiB (4294967296 bytes); not written");
        return kExitBadUsage;
    }

    // A new file beside the target, so the final rename stays on one volume.
    std::string temporary;
    cli::COutputFile out;
    for (int attempt = 0;; ++attempt) {
        temporary = target + ".tmp" + std::to_string(attempt);
        if (out.CreateNew(temporary, error))
            break;
        cli::PathInfo existing;
        std::string ignored;
        if (attempt >= 100 || !cli::QueryPath(temporary, existing, ignored) ||
            existing.kind == cli::PathKind::Missing) {
            cli::PrintError("create: " + temporary + ": cannot create: " + error);
            return kExitBadUsage;
        }
    }

    bool written = out.Write(plan.headerAndIndex.data(), plan.headerAndIndex.size(), error);
    if (!written)
        error = temporary + ": " + error;
    CProgressBar bar(totalData, files.size(), cli::StderrIsTerminal());
    cli::SetProgressBarForMessages(&bar);
    for (size_t i = 0; written && i < files.size(); ++i) {
        if (!out.AppendFile(files[i].path, files[i].size, error)) {
            error = files[i].path + ": " + error;
            written = false;
        }
        bar.Advance(files[i].size, 1);
    }
    bar.Clear();
    cli::SetProgressBarForMessages(nullptr);
    if (written && !out.Close(error)) {
        error = temporary + ": " + error;
        written = false;
    }
    if (written && !cli::MoveOverFile(temporary, target, error)) {
        error = target + ": cannot rename " + temporary + " to it: " + error;
        written = false;
    }
    if (!written) {
        std::string ignored;
        out.Close(ignored);
        cli::RemoveFileQuietly(temporary);
        cli::PrintError("create: " + error + "; " + target + " not written");
        return kExitBadUsage;
    }
    return kExitOk;
}
