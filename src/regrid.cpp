/*
 * Reads the observation columns, picks one winning row per grid slot by time, then builds the
 * result columns from those winners.
 */
#include "regrid.h"
#include "grid.h"
#include "host.h"
#include "observations.h"
#include "result.h"
#include "texts.h"
#include "winners.h"


Rcpp::List reallocateTime_(Rcpp::DataFrame obs, float endTime, float step) {
    Observations observations = readObservations(obs);
    Grid grid(endTime, step);
    Winners winners(grid.slots());
    pickWinners(observations.time, observations.rows, grid, winners);
    Rcpp::List columns(resultColumns(observations.hasMeta));
    grid.putColumns(columns);
    // Column 0 is time, 1 val, 2 meta; slots without a winner keep their "NA".
    fillTexts(observations.item2d, winners, VECTOR_ELT(columns, 1));
    if (observations.hasMeta) fillTexts(observations.meta, winners, VECTOR_ELT(columns, 2));
    // Runs last, since as.data.frame may take the columns as they stand.
    makeFrame(columns);
    return columns;
}
