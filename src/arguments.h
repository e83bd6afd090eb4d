#ifndef PLOVRA_ARGUMENTS_H
#define PLOVRA_ARGUMENTS_H

#include <Rcpp.h>

// The routine's arguments as it takes them. The call routine converts them one by one,
// in the order users see their errors: `endTime`, `step`, then the observation frame.

// `endTime` and `step`: one element of a numeric-like type, as a single.
float singlePrecision(SEXP x);

// The first argument as a data frame: a data frame as it is; anything else through
// as.list (unless it is a list already) and then as.data.frame on what as.list gave.
Rcpp::DataFrame observationFrame(SEXP x);

#endif
