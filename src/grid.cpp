#include "grid.h"
#include "host.h"

#include <cmath>
#include <string>

namespace {

// A single as R users read it: nine digits tell every single apart; infinity as R prints it.
std::string asText(float x) {
    if (std::isinf(x)) return x > 0 ? "Inf" : "-Inf";
    return tfm::format("%.9g", x);
}

[[noreturn]] void gridNeverEnds(float endTime, float step, float start) {
    Rcpp::stop("`step` = %s never takes the grid past `endTime` = %s: "
               "the slot start stops advancing at %s.",
               asText(step), asText(endTime), asText(start));
}

// Calls visit(slot, start) for every slot and returns the number of slots. Each start
// is the previous one plus `step`, rounded to single precision, and a further slot is
// made while the exact, unrounded sum does not exceed `endTime`. Kept out of line: inlined
// into the routine, the compiler keeps the start in memory, and the walk slows threefold.
template <class Visit>
[[gnu::noinline]] R_xlen_t walkGrid(float endTime, float step, Visit visit) {
    if (!(endTime >= 0)) return 0;
    if (step <= 0) gridNeverEnds(endTime, step, 0.0f);
    float start = 0.0f;
    R_xlen_t slots = 0;
    for (;;) {
        bool stalled = false;
        for (R_xlen_t pause = slots + interruptEvery; slots < pause && !stalled;) {
            visit(slots++, start);
            // Two singles add exactly in double whenever `step` can still move the start.
            double sum = double(start) + double(step);
            if (!(endTime >= sum)) return slots;
            float next = start + step;
            stalled = next == start;
            start = next;
        }
        if (stalled) {
            // `step` no longer moves the start. The exact sum then exceeds `endTime` only
            // when the start has reached it (the double sum may have rounded back).
            if (std::isfinite(start) && endTime == start) return slots;
            gridNeverEnds(endTime, step, start);
        }
        Rcpp::checkUserInterrupt();
    }
}

}  // namespace

void SlotTable::build(float endTime, float step, double* starts) {
    start_ = starts;
    for (Binade& binade : binades_) binade = Binade();
    Binade* open = nullptr;
    std::uint64_t previous = 0;
    walkGrid(endTime, step, [&](R_xlen_t slot, float start) {
        starts[slot] = start;
        std::uint64_t bits = bitsOf(start);
        Binade& binade = binades_[binadeOf(bits)];
        if (&binade != open) {
            binade.first = slot;
            binade.origin = bits;
            open = &binade;
        } else {
            std::uint64_t apart = bits - previous;
            if (binade.extent == 0) {
                binade.apart = apart;
            } else if (apart != binade.apart) {
                binade.even = false;
            }
            ++binade.extent;
        }
        previous = bits;
    });
    R_xlen_t below = 0;
    for (int index = 0; index < 256; ++index) {
        Binade& binade = binades_[index];
        if (binade.first < 0) {  // no start in it: every time in it has the slot below
            binade.first = below;
            binade.origin = std::uint64_t(index + 896) << 52;
        }
        if (index == 0) binade.even = false;
        if (binade.even) binade.prepareDivision();
        below = binade.first + binade.extent;
    }
}

namespace {

std::uint32_t singleBits(float x) {
    std::uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

// A text column of one "NA" element per slot.
SEXP naTexts(R_xlen_t slots) {
    Rcpp::Shield<SEXP> out(allocProtected(STRSXP, slots));
    inChunks(slots, [&](R_xlen_t begin, R_xlen_t end) {
        for (R_xlen_t slot = begin; slot < end; ++slot) {
            SET_STRING_ELT(out, slot, constants.naText);
        }
    });
    return out;
}

// The last small grid, kept for the next call: calls on one grid, as for many series in
// turn, then copy its starts and "NA" texts and skip the walks and the table. The R code
// that a call runs can call the routine again: while the cache is in use, such a nested
// call builds its own grid.
struct GridCache {
    std::uint32_t endTime = 0;
    std::uint32_t step = 0;
    R_xlen_t slots = -1;              // -1 while nothing is cached
    SEXP columns = R_NilValue;        // the starts and the "NA" texts, kept from the collector
    bool inUse = false;
    SlotTable table;

    static const R_xlen_t mostSlots = R_xlen_t(1) << 16;

    bool holds(float endTimeNow, float stepNow) const {
        return slots >= 0 && singleBits(endTimeNow) == endTime && singleBits(stepNow) == step;
    }

    void keep(float endTimeNow, float stepNow, R_xlen_t count) {
        if (columns != R_NilValue) R_ReleaseObject(columns);
        columns = R_NilValue;
        slots = -1;
        columns = unwindProtected([&] {
            SEXP kept = PROTECT(Rf_allocVector(VECSXP, 2));
            SET_VECTOR_ELT(kept, 0, Rf_allocVector(REALSXP, count));
            SEXP texts = Rf_allocVector(STRSXP, count);
            SET_VECTOR_ELT(kept, 1, texts);
            for (R_xlen_t slot = 0; slot < count; ++slot) {
                SET_STRING_ELT(texts, slot, constants.naText);
            }
            R_PreserveObject(kept);
            UNPROTECT(1);
            return kept;
        });
        table.build(endTimeNow, stepNow, REAL(VECTOR_ELT(columns, 0)));
        endTime = singleBits(endTimeNow);
        step = singleBits(stepNow);
        slots = count;
    }
};

GridCache cachedGrid;

}  // namespace

Grid::Grid(float endTime, float step) {
    bool cacheFree = !cachedGrid.inUse;
    if (cacheFree && cachedGrid.holds(endTime, step)) {
        useCache();
        return;
    }
    slots_ = walkGrid(endTime, step, [](R_xlen_t, float) {});
    if (cacheFree && slots_ > 0 && slots_ <= GridCache::mostSlots) {
        cachedGrid.keep(endTime, step, slots_);
        useCache();
        return;
    }
    starts_ = allocProtected(REALSXP, slots_);
    if (slots_ == 0) return;  // no time has a slot: no lookup
    own_.reset(new SlotTable);
    own_->build(endTime, step, REAL(starts_));
    table_ = own_.get();
}

Grid::~Grid() {
    if (table_ == &cachedGrid.table) cachedGrid.inUse = false;
}

void Grid::putColumns(SEXP columns) const {
    R_xlen_t count = XLENGTH(columns);
    if (table_ == &cachedGrid.table) {
        unwindProtected([&] {
            SET_VECTOR_ELT(columns, 0, Rf_duplicate(VECTOR_ELT(cachedGrid.columns, 0)));
            for (R_xlen_t i = 1; i < count; ++i) {
                SET_VECTOR_ELT(columns, i, Rf_duplicate(VECTOR_ELT(cachedGrid.columns, 1)));
            }
            return R_NilValue;
        });
        return;
    }
    SET_VECTOR_ELT(columns, 0, starts_);
    for (R_xlen_t i = 1; i < count; ++i) SET_VECTOR_ELT(columns, i, naTexts(slots_));
}

void Grid::useCache() {
    slots_ = cachedGrid.slots;
    table_ = &cachedGrid.table;
    cachedGrid.inUse = true;
}
