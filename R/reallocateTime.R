#' @export
reallocateTime <- function(obs, endTime, step, by = NULL, time = "time", value = "item2d",
                           meta = "meta") {
  # The routine reads a matrix through as.list, which drops its column names.
  if (!is.object(obs) && is.matrix(obs) && is.atomic(obs)) obs <- as.data.frame(obs)
  by <- seriesColumns(obs, by, sys.call())
  if (is.null(by) && (missing(time) || identical(time, "time")) &&
      (missing(value) || identical(value, "item2d")) &&
      (missing(meta) || identical(meta, "meta"))) {
    if (is.list(obs) && is.object(.subset2(obs, "time"))) {
      warnIfDateTime(.subset2(obs, "time"), "time", sys.call())
    }
    return(frameLike(regridOne(obs, endTime, step), obs))
  }
  call <- sys.call()
  checkNames(obs, by, time, value, meta, call)
  warnIfDateTime(.subset2(obs, time), time, call)
  columns <- list(time = .subset2(obs, time), item2d = .subset2(obs, value))
  if (!is.null(meta) && meta %in% names(obs)) columns$meta <- .subset2(obs, meta)
  result <- if (length(by) == 0L) {
    regridOne(lightFrame(columns), endTime, step)
  } else {
    regridSeries(columns, .subset(obs, by), endTime, step, call)
  }
  frameLike(result, obs)
}

# The one place the routine is called.
regridOne <- function(obs, endTime, step) {
  .Call(`_plovra_reallocateTime_`, obs, endTime, step)
}

# A data frame around the given columns, without the copies and checks of data.frame().
lightFrame <- function(columns) {
  attr(columns, "row.names") <- .set_row_names(length(columns[[1L]]))
  class(columns) <- "data.frame"
  columns
}
