# The slots every series of a call is re-gridded onto, as the routine sees one series:
# their starts (the routine's single-precision starts, or on a calendar the routine's
# regular grid that stands for its instants), and what placing the series' times on one
# grid needs. A text result of one series is the routine's own, grid and all: it needs
# none made here.
slotGrid <- function(plan) {
  if (!isTRUE(plan$typed) && is.null(plan$series)) return(NULL)
  starts <- if (isTRUE(plan$typed)) typedStarts(plan)
            else routineStarts(c(list(time = plan$time), plan$texts), plan$endTime, plan$step)
  # A grid over the data's own range ends with the slot of the latest reading. A time
  # past that slot falls into a slot cut away, and takes none, as a late one dropped.
  uncut <- length(starts)
  if (!is.null(plan$latest) && uncut > 1L) {
    starts <- starts[seq_len(max(1L, sum(starts <= plan$latest)))]
  }
  slots <- length(starts)
  checkResultFits(gridSize(plan, starts), plan$call)
  following <- if (slots) nextStart(starts, plan$step)
  grid <- list(starts = starts, slots = slots, calendar = plan$axis$calendar,
               bound = if (isTRUE(plan$typed) && (plan$late == "drop" || slots < uncut)) following,
               endTime = plan$endTime, step = plan$step)
  if (seriesCount(plan) > 1L && slots) grid <- placedGrid(grid, following)
  grid
}

# What placing many series' times on one grid needs: the routine's own step, a power of 2
# no shorter than any slot, how far past the last start a reading still lies in the last
# slot, and whether the starts are multiples of the step.
placedGrid <- function(grid, following) {
  calendar <- grid$calendar
  step <- if (is.null(calendar)) toSingle(routineNumber(grid$step)) else calendar$size
  grid$routineStep <- step
  grid$width <- slotWidth(c(grid$starts, following))
  grid$lastWidth <- if (is.null(grid$bound)) grid$width else grid$bound - grid$starts[grid$slots]
  grid$multiple <- multipleOf(grid$starts, step)
  grid
}

# Where the starts are the multiples 0, 1, 2, ... of `step`, the odd part of the step's
# significand: the routine's grid of that step then holds k * step exactly for k up to
# 2^24 over it. NULL for starts that single precision has rounded.
multipleOf <- function(starts, step) {
  if (!length(starts) || !isTRUE(step > 0) || !is.finite(step) ||
      !identical(starts, seq.int(0, length.out = length(starts)) * step)) {
    return(NULL)
  }
  significand <- step / 2^(floor(log2(step)) - 23)
  while (significand %% 2 == 0) significand <- significand / 2
  significand
}

seriesCount <- function(plan) if (is.null(plan$series)) 1L else length(plan$series$start)

# Rows and bytes of the result: its columns, and the routine's texts or winning rows.
gridSize <- function(plan, starts) {
  if (!isTRUE(plan$typed)) {
    return(resultSize(seriesCount(plan), length(starts), plan$ids,
                      perRow = 16 + 8 * !is.null(plan$texts$meta)))
  }
  resultSize(seriesCount(plan), length(starts), c(plan$ids, plan$values, list(time = starts)),
             perRow = 4 * if (plan$naRm) length(plan$values) else 1)
}

# A power of 2 no shorter than any slot between `starts`.
slotWidth <- function(starts) {
  widest <- if (length(starts) > 1L) max(diff(starts)) else 1
  2^ceiling(log2(max(widest, .Machine$double.xmin)))
}

# The starts of a typed result. A grid over the data's own range that cannot reach the
# latest reading says so, not the end the routine was given.
typedStarts <- function(plan) {
  none <- list(time = numeric(), item2d = integer())
  if (is.null(plan$latest)) return(routineStarts(none, plan$endTime, plan$step))
  starts <- tryCatch(routineStarts(none, plan$endTime, plan$step),
                     "Rcpp::exception" = function(e) {
    stopFor(plan$call, paste("`step` = %s never takes the grid to the latest reading, %s:",
                             "single-precision slot starts stop advancing before it.",
                             "Give a larger `step`, or an `origin` nearer the readings."),
            format(routineNumber(plan$step), digits = 9), onAxis(plan$latest, plan$axis))
  })
  starts
}

# The times of `rows` (NULL: every row) on the time axis: counted from the origin, or on
# a calendar the numbers the column holds, which the calendar's starts are given in.
# integer64 times through bit64, counted from the origin exactly.
timesAt <- function(plan, rows) {
  column <- plan$time
  axis <- plan$axis
  if (inherits(column, "integer64")) {
    taken <- if (is.null(rows)) column else column[rows]
    if (is.null(axis$calendar)) return(integer64Offsets(taken, axis, plan$call))
    return(integer64Numbers(taken, sprintf("`time` column `%s`", axis$name), plan$call))
  }
  taken <- if (is.null(rows)) column else .subset(column, rows)
  if (is.raw(taken)) taken <- as.integer(taken)
  if (!is.null(axis$calendar)) return(as.double(unclass(taken)))
  if (is.null(axis$origin)) return(taken)
  offsets <- unclass(taken) - axis$origin
  attributes(offsets) <- NULL
  offsets
}
