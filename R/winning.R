winningReadings <- function(obs, step, endTime, by = NULL, time = "time", values = NULL,
                            origin, na.rm = FALSE, late = c("drop", "last")) {
  step
  call <- sys.call()
  if (missing(endTime)) endTime <- NULL
  if (missing(origin)) origin <- NULL
  shown <- partWinners(obs, step, endTime, by, time, !missing(time), values, origin, na.rm,
                       late, FALSE, call)
  readingsAt(obs, shown$rows, call)
}

# The winning readings of one part on a fixed grid: the rows (in row order) that show in
# some slot, per series, and with `naRm` per value column, and of each series none of
# whose readings lands on the grid its first row, so that the series is still there with
# its empty slots. With `counts`, each series' readings per slot (the nonzero ones, at
# their cells: slot j of the k-th series is cell (k - 1) * slots + j) and, for the k-th
# series, the position among `rows` of one of its rows. A part none of whose readings
# lands gives the range of its times. A series of a missing id in a column of doubles
# shows its first row too (see missingIdRows()).
partWinners <- function(obs, step, endTime, by, time, timeGiven, values, origin, naRm, late,
                        counts, call) {
  fixedGrid(endTime, origin, call)
  plan <- readCall(obs, endTime, step, by, time, timeGiven, "none", Inf, call, typed = TRUE)
  plan <- readTyped(plan, origin, values, naRm, late, NULL, NULL)
  if (counts) plan$count <- "count"
  grid <- slotGrid(plan)
  stretch <- stretchOf(plan, grid)
  regridded <- winners(stretch$plan, stretch$grid)
  series <- seriesCount(plan)
  held <- rowOfEachSeries(plan, regridded$slots[[1L]], stretch$grid$slots)
  shown <- logical(plan$rows)
  for (winning in regridded$slots) shown[winning[!is.na(winning)]] <- TRUE
  landed <- any(shown)
  shown[held$rows[held$empty]] <- TRUE
  shown[missingIdRows(plan)] <- TRUE
  rows <- which(shown)
  out <- list(rows = rows, size = length(rows), slots = grid$slots, grid = gridKey(plan),
              zone = plan$axis$tzone)
  # Where no part lands a reading, the union's warning gives the range of all the parts'
  # times, of which the rows sent back are only a few.
  if (!landed) out$range <- timeRange(plan$time)
  if (!counts) return(out)
  cells <- which(regridded$count > 0L)
  out$counts <- regridded$count[cells]
  out$cells <- wholeCells(cells, stretch$grid$slots, grid$slots, stretch$skipped)
  out$first <- if (is.null(plan$series)) rep.int(1L, min(series, length(rows)))
               else match(held$rows, rows)
  out
}

# A row of each series (counted from 1 in the order the series come): the first winner
# among its slots, or where it has none (`empty`) its first row.
rowOfEachSeries <- function(plan, winning, slots) {
  count <- if (plan$rows) seriesCount(plan) else 0L
  landed <- which(!is.na(winning))
  at <- findInterval(seq.int(0, length.out = count) * slots, landed) + 1L
  held <- at <= length(landed)
  held[held] <- landed[at[held]] <= which(held) * slots
  rows <- integer(count)
  rows[held] <- winning[landed[at[held]]]
  empty <- which(!held)
  if (length(empty)) rows[empty] <- firstRows(plan, empty)
  list(rows = rows, empty = !held)
}

# The first row of each series whose id is NA or NaN in a column of doubles: order() finds
# NA and NaN equal, so such series come in the order of the rows they start at (see
# seriesOf()), which the union sees only if each part shows those rows.
missingIdRows <- function(plan) {
  if (is.null(plan$series) || plan$frame$grouped) return(integer())
  doubles <- Filter(function(column) is.double(column) && !inherits(column, "integer64"),
                    plan$ids)
  if (!length(doubles)) return(integer())
  firsts <- plan$series$rows[plan$series$start]
  firsts[Reduce(`|`, lapply(doubles, function(column) is.na(unclass(column)[firsts])))]
}

# The grid of a part's stretch of slots, from the slot of its earliest reading to that of
# its latest: the slots outside it hold none of the part's readings, and a part of a long
# grid costs only its stretch. `skipped` slots of the whole grid come before it. The
# whole grid where it cannot be cut: a calendar's, or where the cut would not place each
# reading as the whole grid does.
stretchOf <- function(plan, grid) {
  whole <- list(plan = plan, grid = grid, skipped = 0L)
  axis <- plan$axis
  if (!plan$rows || !grid$slots || !is.null(axis$calendar) || !is.null(axis$period) ||
      isTRUE(axis$integer64) || is.null(grid$following)) {
    return(whole)
  }
  offsets <- routineNumber(timesAt(plan, NULL))
  earliest <- suppressWarnings(min(offsets, na.rm = TRUE))
  latest <- suppressWarnings(max(offsets, na.rm = TRUE))
  startCut(endCut(whole, latest), earliest, latest)
}

# The grid up to the slot of a part's latest reading, where its starts are the whole
# grid's first ones and it ends where the whole grid's next slot starts; not where the
# latest reading is late for the whole grid.
endCut <- function(whole, latest) {
  plan <- whole$plan
  grid <- whole$grid
  if (!is.finite(latest) || latest >= routineNumber(plan$endTime)) return(whole)
  plan$endTime <- max(latest, 0)
  cut <- slotGrid(plan)
  slots <- cut$slots
  after <- if (slots < grid$slots) grid$starts[slots + 1L] else grid$following
  if (!slots || slots > grid$slots || !identical(cut$starts, grid$starts[seq_len(slots)]) ||
      !identical(cut$following, after) || !(latest < after)) {
    return(whole)
  }
  list(plan = plan, grid = cut, skipped = 0L)
}

# The stretch from the slot of the earliest reading on, its times counted from that
# slot's start: the origin moves there. That takes no time to another slot and keeps the
# order of any two only where every sum and difference is exact: where the times, the
# origin and the step are multiples of one unit (timeUnit()), and the instants of the
# grid and the times' offsets lie below 2^53 of it.
startCut <- function(stretch, earliest, latest) {
  plan <- stretch$plan
  grid <- stretch$grid
  first <- if (is.finite(earliest)) findInterval(earliest, grid$starts) else 0L
  origin <- plan$axis$origin
  if (first < 2L || !is.finite(latest) || !is.null(plan$latest) || is.null(origin)) {
    return(stretch)
  }
  step <- routineNumber(plan$step)
  skip <- grid$starts[first]
  unit <- if (!is.null(grid$unit)) grid$unit else timeUnit(plan)
  exact <- !is.null(unit) && isTRUE(step / unit$size == floor(step / unit$size) &&
                                    skip == (first - 1) * step && latest < unit$below &&
                                    abs(origin) + (grid$slots + 1) * step < unit$below)
  if (!exact) return(stretch)
  plan$axis$origin <- origin + skip
  plan$endTime <- routineNumber(plan$endTime) - skip
  cut <- slotGrid(plan)
  kept <- seq.int(first, grid$slots)
  if (cut$slots != length(kept) || !identical(cut$starts, grid$starts[kept] - skip) ||
      !identical(cut$following, grid$following - skip)) {
    return(stretch)
  }
  list(plan = plan, grid = cut, skipped = first - 1L)
}

# Cells of series of `cut` slots, the first `skipped` slots of each series' `slots` left
# out, as cells of series of `slots`.
wholeCells <- function(cells, cut, slots, skipped = 0L) {
  if (cut == slots) return(cells)
  (cells - 1L) %/% cut * slots + (cells - 1L) %% cut + 1L + skipped
}

# What fixes the instants of a typed grid, beyond origin and step: its end on the axis, and
# a calendar's starts, which a date-time column's zone places.
gridKey <- function(plan) list(end = plan$endTime, starts = plan$axis$calendar$starts)

# Each part is re-gridded on its own: a grid that starts or ends at a part's own readings
# would not be the grid of another part.
fixedGrid <- function(endTime, origin, call) {
  absent <- c("endTime", "origin")[c(is.null(endTime), is.null(origin))]
  if (!length(absent)) return(invisible())
  stopFor(call, paste("%s must be given: the readings of each part are taken on one grid,",
                      "fixed by `origin`, `endTime` and `step`, and a grid that %s with a",
                      "part's own readings would differ from another part's."),
          paste0("`", absent, "`", collapse = " and "),
          if (length(absent) == 2L) "starts and ends" else if (absent == "origin") "starts"
          else "ends")
}

# The series of each of `rows` rows, counted from 1 in the order the series come.
seriesOfRows <- function(series, rows) {
  index <- integer(rows)
  index[series$rows[sequence(series$size, series$start)]] <-
    rep.int(seq_along(series$start), series$size)
  index
}

firstRows <- function(plan, series) {
  if (is.null(plan$series)) return(if (plan$rows) 1L else integer())
  plan$series$rows[plan$series$start[series]]
}

# The rows of `obs` at `rows`, through its own `[`: the kind of frame that came in. Its
# integer64 columns need bit64's `[`, which a part read from a file has not loaded. A
# data.table taken by `[` outside a package that uses data.table is a data frame's copy,
# which setDT() makes ready for `:=` again.
readingsAt <- function(obs, rows, call) {
  if (is.list(obs)) {
    for (name in names(obs)[vapply(obs, inherits, NA, "integer64")]) {
      needBit64(sprintf("`obs` column `%s`", name), call)
    }
  }
  taken <- obs[rows, , drop = FALSE]
  if (inherits(taken, "data.table") && requireNamespace("data.table", quietly = TRUE)) {
    taken <- data.table::setDT(taken)
  }
  taken
}
