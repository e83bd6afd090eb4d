# The slots every series of a call is re-gridded onto, as the routine sees one series:
# their starts (the routine's single-precision starts, or on a calendar the routine's
# regular grid that stands for its instants), and what placing the series' times on one
# grid needs. A text result of one series is the routine's own, grid and all: it needs
# none made here.
slotGrid <- function(plan) {
  if (!plan$typed && is.null(plan$series)) return(NULL)
  laid <- if (plan$typed) typedStarts(plan)
          else routineStarts(c(list(time = plan$time), plan$texts), plan$endTime, plan$step)
  if (!is.list(laid)) laid <- list(starts = laid)
  starts <- laid$starts
  slots <- length(starts)
  count <- seriesCount(plan)
  checkResultFits(gridSize(plan, count, slots), plan$call)
  grid <- list(starts = starts, slots = slots, count = count, calendar = plan$axis$calendar,
               endTime = plan$endTime, step = plan$step, direct = TRUE)
  uniform <- laid$step
  shown <- laid$following
  grid$near <- laid$near
  if (!is.null(uniform)) grid <- uniformGrid(grid, uniform)
  if (!is.null(shown)) grid$direct <- FALSE
  following <- if (!slots) NULL else if (!is.null(shown)) shown
               else if (is.null(uniform)) nextStart(starts, plan$step) else slots * uniform
  grid$following <- following
  if (plan$typed && plan$late == "drop") grid$bound <- following
  if (slots && (count > 1L || !grid$direct)) {
    grid <- placedGrid(grid, following)
    grid$unit <- timeUnit(plan)
  }
  grid
}

# A grid of slots k * `step` apart, exactly. Where the routine's grid of that step holds
# those starts, as single precision holds k * step exactly, a series alone goes to the
# routine as it is, with an end that gives it those slots and no more; otherwise it is
# placed on a grid the routine holds, as many series are.
uniformGrid <- function(grid, step) {
  significand <- oddSignificand(step)
  if (isTRUE(toSingle(step) == step && grid$slots * significand < 2^24)) {
    grid$endTime <- (grid$slots - 1) * step
    grid$step <- step
    return(grid)
  }
  grid$uniform <- step
  grid$direct <- FALSE
  grid
}

# What placing many series' times on one grid needs: the routine's own step, a power of 2
# no shorter than any slot, how far past the last start a reading still lies in the last
# slot, and whether the starts are multiples of the step.
placedGrid <- function(grid, following) {
  calendar <- grid$calendar
  step <- if (is.null(calendar)) toSingle(routineNumber(grid$step)) else calendar$size
  grid$routineStep <- step
  grid$width <- if (is.null(grid$uniform)) slotWidth(c(grid$starts, following))
                else 2^ceiling(log2(grid$uniform))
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
  oddSignificand(step)
}

# The odd part of a single's significand, as a whole number of at most 24 bits.
oddSignificand <- function(step) {
  significand <- step / 2^(floor(log2(step)) - 23)
  while (significand %% 2 == 0) significand <- significand / 2
  significand
}

# The power of 2 (`size`) that every time the routine is given for a series alone is a
# multiple of, and how far from 0 places built of such times may lie (`below`) for each
# sum of them to be exact; NULL where the time column's range and the origin show none.
# A double of magnitude at least 2^e is a multiple of 2^(e - 52): so is every time of a
# range that keeps at least that far from 0, and the origin must be one as well. A
# multiple of the unit below 2^53 units is a double, so a time less the origin is exact
# below that; a time left out of the range (not finite, or past the sentinel) lies past
# every place below half the sentinel less the origin.
timeUnit <- function(plan) {
  column <- plan$time
  if (!is.null(plan$axis$calendar) || inherits(column, "integer64") || !length(column)) {
    return(NULL)
  }
  origin <- plan$axis$origin
  # Without an origin the range is read only where the call read it anyway: times counted
  # from 0 to past the grid's end seldom keep far enough from 0 for a unit to hold them.
  if (is.null(origin) && is.null(plan$range)) return(NULL)
  if (is.null(origin)) origin <- 0
  if (!is.numeric(origin) || length(origin) != 1L) return(NULL)
  origin <- as.double(unclass(origin))
  range <- if (is.null(plan$range)) timeRange(column) else plan$range
  nearest <- if (range[1L] > 0) range[1L] else -range[2L]
  if (!is.finite(origin) || !is.finite(nearest) || nearest < 2^-1000) return(NULL)
  exponent <- floor(log2(nearest))
  exponent <- exponent - (2^exponent > nearest) + (2^(exponent + 1) <= nearest)
  size <- 2^(exponent - 52)
  below <- 2^53 * size
  if (origin / size != floor(origin / size) || max(abs(range - origin)) >= below) return(NULL)
  list(size = size, below = min(below, sentinel / 2 - abs(origin)))
}

seriesCount <- function(plan) if (is.null(plan$series)) 1L else length(plan$series$start)

# A power of 2 no shorter than any slot between `starts`.
slotWidth <- function(starts) {
  widest <- if (length(starts) > 1L) max(diff(starts)) else 1
  2^ceiling(log2(max(widest, .Machine$double.xmin)))
}

# The starts of a typed result: on a fixed step, slot k starts at k * step exactly, for
# every k whose start lies at or before `endTime`, or the latest reading (as
# shownStarts() lays them out); on a calendar, the routine's regular grid that stands for
# its instants. A step the routine refuses is
# its own error, or said of the latest reading where the grid ends there.
typedStarts <- function(plan) {
  none <- list(time = numeric(), item2d = integer())
  step <- routineNumber(plan$step)
  end <- if (is.null(plan$latest)) routineNumber(plan$endTime) else plan$latest
  if (!is.null(plan$axis$calendar) || (step > 0 && is.finite(step) && !is.finite(end))) {
    return(routineStarts(none, plan$endTime, plan$step))
  }
  if (!isTRUE(step > 0 && is.finite(step))) {
    if (is.null(plan$latest)) return(routineStarts(none, plan$endTime, plan$step))
    return(tryCatch(routineStarts(none, plan$endTime, plan$step), "Rcpp::exception" = function(e) {
      stopFor(plan$call, paste("`step` = %s never takes the grid to the latest reading, %s:",
                               "give a `step` greater than 0."),
              format(step, digits = 9), onAxis(plan$latest, plan$axis))
    }))
  }
  count <- slotsTo(end, step)
  # The routine holds at most 2^24 slots of a series exactly.
  if (count > 2^24) refuseSlots(plan, step, end)
  checkResultFits(gridSize(plan, seriesCount(plan), count), plan$call)
  laid <- shownStarts(seq.int(0, length.out = count) * step, step, end, plan$axis)
  if (length(laid$starts) > 2^24) refuseSlots(plan, step, end)
  laid
}

refuseSlots <- function(plan, step, end) {
  stopFor(plan$call, paste("`step` = %s gives more than 2^24 slots before %s: give a larger",
                          "`step`, or an `origin` nearer the readings."),
         format(step, digits = 9),
         if (is.null(plan$latest)) sprintf("`endTime` = %s", onAxis(end, plan$axis))
         else sprintf("the latest reading, %s", onAxis(end, plan$axis)))
}

# Starts k * `step` from an origin, as the time column shows them: origin + k * step in
# double, counted from the origin again, so that a reading at a start it shows lies in
# that slot. Where adding the origin rounds no start, they are k * step apart; otherwise
# they come with the start that would follow the last (the last ones may change where
# `end` lies within a rounding of them), and with `step` as `near` where the roundings stay
# under a quarter of a step. A list of `starts` and `step`, or of `starts`, `following`
# and `near`.
shownStarts <- function(starts, step, end, axis) {
  origin <- axis$origin
  count <- length(starts)
  if (!count || is.null(origin) || origin == 0 || isTRUE(axis$integer64)) {
    return(list(starts = starts, step = step))
  }
  shown <- function(k) (origin + k * step) - origin
  following <- shown(count)
  onSteps <- starts
  starts <- shown(seq.int(0, length.out = count))
  if (following == count * step && identical(starts, onSteps)) {
    return(list(starts = starts, step = step))
  }
  # The shown starts never decrease. A step finer than the column's spacing near the
  # origin rounds several of them to one time: past `end`, or to it, at once.
  if (count > 1 && starts[count] > end) {
    kept <- sum(starts <= end)
    following <- starts[kept + 1]
    starts <- starts[seq_len(kept)]
  }
  while (following <= end && length(starts) <= 2^24) {
    more <- shown(seq.int(length(starts) + 1, length.out = length(starts)))
    starts <- c(starts, following, more[more <= end])
    following <- if (all(more <= end)) shown(length(starts)) else more[more > end][1L]
  }
  near <- if (4 * max(abs(origin), abs(origin + following)) * .Machine$double.eps < step) step
  list(starts = starts, following = following, near = near)
}

# The slot of each time (from 1) on starts that lie less than a quarter of `step` from
# k * step: the slot of k * step, or the one before or after it.
nearSlots <- function(times, starts, step) {
  slots <- length(starts)
  slot <- uniformSlots(times, step, slots)
  slot <- slot - (starts[slot] > times)
  slot + (slot < slots & starts[pmin(slot + 1, slots)] <= times)
}

# How many slots of `step` start at or before `end`: k * step <= end, as the starts are
# computed. Past 2^24 slots, which are refused, a count is not taken further: there a
# count and the next may be one double.
slotsTo <- function(end, step) {
  if (!(end >= 0)) return(0)
  count <- floor(end / step) + 1
  if (count > 2^24 + 2) return(count)
  while (count > 1 && (count - 1) * step > end) count <- count - 1
  while (count * step <= end) count <- count + 1
  count
}
