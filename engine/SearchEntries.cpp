#include "engine/SearchEntries.h"

#include "engine/LineScanner.h"
#include "engine/ProgressTracker.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <memory>
#include <new>
#include <system_error>
#include <thread>

namespace {

// How far the workers may run ahead of the entry being handed over, per worker: results wait
// in memory until their turn.
constexpr size_t kSlotsPerWorker = 32;
// A worker claims consecutive entries up to this many, or until they hold this many stored
// bytes: enough work to make the claim's synchronisation cheap, little enough to share out.
constexpr size_t kRunEntries = 16;
constexpr uint64_t kRunBytes = 256 * 1024;

struct SearchedEntry
{
    EntryMatches matches;
    bool read = true;
    std::string error;
};

uint64_t CountLineBreaks(const uint8_t* text, size_t size)
{
    uint64_t count = 0;
    for (const uint8_t* at = text; size > 0;) {
        const void* found = std::memchr(at, '\n', size);
        if (found == nullptr)
            break;
        ++count;
        const size_t step = size_t(static_cast<const uint8_t*>(found) - at) + 1;
        at += step;
        size -= step;
    }
    return count;
}

// Everything one worker keeps from entry to entry.
struct CWorker
{
    explicit CWorker(const CRegexProgram& program) : scanner(program) {}
    CLineScanner scanner;
    std::vector<uint8_t> scratch;
};

// Counts one selected line from `begin` to `end` (its line break, or `size`), and keeps it
// in Lines mode; false once the mode needs no more lines.
bool SelectLine(EntryMatches& matches, SearchMode mode, uint64_t number, const uint8_t* data,
                size_t begin, size_t end, size_t size)
{
    ++matches.count;
    if (mode == SearchMode::Names)
        return false;
    if (mode == SearchMode::Lines)
        matches.lines.push_back(MatchedLine{
            number, std::string(reinterpret_cast<const char*>(data) + begin, LineLength(data, begin, end, size))});
    return true;
}

// The lines that match.
void SelectMatchingLines(const uint8_t* data, size_t size, SearchMode mode, CLineScanner& scanner,
                         EntryMatches& matches)
{
    uint64_t number = 1;
    size_t counted = 0;
    size_t begin = 0;
    size_t end = 0;
    for (size_t from = 0; from < size && scanner.NextMatchingLine(data, size, from, begin, end);
         from = end + 1) {
        number += CountLineBreaks(data + counted, begin - counted);
        counted = begin;
        if (!SelectLine(matches, mode, number, data, begin, end, size))
            return;
    }
}

// The lines that do not: those before each matching line and after the last.
void SelectOtherLines(const uint8_t* data, size_t size, SearchMode mode, CLineScanner& scanner,
                      EntryMatches& matches)
{
    uint64_t number = 1;
    for (size_t from = 0; from < size;) {
        size_t begin = size;
        size_t end = size;
        const bool found = scanner.NextMatchingLine(data, size, from, begin, end);
        const size_t stop = found ? begin : size;
        for (size_t at = from; at < stop; ++number) {
            const void* lineBreak = std::memchr(data + at, '\n', stop - at);
            const size_t lineEnd =
                lineBreak ? size_t(static_cast<const uint8_t*>(lineBreak) - data) : size;
            if (!SelectLine(matches, mode, number, data, at, lineEnd, size))
                return;
            at = lineEnd + 1;
        }
        if (!found)
            return;
        ++number;
        from = end + 1;
    }
}

void SearchOne(const ISearchList& list, size_t item, const SearchOptions& options, CWorker& worker,
               SearchedEntry& out)
{
    out = SearchedEntry();
    out.matches.item = item;
    try {
        const uint8_t* data = nullptr;
        size_t size = 0;
        if (!list.Read(item, worker.scratch, data, size, out.error)) {
            out.read = false;
            return;
        }
        EntryMatches& matches = out.matches;
        SearchMode mode = options.mode;
        // As GNU grep: a NUL byte makes the entry binary, and its lines are not shown.
        if (mode == SearchMode::Lines && size > 0 && std::memchr(data, 0, size) != nullptr) {
            matches.binary = true;
            mode = SearchMode::Names;
        }
        if (options.invert)
            SelectOtherLines(data, size, mode, worker.scanner, matches);
        else
            SelectMatchingLines(data, size, mode, worker.scanner, matches);
    } catch (const std::bad_alloc&) {
        out = SearchedEntry();
        out.matches.item = item;
        out.read = false;
        out.error = "not enough memory to search it";
    }
}

// The workers claim runs of entries in order and leave each result in its slot; the caller's
// thread takes them out in the same order. A run is claimed and handed back under one lock, and
// a thread is woken only when it waits, so a list of many small entries costs a few
// synchronisations per run, not per entry.
class CSearchPool
{
public:
    CSearchPool(const ISearchList& list, const CRegexProgram& program, const SearchOptions& options,
                unsigned workers)
        : m_list(list), m_program(program), m_options(options),
          m_slots(size_t(workers) * kSlotsPerWorker), m_ready(m_slots.size(), false)
    {
        try {
            for (unsigned n = 0; n < workers; ++n)
                m_threads.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
            // Fewer threads than asked for: the ones that started do the work.
        }
    }
    ~CSearchPool()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bStop = true;
        }
        m_claimable.notify_all();
        for (std::thread& thread : m_threads)
            thread.join();
    }
    CSearchPool(const CSearchPool&) = delete;
    CSearchPool& operator=(const CSearchPool&) = delete;

    bool Started() const { return !m_threads.empty(); }

    // Entry `item`'s result, once its worker has left it.
    void Take(size_t item, SearchedEntry& out)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        const size_t slot = item % m_slots.size();
        while (!m_ready[slot]) {
            m_bTakerWaits = true;
            m_done.wait(lock);
            m_bTakerWaits = false;
        }
        out = std::move(m_slots[slot]);
        m_ready[slot] = false;
        m_nTaken = item + 1;
        const bool wake = m_nIdle > 0 && Claimable();
        lock.unlock();
        if (wake)
            m_claimable.notify_all();
    }

private:
    // Under the lock: a whole run fits in the free slots, or what is left of the list does.
    bool Claimable() const
    {
        const size_t left = m_list.Count() - m_nClaimed;
        return m_nTaken + m_slots.size() - m_nClaimed >= std::min(left, kRunEntries);
    }

    void Work()
    {
        CWorker worker(m_program);
        for (;;) {
            size_t first = 0;
            size_t end = 0;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                while (!m_bStop && m_nClaimed < m_list.Count() && !Claimable()) {
                    ++m_nIdle;
                    m_claimable.wait(lock);
                    --m_nIdle;
                }
                if (m_bStop || m_nClaimed >= m_list.Count())
                    return;
                first = end = m_nClaimed;
                const size_t last = std::min({m_list.Count(), m_nTaken + m_slots.size(), first + kRunEntries});
                for (uint64_t bytes = 0; end < last && bytes < kRunBytes; ++end)
                    bytes += m_list.StoredSize(end);
                m_nClaimed = end;
            }
            // The run's slots are free: the taker has had what was in them, and reads them
            // again only once they are marked ready.
            for (size_t item = first; item < end; ++item)
                SearchOne(m_list, item, m_options, worker, m_slots[item % m_slots.size()]);
            bool wake = false;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                for (size_t item = first; item < end; ++item)
                    m_ready[item % m_slots.size()] = true;
                wake = m_bTakerWaits;
            }
            if (wake)
                m_done.notify_one();
        }
    }

    const ISearchList& m_list;
    const CRegexProgram& m_program;
    const SearchOptions m_options;
    std::mutex m_mutex;
    std::condition_variable m_claimable;
    std::condition_variable m_done;
    std::vector<SearchedEntry> m_slots;
    std::vector<bool> m_ready;
    size_t m_nClaimed = 0;
    size_t m_nTaken = 0;
    unsigned m_nIdle = 0;        // workers waiting for free slots
    bool m_bTakerWaits = false;  // the caller's thread waits for a result
    bool m_bStop = false;
    std::vector<std::thread> m_threads;
};

}  // namespace

unsigned SearchWorkers(const SearchOptions& options)
{
    unsigned workers = options.workers;
    if (workers == 0)
        workers = std::thread::hardware_concurrency();
    return std::max(1u, std::min(workers, kMaxSearchWorkers));
}

SearchResult SearchEntries(const ISearchList& list, const CRegexProgram& program,
                           const SearchOptions& options, ISearchSink& sink,
                           IOperationCallback& callback)
{
    SearchResult result;
    const size_t count = list.Count();
    uint64_t totalBytes = 0;
    for (size_t i = 0; i < count; ++i)
        totalBytes += list.StoredSize(i);
    CProgressTracker progress(callback, OperationStage::Searching, totalBytes, count);

    const unsigned workers = unsigned(std::min<size_t>(SearchWorkers(options), count));
    std::unique_ptr<CSearchPool> pool;
    std::unique_ptr<CWorker> alone;
    if (workers > 1) {
        pool.reset(new CSearchPool(list, program, options, workers));
        if (!pool->Started())
            pool.reset();
    }
    if (!pool)
        alone.reset(new CWorker(program));

    SearchedEntry entry;
    for (size_t i = 0; i < count; ++i) {
        if (progress.StopRequested()) {
            result.status = OperationStatus::Cancelled;
            break;
        }
        if (pool)
            pool->Take(i, entry);
        else
            SearchOne(list, i, options, *alone, entry);
        if (!entry.read) {
            ++result.failures;
            EntryOutcome outcome;
            outcome.index = list.Index(i);
            outcome.name = list.Name(i);
            outcome.archive = list.Source(i);
            outcome.result = EntryResult::Failed;
            outcome.reason = entry.error;
            callback.OnEntry(outcome);
        } else {
            if (entry.matches.count > 0) {
                ++result.matchingEntries;
                result.matchingLines += entry.matches.count;
            }
            sink.OnEntryMatches(list, entry.matches);
        }
        progress.Advance(list.StoredSize(i), 1);
    }
    return result;
}
