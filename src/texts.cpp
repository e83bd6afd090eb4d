#include "texts.h"
#include "host.h"
#include "numtext.h"

#include <vector>

namespace {

// The text loop looks for a user interrupt this often, in slots.
const R_xlen_t textsBetweenChecks = R_xlen_t(1) << 16;

// A hint for the processor, where it knows it: memory that a loop will soon read.
void prefetch(const void* address) {
#if defined(__GNUC__)
    __builtin_prefetch(address);
#else
    (void)address;
#endif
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

}  // namespace

// The winning rows lie scattered over a long column, and each read would wait on memory:
// so the loop asks for a winner's element some slots ahead, and for its string a few later.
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
