# A call read once into a plan: the kind of frame, the time column and its axis, the
# series and their order, the grid's endTime and step on the axis, fill and maxgap, and
# what the result holds. Each door's reader reads it in one pass of stages, each asked
# once: endTime and step as numbers, the frame, endTime and step as values of their kind
# (durations.R), the columns (arguments.R), the time column and its axis (axis.R, with the
# calendar's default origin), endTime, step and maxgap on the axis (durations.R), a
# calendar grid (calendar.R), and the series. Nothing downstream decides any of this
# again.
readCall <- function(obs, endTime, step, by, time, timeGiven, fill, maxgap, call,
                     typed) {
  list(call = call, typed = typed, endTime = endTime, step = step, obs = obs, by = by,
       time = time, timeGiven = timeGiven, fill = fill, maxgap = maxgap)
}

# The plain call, made most and often in a loop: a plain data frame of plain columns and
# plain numbers, which the routine reads as they are.
isPlainCall <- function(obs, endTime, step) {
  identical(oldClass(obs), "data.frame") && is.list(obs) &&
    is.double(endTime) && !is.object(endTime) && length(endTime) == 1L &&
    is.double(step) && !is.object(step) && length(step) == 1L &&
    is.double(.subset2(obs, "time")) && !is.object(.subset2(obs, "time")) &&
    !is.object(.subset2(obs, "item2d")) && !is.object(.subset2(obs, "meta"))
}

# The plan of a text result: the value and meta columns the routine makes texts of.
readText <- function(plan, origin, value, meta, metaGiven) {
  plan <- endsAsNumbers(plan)
  plan <- readFrame(plan)
  frame <- plan$frame
  if (is.null(frame$by) && is.null(origin) && isPlainNumber(plan$endTime) &&
      isPlainNumber(plan$step) && identical(frame$time, "time") &&
      identical(value, "item2d") &&
      (!metaGiven || (identical(meta, "meta") && "meta" %in% names(frame$obs)))) {
    return(readAsGiven(plan))
  }
  plan <- readEnds(plan)
  hasMeta <- checkTextColumns(frame$obs, frame$by, frame$time, value, meta, metaGiven,
                              plan$call, frame)
  plan <- readAxis(plan, origin)
  plan <- gridOn(plan)
  plan <- readFill(plan)
  if (is.list(plan$step)) plan <- planCalendar(plan)
  texts <- list(item2d = .subset2(frame$obs, value))
  if (hasMeta) texts$meta <- .subset2(frame$obs, meta)
  # Only a classed value or meta column has texts that need a look first.
  classed <- is.object(texts$item2d) || is.object(texts$meta)
  if (classed) textsReadable(texts, c(value, meta), plan$call)
  plan <- readSeries(plan)
  if (classed && !is.null(plan$series)) {
    texts <- seriesTexts(texts, c(value, meta), plan$rows, plan$call)
  }
  if (!is.null(plan$series) && any(lengths(texts) < plan$rows)) {
    shortColumn(texts, plan$rows, plan$call)
  }
  plan$texts <- texts
  plan
}

# The call the routine reads as it is given: its own column names, numbers for endTime
# and step, no series and no origin. Only a time column that is not plain numbers, and
# value columns whose texts need a package, are looked at first.
readAsGiven <- function(plan) {
  call <- plan$call
  obs <- plan$frame$obs
  plan$axis <- numberAxis
  column <- if (is.list(obs)) .subset2(obs, "time")
  if (is.null(column) && !plan$frame$timeGiven) noTimeColumn(obs, call)
  if (is.object(column) || is.character(column) || is.list(column) || is.logical(column)) {
    plan <- readAxis(plan, NULL)
    if (inherits(column, "POSIXlt")) obs <- withColumn(obs, "time", plan$time)
    # The routine would read an integer64's bits as doubles: it gets the numbers.
    if (inherits(column, "integer64")) {
      obs <- withColumn(obs, "time", integer64Numbers(column, "`time` column `time`", call))
    }
  }
  if (is.list(obs)) {
    texts <- list(.subset2(obs, "item2d"), .subset2(obs, "meta"))
    if (is.object(texts[[1L]]) || is.object(texts[[2L]])) {
      textsReadable(texts, c("item2d", "meta"), call)
    }
  }
  plan$obs <- obs
  plan$asGiven <- TRUE
  readFill(plan)
}

# The routine's error for a data frame without a column `time`, where the frame has
# date-time columns to give as `time` instead.
noTimeColumn <- function(obs, call) {
  if (!is.list(obs) || !is.data.frame(obs)) return(invisible())
  hint <- timeColumnsHint(obs, NULL)
  if (nzchar(hint)) {
    routineError("Rcpp::index_out_of_bounds", call,
                 "`time` column `time` is not in `obs`.%s Index out of bounds: [index='time'].",
                 hint)
  }
}

# The plan of a typed result: the value columns under their own names, the winner rule
# for missing values and late readings, and a grid over the data's own range when
# `endTime` or `origin` is not given.
readTyped <- function(plan, origin, values, naRm, late, stamp, count) {
  plan <- endsAsNumbers(plan)
  plan <- readFrame(plan)
  plan <- readEnds(plan)
  plan <- typedArguments(plan, values, naRm, late, stamp, count)
  plan <- readAxis(plan, origin)
  plan <- gridOn(plan)
  plan <- readFill(plan)
  if (is.list(plan$step)) plan <- planCalendar(plan)
  plan$names <- list(time = plan$frame$time, by = plan$frame$by)
  readSeries(plan)
}

# The series of `by`: their ids, and the rows of each, in the order the result shows
# them. A calendar of many series reads their times on one table over the column's range.
readSeries <- function(plan) {
  obs <- plan$frame$obs
  by <- plan$frame$by
  if (!length(by)) return(plan)
  plan$ids <- .subset(obs, by)
  plan$series <- seriesIn(plan$ids, plan$rows, plan$call, if (plan$frame$grouped) obs)
  if (!is.null(plan$axis$calendar)) {
    if (is.null(plan$range)) plan$range <- timeRange(plan$time)
    plan$axis$calendar$range <- plan$range
  }
  plan
}

# The routine names the short column of a single series; so it is here, for a column
# shorter than the times would have its series read past its end.
shortColumn <- function(texts, rows, call) {
  short <- c("meta", "item2d")[c(length(texts$meta) < rows && !is.null(texts$meta),
                                 length(texts$item2d) < rows)][1L]
  routineError("Rcpp::index_out_of_bounds", call,
               "Column `%s` has %d elements but `time` has %d.", short,
               length(texts[[short]]), rows)
}
