#pragma once

#include <cstdint>
#include <string>

// The engine's words for entries, the same in every front end's messages.

// Name bytes as they may go to a terminal or a window: control bytes and '"' escaped as \xNN,
// the rest (bytes of 128 and above included) unchanged.
std::string PrintableName(const std::string& name);

// "entry N "NAME"": which entry a message is about.
std::string EntryLabel(int64_t index, const std::string& name);

// "ARCHIVE: entry N "NAME": REASON".
std::string EntryMessage(const std::string& archive, int64_t index, const std::string& name,
                         const std::string& reason);

// "data at offset O of size S lies outside the file (L bytes)": why an entry has no bytes to show.
std::string DataOutsideFileText(uint64_t offset, uint64_t size, uint64_t fileLength);
