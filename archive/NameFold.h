#pragma once

// A name byte as a game of the family looks names up: '/' as '\', 'A'..'Z' as 'a'..'z', every
// other byte as it is. The stack (engine/GameName.h) and an edit asked to compare names as
// the game does (EditPlan.h) fold with this one function.
inline char FoldNameByte(char c)
{
    if (c == '/')
        return '\\';
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
