#include "cli/DifferenceReport.h"

#include "cli/JsonText.h"
#include "cli/StackReport.h"
#include "engine/EntryText.h"

namespace {

bool Hashed(DifferenceKind kind)
{
    return kind == DifferenceKind::Changed || kind == DifferenceKind::Renamed;
}

std::string SideJson(const CArchiveStack& stack, StackCopy copy, bool hashed, uint64_t hash)
{
    return "{" + CopyJsonFields(stack, copy) +
           ", \"hash\": " + (hashed ? "\"" + HashText(hash) + "\"" : std::string("null")) + "}";
}

}  // namespace

const char* DifferenceKindName(DifferenceKind kind)
{
    switch (kind) {
    case DifferenceKind::Added: return "added";
    case DifferenceKind::Removed: return "removed";
    case DifferenceKind::Changed: return "changed";
    case DifferenceKind::Renamed: return "renamed";
    }
    return "?";
}

std::string HashText(uint64_t hash)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text(16, '0');
    for (int i = 15; i >= 0; --i, hash >>= 4)
        text[static_cast<size_t>(i)] = kDigits[hash & 15];
    return text;
}

std::string DifferenceText(const CArchiveStack& oldStack, const CArchiveStack& newStack,
                           const StackDifference& difference)
{
    std::string text = DifferenceKindName(difference.kind);
    text.resize(9, ' ');
    switch (difference.kind) {
    case DifferenceKind::Added:
        return text + PrintableName(newStack.NameOf(difference.newCopy)) + "  " +
               std::to_string(difference.newSize) + " bytes";
    case DifferenceKind::Removed:
        return text + PrintableName(oldStack.NameOf(difference.oldCopy)) + "  " +
               std::to_string(difference.oldSize) + " bytes";
    case DifferenceKind::Changed:
        return text + PrintableName(newStack.NameOf(difference.newCopy)) + "  " +
               std::to_string(difference.oldSize) + " -> " + std::to_string(difference.newSize) + " bytes, " +
               HashText(difference.oldHash) + " -> " + HashText(difference.newHash);
    case DifferenceKind::Renamed:
        return text + PrintableName(oldStack.NameOf(difference.oldCopy)) + " -> " +
               PrintableName(newStack.NameOf(difference.newCopy)) + "  " +
               std::to_string(difference.newSize) + " bytes, " + HashText(difference.newHash);
    }
    return text;
}

std::string DifferenceJson(const CArchiveStack& oldStack, const CArchiveStack& newStack,
                           const StackDifference& difference)
{
    const bool hashed = Hashed(difference.kind);
    const std::string name = difference.HasNew() ? newStack.NameOf(difference.newCopy)
                                                 : oldStack.NameOf(difference.oldCopy);
    return std::string("{\"kind\": \"") + DifferenceKindName(difference.kind) +
           "\", \"name\": " + JsonString(name) + ", \"old\": " +
           (difference.HasOld() ? SideJson(oldStack, difference.oldCopy, hashed, difference.oldHash)
                                : std::string("null")) +
           ", \"new\": " +
           (difference.HasNew() ? SideJson(newStack, difference.newCopy, hashed, difference.newHash)
                                : std::string("null")) +
           "}";
}
