#include "host.h"
#include "numtext.h"
#include "observations.h"
#include "plovra.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

// Upper bound of the last slot: the single-precision number nearest to 1e37.
const double gridSentinel = 1e37f;

const R_xlen_t textsBetweenChecks = R_xlen_t(1) << 16;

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

// Hints for the compiler and the processor, where they know them: which way a test
// mostly goes, and memory that a loop will soon read.
bool likely(bool condition) {
#if defined(__GNUC__)
    return __builtin_expect(condition, true);
#else
    return condition;
#endif
}

void prefetch(const void* address) {
#if defined(__GNUC__)
    __builtin_prefetch(address);
#else
    (void)address;
#endif
}

std::uint64_t bitsOf(double x) {
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

double valueOf(std::uint64_t bits) {
    double x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// The binade of single precision that holds a double from its bits: the single's
// biased exponent, with 0 for zero and every magnitude below the smallest normal single.
int binadeOf(std::uint64_t bits) {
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
    void build(float endTime, float step, double* starts) {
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

// The grid of one call: its slots, their starts and the lookup of a time's slot.
class Grid {
public:
    Grid(float endTime, float step) {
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
    ~Grid() {
        if (table_ == &cachedGrid.table) cachedGrid.inUse = false;
    }
    Grid(const Grid&) = delete;
    Grid& operator=(const Grid&) = delete;

    R_xlen_t slots() const { return slots_; }

    // Puts the slot starts into the first column of the result's list and a text column
    // of "NA" in every slot into each of the others.
    void putColumns(SEXP columns) const {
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

    void place(std::uint64_t bits, Cursor& cursor) const { table_->place(bits, cursor); }

private:
    void useCache() {
        slots_ = cachedGrid.slots;
        table_ = &cachedGrid.table;
        cachedGrid.inUse = true;
    }

    R_xlen_t slots_ = 0;
    Rcpp::RObject starts_;  // the starts of a grid that is not kept
    const SlotTable* table_ = nullptr;
    std::unique_ptr<SlotTable> own_;
};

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
void pickWinners(const double* at, R_xlen_t rows, const Grid& grid, Winners& winners) {
    if (grid.slots() == 0) return;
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
            grid.place(bits, cursor);
            bestBits = bits;
            bestRow = row;
        }
    });
    if (bestRow >= 0) winners.offer(cursor.slot, bestBits, bestRow);
}

template <int RTYPE>
SEXP gatherRows(SEXP column, const std::vector<R_xlen_t>& rows) {
    Rcpp::Vector<RTYPE> from(expanded(column));
    Rcpp::Vector<RTYPE> picked(allocProtected(RTYPE, rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) picked[i] = from[rows[i]];
    return picked;
}

SEXP gatherRows(SEXP column, const std::vector<R_xlen_t>& rows) {
    switch (TYPEOF(column)) {
    case LGLSXP: return gatherRows<LGLSXP>(column, rows);
    case INTSXP: return gatherRows<INTSXP>(column, rows);
    case REALSXP: return gatherRows<REALSXP>(column, rows);
    case CPLXSXP: return gatherRows<CPLXSXP>(column, rows);
    default: return gatherRows<RAWSXP>(column, rows);
    }
}

// A plain atomic column turned into text for the winning rows only, in slot order.
SEXP winnerTexts(const TextColumn& column, const Winners& winners, R_xlen_t slots) {
    std::vector<R_xlen_t> rows;
    forEachRegion(winners, slots, [&](R_xlen_t begin, R_xlen_t end, bool reached) {
        for (R_xlen_t slot = begin; reached && slot < end; ++slot) {
            if (winners.row(slot) != 0) rows.push_back(winners.row(slot) - 1);
        }
    });
    Rcpp::Shield<SEXP> picked(gatherRows(column.values, rows));
    Rcpp::Shield<SEXP> call(
        Rcpp::unwindProtect([&] { return Rf_lang2(constants.asCharacter, picked); }));
    return Rcpp::Rcpp_fast_eval(call, R_GlobalEnv);
}

// The string elements of a text column: read straight from memory where the vector
// keeps them there (not an ALTREP vector), and asked for ahead of their use.
class TextReader {
public:
    explicit TextReader(SEXP texts)
        : texts_(texts), element_(static_cast<const SEXP*>(DATAPTR_OR_NULL(texts))) {}
    SEXP operator[](R_xlen_t i) const { return element_ ? element_[i] : STRING_ELT(texts_, i); }
    void fetchElement(R_xlen_t i) const {
        if (element_) prefetch(element_ + i);
    }
    void fetchString(R_xlen_t i) const {
        if (element_) prefetch(element_[i]);
    }

private:
    SEXP texts_;
    const SEXP* element_;
};

// Writes the winners' texts of one text column into its result column, which holds "NA"
// in every slot so far: empty slots and missing texts keep it. Every other slot gets the
// input's own string element, so bytes and encoding mark come through untouched. The
// winning rows lie scattered over a long column, and each read would wait on memory: so
// the loop asks for a winner's element some slots ahead, and for its string a few later.
void fillTexts(const TextColumn& column, const Winners& winners, SEXP out) {
    R_xlen_t slots = Rf_xlength(out);
    // Logical, integer and double winners get their texts made here, when that is sure
    // to give R's own; the others, and these when it is not, from R's as.character.
    NumberTexts numbers(column.perWinner ? column.values : R_NilValue, slots);
    bool native = numbers.ready();
    Rcpp::RObject made;
    SEXP texts = column.values;
    if (column.perWinner && !native) {
        made = winnerTexts(column, winners, slots);
        texts = made;
    }
    TextReader reader(texts);
    const R_xlen_t ahead = 16;
    // A short column stays in the cache: nothing to ask for ahead.
    const bool fetch = !column.perWinner && Rf_xlength(texts) > (R_xlen_t(1) << 14);
    // An ALTREP text column (the deferred texts of a number column) makes each string
    // as it is read: an allocation that can fail, and slow (R takes microseconds per
    // number), so this loop looks for an interrupt more often than the others. It runs
    // under unwind protection: an error or interrupt unwinds the routine on its way out.
    unwindProtected([&] {
        R_xlen_t winner = 0;  // the next of the texts made for the winning rows only
        forEachRegion(winners, slots, [&](R_xlen_t begin, R_xlen_t end, bool reached) {
            if (begin > 0 && begin % textsBetweenChecks == 0) R_CheckUserInterrupt();
            for (R_xlen_t slot = begin; reached && slot < end; ++slot) {
                if (native) {
                    if (slot + ahead < end && winners.row(slot + ahead) != 0) {
                        numbers.fetch(winners.row(slot + ahead) - 1);
                    }
                } else if (fetch) {
                    if (slot + 2 * ahead < end && winners.row(slot + 2 * ahead) != 0) {
                        reader.fetchElement(winners.row(slot + 2 * ahead) - 1);
                    }
                    if (slot + ahead < end && winners.row(slot + ahead) != 0) {
                        reader.fetchString(winners.row(slot + ahead) - 1);
                    }
                }
                R_xlen_t row = winners.row(slot);
                if (row == 0) continue;
                SEXP text = native             ? numbers.text(row - 1)
                            : column.perWinner ? reader[winner++]
                                               : reader[row - 1];
                if (text != NA_STRING) SET_STRING_ELT(out, slot, text);
            }
        });
        return R_NilValue;
    });
}

// The result's column list, named time, val and, with meta, meta; its vectors are put in
// as they are made, which keeps them from the collector.
Rcpp::List resultColumns(bool hasMeta) {
    return Rcpp::List(unwindProtected([&] {
        const SEXP labels[] = {constants.timeText, constants.valText, constants.metaText};
        int count = hasMeta ? 3 : 2;
        SEXP list = PROTECT(Rf_allocVector(VECSXP, count));
        SEXP names = PROTECT(Rf_allocVector(STRSXP, count));
        for (int i = 0; i < count; ++i) SET_STRING_ELT(names, i, labels[i]);
        Rf_setAttrib(list, R_NamesSymbol, names);
        UNPROTECT(2);
        return list;
    }));
}

// The result frame: the columns made a data frame here when base R's as.data.frame would
// produce exactly this object; handed to as.data.frame otherwise. The attributes are made
// under unwind protection: each allocation can fail.
void makeFrame(Rcpp::List& columns) {
    bool asFrame = false;
    unwindProtected([&] {
        asFrame = baseBuildsFrames();
        if (!asFrame) return R_NilValue;
        // Compact row names 1..slots, the form base R's data frames hold.
        R_xlen_t slots = Rf_xlength(VECTOR_ELT(columns, 0));
        SEXP rowNames = PROTECT(Rf_allocVector(INTSXP, slots == 0 ? 0 : 2));
        if (slots > 0) {
            INTEGER(rowNames)[0] = NA_INTEGER;
            INTEGER(rowNames)[1] = -int(slots);
        }
        Rf_setAttrib(columns, R_RowNamesSymbol, rowNames);
        Rf_setAttrib(columns, R_ClassSymbol, PROTECT(Rf_ScalarString(constants.dataFrameText)));
        UNPROTECT(2);
        return R_NilValue;
    });
    if (!asFrame) {
        Rcpp::List frame(convertUsing(columns, "as.data.frame"));
        requireFrame(frame);
        columns = frame;
    }
}

}  // namespace

Rcpp::List reallocateTime_(Rcpp::DataFrame obs, float endTime, float step) {
    Observations observations = readObservations(obs);
    Grid grid(endTime, step);
    Winners winners(grid.slots());
    pickWinners(observations.time, observations.rows, grid, winners);
    Rcpp::List columns(resultColumns(observations.hasMeta));
    grid.putColumns(columns);
    fillTexts(observations.item2d, winners, VECTOR_ELT(columns, 1));
    if (observations.hasMeta) fillTexts(observations.meta, winners, VECTOR_ELT(columns, 2));
    makeFrame(columns);
    return columns;
}
