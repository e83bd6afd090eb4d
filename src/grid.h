#ifndef PLOVRA_GRID_H
#define PLOVRA_GRID_H

#include <Rcpp.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

// The grid: the slot starts, each the previous one plus `step` rounded to single
// precision while the exact sum does not pass `endTime`, and the slot of a time. The
// lookup is here in full, for the pass over the rows to have it inline.

// Upper bound of the last slot: the single-precision number nearest to 1e37.
const double gridSentinel = 1e37f;

inline std::uint64_t bitsOf(double x) {
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

inline double valueOf(std::uint64_t bits) {
    double x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// The binade of single precision that holds a double from its bits: the single's
// biased exponent, with 0 for zero and every magnitude below the smallest normal single.
inline int binadeOf(std::uint64_t bits) {
    int exponent = int(bits >> 52 & 0x7ff) - 896;
    return exponent < 0 ? 0 : exponent;
}

// A quotient by a fixed divisor as a product and a shift: with magic = ceil(2^shift /
// divisor), (dividend * magic) >> shift is exact for every dividend below 2^26 once
// 2^shift >= 2^26 divisor.
constexpr int divisionShift(std::uint64_t divisor) {
    int shift = 26;
    while ((std::uint64_t(1) << (shift - 26)) < divisor) ++shift;
    return shift;
}

constexpr std::uint64_t divisionMagic(std::uint64_t divisor) {
    return ((std::uint64_t(1) << divisionShift(divisor)) + divisor - 1) / divisor;
}

// A bit distance wider than a binade, which spans 2^52 in bits.
constexpr std::uint64_t farApart = std::uint64_t(1) << 53;

// The slot of the last time placed, and the bit patterns of the times sure to share it:
// from the slot's start, `span` patterns up (none when the lookup cannot vouch for a
// range). Rows in time order mostly fall into the slot of the row before.
struct Cursor {
    R_xlen_t slot = 0;
    std::uint64_t from = 0;
    std::uint64_t span = 0;
    bool holds(std::uint64_t bits) const { return bits - from < span; }
};

// The starts in one binade of single precision. As doubles their bits lie `apart` from
// each other, a multiple of 2^29, the spacing of singles in double's bits.
struct Binade {
    std::uint64_t origin = 0;  // the bits of its first start (less two `apart` once prepared)
    std::uint64_t apart = 0;
    std::uint64_t magic = 0;
    R_xlen_t first = -1;  // the slot of its first start
    R_xlen_t extent = 0;  // its starts after the first
    R_xlen_t low = 0;     // the slot below its first start
    R_xlen_t high = 0;    // the slot of its last start
    int shift = 0;
    bool even = true;

    // A binade with one start or none gets a distance wider than itself, so each
    // time in it falls on that start or the slot below. origin moves two distances
    // down, below every time in the binade; the quotients by the distance, in units
    // of 2^29, then stay below 5 * 2^23.
    void prepareDivision() {
        low = first - 1;
        high = first + extent;
        if (extent == 0) {
            apart = farApart;
            shift = divisionShift(farApart >> 29);
            magic = divisionMagic(farApart >> 29);
        } else {
            shift = divisionShift(apart >> 29);
            magic = divisionMagic(apart >> 29);
        }
        origin -= 2 * apart;
    }

    // A slot from the binade's first start to the one before its last ends one
    // distance above its start; the others end outside the binade.
    void place(std::uint64_t bits, Cursor& cursor) const {
        std::uint64_t quotient = ((bits - origin) >> 29) * magic >> shift;
        R_xlen_t slot = low - 1 + R_xlen_t(quotient);
        cursor.from = origin + quotient * apart;
        cursor.span = slot > low && slot < high ? apart : 0;
        cursor.slot = std::min(std::max(slot, low), high);
    }
};

// The lookup of a time's slot. Start i is not i times `step`: each start is rounded to
// single precision, and the rounding changes from binade to binade. Within one binade,
// though, the starts are multiples of the binade's spacing and each adds the same rounded
// `step`, and the bit patterns of the doubles in a binade are evenly spaced as well. So a
// time's slot is the whole quotient of its bit distance from the binade's first start by
// the starts' bit distance, exact in integers. Where rounding `step` is a tie the starts
// of a binade can lie unevenly; those, and the starts below the smallest normal single,
// are searched.
class SlotTable {
public:
    // Writes the grid's starts to `starts` and lays out the binades from them.
    void build(float endTime, float step, double* starts);

    // Moves the cursor to the slot whose start is the largest one not above the time
    // with these bits, for times from +0 up to (not including) the sentinel.
    void place(std::uint64_t bits, Cursor& cursor) const {
        const Binade& binade = binades_[binadeOf(bits)];
        if (binade.even) {
            binade.place(bits, cursor);
        } else {
            cursor.slot = searchSlot(binade, valueOf(bits));
            cursor.span = 0;
        }
        // Where the slot reaches past the sentinel, the cursor holds only the times below.
        std::uint64_t belowSentinel = bitsOf(gridSentinel) - cursor.from;
        if (cursor.span > belowSentinel) cursor.span = belowSentinel;
    }

private:
    R_xlen_t searchSlot(const Binade& binade, double x) const {
        const double* from = start_ + binade.first;
        const double* after = std::partition_point(from, from + binade.extent + 1,
                                                   [x](double start) { return start <= x; });
        return binade.first + (after - from) - 1;
    }

    const double* start_ = nullptr;
    Binade binades_[256];
};

// The grid of one call: its slots, their starts and the lookup of a time's slot.
class Grid {
public:
    Grid(float endTime, float step);
    ~Grid();
    Grid(const Grid&) = delete;
    Grid& operator=(const Grid&) = delete;

    R_xlen_t slots() const { return slots_; }

    // Puts the slot starts into the first column of the result's list and a text column
    // of "NA" in every slot into each of the others.
    void putColumns(SEXP columns) const;

    // The lookup of a time's slot, for a grid with slots.
    const SlotTable& lookup() const { return *table_; }

private:
    void useCache();

    R_xlen_t slots_ = 0;
    Rcpp::RObject starts_;  // the starts of a grid that is not kept
    const SlotTable* table_ = nullptr;
    std::unique_ptr<SlotTable> own_;
};

#endif
