#ifndef PLOVRA_REGRID_H
#define PLOVRA_REGRID_H

#include "observations.h"

#include <Rcpp.h>

// The re-gridding routine: observation frame, end time and step in, result frame out.
// The result is held as a list: Rcpp's data frame handle would hand a frame of an S4
// class, as a user's as.data.frame may return, to as.data.frame again on every copy.
Rcpp::List reallocateTime_(Rcpp::DataFrame obs, float endTime, float step);

// The same grid and winners for a time column alone: the winning row of each slot,
// counted from 1, NA for an empty slot. Typed results gather their values at these rows.
// With `rows` (not NULL), the times are those of one series, read as readSeriesTimes()
// reads them, and the winners are its rows.
Rcpp::RObject slotWinners_(SEXP time, float endTime, float step, SEXP rows, R_xlen_t first,
                           R_xlen_t count, const SeriesReading& reading);

#endif
