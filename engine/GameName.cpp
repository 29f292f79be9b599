#include "engine/GameName.h"

#include "engine/PatternMatch.h"

uint32_t GameNameHash(const char* name)
{
    // FNV-1a: one multiply a byte, and good enough spread for names that share long prefixes.
    uint32_t hash = 2166136261u;
    for (const char* p = name; *p != '\0'; ++p) {
        hash ^= static_cast<unsigned char>(FoldNameByte(*p));
        hash *= 16777619u;
    }
    return hash;
}

bool SameGameName(const char* a, const char* b)
{
    return CompareGameNames(a, b) == 0;
}

int CompareGameNames(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        const unsigned char ca = static_cast<unsigned char>(FoldNameByte(*a));
        const unsigned char cb = static_cast<unsigned char>(FoldNameByte(*b));
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == '\0')
            return 0;
    }
}

std::string FoldedGameName(const std::string& name)
{
    std::string folded(name);
    for (char& c : folded)
        c = FoldNameByte(c);
    return folded;
}

bool MatchesGamePattern(const std::string& foldedPattern, const char* name, std::string& scratch)
{
    scratch.assign(name);
    for (char& c : scratch)
        c = FoldNameByte(c);
    return MatchesPattern(foldedPattern.c_str(), scratch.c_str());
}
