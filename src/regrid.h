#ifndef PLOVRA_REGRID_H
#define PLOVRA_REGRID_H

#include "observations.h"

#include <Rcpp.h>

// The re-gridding routine: observation frame, end time and step in, result frame out.
// The result is held as a list: Rcpp's data frame handle would hand a frame of an S4
// class, as a user's as.data.frame may return, to as.data.frame again on every copy.
Rcpp::List reallocateTime_(Rcpp::DataFrame obs, float endTime, float step);

#endif
