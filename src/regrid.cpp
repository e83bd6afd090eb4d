#include "regrid.h"
#include "grid.h"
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
    fillTexts(observations.item2d, winners, VECTOR_ELT(columns, 1));
    if (observations.hasMeta) fillTexts(observations.meta, winners, VECTOR_ELT(columns, 2));
    makeFrame(columns);
    return columns;
}

Rcpp::RObject slotWinners_(SEXP time, float endTime, float step) {
    Rcpp::RObject madeTime;
    SEXP times = readTime(time, madeTime);
    R_xlen_t rows = XLENGTH(times);
    Grid grid(endTime, step);
    Winners winners(grid.slots());
    pickWinners(REAL(times), rows, grid, winners);
    return winningRows(winners, grid.slots(), rows);
}
