# A tsibble is read through its key and index: the key plays `by`, the index `time`
# unless another time column is given. The result is a tsibble again, with the same key,
# its index the slot starts and its interval the grid's step. tsibble is looked up when
# the call runs, not a dependency.

tsibbleKind <- function(obs) {
  list(kind = "tsibble", key = tsibble::key_vars(obs), index = tsibble::index_var(obs),
       drop = tsibble::key_drop_default(obs),
       groups = if (inherits(obs, "grouped_df")) groupColumns(obs))
}

# `by` and `time` of a tsibble: its key and index when left out. A `by` given must be its
# key; a `time` given may be another column, whose slots index the result, but not one of
# the key, which a tsibble cannot be indexed by as well.
tsibbleParts <- function(obs, kind, by, time, timeGiven, call) {
  key <- kind$key
  keyNames <- if (length(key)) quotedNames(key) else "no column"
  if (timeGiven && isName(time) && time %in% key) {
    stopFor(call, paste("`time` names `%s`, a key column of the tsibble `obs`: its slots",
                        "cannot index a tsibble keyed by it. Give another `time`, or",
                        "re-grid tibble::as_tibble(obs) with `by` for a tibble."), time)
  }
  if (!is.null(by) && !(is.character(by) && length(by) == length(key) && setequal(by, key))) {
    stopFor(call, paste("`by` names %s, but `obs` is a tsibble keyed by %s: leave `by` out",
                        "to re-grid each series of its key, or make `obs` a tibble first."),
            quotedNames(by), keyNames)
  }
  if (length(kind$groups) && !setequal(kind$groups, key)) {
    stopFor(call, paste("`obs` is a tsibble grouped by %s, not by its key (%s): ungroup it",
                        "first; its key gives the series."),
            quotedNames(kind$groups), keyNames)
  }
  list(obs = obs, by = if (length(key)) (if (is.null(by)) key else by),
       time = if (timeGiven) time else kind$index)
}

# The result as a tsibble keyed as `obs` was, indexed by the slot starts in `time`. A
# grouped tsibble, grouped by its key, comes back grouped by it.
asTsibble <- function(result, kind, time, step, axis, call) {
  times <- .subset2(result, time)
  if (!identical(axis$name, kind$index)) indexable(times, axis$name, call)
  interval <- if (length(times) && is.finite(routineNumber(step))) {
    stepInterval(times, routineNumber(step), axis)
  } else {
    TRUE
  }
  built <- tsibble::build_tsibble(asTibble(result), key = !!kind$key,
                                  index = !!as.name(time), interval = interval,
                                  .drop = kind$drop)
  if (length(kind$groups)) tsibble::group_by_key(built) else built
}

# Slot starts of a time column other than the index must be of a class tsibble takes as
# an index, which integer64 is not.
indexable <- function(times, name, call) {
  if (!isFALSE(tsibble::index_valid(times))) return(invisible())
  stopFor(call, paste(
    "A tsibble cannot be indexed by the slot starts of `time` column `%s`, of class %s:",
    "re-grid tibble::as_tibble(obs) for a tibble of them, or convert `%s` first, with",
    "as.numeric() or as.POSIXct() for instance."), name, class(times)[1L], name)
}

# The grid's step as a tsibble interval, in the index's own terms: a period index in its
# own unit, a date-time step in hours, minutes and seconds (whole days too, which tsibble
# reads from date-times in no other way), any other as tsibble reads two slot starts one
# step apart. tsibble finds gaps by stepping from the first start by the interval: a grid
# whose starts lie elsewhere, as single-precision starts may, or whose slots differ in
# length, as months do, has no interval and is irregular (FALSE). Nor has a calendar day
# or week in a zone that changes its clock, also on a grid that crosses no change: one
# step gives one interval.
stepInterval <- function(times, step, axis) {
  if (!is.null(axis$period)) return(periodInterval(axis))
  calendar <- axis$givenStep
  if (!is.null(calendar) && (!calendar$unit %in% c("days", "weeks") ||
                             !is.null(axis$calendar) ||
                             (axis$point == "POSIXct" && !keepsOffset(axis$zone)))) {
    return(FALSE)
  }
  if (inherits(times, "POSIXct")) {
    seconds <- step * if (is.null(axis$unit)) 1 else secondsPer[[axis$unit]]
    whole <- floor(seconds)
    fraction <- (seconds - whole) * 1000
    interval <- tsibble::new_interval(hour = whole %/% 3600, minute = whole %% 3600 %/% 60,
                                      second = whole %% 60, millisecond = fraction %/% 1,
                                      microsecond = fraction %% 1 * 1000)
    return(if (onSteps(times, seconds)) interval else FALSE)
  }
  ends <- times[c(1L, 1L)]
  ends[2L] <- ends[1L] + step
  if (onSteps(times, step)) tsibble::interval_pull(ends) else FALSE
}

# TRUE when the slot starts of the first series are its first start plus whole steps, as
# tsibble steps from it.
onSteps <- function(times, step) {
  starts <- firstSeries(as.double(unclass(times)))
  all(starts == starts[1L] + (seq_along(starts) - 1) * step)
}

# The slot starts of the first series, which rise until the next series starts again:
# looked for in ever longer heads of the column, as a series is mostly short of it.
firstSeries <- function(times) {
  size <- 4096
  repeat {
    head <- times[seq_len(min(length(times), size))]
    stop <- match(TRUE, diff(head) <= 0)
    if (!is.na(stop)) return(head[seq_len(stop)])
    if (size >= length(times)) return(head)
    size <- 4 * size
  }
}

# TRUE when the clocks of `zone` keep one offset from UTC from 1970 to 2038, day by day.
keepsOffset <- function(zone) {
  offsets <- offsetAt(seq(0, 2^31 - 1, by = 86400), zone)
  all(offsets == offsets[1L])
}
