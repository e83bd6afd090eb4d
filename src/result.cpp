/*
 * Makes the named list that holds the result, and later turns it into a data frame. The caller
 * must put the columns in between the two calls, as makeFrame takes the row count from the first
 * column. Where base R's own conversion isn't in effect, the list goes through as.data.frame, and
 * the frame that returns replaces it.
 */
#include "result.h"
#include "host.h"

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

// The attributes are made under unwind protection: each allocation can fail.
void makeFrame(Rcpp::List& columns) {
    bool asFrame = false;
    unwindProtected([&] {
        asFrame = baseBuildsFrames();
        if (!asFrame) return R_NilValue;
        // Compact row names 1..slots, the form base R's data frames hold.
        R_xlen_t slots = Rf_xlength(VECTOR_ELT(columns, 0));
        SEXP rowNames = PROTECT(Rf_allocVector(INTSXP, slots == 0 ? 0 : 2));
        if (slots > 0) {
            // For 5 slots the pair is NA and -5; no slots gives an empty vector.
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
