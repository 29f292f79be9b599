// Packs bytes into a RefPack stream (layout in RefPackFormat.h) by an optimal parse.
//
// RefPack has no entropy coding: what a command costs depends only on the form its copy needs
// (2, 3 or 4 bytes, by length and distance) and on the literals around it, so the cheapest
// stream for a given set of matches can be found exactly, to the byte. Every way of writing
// the input is a sequence of three kinds of step:
//
//   literal run   4, 8, .. 112 literals              1 + 4k bytes
//   copy          0..3 literals, then a copy         2, 3 or 4 + the literals
//   end           the last 0..3 literals             1 + the literals
//
// So the cheapest stream up to each position is a shortest path over positions. It is found
// segment by segment (memory stays bounded whatever the input's size): walking forward, each
// position's price is final once reached; every copy length up to the longest match there is
// priced at the nearest distance that reaches it (nearer never costs more), and so is every
// run length. The cheapest way to the segment's end is then walked back and written out. A
// match of kNiceLength or more is taken at once, as long as it goes, without pricing the rest.
//
// Matches come from a binary tree of the positions in the window (the last 128 KiB), one tree
// per hash of three bytes, as the LZMA match finders keep them: each new position becomes the
// root and the older nodes are split below it by comparison, so the search visits nearer
// positions first and reports, for each length, the nearest position that reaches it.

#include "archive/RefPackEncoder.h"

#include <cstring>
#include <stdexcept>

namespace {

constexpr uint32_t kShortMinLength = 3;
constexpr uint32_t kMediumMinLength = 4;
constexpr uint32_t kLongMinLength = 5;

constexpr uint8_t kLiteralRunCommand = 0xE0;  // + runs of 4 beyond the first
constexpr uint8_t kEndCommand = 0xFC;          // + the literals it carries
constexpr uint32_t kLiteralRunStep = 4;
constexpr uint32_t kThreeByteSizeMax = 0xFFFFFF;

// A match this long is taken without pricing the alternatives: past it, pricing every length
// costs time on long repeats and can only save a byte or two.
constexpr uint32_t kNiceLength = 128;
// How many nodes one search visits at most; the tree below is cut off.
constexpr uint32_t kTreeDepth = 64;
constexpr uint32_t kHashBits = 16;
// A power of two above the window, so a node's slot is not reused while it can still match.
constexpr uint32_t kTreeSlotBits = 18;
static_assert((1u << kTreeSlotBits) > kRefPackLongMaxDistance, "tree slots cover the window");
constexpr uint32_t kNoPosition = 0xFFFFFFFF;

// Positions priced at once, about 64 KiB; a segment's end must be a command boundary, which
// costs a few bytes at most. Whole longest literal runs fill it, so incompressible input costs
// no more in segments than in one.
constexpr size_t kSegmentLength = 585 * kRefPackMaxLiteralRun;
constexpr uint32_t kNoCost = 0xFFFFFFFF;
// Positions whose prices are cleared at a time, more than a copy reaches past its start.
constexpr uint32_t kClearAhead = 4096;
static_assert(kClearAhead >= kNiceLength, "prices are cleared before a copy reaches them");

struct Match
{
    uint32_t length;
    uint32_t distance;
};

// Stream bytes of the copy command for `length` (3..1028) at `distance` (1..131072), or 0
// when no form holds it.
uint32_t CopyCommandSize(uint32_t length, uint32_t distance)
{
    if (length <= kRefPackShortMaxLength && distance <= kRefPackShortMaxDistance)
        return 2;
    if (length >= kMediumMinLength && length <= kRefPackMediumMaxLength &&
        distance <= kRefPackMediumMaxDistance)
        return 3;
    if (length >= kLongMinLength)
        return 4;
    return 0;
}

// How far a[from..limit) and b[from..limit) agree: eight bytes at a time while they can, the
// first that differs found from the lowest set bit of the difference where bytes are loaded
// least significant first.
uint32_t CommonLength(const uint8_t* a, const uint8_t* b, uint32_t from, uint32_t limit)
{
    while (from + 8 <= limit) {
        uint64_t wordA;
        uint64_t wordB;
        std::memcpy(&wordA, a + from, 8);
        std::memcpy(&wordB, b + from, 8);
        if (wordA != wordB) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
            return from + static_cast<uint32_t>(__builtin_ctzll(wordA ^ wordB)) / 8;
#else
            break;
#endif
        }
        from += 8;
    }
    while (from < limit && a[from] == b[from])
        ++from;
    return from;
}

class MatchTree {
public:
    // A small input gets tables to its size: archives hold many small entries.
    MatchTree(const uint8_t* data, size_t size)
        : m_data(data), m_size(size), m_hashBits(BitsFor(size, kHashBits)),
          m_slotMask((uint32_t{1} << BitsFor(size, kTreeSlotBits)) - 1),
          m_heads(size_t{1} << m_hashBits, kNoPosition),
          m_children(size_t{2} * (m_slotMask + 1), kNoPosition)
    {
    }

    static constexpr size_t kMaxMatches = kTreeDepth;

    size_t Insert(uint32_t position, Match* matches);

private:
    // The bits that number `size` positions, from 8 up to `most`.
    static uint32_t BitsFor(size_t size, uint32_t most)
    {
        uint32_t bits = 8;
        while (bits < most && (size_t{1} << bits) < size)
            ++bits;
        return bits;
    }

    uint32_t Hash(const uint8_t* p) const
    {
        const uint32_t key = (static_cast<uint32_t>(p[0]) << 16) |
                             (static_cast<uint32_t>(p[1]) << 8) | p[2];
        return (key * 2654435761u) >> (32 - m_hashBits);
    }

    const uint8_t* m_data;
    size_t m_size;
    uint32_t m_hashBits;
    uint32_t m_slotMask;  // a slot per position in the window; all of them for a small input
    std::vector<uint32_t> m_heads;     // newest position of each hash: its tree's root
    std::vector<uint32_t> m_children;  // per slot: the subtree below, then the one above
};

// Adds `position` (every position in order, none twice) to its tree and, unless `matches` is
// null, writes there the matches found on the way: lengths rising, each at the nearest distance
// that reaches it. Returns how many.
//
// Suffixes are ordered as strings, a suffix that ends first being the smaller, so no two in a
// tree compare equal within kNiceLength bytes: a new one that matches an old one that far takes
// its place. That keeps every node below a point on the search path sharing at least the
// smaller of the two bounds' common lengths with the new suffix, and the comparison starts
// there.
size_t MatchTree::Insert(uint32_t position, Match* matches)
{
    const size_t available = m_size - position;
    if (available < kShortMinLength)
        return 0;
    const uint8_t* current = m_data + position;
    const uint32_t limit =
        available < kNiceLength ? static_cast<uint32_t>(available) : kNiceLength;

    uint32_t& head = m_heads[Hash(current)];
    uint32_t candidate = head;
    head = position;
    uint32_t* below = &m_children[size_t{2} * (position & m_slotMask)];
    uint32_t* above = below + 1;
    uint32_t belowLength = 0;
    uint32_t aboveLength = 0;
    uint32_t best = kShortMinLength - 1;
    size_t found = 0;
    for (uint32_t depth = 0;; ++depth) {
        if (candidate == kNoPosition || position - candidate > kRefPackLongMaxDistance ||
            depth == kTreeDepth) {
            *below = kNoPosition;
            *above = kNoPosition;
            break;
        }
        uint32_t* pair = &m_children[size_t{2} * (candidate & m_slotMask)];
        const uint8_t* earlier = m_data + candidate;
        uint32_t length = belowLength < aboveLength ? belowLength : aboveLength;
        length = CommonLength(earlier, current, length, limit);
        if (length > best) {
            best = length;
            if (matches)
                matches[found++] = {length, position - candidate};
        }
        if (length == kNiceLength) {
            *below = pair[0];
            *above = pair[1];
            break;
        }
        if (length < available && earlier[length] < current[length]) {
            *below = candidate;
            below = &pair[1];
            candidate = *below;
            belowLength = length;
        } else {
            *above = candidate;
            above = &pair[0];
            candidate = *above;
            aboveLength = length;
        }
    }
    return found;
}

// How a position is reached at its price: the last step into it.
struct Step
{
    uint32_t cost = kNoCost;  // stream bytes from the segment's start to here
    uint32_t distance = 0;    // of the copy; 0 for a literal run
    uint16_t length = 0;      // of the copy or the run
    uint8_t carried = 0;      // literals before the copy
};

// Where a literal run into a position can start: 4, 8, .. 112 bytes before it. Kept per
// position modulo 4 as a sliding-window minimum of cost minus position (a run's own price grows
// with its length): an older start no cheaper by that measure than a newer one is dropped, so
// each queue's front is the cheapest start still in reach.
class RunOrigins {
public:
    void Clear()
    {
        for (Queue& queue : m_queues)
            queue.head = queue.tail = 0;
    }

    void Add(uint32_t at, uint32_t cost)
    {
        Queue& queue = m_queues[at % kLiteralRunStep];
        // Compares cost minus position as back.cost + at against cost + back.at: no wrap.
        while (queue.tail != queue.head) {
            const Origin& back = queue.origins[(queue.tail - 1) & kMask];
            if (back.cost + at < cost + back.at)
                break;
            --queue.tail;
        }
        queue.origins[queue.tail++ & kMask] = {at, cost};
    }

    // The cheapest literal run that ends at `at`: where it starts and the cost there plus it.
    bool Cheapest(uint32_t at, uint32_t& origin, uint32_t& cost)
    {
        Queue& queue = m_queues[at % kLiteralRunStep];
        while (queue.tail != queue.head &&
               queue.origins[queue.head & kMask].at + kRefPackMaxLiteralRun < at)
            ++queue.head;
        if (queue.tail == queue.head)
            return false;
        const Origin& front = queue.origins[queue.head & kMask];
        origin = front.at;
        cost = front.cost + (at - front.at) + 1;
        return true;
    }

private:
    struct Origin
    {
        uint32_t at;
        uint32_t cost;
    };
    // One start per 4 positions within 112, and the newest: 29 at most.
    static constexpr uint32_t kMask = 31;
    static_assert(kRefPackMaxLiteralRun / kLiteralRunStep + 1 <= kMask + 1, "queue holds a window");
    struct Queue
    {
        Origin origins[kMask + 1];
        uint32_t head = 0;
        uint32_t tail = 0;
    };
    Queue m_queues[kLiteralRunStep];
};

class Encoder {
public:
    Encoder(const uint8_t* data, size_t size, IRefPackEncodeWatcher* watcher)
        : m_data(data), m_size(size), m_watcher(watcher), m_tree(data, size),
          m_steps((size < kSegmentLength ? size : kSegmentLength) + 1)
    {
    }

    std::vector<uint8_t> Run();

private:
    size_t ParseSegment(size_t start);
    uint32_t PushCopies(uint32_t at, uint32_t from, uint32_t to, uint32_t formMax,
                        uint32_t size, uint32_t distance, uint32_t carryCost, uint32_t carried);
    void WritePath(size_t start, size_t to);
    void WriteLiterals(size_t from, size_t count);
    void WriteCopy(size_t literals, uint32_t carried, uint32_t length, uint32_t distance);
    size_t TakeLongMatch(size_t position, uint32_t carried, uint32_t distance);

    const uint8_t* m_data;
    size_t m_size;
    IRefPackEncodeWatcher* m_watcher;
    MatchTree m_tree;
    std::vector<Step> m_steps;    // by position from the segment's start
    RunOrigins m_runs;
    std::vector<uint32_t> m_path; // the walk back, positions from the segment's start
    std::vector<uint8_t> m_out;
};

std::vector<uint8_t> Encoder::Run()
{
    // Literal runs add one byte per 112: room for that and the header up front.
    m_out.reserve(m_size + m_size / kRefPackMaxLiteralRun + 16);
    if (m_size > kThreeByteSizeMax) {
        m_out.push_back(kRefPackFlagAlways | kRefPackFlagWideSizes);
        m_out.push_back(kRefPackMagic);
        m_out.push_back(static_cast<uint8_t>(m_size >> 24));
    } else {
        m_out.push_back(kRefPackFlagAlways);
        m_out.push_back(kRefPackMagic);
    }
    m_out.push_back(static_cast<uint8_t>(m_size >> 16));
    m_out.push_back(static_cast<uint8_t>(m_size >> 8));
    m_out.push_back(static_cast<uint8_t>(m_size));

    for (size_t start = 0; start <= m_size;) {
        start = ParseSegment(start);
        if (m_watcher != nullptr && !m_watcher->OnEncoded(start < m_size ? start : m_size, m_out.size()))
            return std::vector<uint8_t>();
    }
    return std::move(m_out);
}

// Prices the positions from `start` and writes the cheapest commands up to where it stopped:
// the segment's end, a long match, or the input's end with the end command. Returns where the
// next segment starts, or past the input after the end command.
size_t Encoder::ParseSegment(size_t start)
{
    const size_t end = m_size - start < kSegmentLength ? m_size : start + kSegmentLength;
    const uint32_t last = static_cast<uint32_t>(end - start);
    // Prices are cleared ahead of the copies that reach them, not all at once: a long match can
    // end the segment soon after it starts.
    m_steps[0].cost = 0;
    uint32_t cleared = 0;
    m_runs.Clear();

    Match matches[MatchTree::kMaxMatches];
    for (uint32_t i = 0;; ++i) {
        if (cleared < last && cleared < i + kNiceLength) {
            const uint32_t to = last - cleared < kClearAhead ? last : cleared + kClearAhead;
            for (uint32_t k = cleared + 1; k <= to; ++k)
                m_steps[k].cost = kNoCost;
            cleared = to;
        }
        // Every way into here is priced now: copies pushed from before, runs pulled.
        Step& here = m_steps[i];
        uint32_t origin = 0;
        uint32_t runCost = 0;
        if (m_runs.Cheapest(i, origin, runCost) && runCost < here.cost) {
            here.cost = runCost;
            here.distance = 0;
            here.length = static_cast<uint16_t>(i - origin);
            here.carried = 0;
        }
        if (here.cost != kNoCost)
            m_runs.Add(i, here.cost);

        // The cheapest way to stand here with 0..3 literals that a copy or the end can carry.
        uint32_t carryCost = kNoCost;
        uint32_t carried = 0;
        for (uint32_t r = 0; r <= kRefPackMaxCopyLiterals && r <= i; ++r) {
            const uint32_t cost = m_steps[i - r].cost;
            if (cost != kNoCost && cost + r < carryCost) {
                carryCost = cost + r;
                carried = r;
            }
        }
        const size_t position = start + i;
        if (i == last) {
            if (end < m_size) {
                WritePath(start, last);
                return end;
            }
            WritePath(start, i - carried);
            m_out.push_back(static_cast<uint8_t>(kEndCommand + carried));
            WriteLiterals(position - carried, carried);
            return m_size + 1;
        }

        const size_t found = m_tree.Insert(static_cast<uint32_t>(position), matches);
        if (found > 0 && matches[found - 1].length >= kNiceLength) {
            WritePath(start, i - carried);
            return TakeLongMatch(position, carried, matches[found - 1].distance);
        }

        // Each length at the nearest distance that reaches it, in the cheapest form for that.
        const uint32_t room = last - i;
        uint32_t shortest = kShortMinLength;
        for (size_t m = 0; m < found && shortest <= room; ++m) {
            const uint32_t distance = matches[m].distance;
            const uint32_t longest = matches[m].length < room ? matches[m].length : room;
            uint32_t length = shortest;
            if (distance <= kRefPackShortMaxDistance)
                length = PushCopies(i, length, longest, kRefPackShortMaxLength, 2, distance,
                                    carryCost, carried);
            if (distance <= kRefPackMediumMaxDistance)
                length = PushCopies(i, length < kMediumMinLength ? kMediumMinLength : length,
                                    longest, kRefPackMediumMaxLength, 3, distance, carryCost,
                                    carried);
            PushCopies(i, length < kLongMinLength ? kLongMinLength : length, longest,
                       kRefPackLongMaxLength, 4, distance, carryCost, carried);
            shortest = longest + 1;
        }
    }
}

// Offers the copies of `from`..min(`to`, `formMax`) bytes at `distance`, each costing `size`
// more than standing at `at` with `carried` literals, to the positions they reach. Returns the
// first length not offered.
uint32_t Encoder::PushCopies(uint32_t at, uint32_t from, uint32_t to, uint32_t formMax,
                             uint32_t size, uint32_t distance, uint32_t carryCost,
                             uint32_t carried)
{
    const uint32_t cost = carryCost + size;
    const uint32_t top = to < formMax ? to : formMax;
    uint32_t length = from;
    for (; length <= top; ++length) {
        Step& step = m_steps[at + length];
        if (cost < step.cost) {
            step.cost = cost;
            step.distance = distance;
            step.length = static_cast<uint16_t>(length);
            step.carried = static_cast<uint8_t>(carried);
        }
    }
    return length;
}

// Writes the cheapest steps from the segment's start to `to` (from the start), in order.
void Encoder::WritePath(size_t start, size_t to)
{
    m_path.clear();
    for (size_t at = to; at > 0;) {
        m_path.push_back(static_cast<uint32_t>(at));
        const Step& step = m_steps[at];
        at -= step.length + step.carried;
    }
    for (size_t k = m_path.size(); k-- > 0;) {
        const Step& step = m_steps[m_path[k]];
        const size_t from = start + m_path[k] - step.length - step.carried;
        if (step.distance == 0) {
            m_out.push_back(static_cast<uint8_t>(kLiteralRunCommand +
                                                 step.length / kLiteralRunStep - 1));
            WriteLiterals(from, step.length);
        } else {
            WriteCopy(from, step.carried, step.length, step.distance);
        }
    }
}

void Encoder::WriteLiterals(size_t from, size_t count)
{
    m_out.insert(m_out.end(), m_data + from, m_data + from + count);
}

// One copy command in the smallest form that holds it, then the literals it carries (which
// come before the copy in the output, at `literals`).
void Encoder::WriteCopy(size_t literals, uint32_t carried, uint32_t length, uint32_t distance)
{
    const uint32_t d = distance - 1;
    switch (CopyCommandSize(length, distance)) {
    case 2:
        m_out.push_back(static_cast<uint8_t>(((d >> 3) & 0x60) |
                                             ((length - kShortMinLength) << 2) | carried));
        m_out.push_back(static_cast<uint8_t>(d));
        break;
    case 3:
        m_out.push_back(static_cast<uint8_t>(0x80 | (length - kMediumMinLength)));
        m_out.push_back(static_cast<uint8_t>((carried << 6) | (d >> 8)));
        m_out.push_back(static_cast<uint8_t>(d));
        break;
    default: {
        const uint32_t l = length - kLongMinLength;
        m_out.push_back(static_cast<uint8_t>(0xC0 | ((d >> 12) & 0x10) | ((l >> 6) & 0x0C) |
                                             carried));
        m_out.push_back(static_cast<uint8_t>(d >> 8));
        m_out.push_back(static_cast<uint8_t>(d));
        m_out.push_back(static_cast<uint8_t>(l));
        break;
    }
    }
    WriteLiterals(literals, carried);
}

// Writes the match of at least kNiceLength at `position`, extended as far as it goes, as copies
// of the longest form (the first carrying the literals before it), and adds the positions it
// covers to the tree. Past the last whole 1028, the rest is left to the next segment, which
// finds the same match there and prices it. Returns where that segment starts.
size_t Encoder::TakeLongMatch(size_t position, uint32_t carried, uint32_t distance)
{
    size_t length = kNiceLength;
    while (position + length < m_size &&
           m_data[position + length] == m_data[position + length - distance])
        ++length;
    size_t taken = length;
    if (length >= kRefPackLongMaxLength)
        taken = length - length % kRefPackLongMaxLength;
    for (size_t at = 0; at < taken;) {
        const uint32_t piece = static_cast<uint32_t>(
            taken - at < kRefPackLongMaxLength ? taken - at : kRefPackLongMaxLength);
        WriteCopy(position - carried, at == 0 ? carried : 0, piece, distance);
        at += piece;
    }
    for (size_t at = 1; at < taken; ++at)
        m_tree.Insert(static_cast<uint32_t>(position + at), nullptr);
    return position + taken;
}

}  // namespace

std::vector<uint8_t> EncodeRefPack(const uint8_t* data, size_t size)
{
    if (size > kRefPackMaxUnpackedSize)
        throw std::length_error("RefPack holds at most 512 MiB");
    return Encoder(data, size, nullptr).Run();
}

std::vector<uint8_t> EncodeRefPack(const uint8_t* data, size_t size, IRefPackEncodeWatcher& watcher)
{
    if (size > kRefPackMaxUnpackedSize)
        throw std::length_error("RefPack holds at most 512 MiB");
    return Encoder(data, size, &watcher).Run();
}
