// libFuzzer entry point for the index reader and the extraction-side rules that need no
// Win32: every entry handed out must point inside the input, its name must end inside it,
// and the data-range and output-name checks must run on whatever the reader accepted.

#include "archive/IndexReader.h"
#include "operations/OutputPath.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Larger inputs only slow the search down: the reader's behaviour does not depend on size.
constexpr size_t kMaxInput = 1 << 20;

// Shift-JIS lead bytes: lets the trim walk meet double-byte characters.
bool IsShiftJisLeadByte(unsigned char c)
{
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

class CheckingSink : public IIndexSink
{
public:
    CheckingSink(const unsigned char* view, size_t length) : m_view(view), m_length(length) {}

    void OnEntry(int32_t index, const ArchiveEntry& entry) override
    {
        Check(index == m_next++);
        const unsigned char* name = reinterpret_cast<const unsigned char*>(entry.name);
        Check(name >= m_view + 16 && name < m_view + m_length);
        const size_t room = static_cast<size_t>(m_view + m_length - name);
        Check(std::memchr(name, 0, room) != nullptr);
        // Data that fits is read end to end, so a wrong range check shows as an overread.
        if (EntryDataFits(entry.offset, entry.size, m_length) && entry.size != 0) {
            m_sum += m_view[entry.offset];
            m_sum += m_view[static_cast<size_t>(entry.offset) + entry.size - 1];
        }
        if (!IsUnsafeEntryName(entry.name)) {
            const std::string trimmed = TrimTrailingBackslashes(entry.name, IsShiftJisLeadByte);
            Check(trimmed.size() <= std::strlen(entry.name));
        }
    }

    int32_t Seen() const { return m_next; }

private:
    const unsigned char* m_view;
    size_t m_length;
    int32_t m_next = 0;
    unsigned m_sum = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxInput)
        return 0;
    ArchiveIndex index;
    CheckingSink sink(data, size);
    const IndexOutcome outcome = ReadArchiveIndex(data, size, index, &sink);
    if (outcome == IndexOutcome::Read) {
        Check(index.count == sink.Seen());
        Check(index.count == 0 || static_cast<bool>(index.entries));
    } else {
        Check(index.count == 0 && !index.entries);
    }
    return 0;
}
