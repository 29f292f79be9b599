#pragma once

#include "engine/ArchiveStack.h"
#include "engine/CopyContent.h"

#include <string>
#include <vector>

// What resolve and conflicts print about a name's copies, in text and in JSON.

// How each copy compares with the winner (the first): Same for the winner itself.
struct CopyVerdicts
{
    std::vector<StackCopy> copies;
    std::vector<CopyComparison> verdicts;
    bool differs = false;  // some copy differs from the winner or could not be read
};

// Compares every shadowed copy of `name` with its winner as `view` shows them (sizes first,
// then bytes); a copy whose bytes cannot be read is reported on stderr and counts as differing.
void CompareCopies(const CArchiveStack& stack, size_t name, CopyView view, CopyVerdicts& verdicts);

// "NAME" and then a line per copy: "  wins     LAYER: entry N, S bytes", then "same" or
// "differs" (or "unread") for each shadowed copy, with its own stored name when it is written
// otherwise.
void PrintCopiesText(const CArchiveStack& stack, const CopyVerdicts& verdicts);

// "\"layer\": PATH, \"layer_index\": L, \"index\": I, \"name\": NAME, \"size\": S": where a
// copy lies, as the members of a JSON object.
std::string CopyJsonFields(const CArchiveStack& stack, StackCopy copy);

// {"name": NAME, "identical": B, "copies": [{"layer": PATH, "layer_index": L, "index": I,
//  "name": NAME, "size": S, "wins": B, "same_bytes": B or null}, ...]}
std::string CopiesJson(const CArchiveStack& stack, const CopyVerdicts& verdicts);

// "\"layers\": [{\"index\": L, \"path\": PATH, \"kind\": \"archive\" or \"folder\",
//  \"readable\": B}, ...]"
std::string LayersJson(const CArchiveStack& stack);
