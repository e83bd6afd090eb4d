# The re-grid of a plan: the one place the routine is called. It gives the result frame
# and the slots of each series in it (NULL for a result of one series).
regridPlan <- function(plan) {
  if (!is.null(plan$series)) return(regridSeries(plan))
  input <- if (is.null(plan$columns)) plan$obs else lightFrame(plan$columns)
  list(frame = regridOne(input, plan$endTime, plan$step), slots = NULL)
}

regridOne <- function(obs, endTime, step) {
  .Call(`_plovra_reallocateTime_`, obs, endTime, step)
}

regridSeries <- function(plan) {
  columns <- plan$columns
  ids <- plan$ids
  series <- plan$series
  endTime <- plan$endTime
  step <- plan$step
  call <- plan$call
  rows <- length(columns$time)
  # The routine names the short column of a single series; so it is here, for the
  # pieces would quietly read past its end.
  if (any(lengths(columns) < rows)) {
    short <- c("meta", "item2d")[c(length(columns$meta) < rows && plan$hasMeta,
                                   length(columns$item2d) < rows)][1L]
    routineError("Rcpp::index_out_of_bounds", call,
                 "Column `%s` has %d elements but `time` has %d.", short,
                 length(columns[[short]]), rows)
  }
  # The routine on no rows checks the arguments and gives the grid.
  none <- lapply(columns, function(column) column[0L])
  grid <- .subset2(regridOne(lightFrame(none), endTime, step), "time")
  slots <- length(grid)
  count <- length(series$start)
  size <- resultSize(count, slots, ids, plan$hasMeta)
  checkResultFits(size, call)
  first <- series$rows[series$start]
  failed <- tryCatch({
    idRows <- rep(first, each = slots)
    out <- lapply(ids, function(id) if (!is.object(id)) id[idRows])
    out$time <- rep.int(grid, count)
    val <- character(size$cells)
    meta <- if (plan$hasMeta) character(size$cells)
    NULL
  }, error = conditionMessage)
  if (!is.null(failed)) refuseTooLarge(size, sub("[.]$", "", failed), call)
  # A class's own `[` may fail for reasons of its own: its error reaches the user as it is.
  for (name in names(ids)[vapply(ids, is.object, NA)]) out[[name]] <- ids[[name]][idRows]
  # Each series gets its rows straight from the input columns, through their own `[`: one
  # copy of each column in all, a series at a time. Times of a date-time axis are the
  # numbers they hold less the origin, counted per series, so that no shifted copy of the
  # whole column is made. integer64 times are counted in full, through bit64.
  time <- columns$time
  origin <- plan$axis$origin
  if (inherits(time, "integer64") ||
      (!is.null(origin) && !(is.double(time) && is.atomic(time)))) {
    time <- offsetsOf(time, plan$axis, call)
    origin <- NULL
  }
  item2d <- columns$item2d
  metaColumn <- columns$meta
  byWinners <- textsPerValue(columns[-1L])
  last <- series$start + series$size - 1L
  for (k in seq_len(count)) {
    take <- series$rows[series$start[k]:last[k]]
    if (byWinners && length(take) > 4L * slots) {
      take <- winningRows(time, origin, take, endTime, step)
    }
    times <- if (is.null(origin)) time[take] else .subset(time, take) - origin
    piece <- if (plan$hasMeta) {
      list(time = times, item2d = item2d[take], meta = metaColumn[take])
    } else {
      list(time = times, item2d = item2d[take])
    }
    oldClass(piece) <- "data.frame"
    attr(piece, "row.names") <- c(NA_integer_, -length(take))
    result <- regridOne(piece, endTime, step)
    if (slots > 0L) {
      at <- ((k - 1L) * slots + 1L):(k * slots)
      val[at] <- .subset2(result, "val")
      if (plan$hasMeta) meta[at] <- .subset2(result, "meta")
    }
  }
  out$val <- val
  if (plan$hasMeta) out$meta <- meta
  list(frame = lightFrame(out), slots = slots)
}

# A series of many more rows than slots, whose value and meta texts are made value by
# value, is re-gridded twice: first its times with the row numbers as values, which gives
# each slot's winning row, then those rows alone. Only the time column is then copied in
# full.
winningRows <- function(time, origin, take, endTime, step) {
  times <- if (is.null(origin)) time[take] else .subset(time, take) - origin
  texts <- .subset2(regridOne(lightFrame(list(time = times, item2d = take)), endTime, step),
                    "val")
  as.integer(texts[texts != "NA"])
}

# TRUE when the routine makes the texts of these columns value by value, from the winning
# rows alone: plain vectors, and R's own as.character() in effect for those that are not
# text already.
textsPerValue <- function(columns) {
  plain <- vapply(columns, function(column) is.atomic(column) && !is.object(column), NA)
  if (!all(plain)) return(FALSE)
  identical(get("as.character", envir = globalenv(), mode = "function"), base::as.character)
}
