#include "cli/StackReport.h"

#include "cli/JsonText.h"
#include "cli/Messages.h"
#include "engine/EntryText.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

void CompareCopies(const CArchiveStack& stack, size_t name, CopyView view, CopyVerdicts& verdicts)
{
    stack.Copies(name, verdicts.copies);
    verdicts.verdicts.assign(verdicts.copies.size(), CopyComparison::Same);
    verdicts.differs = false;
    for (size_t i = 1; i < verdicts.copies.size(); ++i) {
        std::string problem;
        verdicts.verdicts[i] = CompareViewed(stack, verdicts.copies[0], verdicts.copies[i], view, problem);
        if (verdicts.verdicts[i] == CopyComparison::Unreadable)
            cli::PrintError(problem);
        if (verdicts.verdicts[i] != CopyComparison::Same)
            verdicts.differs = true;
    }
}

namespace {

const char* VerdictWord(size_t copy, CopyComparison verdict)
{
    if (copy == 0)
        return "wins";
    switch (verdict) {
    case CopyComparison::Same:
        return "same";
    case CopyComparison::Differs:
        return "differs";
    case CopyComparison::Unreadable:
        break;
    }
    return "unread";
}

}  // namespace

void PrintCopiesText(const CArchiveStack& stack, const CopyVerdicts& verdicts)
{
    const char* winnerName = stack.NameOf(verdicts.copies[0]);
    std::printf("%s\n", winnerName);
    for (size_t i = 0; i < verdicts.copies.size(); ++i) {
        const StackCopy copy = verdicts.copies[i];
        const char* name = stack.NameOf(copy);
        std::printf("  %-8s %s: entry %" PRIu32 ", %" PRIu64 " bytes", VerdictWord(i, verdicts.verdicts[i]),
                    stack.Layer(copy.layer).path.c_str(), copy.entry, stack.SizeOf(copy));
        if (std::strcmp(name, winnerName) != 0)
            std::printf(", as \"%s\"", PrintableName(name).c_str());
        std::printf("\n");
    }
}

std::string CopyJsonFields(const CArchiveStack& stack, StackCopy copy)
{
    return "\"layer\": " + JsonString(stack.Layer(copy.layer).path) +
           ", \"layer_index\": " + std::to_string(copy.layer) +
           ", \"index\": " + std::to_string(copy.entry) +
           ", \"name\": " + JsonString(stack.NameOf(copy)) +
           ", \"size\": " + std::to_string(stack.SizeOf(copy));
}

std::string CopiesJson(const CArchiveStack& stack, const CopyVerdicts& verdicts)
{
    std::string json = "{\"name\": " + JsonString(stack.NameOf(verdicts.copies[0])) +
                       ", \"identical\": " + (verdicts.differs ? "false" : "true") + ", \"copies\": [";
    for (size_t i = 0; i < verdicts.copies.size(); ++i) {
        const StackCopy copy = verdicts.copies[i];
        const char* same = i == 0 ? "null"
                           : verdicts.verdicts[i] == CopyComparison::Same    ? "true"
                           : verdicts.verdicts[i] == CopyComparison::Differs ? "false"
                                                                             : "null";
        json += std::string(i == 0 ? "" : ", ") + "{" + CopyJsonFields(stack, copy) +
                ", \"wins\": " + (i == 0 ? "true" : "false") + ", \"same_bytes\": " + same + "}";
    }
    return json + "]}";
}

std::string LayersJson(const CArchiveStack& stack)
{
    std::string json = "\"layers\": [";
    for (size_t i = 0; i < stack.LayerCount(); ++i) {
        const StackLayer& layer = stack.Layer(i);
        json += std::string(i == 0 ? "" : ", ") + "{\"index\": " + std::to_string(i) +
                ", \"path\": " + JsonString(layer.path) + ", \"kind\": \"" +
                (layer.kind == LayerKind::Archive ? "archive" : "folder") +
                "\", \"readable\": " + (layer.readable ? "true" : "false") + "}";
    }
    return json + "]";
}
