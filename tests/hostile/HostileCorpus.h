// The corpus of malformed and hostile archives, each with what Tarnquil must show for it.
// Portable: built from ArchiveBuilder in memory, written to disk by the tests and by
// hostile_corpus_writer.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace hostile {

struct CorpusCase {
    std::string image;                       // the archive file's bytes
    std::string openStatus;                  // "Bad Format", "Can't open file.", "Files: N"
    std::optional<std::string> openMessage;  // a message box expected during Open Archive
    // Select All + Extract is run when the open succeeds; the status it must end with
    // ("{out}" stands for the output folder) and the files that must then be in it, with
    // their bytes, and nothing else anywhere.
    std::string extractStatus;
    std::map<std::string, std::string> files;
    // Names the device rule must refuse before the program may ever see them: under Wine a
    // COM, AUX or LPT name opens a real port of the host.
    std::vector<std::string> deviceNames;
    // Paths outside the scratch tree that must not exist afterwards (absolute names).
    std::vector<std::string> mustNotExist;
};

struct CorpusEntry {
    const char* name;
    std::function<CorpusCase()> make;
};

const std::vector<CorpusEntry>& HostileCorpus();

// Test names carry the case's name; this prints it in failure messages too.
inline void PrintTo(const CorpusEntry& entry, std::ostream* out)
{
    *out << entry.name;
}

// "Files: N" rows of a well-formed image, as the list shows them: the name up to its 0 and
// the size as a signed decimal.
std::vector<std::pair<std::string, std::string>> RowsOfImage(const std::string& image);

}  // namespace hostile
