# The re-grid of a plan: the one place the routine is called. It gives the result frame
# and the slots of each series in it (NULL for a result of one series).
regridPlan <- function(plan) {
  if (isTRUE(plan$typed)) return(regridRows(plan))
  if (!is.null(plan$series)) return(regridSeries(plan))
  input <- if (is.null(plan$columns)) plan$obs else lightFrame(plan$columns)
  list(frame = regridOne(input, plan$endTime, plan$step), slots = NULL)
}

regridOne <- function(obs, endTime, step) {
  .Call(`_plovra_reallocateTime_`, obs, endTime, step)
}

# The same grid's winners for times alone: the winning row of each slot, counted from 1,
# NA for an empty slot. With `rows`, the times are those at rows[first], ... (`count` of
# them) of the column `times`, each less `origin` (or placed by a calendar's `table`),
# those at or past `bound` left out, and the winners are their rows.
winnersOne <- function(times, endTime, step, rows = NULL, first = 1L, count = 0L,
                       origin = 0, bound = Inf, table = NULL) {
  .Call(`_plovra_slotWinners_`, times, endTime, step, rows, first, count, origin, bound,
        table)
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
  grid <- gridOf(columns, endTime, step)
  slots <- length(grid)
  count <- length(series$start)
  size <- resultSize(count, slots, ids, perRow = 16 + 8 * plan$hasMeta)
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
  for (name in names(ids)[vapply(ids, is.object, NA)]) out[[name]] <- rowsOf(ids[[name]], idRows)
  # Each series gets its rows straight from the input columns, through their own `[`: one
  # copy of each column in all, a series at a time.
  reading <- seriesAxis(plan)
  time <- reading$time
  origin <- reading$origin
  calendar <- reading$calendar
  item2d <- columns$item2d
  metaColumn <- columns$meta
  byWinners <- textsPerValue(columns[-1L])
  table <- calendarTable(calendar, time)
  last <- series$start + series$size - 1L
  for (k in seq_len(count)) {
    take <- series$rows[series$start[k]:last[k]]
    if (byWinners && length(take) > 4L * slots) {
      take <- winningRows(time, origin, calendar, table, take, endTime, step)
    }
    times <- seriesTimes(time, take, origin, calendar)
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
# value, is re-gridded twice: first its times alone, which gives each slot's winning row,
# then those rows alone. Only the time column is then copied in full. The routine reads
# the times on a calendar with a table itself, at the series' rows.
winningRows <- function(time, origin, calendar, table, take, endTime, step) {
  if (!is.null(table)) {
    found <- winnersOne(time, endTime, step, take, 1L, length(take), table = table)
    return(found[!is.na(found)])
  }
  found <- winnersOne(seriesTimes(time, take, origin, calendar), endTime, step)
  take[found[!is.na(found)]]
}

# TRUE when the routine makes the texts of these columns value by value, from the winning
# rows alone: plain vectors, and R's own as.character() in effect for those that are not
# text already.
textsPerValue <- function(columns) {
  plain <- vapply(columns, function(column) is.atomic(column) && !is.object(column), NA)
  if (!all(plain)) return(FALSE)
  identical(get("as.character", envir = globalenv(), mode = "function"), base::as.character)
}

# Where a slot after the grid's last would start, rounded as every start is.
nextStart <- function(grid, step) toSingle(grid[length(grid)] + toSingle(routineNumber(step)))

# The routine on no rows checks the arguments and gives the grid.
gridOf <- function(columns, endTime, step) {
  none <- lapply(columns, function(column) column[0L])
  .subset2(regridOne(lightFrame(none), endTime, step), "time")
}

# The winning row of every slot of every series, for a typed result. With `na.rm`, each
# value column has winners of its own, from its rows that are not missing. A grid over
# the data's own range ends with the slot of the latest reading.
regridRows <- function(plan) {
  call <- plan$call
  endTime <- plan$endTime
  step <- plan$step
  grid <- if (is.null(plan$latest)) {
    gridOf(list(time = numeric(), item2d = integer()), endTime, step)
  } else {
    # The end here is the data's own: a grid that cannot reach it says so, not the end
    # the routine was given.
    tryCatch(gridOf(list(time = numeric(), item2d = integer()), endTime, step),
             "Rcpp::exception" = function(e) {
               if (!grepl("never takes", conditionMessage(e), fixed = TRUE)) stop(e)
               stopFor(call, paste("`step` = %s never takes the grid to the latest reading, %s:",
                                   "single-precision slot starts stop advancing before it.",
                                   "Give a larger `step`, or an `origin` nearer the readings."),
                       format(routineNumber(step), digits = 9),
                       onAxis(plan$latest, plan$axis))
             })
  }
  if (!is.null(plan$latest) && length(grid) > 1L) {
    grid <- grid[seq_len(max(1L, sum(grid <= plan$latest)))]
  }
  slots <- length(grid)
  series <- plan$series
  count <- if (is.null(series)) 1L else length(series$start)
  sets <- if (plan$naRm) names(plan$values) else "all"
  size <- resultSize(count, slots, c(plan$ids, plan$values, list(time = grid)),
                     perRow = 4 * length(sets))
  checkResultFits(size, call)
  failed <- tryCatch({
    winners <- lapply(sets, function(set) rep.int(NA_integer_, size$cells))
    names(winners) <- sets
    NULL
  }, error = conditionMessage)
  if (!is.null(failed)) refuseTooLarge(size, sub("[.]$", "", failed), call)
  present <- if (plan$naRm) lapply(plan$values, function(column) !is.na(column))
  # One series has its times counted from the origin already.
  reading <- if (is.null(series)) list(time = plan$columns$time) else seriesAxis(plan)
  time <- reading$time
  origin <- reading$origin
  calendar <- reading$calendar
  # Readings at or past the end of the last slot, where a next slot would start, are left
  # out when they are not to land in it.
  bound <- if (plan$late == "drop" && slots) nextStart(grid, step)
  landed <- FALSE
  # The routine reads the series of a double time column at their rows itself, less the
  # origin or on the calendar's table: no series' rows or times are copied here to be
  # left to the collector.
  table <- calendarTable(calendar, time)
  inPlace <- !is.null(series) && !plan$naRm && is.double(time) && is.atomic(time) &&
    (is.null(calendar) || !is.null(table))
  last <- if (!is.null(series)) series$start + series$size - 1L
  for (k in seq_len(count)) {
    at <- (k - 1L) * slots + seq_len(slots)
    if (inPlace) {
      winners$all[at] <- winnersOne(time, endTime, step, series$rows, series$start[k],
                                    series$size[k], if (is.null(origin)) 0 else origin,
                                    if (is.null(bound)) Inf else bound,
                                    table)[seq_len(slots)]
      next
    }
    take <- if (!is.null(series)) series$rows[series$start[k]:last[k]]
    times <- if (is.null(series)) time else seriesTimes(time, take, origin, calendar)
    if (!is.null(bound)) {
      early <- which(times < bound)
      take <- if (is.null(take)) early else take[early]
      times <- times[early]
    }
    for (set in sets) {
      rows <- take
      setTimes <- times
      if (plan$naRm) {
        kept <- which(if (is.null(take)) present[[set]] else present[[set]][take])
        rows <- if (is.null(take)) kept else take[kept]
        setTimes <- times[kept]
      }
      winners[[set]][at] <- slotWinners(setTimes, rows, endTime, step)[seq_len(slots)]
    }
    # With `na.rm`, a reading lands whether or not its values are missing.
    if (plan$naRm && !landed && slots) {
      landed <- !all(is.na(winnersOne(times, endTime, step)[seq_len(slots)]))
    }
  }
  if (!plan$naRm) landed <- !all(is.na(winners$all))
  list(grid = grid, slots = slots, count = count, winners = winners, landed = landed,
       first = if (!is.null(series)) series$rows[series$start])
}

# The winner of each slot among `rows`, whose times are `times`, NA where none; `rows`
# NULL stands for every row.
slotWinners <- function(times, rows, endTime, step) {
  found <- winnersOne(times, endTime, step)
  if (is.null(rows)) found else rows[found]
}

# The time column as the series are read from it, with the origin or calendar each
# series' times are then placed by: the numbers a date-time axis holds, so that no
# shifted copy of the whole column is made. integer64 times, and a column that does not
# hold doubles, are counted from the origin in full, once (integer64 through bit64).
seriesAxis <- function(plan) {
  time <- plan$columns$time
  axis <- plan$axis
  if (inherits(time, "integer64") ||
      (!is.null(axis$origin) && !(is.double(time) && is.atomic(time)))) {
    return(list(time = offsetsOf(time, axis, plan$call), origin = NULL, calendar = NULL))
  }
  list(time = time, origin = axis$origin, calendar = axis$calendar)
}

# The times of a series' rows as the routine reads them: on the calendar, counted from
# the origin, or as they are.
seriesTimes <- function(time, take, origin, calendar) {
  if (!is.null(calendar)) return(calendarTimes(.subset(time, take), calendar))
  if (is.null(origin)) time[take] else .subset(time, take) - origin
}
