# The typed result: each value column's entries at its slots' winning rows, through the
# column's own `[`, so that it keeps its type and class; an empty slot is a missing value
# of that type. With `fill = "last"` an empty slot first takes the winner carried to it.
typedResult <- function(regridded, plan) {
  winners <- regridded$winners
  slots <- regridded$slots
  if (plan$fill == "last") {
    winners <- lapply(winners, carryRows, maxgap = plan$maxgap, slots = slots)
  }
  out <- list()
  if (length(plan$ids)) {
    idRows <- rep(regridded$first, each = slots)
    for (name in names(plan$ids)) out[[name]] <- entries(plan$ids[[name]], idRows)
  }
  out[[plan$names$time]] <- rep.int(regridded$grid, regridded$count)
  for (name in names(plan$values)) {
    rows <- if (plan$naRm) winners[[name]] else winners[[1L]]
    out[[name]] <- entries(plan$values[[name]], rows)
  }
  lightFrame(out)
}

# A column's entries at `rows`: a matrix or data frame column by its rows, a class with
# no `[` of its own keeping its class.
entries <- function(column, rows) {
  if (length(dim(column)) == 2L) column[rows, , drop = FALSE] else rowsOf(column, rows)
}

# A typed result with rows to read but no reading on its grid: all before `origin`,
# missing, negative or left out as late. The warning gives both ranges, on the time
# column's own scale.
warnIfNoneLands <- function(regridded, plan) {
  if (!plan$rows || regridded$landed) return(invisible())
  grid <- regridded$grid
  span <- if (length(grid)) {
    end <- nextStart(grid, plan$step)
    sprintf("the grid spans %s to %s", onAxis(grid[1L], plan$axis), onAxis(end, plan$axis))
  } else {
    "the grid has no slot"
  }
  range <- if (is.null(plan$range)) timeRange(plan$timeColumn) else plan$range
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
  shown <- switch(axis$kind,
                  POSIXct = format(.POSIXct(x, axis$tzone), usetz = TRUE),
                  Date = format(.Date(x)),
                  format(x, digits = 15))
  shown
}
