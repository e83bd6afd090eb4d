# Far from 0 the single-precision grid rounds each start to a coarser spacing, so slots
# grow wider or narrower than `step`. Fewer than 2^19 slots, or an endTime within 2^20
# steps, cannot differ by more than 1/16 of a step: only larger grids are looked at, from
# endTime and step alone.
manySlots <- 524288L

# The result, after a warning when its many slots stray far from `step`; a grid of fewer
# slots cannot stray so far, but for one of a step under a day counted in days.
warnIfManyUneven <- function(result, endTime, step, unit, call) {
  if (!is.list(result)) return(result)
  slots <- length(.subset2(result, "time"))
  if (slots >= manySlots || (slots > 1L && isDayFraction(step, unit))) {
    warnIfUneven(endTime, step, unit, call)
  }
  result
}

# A step under a day on an axis of days, a Date axis: minutes and hours are no binary
# fractions of a day, and their sums drift from the instants the step names, however few.
isDayFraction <- function(step, unit) identical(unit, "days") && isTRUE(routineNumber(step) < 1)

warnIfUneven <- function(endTime, step, unit, call) {
  step <- routineNumber(step)
  end <- routineNumber(endTime)
  dayFraction <- isDayFraction(step, unit)
  walk <- slotWidths(toSingle(end), toSingle(step), if (dayFraction) step)
  if (is.null(walk)) return(invisible())
  widths <- walk$widths
  shown <- function(x) trimws(formatC(x, digits = 4, format = "g"))
  if (dayFraction && walk$drift > 0.1 * step) {
    secs <- function(x) paste(shown(x * 86400), "secs")
    warning(simpleWarning(sprintf(paste(
      "Slot starts stray up to %s from `origin` + k x `step` (slots %s to %s wide, not",
      "`step` = %s): a Date axis counts days, in single precision, and a step under a day",
      "is not exact in them. Give `time` and `origin` as POSIXct, to count seconds."),
      secs(walk$drift), shown(widths[1L] * 86400), secs(widths[2L]), secs(step)), call))
  } else if (widths[1L] < 0.9 * step || widths[2L] > 1.1 * step) {
    warning(simpleWarning(sprintf(paste(
      "Slots are %s to %s%s wide, not `step` = %s: the grid is single precision, coarse",
      "this far from 0 (`endTime` = %s). Count time from a nearer `origin`, or take a",
      "coarser `step`."), shown(widths[1L]), shown(widths[2L]),
      if (is.null(unit)) "" else paste0(" ", unit), shown(step), shown(end)), call))
  }
  invisible()
}

# The narrowest and widest slot of the grid (the last slot, open-ended, aside) and, given
# the step as it was meant, `exact`, how far any start strays from its multiple of it.
# Within a binade [2^e, 2^(e+1)) every start is a multiple of the spacing there and each
# exact sum is rounded to one: a width depends only on whether the start is an even or an
# odd multiple (ties go to the even one), so from the third start in a binade on the
# widths repeat in pairs, and the walk jumps over whole pairs to the binade's last few
# starts. The drift then changes by as much with each pair: it is largest at the ends.
slotWidths <- function(endTime, step, exact = NULL) {
  if (!(endTime >= 0 && step > 0 && is.finite(endTime)) ||
      (is.null(exact) && endTime <= step * 2^20)) {
    return(NULL)
  }
  start <- 0
  count <- 0
  drift <- 0
  narrowest <- Inf
  widest <- -Inf
  run <- 0
  last <- NA
  previous <- NA
  for (walk in seq_len(10000L)) {
    sum <- start + step
    if (!(endTime >= sum)) return(list(widths = c(narrowest, widest), drift = drift))
    following <- toSingle(sum)
    width <- following - start
    if (width <= 0) return(NULL)
    narrowest <- min(narrowest, width)
    widest <- max(widest, width)
    binade <- if (start > 0) floor(log2(start)) else -Inf
    top <- 2^(binade + 1)
    run <- if (sum < top && identical(binade, last)) run + 1 else 0
    last <- binade
    start <- following
    count <- count + 1
    if (!is.null(exact)) drift <- max(drift, abs(start - count * exact))
    if (run >= 3) {
      pair <- previous + width
      pairs <- floor((min(top, endTime) - start - step) / pair) - 1
      if (pairs >= 1) {
        start <- start + pairs * pair
        count <- count + 2 * pairs
        if (!is.null(exact)) drift <- max(drift, abs(start - count * exact))
      }
    }
    previous <- width
  }
  NULL
}
