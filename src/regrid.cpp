#include "grid.h"
#include "host.h"
#include "numtext.h"
#include "observations.h"
#include "plovra.h"
#include "texts.h"
#include "winners.h"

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
