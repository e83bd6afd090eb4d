#ifndef PLOVRA_OBSERVATIONS_H
#define PLOVRA_OBSERVATIONS_H

#include <Rcpp.h>

// A value or meta column ready to be read as text. A plain atomic column (no class,
// base as.character in effect) is kept as it is and turned into text for the winning
// rows only: as.character is element-wise there, so the texts are the same.
// Columns of the frame are kept alive by the frame; `made` holds a vector made here.
// `elements` is the length of the column whose texts as.character made, -1 otherwise.
struct TextColumn {
    SEXP values = R_NilValue;
    Rcpp::RObject made;
    bool perWinner = false;
    R_xlen_t elements = -1;
};

struct Observations {
    const double* time = nullptr;
    R_xlen_t rows = 0;
    Rcpp::RObject madeTime;
    TextColumn item2d;
    TextColumn meta;
    bool hasMeta = false;
};

// The columns of the observation frame: `time` as doubles, read in place where it holds
// doubles, and `item2d` and, when the frame has it, `meta` ready to be read as text; a
// column shorter than `time` is an error.
Observations readObservations(SEXP frame);

#endif
