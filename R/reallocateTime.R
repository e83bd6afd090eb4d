#' @export
reallocateTime <- function(obs, endTime, step, by = NULL, time = "time", value = "item2d",
                           meta = "meta", origin = NULL, fill = c("none", "last"),
                           maxgap = Inf) {
  # Read here, endTime first, so that a missing one is R's own error with the user's call.
  endTime
  step
  # The call made most, often in a loop: a plain data frame of plain columns, plain
  # numbers and every default. Nothing in it is read otherwise than the routine reads it.
  if (missing(by) && missing(time) && missing(value) && missing(meta) && missing(origin) &&
      missing(fill) && missing(maxgap) && identical(oldClass(obs), "data.frame") &&
      is.list(obs) && is.double(endTime) && !is.object(endTime) && length(endTime) == 1L &&
      is.double(step) && !is.object(step) && length(step) == 1L &&
      is.double(.subset2(obs, "time")) && !is.object(.subset2(obs, "time")) &&
      !is.object(.subset2(obs, "item2d")) && !is.object(.subset2(obs, "meta"))) {
    result <- regridOne(obs, endTime, step)
    if (!is.list(result) || length(.subset2(result, "time")) < manySlots) return(result)
    return(warnIfManyUneven(result, endTime, step, NULL, sys.call()))
  }
  if (is.object(endTime)) endTime <- numberArgument(endTime, "endTime", sys.call())
  if (is.object(step)) step <- numberArgument(step, "step", sys.call())
  # The routine reads a matrix through as.list, which drops its column names.
  if (!is.object(obs) && is.matrix(obs) && is.atomic(obs)) obs <- as.data.frame(obs)
  by <- seriesColumns(obs, by, sys.call())
  if (is.null(by) && is.null(origin) &&
      length(endTime) == 1L && length(step) == 1L &&
      (is.numeric(endTime) || (isNumberType(endTime) && !inherits(endTime, "difftime"))) &&
      (is.numeric(step) || (isNumberType(step) && !inherits(step, "difftime"))) &&
      (missing(time) || identical(time, "time")) &&
      (missing(value) || identical(value, "item2d")) &&
      (missing(meta) || (identical(meta, "meta") && "meta" %in% names(obs)))) {
    if (missing(fill) && missing(maxgap)) {
      return(frameLike(regridPlain(obs, endTime, step, sys.call()), obs))
    }
    call <- sys.call()
    fill <- fillChoice(fill, call)
    maxgap <- maxgapSlots(maxgap, list(unit = plainUnit(obs, call)), step, call)
    maxgapUnused(fill, maxgap, call)
    result <- regridPlain(obs, endTime, step, call)
    if (fill == "last") result <- carryForward(result, maxgap, FALSE)
    return(frameLike(result, obs))
  }
  call <- sys.call()
  checkNumber(endTime, "endTime", call)
  checkNumber(step, "step", call)
  checkNames(obs, by, time, value, meta, !missing(meta), origin, call,
             inherits(obs, "grouped_df"))
  axis <- timeAxis(.subset2(obs, time), time, origin, call)
  grid <- gridOn(axis, endTime, step, call)
  fill <- fillChoice(fill, call)
  maxgap <- maxgapSlots(maxgap, axis, grid$step, call)
  maxgapUnused(fill, maxgap, call)
  columns <- list(time = .subset2(obs, time), item2d = .subset2(obs, value))
  if (!is.null(meta) && meta %in% names(obs)) columns$meta <- .subset2(obs, meta)
  textsReadable(columns[-1L], c(value, meta), call)
  # With `by`, each series' times are counted from the origin as its rows are taken.
  if (length(by) == 0L) columns$time <- offsetsOf(columns$time, axis, call)
  result <- if (length(by) == 0L) {
    regridOne(lightFrame(columns), grid$endTime, grid$step)
  } else {
    regridSeries(columns, .subset(obs, by), grid$endTime, grid$step, axis, call)
  }
  if (fill == "last") result <- carryForward(result, maxgap, length(by) > 0L)
  warnIfManyUneven(result, grid$endTime, grid$step, axis$unit, call)
  frameLike(timesBack(result, axis), obs)
}

# The call with the defaults: `obs` goes to the routine as it is, its time column only
# looked at when it is not plain numbers.
regridPlain <- function(obs, endTime, step, call) {
  if (is.list(obs)) {
    column <- .subset2(obs, "time")
    if (is.object(column) || is.character(column) || is.list(column)) {
      timeAxis(column, "time", NULL, call)
      # The routine would read an integer64's bits as doubles: it gets the numbers.
      if (inherits(column, "integer64")) {
        obs <- withColumn(obs, "time", integer64Numbers(column, "`time` column `time`", call))
      }
    }
    if (is.object(.subset2(obs, "item2d")) || is.object(.subset2(obs, "meta"))) {
      textsReadable(list(.subset2(obs, "item2d"), .subset2(obs, "meta")),
                    c("item2d", "meta"), call)
    }
  }
  warnIfManyUneven(regridOne(obs, endTime, step), endTime, step, NULL, call)
}

# `obs` with `column` in place of its first column of that name, for the routine alone.
withColumn <- function(obs, name, column) {
  kind <- oldClass(obs)
  oldClass(obs) <- NULL
  obs[[match(name, names(obs))]] <- column
  oldClass(obs) <- kind
  obs
}

# The routine makes the texts of value and meta columns through as.character(): an
# integer64's method is registered once bit64's namespace is loaded.
textsReadable <- function(columns, names, call) {
  for (k in seq_along(columns)) {
    if (inherits(columns[[k]], "integer64")) {
      needBit64(sprintf("`%s` column `%s`", c("value", "meta")[k], names[k]), call)
    }
  }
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
