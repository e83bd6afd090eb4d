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

// A time column as doubles: the column itself where it holds doubles, or a coerced copy
// held in `made`; a column of another type is an error.
SEXP readTime(SEXP column, Rcpp::RObject& made);

// How the times of one series are read: each less `origin`, or, with a calendar table
// (`calendar`: where it starts, the width of a bucket, then each bucket's shift), plus
// the shift of the bucket it lies in; a time at or past `bound`, or outside the table,
// becomes NaN, which takes no slot.
struct SeriesReading {
    double origin = 0;
    double bound = R_PosInf;
    SEXP calendar = R_NilValue;
};

// The times at rows[first], ..., rows[first + count - 1] (counted from 1) of a double time
// column, read as `reading` says, into `out`.
void readSeriesTimes(SEXP time, SEXP rows, R_xlen_t first, R_xlen_t count,
                     const SeriesReading& reading, double* out);

// The columns of the observation frame: `time` as doubles, read in place where it holds
// doubles, and `item2d` and, when the frame has it, `meta` ready to be read as text; a
// column shorter than `time` is an error.
Observations readObservations(SEXP frame);

#endif
