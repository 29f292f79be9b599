#pragma once

// Builds "BIGF" archive images in memory for the tests of every suite.
//
// Default layout: the 16-byte header, the index records in the order added, then each
// entry's data back to back in the same order, then any trailing bytes. Every number the
// layout produces can be overridden, and the image can be cut short, to make broken files:
//
//   ArchiveBuilder archive;
//   archive.Add("a.txt", "abc");           // the 33-byte example archive
//   archive.Add("b.txt", "xyz").Offset(1, 0xFFFFFFF0);
//   archive.Count(7);                      // header claims more records than there are
//   std::vector<unsigned char> image = archive.Bytes();
//   archive.WriteTo("out.hog");

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

class ArchiveBuilder
{
public:
    static constexpr size_t kHeaderSize = 16;

    // An entry with any name bytes (a 0 byte inside the name ends it early in the index, which
    // a test may want) and any data.
    ArchiveBuilder& Add(const std::string& name, const std::string& data = std::string())
    {
        m_entries.push_back(Entry{name, data, std::nullopt, std::nullopt});
        return *this;
    }

    // The four signature bytes; any length is written as given (a short one shifts the rest).
    ArchiveBuilder& Signature(const std::string& signature)
    {
        m_signature = signature;
        return *this;
    }
    ArchiveBuilder& HeaderWord4(uint32_t value)
    {
        m_word4 = value;
        return *this;
    }
    ArchiveBuilder& HeaderWord12(uint32_t value)
    {
        m_word12 = value;
        return *this;
    }
    // Entry count written at 8 instead of the number of entries added.
    ArchiveBuilder& Count(uint32_t count)
    {
        m_count = count;
        return *this;
    }
    // Data offset or size written into record `entry` instead of the real ones.
    ArchiveBuilder& Offset(size_t entry, uint32_t offset)
    {
        m_entries.at(entry).offset = offset;
        return *this;
    }
    ArchiveBuilder& Size(size_t entry, uint32_t size)
    {
        m_entries.at(entry).size = size;
        return *this;
    }
    // Bytes between the end of the index and the first entry's data.
    ArchiveBuilder& Gap(const std::string& bytes)
    {
        m_gap = bytes;
        return *this;
    }
    // Bytes after the last entry's data.
    ArchiveBuilder& Trailing(const std::string& bytes)
    {
        m_trailing = bytes;
        return *this;
    }
    // Cuts the image to its first `length` bytes (no effect when it is shorter already).
    ArchiveBuilder& TruncateTo(size_t length)
    {
        m_truncateTo = length;
        return *this;
    }

    // Layout of the full (untruncated) image.
    size_t RecordOffset(size_t entry) const
    {
        size_t offset = kHeaderSize + m_signature.size() - 4;
        for (size_t i = 0; i < entry; ++i)
            offset += RecordSize(i);
        return offset;
    }
    size_t NameOffset(size_t entry) const { return RecordOffset(entry) + 8; }
    size_t IndexEnd() const { return RecordOffset(m_entries.size()); }
    size_t DataOffset(size_t entry) const
    {
        size_t offset = IndexEnd() + m_gap.size();
        for (size_t i = 0; i < entry; ++i)
            offset += m_entries[i].data.size();
        return offset;
    }
    size_t EntryCount() const { return m_entries.size(); }
    // What was added for an entry: the bytes an extracted file should hold.
    const std::string& EntryName(size_t entry) const { return m_entries.at(entry).name; }
    const std::string& EntryData(size_t entry) const { return m_entries.at(entry).data; }

    std::vector<unsigned char> Bytes() const
    {
        std::vector<unsigned char> out;
        Append(out, m_signature);
        AppendWord(out, m_word4);
        AppendWord(out, m_count ? *m_count : static_cast<uint32_t>(m_entries.size()));
        AppendWord(out, m_word12);
        for (size_t i = 0; i < m_entries.size(); ++i) {
            const Entry& entry = m_entries[i];
            AppendWord(out, entry.offset ? *entry.offset : static_cast<uint32_t>(DataOffset(i)));
            AppendWord(out, entry.size ? *entry.size : static_cast<uint32_t>(entry.data.size()));
            Append(out, entry.name);
            out.push_back(0);
        }
        Append(out, m_gap);
        for (const Entry& entry : m_entries)
            Append(out, entry.data);
        Append(out, m_trailing);
        if (m_truncateTo && *m_truncateTo < out.size())
            out.resize(*m_truncateTo);
        return out;
    }

    std::string String() const
    {
        const std::vector<unsigned char> bytes = Bytes();
        return std::string(bytes.begin(), bytes.end());
    }

    // Writes the image to `path`, creating or truncating it; throws std::runtime_error on failure.
    void WriteTo(const std::string& path) const
    {
        const std::vector<unsigned char> bytes = Bytes();
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        if (!file)
            throw std::runtime_error("cannot create " + path);
        file.write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        file.close();
        if (!file)
            throw std::runtime_error("cannot write " + path);
    }

private:
    struct Entry
    {
        std::string name;
        std::string data;
        std::optional<uint32_t> offset;
        std::optional<uint32_t> size;
    };

    size_t RecordSize(size_t entry) const { return 8 + m_entries[entry].name.size() + 1; }

    static void Append(std::vector<unsigned char>& out, const std::string& bytes)
    {
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    static void AppendWord(std::vector<unsigned char>& out, uint32_t value)
    {
        out.push_back(static_cast<unsigned char>(value >> 24));
        out.push_back(static_cast<unsigned char>(value >> 16));
        out.push_back(static_cast<unsigned char>(value >> 8));
        out.push_back(static_cast<unsigned char>(value));
    }

    std::string m_signature = "BIGF";
    uint32_t m_word4 = 0;
    uint32_t m_word12 = 0;
    std::optional<uint32_t> m_count;
    std::vector<Entry> m_entries;
    std::string m_gap;
    std::string m_trailing;
    std::optional<size_t> m_truncateTo;
};
