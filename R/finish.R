# The end of every call, in this order: the warnings (no reading on a typed grid, uneven
# slots), the slot starts back in the time column's class, the kind of frame that came in.
finish <- function(gathered, plan, grid) {
  result <- gathered$frame
  if (plan$typed) {
    warnIfNoneLands(gathered, plan, grid)
  } else {
    warnIfManyUneven(result, plan$endTime, plan$step, plan$axis$unit, plan$call)
  }
  result <- timesBack(result, plan$axis, plan$names$time)
  asKind(result, plan)
}

# A typed result with rows to read but no reading on its grid: all before `origin`,
# missing, negative or left out as late. The warning gives both ranges, on the time
# column's own scale.
warnIfNoneLands <- function(gathered, plan, grid) {
  if (!plan$rows || gathered$landed) return(invisible())
  starts <- grid$starts
  span <- if (length(starts)) {
    end <- grid$following
    sprintf("the grid spans %s to %s", onAxis(starts[1L], plan$axis), onAxis(end, plan$axis))
  } else {
    "the grid has no slot"
  }
  range <- if (is.null(plan$range)) timeRange(plan$time) else plan$range
  readings <- if (all(is.finite(range))) {
    sprintf("the readings' times span %s to %s",
            onAxis(range[1L], plan$axis, offset = FALSE),
            onAxis(range[2L], plan$axis, offset = FALSE))
  } else {
    "no reading has a time"
  }
  warning(simpleWarning(sprintf(
    "No reading lands on the grid: %s, %s. Check `origin`, `endTime` and `late`.",
    readings, span), plan$call))
}

# A number on the axis as the time column shows it: an offset from the origin, or a
# number the column holds.
onAxis <- function(x, axis, offset = TRUE) {
  if (offset && !is.null(axis$calendar)) {
    x <- axis$calendar$starts[x / axis$calendar$size + 1]
  } else if (offset && !is.null(axis$origin)) {
    x <- x + axis$origin
  }
  switch(axis$kind,
         POSIXct = format(.POSIXct(x, axis$tzone), usetz = TRUE),
         Date = format(.Date(x)),
         format(x, digits = 15))
}
