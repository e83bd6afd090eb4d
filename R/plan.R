# A call read once into a plan: what the routine is given, the series and their order,
# the time axis, the grid's endTime and step on it, fill and maxgap, and the kind of
# frame that comes back. The arguments are checked here, in the order their errors are
# reported; nothing downstream decides any of this again.
planCall <- function(obs, endTime, step, by, time, timeGiven, value, meta, metaGiven, origin,
                     fill, maxgap, call) {
  endTime <- numberArgument(endTime, "endTime", call)
  step <- numberArgument(step, "step", call)
  # The routine reads a matrix through as.list, which drops its column names.
  if (!is.object(obs) && is.matrix(obs) && is.atomic(obs)) obs <- as.data.frame(obs)
  frame <- frameParts(obs, by, time, timeGiven, call, indexed = FALSE)
  obs <- frame$obs
  by <- frame$by
  time <- frame$time
  plan <- list(call = call, kind = frame$kind, ids = NULL, series = NULL, slots = NULL)
  if (is.null(by) && is.null(origin) && isPlainNumber(endTime) && isPlainNumber(step) &&
      identical(time, "time") && identical(value, "item2d") &&
      (!metaGiven || (identical(meta, "meta") && "meta" %in% names(obs)))) {
    return(planAsGiven(plan, obs, endTime, step, fill, maxgap))
  }
  checkNumber(endTime, "endTime", call, obs, time)
  step <- checkNumber(step, "step", call)
  plan$hasMeta <- checkNames(obs, by, time, value, meta, metaGiven, call,
                             inherits(obs, "grouped_df"))
  column <- .subset2(obs, time)
  plan$axis <- timeAxis(column, time, origin, call)
  if (inherits(column, "POSIXlt")) column <- as.POSIXct(column)
  grid <- gridOn(plan$axis, endTime, step, call)
  plan$endTime <- grid$endTime
  plan$step <- grid$step
  plan <- planFill(plan, fill, maxgap)
  plan <- planSteps(plan)
  values <- list(item2d = .subset2(obs, value))
  if (plan$hasMeta) values$meta <- .subset2(obs, meta)
  # Only a classed value or meta column has texts that need a look first.
  classed <- is.object(values$item2d) || is.object(values$meta)
  if (classed) textsReadable(values, c(value, meta), call)
  if (length(by)) {
    plan$ids <- .subset(obs, by)
    plan$series <- seriesIn(plan$ids, length(column), call, obs)
    if (classed) values <- seriesTexts(values, c(value, meta), length(column), call)
    if (!is.null(plan$axis$calendar)) plan$axis$calendar$range <- timeRange(column)
  } else {
    column <- offsetsOf(column, plan$axis, call)
  }
  plan$columns <- c(list(time = column), values)
  plan
}

# The step as the routine reads it: a calendar step laid out on its calendar. A Date
# axis with slots shorter than a day gives date-times back.
planSteps <- function(plan) {
  if (isCalendar(plan$step)) return(planCalendar(plan))
  axis <- plan$axis
  if (axis$kind == "Date" && !is.null(axis$origin) && isTRUE(routineNumber(plan$step) < 1)) {
    plan$axis$subDay <- TRUE
  }
  plan
}

# The call the routine reads as it is given: its own column names, numbers for endTime
# and step, no series and no origin. Only a time column that is not plain numbers, and
# value columns whose texts need a package, are looked at first.
planAsGiven <- function(plan, obs, endTime, step, fill, maxgap) {
  call <- plan$call
  plan$axis <- numberAxis
  column <- if (is.list(obs)) .subset2(obs, "time")
  if (is.object(column) || is.character(column) || is.list(column) || is.logical(column)) {
    plan$axis <- timeAxis(column, "time", NULL, call)
    if (inherits(column, "POSIXlt")) obs <- withColumn(obs, "time", as.POSIXct(column))
    # The routine would read an integer64's bits as doubles: it gets the numbers.
    if (inherits(column, "integer64")) {
      obs <- withColumn(obs, "time", integer64Numbers(column, "`time` column `time`", call))
    }
  }
  if (is.list(obs)) {
    values <- list(.subset2(obs, "item2d"), .subset2(obs, "meta"))
    if (is.object(values[[1L]]) || is.object(values[[2L]])) {
      textsReadable(values, c("item2d", "meta"), call)
    }
  }
  plan$endTime <- endTime
  plan$step <- step
  plan$obs <- obs
  planFill(plan, fill, maxgap)
}

planFill <- function(plan, fill, maxgap) {
  plan$fill <- oneOf(fill, c("none", "last"), "fill", plan$call)
  plan$maxgap <- maxgapSlots(maxgap, plan$axis, plan$step, plan$call)
  maxgapUnused(plan$fill, plan$maxgap, plan$call)
  plan
}

# The plan of a typed call: as planCall()'s, with the value columns under their own
# names, the winner rule for missing values and late readings, and a grid over the
# data's own range when `endTime` or `origin` is not given.
planTyped <- function(obs, endTime, step, by, time, timeGiven, values, origin, fill, maxgap,
                      naRm, late, call) {
  endTime <- numberArgument(endTime, "endTime", call)
  step <- numberArgument(step, "step", call)
  if (!is.object(obs) && is.matrix(obs) && is.atomic(obs)) obs <- as.data.frame(obs)
  frame <- frameParts(obs, by, time, timeGiven, call)
  obs <- frame$obs
  by <- frame$by
  time <- frame$time
  plan <- list(call = call, kind = frame$kind, typed = TRUE, ids = NULL, series = NULL)
  endTime <- textTime(endTime, obs, time, call)
  if (!is.null(endTime)) checkNumber(endTime, "endTime", call, obs, time)
  step <- checkNumber(step, "step", call)
  if (!is.data.frame(obs)) {
    stopFor(call, "`obs` must be a data frame, not %s.", describe(obs))
  }
  if (!isName(time)) stopFor(call, "`time` must be a column name, not %s.", describe(time))
  if (!time %in% names(obs)) {
    stopFor(call, "`time` column `%s` is not in `obs`.%s", time, nearName(time, names(obs)))
  }
  if (!is.null(by) && !is.character(by)) {
    stopFor(call, "`by` must be column names, not %s.", describe(by))
  }
  grouped <- inherits(obs, "grouped_df")
  checkBy(obs, by, time, call, grouped)
  names <- valueNames(obs, values, time, by, call)
  if (!isFlag(naRm)) stopFor(call, "`na.rm` must be TRUE or FALSE, not %s.", shown(naRm))
  plan$late <- oneOf(late, c("last", "drop"), "late", call)
  plan$naRm <- naRm
  column <- .subset2(obs, time)
  if (inherits(column, "POSIXlt")) column <- as.POSIXct(column)
  timeKind(column, time, call)
  # The value columns are read at the rows of the times: a time column of another
  # length, such as a matrix of two columns, would place readings no row holds.
  rows <- .row_names_info(obs, 2L)
  if (length(column) != rows) {
    stopFor(call, "`time` column `%s` has %.0f elements but `obs` has %d rows.", time,
            as.double(length(column)), rows)
  }
  # The readings' range is a pass over every time: taken where the grid needs it, else
  # only for the warning that no reading lands.
  range <- NULL
  if (is.null(endTime) || (is.null(origin) && inherits(column, c("POSIXct", "Date")))) {
    range <- timeRange(column)
  }
  if (is.null(origin)) origin <- defaultOrigin(column, range[1L], step)
  plan$axis <- timeAxis(column, time, origin, call)
  if (is.null(endTime)) {
    plan$latest <- range[2L] - if (is.null(plan$axis$origin)) 0 else plan$axis$origin
    endTime <- if (is.finite(plan$latest)) plan$latest else -1
  }
  plan[c("endTime", "step")] <- gridOn(plan$axis, endTime, step, call)
  plan <- planFill(plan, fill, maxgap)
  plan <- planSteps(plan)
  # A grid that ends at the latest time can stop a slot short of it: a start plus step can
  # pass that time while the start the sum rounds to does not. Two more steps reach that
  # slot; regridRows() cuts the grid back to it. A calendar grid ends there already.
  if (is.null(plan$axis$calendar) && isTRUE(plan$latest >= 0)) {
    further <- plan$latest + 2 * routineNumber(plan$step)
    if (isTRUE(further > plan$latest && further < 1e38)) plan$endTime <- further
  }
  plan$names <- list(time = time, by = by)
  plan$values <- .subset(obs, names)
  plan$rows <- length(column)
  plan$range <- range
  plan$timeColumn <- column
  if (length(by)) {
    plan$ids <- .subset(obs, by)
    plan$series <- seriesIn(plan$ids, length(column), call, obs)
  }
  if (!length(by)) {
    column <- offsetsOf(column, plan$axis, call)
  } else if (!is.null(plan$axis$calendar)) {
    # The routine places every series' times on one table over the column's range.
    plan$axis$calendar$range <- if (is.null(range)) timeRange(column) else range
  }
  plan$columns <- list(time = column)
  plan
}
