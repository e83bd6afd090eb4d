#include "winners.h"
#include "host.h"

namespace {

// A hint for the compiler, where it knows it: which way a test mostly goes.
bool likely(bool condition) {
#if defined(__GNUC__)
    return __builtin_expect(condition, true);
#else
    return condition;
#endif
}

}  // namespace

// Aligned to a cache line, so that where the row loop starts within a line depends on
// this function's own code alone, not on how much code the linker lays out before it.
// Shifted by the code of other units, the loop came to straddle two lines, and sorted
// rows took a fifth longer, with the same instructions.
#if defined(__GNUC__)
__attribute__((aligned(64)))
#endif
void pickWinners(const double* at, R_xlen_t rows, const Grid& grid, Winners& winners) {
    if (grid.slots() == 0) return;
    // Held here: a store into the winners' scratch could change the grid for all the
    // compiler knows, which would then read the lookup again for every time it places.
    const SlotTable& lookup = grid.lookup();
    const std::uint64_t sentinelBits = bitsOf(gridSentinel);
    const std::uint64_t negativeZero = bitsOf(-0.0);
    Cursor cursor;
    std::uint64_t bestBits = 0;
    R_xlen_t bestRow = -1;  // none yet
    inChunks(rows, [&](R_xlen_t begin, R_xlen_t end) {
        for (R_xlen_t row = begin; row < end; ++row) {
            std::uint64_t bits = bitsOf(at[row]);
            if (likely(cursor.holds(bits))) {
                if (bits > bestBits) {
                    bestBits = bits;
                    bestRow = row;
                }
                continue;
            }
            if (bits == negativeZero) bits = 0;  // -0 goes where +0 goes
            // As unsigned integers, negative times (sign bit set) and NaN (above
            // infinity) compare above the sentinel, like the times at or above it.
            if (bits >= sentinelBits) continue;
            if (bestRow >= 0) winners.offer(cursor.slot, bestBits, bestRow);
            lookup.place(bits, cursor);
            bestBits = bits;
            bestRow = row;
        }
    });
    if (bestRow >= 0) winners.offer(cursor.slot, bestBits, bestRow);
}
