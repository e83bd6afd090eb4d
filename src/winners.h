#ifndef PLOVRA_WINNERS_H
#define PLOVRA_WINNERS_H

#include "grid.h"

#include <Rcpp.h>

#include <cstdint>
#include <cstdlib>
#include <new>

// The winner of each slot, the row that the slot shows: picked in one pass over the rows,
// without sorting them.

// Slots come in regions of this many, each flagged once a time reaches it.
const R_xlen_t slotsPerRegion = 512;

// Per slot, the best row so far: the largest time, the earliest row among equal times.
// A time is kept as its bit pattern plus one: for times from +0 up, the patterns order
// as the numbers do, and zero-filled memory means an empty slot. Rows count from 1.
// The scratch comes zero-filled from calloc, and that of a region no time reached is
// never written nor read: on a large grid that few times reach, its pages stay unmapped.
class Winners {
public:
    // One block holds the keys, the rows and the region flags, in that order.
    explicit Winners(R_xlen_t slots) {
        std::size_t count = std::size_t(slots);
        void* block = std::calloc(1, count * (sizeof *key_ + sizeof *row_) +
                                         count / slotsPerRegion + 1);
        if (block == nullptr) throw std::bad_alloc();
        key_ = static_cast<std::uint64_t*>(block);
        row_ = reinterpret_cast<R_xlen_t*>(key_ + count);
        reached_ = reinterpret_cast<unsigned char*>(row_ + count);
    }
    ~Winners() { std::free(key_); }
    Winners(const Winners&) = delete;
    Winners& operator=(const Winners&) = delete;

    void offer(R_xlen_t slot, std::uint64_t timeBits, R_xlen_t row) {
        if (timeBits + 1 > key_[slot]) {
            key_[slot] = timeBits + 1;
            row_[slot] = row + 1;
            reached_[slot / slotsPerRegion] = 1;
        }
    }
    // Whether a time reached any slot of the region that holds this slot.
    bool reached(R_xlen_t slot) const { return reached_[slot / slotsPerRegion]; }
    // The winning row of a slot counted from 1, or 0 for an empty slot.
    R_xlen_t row(R_xlen_t slot) const { return row_[slot]; }

private:
    std::uint64_t* key_;
    R_xlen_t* row_;
    unsigned char* reached_;
};

// Calls visit(begin, end, reached) for each region of slots, in slot order.
template <class Visit>
void forEachRegion(const Winners& winners, R_xlen_t slots, Visit visit) {
    for (R_xlen_t begin = 0; begin < slots; begin += slotsPerRegion) {
        R_xlen_t end = slots - begin > slotsPerRegion ? begin + slotsPerRegion : slots;
        visit(begin, end, winners.reached(begin));
    }
}

// One pass over the rows in frame order. Times compare in double against the
// single-precision bounds; negative, missing and too large times take no slot. While
// the rows stay in the cursor's slot, the best of them is kept at hand, and offered to
// the slot once the rows move on.
void pickWinners(const double* at, R_xlen_t rows, const Grid& grid, Winners& winners);

#endif
