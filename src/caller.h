#ifndef PLOVRA_CALLER_H
#define PLOVRA_CALLER_H

#include <Rcpp.h>

// The call that a failure of the routine is reported under, worked out from the R
// function calls on the stack: the user's call of the function that ran the .Call, or
// NULL for code at the top level.
SEXP callerCall();

#endif
