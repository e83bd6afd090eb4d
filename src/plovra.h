#ifndef PLOVRA_H
#define PLOVRA_H

#include <Rcpp.h>

// The re-gridding routine: observation frame, end time and step in, result frame out.
Rcpp::DataFrame reallocateTime_(Rcpp::DataFrame obs, float endTime, float step);

// Evaluates fun(x) in the global environment, as Rcpp's own conversions do; a host
// error there is reported as "Could not convert using R function: <fun>.".
SEXP convertUsing(SEXP x, const char* fun);

// Rf_coerceVector under R's unwind protection: a warning turned into an error (for
// instance by options(warn = 2)) unwinds the C++ frames before it reaches the user.
SEXP coerceProtected(SEXP x, SEXPTYPE type);

// The data frame handle for an object that must already be a data frame held in a list.
Rcpp::DataFrame frameHandle(SEXP x);

#endif
