# A call read once into a plan: the kind of frame, the time column and its axis, the
# series and their order, the grid's endTime and step on the axis, fill and maxgap, and
# what the result holds. The door's own arguments are read by its reader, readText() or
# readTyped(); the arguments are checked in the order their errors are reported, and
# nothing downstream decides any of this again.
readCall <- function(obs, endTime, step, by, time, timeGiven, fill, maxgap, call,
                     typed) {
  endTime <- numberArgument(endTime, "endTime", call)
  step <- numberArgument(step, "step", call)
  # The routine reads a matrix through as.list, which drops its column names.
  if (!is.object(obs) && is.matrix(obs) && is.atomic(obs)) obs <- as.data.frame(obs)
  frame <- frameParts(obs, by, time, timeGiven, call, indexed = typed)
  list(call = call, kind = frame$kind, typed = typed, frame = frame, endTime = endTime,
       step = step, fill = fill, maxgap = maxgap)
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
  call <- plan$call
  frame <- plan$frame
  obs <- frame$obs
  by <- frame$by
  time <- frame$time
  if (is.null(by) && is.null(origin) && isPlainNumber(plan$endTime) &&
      isPlainNumber(plan$step) && identical(time, "time") && identical(value, "item2d") &&
      (!metaGiven || (identical(meta, "meta") && "meta" %in% names(obs)))) {
    return(readAsGiven(plan, obs))
  }
  plan$endTime <- textTime(plan$endTime, obs, time, call)
  checkNumber(plan$endTime, "endTime", call)
  plan$step <- checkNumber(plan$step, "step", call)
  hasMeta <- checkTextColumns(obs, by, time, value, meta, metaGiven, call, frame)
  column <- .subset2(obs, time)
  plan$axis <- timeAxis(column, time, origin, call)
  plan <- readGrid(plan, column, plan$endTime)
  texts <- list(item2d = .subset2(obs, value))
  if (hasMeta) texts$meta <- .subset2(obs, meta)
  # Only a classed value or meta column has texts that need a look first.
  classed <- is.object(texts$item2d) || is.object(texts$meta)
  if (classed) textsReadable(texts, c(value, meta), call)
  plan <- readSeries(plan, obs, by)
  if (classed && !is.null(plan$series)) {
    texts <- seriesTexts(texts, c(value, meta), plan$rows, call)
  }
  if (!is.null(plan$series) && any(lengths(texts) < plan$rows)) shortColumn(texts, plan$rows, call)
  plan$texts <- texts
  plan
}

# The call the routine reads as it is given: its own column names, numbers for endTime
# and step, no series and no origin. Only a time column that is not plain numbers, and
# value columns whose texts need a package, are looked at first.
readAsGiven <- function(plan, obs) {
  call <- plan$call
  plan$axis <- numberAxis
  column <- if (is.list(obs)) .subset2(obs, "time")
  if (is.null(column) && !plan$frame$timeGiven) noTimeColumn(obs, call)
  if (is.object(column) || is.character(column) || is.list(column) || is.logical(column)) {
    plan$axis <- timeAxis(column, "time", NULL, call)
    if (inherits(column, "POSIXlt")) obs <- withColumn(obs, "time", as.POSIXct(column))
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
  call <- plan$call
  frame <- plan$frame
  obs <- frame$obs
  by <- frame$by
  time <- frame$time
  endTime <- textTime(plan$endTime, obs, time, call)
  if (!is.null(endTime)) checkNumber(endTime, "endTime", call)
  step <- checkNumber(plan$step, "step", call)
  checkColumns(obs, by, time, call, "`obs` must be a data frame, not %s.", frame$timeGiven)
  checkBy(obs, by, time, call, frame$grouped)
  names <- valueNames(obs, values, time, by, call)
  if (!isFlag(naRm)) stopFor(call, "`na.rm` must be TRUE or FALSE, not %s.", shown(naRm))
  # An integer64's missing values are told by bit64's is.na(), which a frame read from a
  # file has not loaded.
  for (name in if (naRm) names[vapply(.subset(obs, names), inherits, NA, "integer64")]) {
    needBit64(sprintf("`values` column `%s`", name), call)
  }
  plan$late <- oneOf(late, c("drop", "last"), "late", call)
  plan$naRm <- naRm
  plan$stamp <- addedColumn(stamp, "stamp", c(time, by, names), call)
  plan$count <- addedColumn(count, "count", c(time, by, names, plan$stamp), call)
  if (naRm && !is.null(plan$stamp)) {
    stopFor(call, paste("`stamp` is for one reading per slot: with `na.rm = TRUE` each value",
                        "column may come from a different reading. Leave out `stamp`, or",
                        "give `na.rm = FALSE`."))
  }
  column <- .subset2(obs, time)
  if (inherits(column, "POSIXlt")) column <- as.POSIXct(column)
  kind <- timeKind(column, time, call)
  checkTimeLength(obs, column, time, call)
  # The readings' range is a pass over every time: taken where the grid needs it, else
  # only for the warning that no reading lands.
  # `origin` is read after the range: its value may be an integer64 of the column, read
  # through bit64's `[` once the range has loaded bit64.
  if (is.null(endTime) || (is.null(origin) && inherits(column, c("POSIXct", "Date")))) {
    plan$range <- timeRange(column)
  }
  if (is.null(origin)) origin <- defaultOrigin(column, plan$range[1L], step)
  plan$axis <- timeAxis(column, time, origin, call, kind)
  if (is.null(endTime)) {
    plan$latest <- plan$range[2L] - if (is.null(plan$axis$origin)) 0 else plan$axis$origin
    endTime <- if (is.finite(plan$latest)) plan$latest else -1
  }
  plan$step <- step
  plan <- readGrid(plan, column, endTime)
  plan$names <- list(time = time, by = by)
  plan$values <- .subset(obs, names)
  readSeries(plan, obs, by)
}

# The value columns are read at the rows of the times: a time column of another length,
# such as a matrix of two columns, would place readings no row holds.
checkTimeLength <- function(obs, column, time, call) {
  rows <- .row_names_info(obs, 2L)
  if (length(column) != rows) {
    stopFor(call, "`time` column `%s` has %.0f elements but `obs` has %d rows.", time,
            as.double(length(column)), rows)
  }
}

# endTime and step on the time axis, the fill, and a calendar step laid out on its
# calendar. A Date axis with slots shorter than a day gives date-times back.
readGrid <- function(plan, column, endTime) {
  grid <- gridOn(plan$axis, endTime, plan$step, plan$call)
  plan$endTime <- grid$endTime
  plan$step <- grid$step
  plan <- readFill(plan)
  if (isCalendar(plan$step)) return(planCalendar(plan))
  axis <- plan$axis
  if (axis$kind == "Date" && !is.null(axis$origin) && isTRUE(routineNumber(plan$step) < 1)) {
    plan$axis$subDay <- TRUE
  }
  plan
}

readFill <- function(plan) {
  plan$fill <- oneOf(plan$fill, c("none", "last"), "fill", plan$call)
  plan$maxgap <- maxgapSlots(plan$maxgap, plan$axis, plan$step, plan$call)
  maxgapUnused(plan$fill, plan$maxgap, plan$call)
  plan
}

# The time column, POSIXlt read as POSIXct, and the series of `by`: their ids, and the
# rows of each, in the order the result shows them. A calendar of many series reads their
# times on one table over the column's range.
readSeries <- function(plan, obs, by) {
  column <- .subset2(obs, plan$axis$name)
  if (inherits(column, "POSIXlt")) column <- as.POSIXct(column)
  plan$time <- column
  plan$rows <- length(column)
  if (!length(by)) return(plan)
  plan$ids <- .subset(obs, by)
  plan$series <- seriesIn(plan$ids, length(column), plan$call, if (plan$frame$grouped) obs)
  if (!is.null(plan$axis$calendar)) {
    if (is.null(plan$range)) plan$range <- timeRange(column)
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
