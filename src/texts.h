#ifndef PLOVRA_TEXTS_H
#define PLOVRA_TEXTS_H

#include "observations.h"
#include "winners.h"

#include <Rcpp.h>

// Writes the winners' texts of one text column into its result column, which holds "NA"
// in every slot so far: empty slots and missing texts keep it. Every other slot gets the
// input's own string element, so bytes and encoding mark come through untouched.
void fillTexts(const TextColumn& column, const Winners& winners, SEXP out);

#endif
