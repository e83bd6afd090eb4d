#include "plovra.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

SEXP convertUsing(SEXP x, const char* fun) {
    Rcpp::Shield<SEXP> call(Rcpp::unwindProtect([&] { return Rf_lang2(Rf_install(fun), x); }));
    try {
        // Rcpp_eval runs the call inside tryCatch, so a host error arrives here as an
        // eval_error and an interrupt as Rcpp's interrupt exception.
        return Rcpp::Rcpp_eval(call, R_GlobalEnv);
    } catch (Rcpp::eval_error&) {
        throw Rcpp::not_compatible("Could not convert using R function: %s.", fun);
    }
}

SEXP coerceProtected(SEXP x, SEXPTYPE type) {
    return Rcpp::unwindProtect([&] { return Rf_coerceVector(x, type); });
}

Rcpp::DataFrame frameHandle(SEXP x) {
    if (!Rf_inherits(x, "data.frame")) {
        throw Rcpp::not_compatible("Could not convert using R function: %s.", "as.data.frame");
    }
    // The host reads an object with the class but not the storage of a data frame as a
    // list and fails with a longjmp over our frames; refuse it here instead.
    if (TYPEOF(x) != VECSXP) {
        throw Rcpp::not_compatible("Not compatible with requested type: [type=%s; target=%s].",
                                   Rf_type2char(TYPEOF(x)), Rf_type2char(VECSXP));
    }
    return Rcpp::DataFrame(x);
}

namespace {

// Upper bound of the last slot: the single-precision number nearest to 1e37.
const double gridSentinel = 1e37f;

// Long loops look for a user interrupt this often, never on every iteration.
const R_xlen_t interruptEvery = R_xlen_t(1) << 22;
const R_xlen_t textsBetweenChecks = R_xlen_t(1) << 16;

SEXP allocProtected(SEXPTYPE type, R_xlen_t length) {
    return Rcpp::unwindProtect([&] { return Rf_allocVector(type, length); });
}

// Rcpp's vector handles read a column through its data pointer, and the first such read
// of an ALTREP column (a compact sequence, say) expands it into ordinary memory: an
// allocation that can fail. That first read is made here, under unwind protection.
SEXP expanded(SEXP column) {
    if (!ALTREP(column)) return column;
    Rcpp::unwindProtect([&] {
        switch (TYPEOF(column)) {
        case LGLSXP: (void)LOGICAL(column); break;
        case INTSXP: (void)INTEGER(column); break;
        case REALSXP: (void)REAL(column); break;
        case CPLXSXP: (void)COMPLEX(column); break;
        case RAWSXP: (void)RAW(column); break;
        default: break;
        }
        return R_NilValue;
    });
    return column;
}

// True when `name`, looked up from the global environment as a call there would look
// it up, is base R's own function.
bool isBaseFunction(const char* name) {
    SEXP symbol = Rf_install(name);
    Rcpp::Shield<SEXP> same(Rcpp::unwindProtect([&] {
        return Rf_ScalarLogical(Rf_findFun(symbol, R_GlobalEnv) ==
                                Rf_findFun(symbol, R_BaseNamespace));
    }));
    return LOGICAL(same)[0];
}

// True when as.data.frame on a plain list would run base R's own generic and method:
// then a frame built here is exactly the one as.data.frame would return.
bool baseBuildsFrames() {
    if (!isBaseFunction("as.data.frame") || !isBaseFunction("as.data.frame.list")) {
        return false;
    }
    Rcpp::Shield<SEXP> same(Rcpp::unwindProtect([] {
        SEXP method = Rf_install("as.data.frame.list");
        SEXP table = Rf_findVarInFrame(R_BaseNamespace, Rf_install(".__S3MethodsTable__."));
        if (TYPEOF(table) == PROMSXP) table = Rf_eval(table, R_BaseEnv);  // lazy-loaded
        if (TYPEOF(table) != ENVSXP) return Rf_ScalarLogical(TRUE);
        SEXP registered = Rf_findVarInFrame(table, method);
        if (TYPEOF(registered) == PROMSXP) registered = Rf_eval(registered, R_BaseEnv);
        return Rf_ScalarLogical(registered == R_UnboundValue ||
                                registered == Rf_findFun(method, R_BaseNamespace));
    }));
    return LOGICAL(same)[0];
}

SEXP columnNamed(const Rcpp::DataFrame& frame, const char* name) {
    return frame[name];
}

// Names that are ALTREP (the deferred texts of a number sequence) make each string as it
// is read, an allocation that can fail; they are read once under unwind protection, so
// that the lookups after it, Rcpp's among them, only find strings already made.
void readNames(const Rcpp::DataFrame& frame) {
    SEXP names = Rf_getAttrib(frame, R_NamesSymbol);
    if (TYPEOF(names) != STRSXP || !ALTREP(names)) return;
    Rcpp::unwindProtect([&] {
        for (R_xlen_t i = 0; i < XLENGTH(names); ++i) (void)STRING_ELT(names, i);
        return R_NilValue;
    });
}

bool hasColumn(const Rcpp::DataFrame& frame, const char* name) {
    SEXP names = Rf_getAttrib(frame, R_NamesSymbol);
    for (R_xlen_t i = 0; i < Rf_xlength(names); ++i) {
        if (std::strcmp(CHAR(STRING_ELT(names, i)), name) == 0) return true;
    }
    return false;
}

// A value or meta column ready to be read as text. A plain atomic column (no class,
// base as.character in effect) is kept as it is and turned into text for the winning
// rows only: as.character is element-wise there, so the texts are the same.
struct TextColumn {
    Rcpp::RObject values;
    bool perWinner = false;
};

struct Observations {
    Rcpp::NumericVector time;
    TextColumn item2d;
    TextColumn meta;
    bool hasMeta = false;
};

Rcpp::NumericVector readTime(SEXP column) {
    switch (TYPEOF(column)) {
    case REALSXP:
        return Rcpp::NumericVector(expanded(column));
    case LGLSXP:
    case INTSXP:
    case CPLXSXP:
    case RAWSXP: {
        Rcpp::Shield<SEXP> coerced(coerceProtected(column, REALSXP));
        return Rcpp::NumericVector(expanded(coerced));
    }
    default:
        throw Rcpp::not_compatible("Not compatible with requested type: [type=%s; target=%s].",
                                   Rf_type2char(TYPEOF(column)), Rf_type2char(REALSXP));
    }
}

SEXP asCharacter(SEXP column) {
    Rcpp::Shield<SEXP> call(
        Rcpp::unwindProtect([&] { return Rf_lang2(Rf_install("as.character"), column); }));
    Rcpp::Shield<SEXP> texts(Rcpp::Rcpp_eval(call, R_GlobalEnv));
    if (TYPEOF(texts) != STRSXP) {
        throw Rcpp::not_compatible("Not compatible with STRSXP: [type=%s].",
                                   Rf_type2char(TYPEOF(texts)));
    }
    return texts;
}

TextColumn readText(SEXP column) {
    TextColumn text;
    switch (TYPEOF(column)) {
    case STRSXP:
        text.values = column;
        break;
    case LGLSXP:
    case INTSXP:
    case REALSXP:
    case CPLXSXP:
    case RAWSXP:
        text.perWinner = Rf_getAttrib(column, R_ClassSymbol) == R_NilValue &&
                         isBaseFunction("as.character");
        text.values = text.perWinner ? column : asCharacter(column);
        break;
    case CHARSXP:
    case SYMSXP:
        // What Rcpp's conversion to a character vector makes of them, with the
        // allocation under unwind protection.
        text.values = Rcpp::unwindProtect([&] {
            return Rf_ScalarString(TYPEOF(column) == SYMSXP ? PRINTNAME(column) : column);
        });
        break;
    default:
        throw Rcpp::not_compatible("Not compatible with STRSXP: [type=%s].",
                                   Rf_type2char(TYPEOF(column)));
    }
    return text;
}

void requireRows(const TextColumn& column, const char* name, R_xlen_t rows) {
    R_xlen_t length = Rf_xlength(column.values);
    if (length < rows) {
        throw Rcpp::index_out_of_bounds("Column `%s` has %i elements but `time` has %i.",
                                        name, length, rows);
    }
}

// Columns are looked up and converted in this order, which decides the error reported
// for a frame with several faults.
Observations readObservations(const Rcpp::DataFrame& frame) {
    Observations obs;
    readNames(frame);
    obs.time = readTime(columnNamed(frame, "time"));
    obs.item2d = readText(columnNamed(frame, "item2d"));
    R_xlen_t rows = obs.time.size();
    if (hasColumn(frame, "meta")) {
        obs.meta = readText(columnNamed(frame, "meta"));
        requireRows(obs.meta, "meta", rows);
        obs.hasMeta = true;
    }
    requireRows(obs.item2d, "item2d", rows);
    return obs;
}

[[noreturn]] void gridNeverEnds(float endTime, float step, float start) {
    Rcpp::stop("`step` = %.9g never takes the grid past `endTime` = %.9g: "
               "the slot start stops advancing at %.9g.",
               step, endTime, start);
}

// Calls visit(slot, start) for every slot and returns the number of slots. Each start
// is the previous one plus `step`, rounded to single precision, and a further slot is
// made while the exact, unrounded sum does not exceed `endTime`.
template <class Visit>
R_xlen_t walkGrid(float endTime, float step, Visit visit) {
    if (!(endTime >= 0)) return 0;
    if (step <= 0) gridNeverEnds(endTime, step, 0.0f);
    float start = 0.0f;
    R_xlen_t slots = 0;
    for (;;) {
        visit(slots, start);
        if (++slots % interruptEvery == 0) Rcpp::checkUserInterrupt();
        // Two singles add exactly in double whenever `step` can still move the start.
        double sum = double(start) + double(step);
        if (!(endTime >= sum)) return slots;
        float next = start + step;
        if (next == start) {
            // `step` no longer moves the start. The exact sum then exceeds `endTime`
            // only when the start has reached it (the double sum may have rounded back).
            if (std::isfinite(start) && endTime == start) return slots;
            gridNeverEnds(endTime, step, start);
        }
        start = next;
    }
}

int binadeOf(double x) {
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    int exponent = int((bits >> 52) & 0x7ff) - 896;  // as a single's biased exponent
    return exponent < 0 ? 0 : exponent;
}

// The slot starts, held in the result's time column, and the lookup of a time's slot.
// Within one binade of single precision every start advances by the same rounded step
// (or alternates between two, on ties), so a straight line through the binade's first
// and last start predicts a time's slot to within one; the actual starts then correct
// the guess. Start i is not i times `step`: the rounding drifts across binades.
class Grid {
public:
    Grid(float endTime, float step) {
        slots_ = walkGrid(endTime, step, [](R_xlen_t, float) {});
        starts_ = Rcpp::NumericVector(allocProtected(REALSXP, slots_));
        start_ = REAL(starts_);
        int open = -1;
        walkGrid(endTime, step, [&](R_xlen_t slot, float start) {
            start_[slot] = start;
            int binade = binadeOf(start);
            if (binade != open) {
                binades_[binade].first = slot;
                open = binade;
            }
            binades_[binade].last = slot;
        });
        R_xlen_t below = 0;
        for (Binade& binade : binades_) {
            if (binade.first < 0) {
                binade.first = below;  // no start in this binade: the last one below it
                continue;
            }
            binade.base = start_[binade.first];
            if (binade.last > binade.first) {
                binade.perSlot = (binade.last - binade.first) /
                                 (start_[binade.last] - start_[binade.first]);
            }
            below = binade.last;
        }
    }

    R_xlen_t slots() const { return slots_; }
    SEXP starts() const { return starts_; }

    // The slot whose start is the largest one not above x, for 0 <= x < the sentinel.
    R_xlen_t slotOf(double x) const {
        const Binade& binade = binades_[binadeOf(x)];
        R_xlen_t slot = binade.first + R_xlen_t((x - binade.base) * binade.perSlot);
        if (slot < 0) slot = 0;
        if (slot >= slots_) slot = slots_ - 1;
        while (slot + 1 < slots_ && start_[slot + 1] <= x) ++slot;
        while (start_[slot] > x) --slot;
        return slot;
    }

private:
    struct Binade {
        double base = 0;
        double perSlot = 0;
        R_xlen_t first = -1;
        R_xlen_t last = -1;
    };
    R_xlen_t slots_;
    Rcpp::NumericVector starts_;
    double* start_;
    Binade binades_[256];
};

// Per slot, the best row so far: the largest time, the earliest row among equal times.
// `row` counts from 1 so that zero-filled memory means an empty slot.
struct Winner {
    double time;
    R_xlen_t row;
};

// Zero-filled scratch from calloc: on a large grid that few times reach, the slots they
// miss cost no page writes.
class Winners {
public:
    explicit Winners(R_xlen_t slots)
        : slot_(static_cast<Winner*>(std::calloc(slots > 0 ? slots : 1, sizeof(Winner)))) {
        if (slot_ == nullptr) throw std::bad_alloc();
    }
    ~Winners() { std::free(slot_); }
    Winners(const Winners&) = delete;
    Winners& operator=(const Winners&) = delete;
    Winner& operator[](R_xlen_t slot) { return slot_[slot]; }
    const Winner& operator[](R_xlen_t slot) const { return slot_[slot]; }

private:
    Winner* slot_;
};

// One pass over the rows in frame order. Times compare in double against the
// single-precision bounds; negative, missing and too large times take no slot.
void pickWinners(const Rcpp::NumericVector& time, const Grid& grid, Winners& winners) {
    if (grid.slots() == 0) return;
    const double* at = time.begin();
    R_xlen_t rows = time.size();
    for (R_xlen_t begin = 0; begin < rows; begin += interruptEvery) {
        if (begin > 0) Rcpp::checkUserInterrupt();
        R_xlen_t end = rows - begin > interruptEvery ? begin + interruptEvery : rows;
        for (R_xlen_t row = begin; row < end; ++row) {
            double x = at[row];
            if (!(x >= 0 && x < gridSentinel)) continue;
            Winner& best = winners[grid.slotOf(x)];
            if (best.row == 0 || x > best.time) {
                best.time = x;
                best.row = row + 1;
            }
        }
    }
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
    for (R_xlen_t slot = 0; slot < slots; ++slot) {
        if (winners[slot].row != 0) rows.push_back(winners[slot].row - 1);
    }
    Rcpp::Shield<SEXP> picked(gatherRows(column.values, rows));
    Rcpp::Shield<SEXP> call(
        Rcpp::unwindProtect([&] { return Rf_lang2(Rf_install("as.character"), picked); }));
    return Rcpp::Rcpp_fast_eval(call, R_GlobalEnv);
}

// The result column for one text column. An empty slot and a missing text both hold the
// one "NA" element; every other slot holds the input's own string element, so bytes and
// encoding mark come through untouched.
SEXP slotTexts(const TextColumn& column, const Winners& winners, R_xlen_t slots) {
    Rcpp::RObject texts(column.perWinner ? winnerTexts(column, winners, slots)
                                         : SEXP(column.values));
    Rcpp::Shield<SEXP> na(Rcpp::unwindProtect([] { return Rf_mkChar("NA"); }));
    Rcpp::Shield<SEXP> out(allocProtected(STRSXP, slots));
    // An ALTREP text column (the deferred texts of a number column) makes each string
    // as it is read: an allocation that can fail, and slow (R takes microseconds per
    // number), so this loop looks for an interrupt more often than the others. It runs
    // under unwind protection: an error or interrupt unwinds the routine on its way out.
    Rcpp::unwindProtect([&] {
        R_xlen_t winner = 0;
        for (R_xlen_t begin = 0; begin < slots; begin += textsBetweenChecks) {
            if (begin > 0) R_CheckUserInterrupt();
            R_xlen_t end = std::min(slots, begin + textsBetweenChecks);
            for (R_xlen_t slot = begin; slot < end; ++slot) {
                R_xlen_t row = winners[slot].row;
                SEXP text = NA_STRING;
                if (row != 0) text = STRING_ELT(texts, column.perWinner ? winner++ : row - 1);
                SET_STRING_ELT(out, slot, text == NA_STRING ? SEXP(na) : text);
            }
        }
        return R_NilValue;
    });
    return out;
}

// The result frame: time, val and, when the input had meta, meta. Built here when base
// R's as.data.frame would produce exactly this object; handed to as.data.frame otherwise.
// The list and its attributes are made under unwind protection: each allocation can fail.
Rcpp::DataFrame resultFrame(SEXP time, SEXP val, SEXP meta) {
    bool asFrame = baseBuildsFrames();
    Rcpp::List columns(Rcpp::unwindProtect([&] {
        const char* labels[] = {"time", "val", "meta"};
        SEXP values[] = {time, val, meta};
        int count = meta == R_NilValue ? 2 : 3;
        SEXP list = PROTECT(Rf_allocVector(VECSXP, count));
        SEXP names = PROTECT(Rf_allocVector(STRSXP, count));
        for (int i = 0; i < count; ++i) {
            SET_VECTOR_ELT(list, i, values[i]);
            SET_STRING_ELT(names, i, Rf_mkChar(labels[i]));
        }
        Rf_setAttrib(list, R_NamesSymbol, names);
        if (asFrame) {
            // Compact row names 1..slots, the form base R's data frames hold.
            R_xlen_t slots = Rf_xlength(time);
            SEXP rowNames = PROTECT(Rf_allocVector(INTSXP, slots == 0 ? 0 : 2));
            if (slots > 0) {
                INTEGER(rowNames)[0] = NA_INTEGER;
                INTEGER(rowNames)[1] = -int(slots);
            }
            Rf_setAttrib(list, R_RowNamesSymbol, rowNames);
            Rf_setAttrib(list, R_ClassSymbol, PROTECT(Rf_mkString("data.frame")));
            UNPROTECT(2);
        }
        UNPROTECT(2);
        return list;
    }));
    if (!asFrame) {
        Rcpp::RObject frame(convertUsing(columns, "as.data.frame"));
        return frameHandle(frame);
    }
    return Rcpp::DataFrame(columns);
}

}  // namespace

Rcpp::DataFrame reallocateTime_(Rcpp::DataFrame obs, float endTime, float step) {
    Observations observations = readObservations(obs);
    Grid grid(endTime, step);
    Winners winners(grid.slots());
    pickWinners(observations.time, grid, winners);
    Rcpp::RObject val(slotTexts(observations.item2d, winners, grid.slots()));
    Rcpp::RObject meta;
    if (observations.hasMeta) meta = slotTexts(observations.meta, winners, grid.slots());
    return resultFrame(grid.starts(), val, meta);
}
