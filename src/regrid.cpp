/*
 * Finds the winning row of each grid slot, then builds a frame of texts from those rows or returns
 * the row numbers alone. Both routes read their input first, so its errors come before any from
 * the grid, and run pickWinners before reading the winners.
 */
#include "regrid.h"
#include "grid.h"
#include "host.h"
#include "observations.h"
#include "result.h"
#include "texts.h"
#include "winners.h"

#include <memory>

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

Rcpp::RObject slotWinners_(SEXP time, float endTime, float step, SEXP rows, R_xlen_t first,
                           R_xlen_t count, const SeriesReading& reading) {
    if (Rf_isNull(rows)) {
        Rcpp::RObject madeTime;
        SEXP times = readTime(time, madeTime);
        R_xlen_t length = XLENGTH(times);
        Grid grid(endTime, step);
        Winners winners(grid.slots());
        pickWinners(REAL(times), length, grid, winners);
        return winningRows(winners, grid.slots(), length);
    }
    std::unique_ptr<double[]> times(new double[std::size_t(count)]);
    readSeriesTimes(time, rows, first, count, reading, times.get());
    Grid grid(endTime, step);
    Winners winners(grid.slots());
    pickWinners(times.get(), count, grid, winners);
    // Winners count within the gathered times, so `rows` and `first` map them back: with `first`
    // 4, winner 2 becomes the value at rows[5], counted from 0.
    return winningRows(winners, grid.slots(), Rf_xlength(time), expanded(rows), first);
}
