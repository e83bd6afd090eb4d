# Far from 0 the single-precision grid rounds each start to a coarser spacing, so slots
# grow wider or narrower than `step`. Fewer than 2^19 slots, or an endTime within 2^20
# steps, cannot differ by more than 1/16 of a step: only larger grids are looked at, from
# endTime and step alone.
manySlots <- 524288L

# The result, after a warning when its many slots stray far from `step`; a grid of fewer
# slots cannot stray so far.
warnIfManyUneven <- function(result, endTime, step, unit, call) {
  if (is.list(result) && length(.subset2(result, "time")) >= manySlots) {
    warnIfUneven(endTime, step, unit, call)
  }
  result
}

warnIfUneven <- function(endTime, step, unit, call) {
  step <- routineNumber(step)
  widths <- slotWidths(toSingle(routineNumber(endTime)), toSingle(step))
  if (is.null(widths) || (widths[1L] >= 0.9 * step && widths[2L] <= 1.1 * step)) {
    return(invisible())
  }
  shown <- formatC(c(widths, step, routineNumber(endTime)), digits = 4, format = "g")
  warning(simpleWarning(sprintf(paste(
    "Slots are %s to %s%s wide, not `step` = %s: the grid is single precision, coarse",
    "this far from 0 (`endTime` = %s). Count time from a nearer `origin`, or take a",
    "coarser `step`."), trimws(shown[1L]), trimws(shown[2L]),
    if (is.null(unit)) "" else paste0(" ", unit), trimws(shown[3L]), trimws(shown[4L])),
    call))
}

# The narrowest and widest slot of the grid (the last slot, open-ended, aside). Within a
# binade [2^e, 2^(e+1)) every start is a multiple of the spacing there and each exact
# sum is rounded to one: a width depends only on whether the start is an even or an odd
# multiple (ties go to the even one), so from the third start in a binade on the widths
# repeat in pairs, and the walk jumps over whole pairs to the binade's last few starts.
slotWidths <- function(endTime, step) {
  if (!(endTime >= 0 && step > 0 && is.finite(endTime)) || endTime <= step * 2^20) {
    return(NULL)
  }
  start <- 0
  narrowest <- Inf
  widest <- -Inf
  run <- 0
  last <- NA
  previous <- NA
  for (walk in seq_len(10000L)) {
    sum <- start + step
    if (!(endTime >= sum)) return(c(narrowest, widest))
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
    if (run >= 3) {
      pair <- previous + width
      pairs <- floor((min(top, endTime) - start - step) / pair) - 1
      if (pairs >= 1) start <- start + pairs * pair
    }
    previous <- width
  }
  NULL
}
