#pragma once

#include "archive/NameFold.h"

#include <cstdint>
#include <string>

// How a game of the family looks a name up among its archives and loose files: '\' and '/'
// are one separator and ASCII letters are one whatever their case; every other byte compares
// as it is. Every part of a stack (its lookup, its patterns, the order of a game folder's
// archives) compares names this way, so two names that are one here are one copy each of the
// same file, whichever layer holds it.

// A hash of the folded bytes of a NUL-terminated name.
uint32_t GameNameHash(const char* name);

// True when the two NUL-terminated names are one name to the game.
bool SameGameName(const char* a, const char* b);

// <0, 0, >0 as `a` sorts before, with or after `b`: folded bytes compared as unsigned.
int CompareGameNames(const char* a, const char* b);

// `name` with every byte folded.
std::string FoldedGameName(const std::string& name);

// True when `name` matches the shell-style `foldedPattern` (PatternMatch.h, already folded by
// FoldedGameName) with letter case left out; `scratch` holds the folded name, so that a loop
// over many names allocates once.
bool MatchesGamePattern(const std::string& foldedPattern, const char* name, std::string& scratch);
