#include "observations.h"
#include "host.h"

#include <cstring>

namespace {

// The first column of that name, found and reported as Rcpp's lookup by name does.
SEXP columnNamed(SEXP frame, SEXP names, const char* name) {
    if (Rf_isNull(names)) throw Rcpp::index_out_of_bounds("Object was created without names.");
    for (R_xlen_t i = 0; i < Rf_xlength(frame); ++i) {
        if (std::strcmp(CHAR(STRING_ELT(names, i)), name) == 0) return VECTOR_ELT(frame, i);
    }
    throw Rcpp::index_out_of_bounds("Index out of bounds: [index='%s'].", name);
}

// Names that are ALTREP (the deferred texts of a number sequence) make each string as it
// is read, an allocation that can fail; they are read once under unwind protection, so
// that the lookups after it only find strings already made.
SEXP readNames(SEXP frame) {
    SEXP names = Rf_getAttrib(frame, R_NamesSymbol);
    if (TYPEOF(names) != STRSXP || !ALTREP(names)) return names;
    Rcpp::unwindProtect([&] {
        for (R_xlen_t i = 0; i < XLENGTH(names); ++i) (void)STRING_ELT(names, i);
        return R_NilValue;
    });
    return names;
}

// NULL names have length 0 and give false here, where columnNamed throws; an optional column is
// therefore asked for with this first.
bool hasColumn(SEXP names, const char* name) {
    for (R_xlen_t i = 0; i < Rf_xlength(names); ++i) {
        if (std::strcmp(CHAR(STRING_ELT(names, i)), name) == 0) return true;
    }
    return false;
}

// Building the call allocates, hence the unwind protection. The shields end on return, so the
// caller must store the result in a holder before anything else allocates. A method of the user's
// may return any type, so the type is checked.
SEXP asCharacter(SEXP column) {
    Rcpp::Shield<SEXP> call(
        Rcpp::unwindProtect([&] { return Rf_lang2(constants.asCharacter, column); }));
    Rcpp::Shield<SEXP> texts(evalCaught(call));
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
        // Both tests are needed: a class can bring its own as.character method, and a masking
        // as.character can give other texts. Either one sends the whole column through asCharacter
        // now instead of the winning rows later.
        text.perWinner = Rf_getAttrib(column, R_ClassSymbol) == R_NilValue &&
                         isBaseFunction(constants.asCharacter);
        if (text.perWinner) {
            text.values = column;
        } else {
            text.made = asCharacter(column);
            text.values = text.made;
            text.elements = Rf_xlength(column);
        }
        break;
    case CHARSXP:
    case SYMSXP:
        // What Rcpp's conversion to a character vector makes of them, with the
        // allocation under unwind protection.
        text.made = unwindProtected([&] {
            return Rf_ScalarString(TYPEOF(column) == SYMSXP ? PRINTNAME(column) : column);
        });
        // This is one string, so requireRows refuses the column as soon as `time` has more than
        // one row.
        text.values = text.made;
        break;
    default:
        throw Rcpp::not_compatible("Not compatible with STRSXP: [type=%s].",
                                   Rf_type2char(TYPEOF(column)));
    }
    return text;
}

// A column of enough elements whose as.character method gives too few texts is the
// method's fault, and said so.
void requireRows(const TextColumn& column, const char* name, R_xlen_t rows) {
    R_xlen_t length = Rf_xlength(column.values);
    if (length >= rows) return;
    // For 5 rows, a column of 5 elements with 3 texts gets the first message; one of 4 elements
    // with 3 texts gets the second, which reports the 4 elements and not the texts.
    R_xlen_t elements = column.elements < 0 ? length : column.elements;
    if (elements >= rows) {
        throw Rcpp::index_out_of_bounds(
            "as.character() of column `%s` gives %i texts for its %i elements.", name, length,
            elements);
    }
    throw Rcpp::index_out_of_bounds("Column `%s` has %i elements but `time` has %i.", name,
                                    elements, rows);
}

// A time column as doubles: the column itself where it holds doubles, or a coerced copy
// held in `made`; a column of another type is an error.
SEXP readTime(SEXP column, Rcpp::RObject& made) {
    switch (TYPEOF(column)) {
    case REALSXP:
        return expanded(column);
    case LGLSXP:
    case INTSXP:
    case CPLXSXP:
    case RAWSXP:
        made = coerceProtected(column, REALSXP);
        return expanded(made);
    default:
        throw Rcpp::not_compatible("Not compatible with requested type: [type=%s; target=%s].",
                                   Rf_type2char(TYPEOF(column)), Rf_type2char(REALSXP));
    }
}

}  // namespace

// Columns are looked up and converted in this order, which decides the error reported
// for a frame with several faults.
Observations readObservations(SEXP frame) {
    Observations obs;
    SEXP names = readNames(frame);
    // `obs.madeTime` keeps a coerced copy alive, since `obs.time` is a bare pointer into it or
    // into the frame's own column.
    SEXP time = readTime(columnNamed(frame, names, "time"), obs.madeTime);
    obs.time = REAL(time);
    obs.rows = XLENGTH(time);
    obs.item2d = readText(columnNamed(frame, names, "item2d"));
    R_xlen_t rows = obs.rows;
    if (hasColumn(names, "meta")) {
        obs.meta = readText(columnNamed(frame, names, "meta"));
        requireRows(obs.meta, "meta", rows);
        obs.hasMeta = true;
    }
    // Checked after `meta`, so when both columns are too short the error names `meta`.
    requireRows(obs.item2d, "item2d", rows);
    return obs;
}
