#ifndef PLOVRA_RESULT_H
#define PLOVRA_RESULT_H

#include <Rcpp.h>

// The result's column list, named time, val and, with meta, meta; its vectors are put in
// as they are made, which keeps them from the collector.
Rcpp::List resultColumns(bool hasMeta);

// The result frame: the columns made a data frame here when base R's as.data.frame would
// produce exactly this object; handed to as.data.frame otherwise.
void makeFrame(Rcpp::List& columns);

#endif
