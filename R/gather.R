# The result's columns, gathered from the winners: a text result's ids, slot starts and
# the routine's texts; a typed result's ids, slot starts and each value column's entries
# at its slots' winning rows, through the column's own `[`, so that it keeps its type and
# class, an empty slot a missing value of that type. With `fill = "last"` an empty slot
# takes the value, or the winning row, carried to it. Each gives the result and the
# slots of each series in it (NULL for the routine's own result of one series).
gather <- function(regridded, plan, grid) {
  if (plan$typed) return(typedResult(regridded, plan, grid))
  if (!is.null(regridded$frame)) {
    result <- regridded$frame
    if (plan$fill == "last") result <- carryForward(result, plan$maxgap, NULL)
    return(list(frame = result, slots = NULL))
  }
  out <- resultShell(plan, grid)
  out$val <- regridded$slots$val
  if (!is.null(regridded$slots$meta)) out$meta <- regridded$slots$meta
  result <- lightFrame(out)
  if (plan$fill == "last") result <- carryForward(result, plan$maxgap, grid$slots)
  list(frame = result, slots = grid$slots)
}

# The ids of each series on each of its slots, and the slot starts, of a result of many
# series. The size is known to fit; where the memory is not there after all, that is
# said with the size.
resultShell <- function(plan, grid) {
  series <- plan$series
  count <- length(series$start)
  first <- series$rows[series$start]
  ids <- plan$ids
  failed <- tryCatch({
    idRows <- rep(first, each = grid$slots)
    out <- lapply(ids, function(id) if (!is.object(id)) id[idRows])
    out$time <- rep.int(grid$starts, count)
    NULL
  }, error = conditionMessage)
  if (!is.null(failed)) {
    refuseTooLarge(gridSize(plan, grid$count, grid$slots), sub("[.]$", "", failed), plan$call)
  }
  # A class's own `[` may fail for reasons of its own: its error reaches the user as it is.
  for (name in names(ids)[vapply(ids, is.object, NA)]) out[[name]] <- rowsOf(ids[[name]], idRows)
  out
}

typedResult <- function(regridded, plan, grid) {
  winners <- regridded$slots
  slots <- grid$slots
  if (plan$naRm) {
    winners <- winners[-1L]
    names(winners) <- names(plan$values)
  }
  if (plan$fill == "last") {
    winners <- lapply(winners, carryRows, maxgap = plan$maxgap, slots = slots)
  }
  out <- list()
  if (length(plan$ids)) {
    idRows <- rep(plan$series$rows[plan$series$start], each = slots)
    for (name in names(plan$ids)) out[[name]] <- entries(plan$ids[[name]], idRows)
  }
  out[[plan$names$time]] <- rep.int(grid$starts, grid$count)
  for (name in names(plan$values)) {
    rows <- if (plan$naRm) winners[[name]] else winners[[1L]]
    out[[name]] <- entries(plan$values[[name]], rows)
  }
  if (!is.null(plan$stamp)) out[[plan$stamp]] <- stampsAt(plan, winners[[1L]])
  if (!is.null(plan$count)) out[[plan$count]] <- regridded$count
  list(frame = lightFrame(out), slots = slots, landed = regridded$landed)
}

# A column's entries at `rows`: a matrix or data frame column by its rows, a class with
# no `[` of its own keeping its class.
entries <- function(column, rows) {
  if (length(dim(column)) == 2L) column[rows, , drop = FALSE] else rowsOf(column, rows)
}

# The time of the reading each slot shows, in the time column's class: a calendar period
# as its period, a date as the date-time of UTC its slot starts are under a day's step.
stampsAt <- function(plan, rows) {
  stamps <- entries(plan$time, rows)
  period <- plan$axis$period
  if (isTRUE(plan$axis$subDay)) return(.POSIXct(as.double(unclass(stamps)) * 86400, "UTC"))
  if (is.null(period)) stamps else periodsBack(stamps, period)
}

# The entries of a column at `rows`, through its own `[`. A class with no `[` of its own,
# which base `[` strips, gets its class and its other attributes back.
rowsOf <- function(column, rows) {
  taken <- column[rows]
  if (!is.object(column) || is.object(taken)) return(taken)
  kept <- attributes(column)
  kept[c("names", "dim", "dimnames")] <- NULL
  attributes(taken) <- c(attributes(taken), kept)
  taken
}
