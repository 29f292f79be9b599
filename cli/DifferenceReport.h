#pragma once

#include "engine/CompareStacks.h"

#include <string>

// What diff and patch print about one difference between two stacks, in text and in JSON.

// "changed  NAME  S1 -> S2 bytes, H1 -> H2", "added    NAME  S bytes",
// "removed  NAME  S bytes", "renamed  OLD -> NEW  S bytes, H": names as stored, printable.
std::string DifferenceText(const CArchiveStack& oldStack, const CArchiveStack& newStack,
                           const StackDifference& difference);

// {"kind": K, "name": NAME, "old": {COPY, "hash": H} or null, "new": {...} or null}; NAME is the
// new side's when it has one, H sixteen hexadecimal digits or null when not computed.
std::string DifferenceJson(const CArchiveStack& oldStack, const CArchiveStack& newStack,
                           const StackDifference& difference);

const char* DifferenceKindName(DifferenceKind kind);

// Sixteen lower-case hexadecimal digits.
std::string HashText(uint64_t hash);
