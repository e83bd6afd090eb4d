#' @export
reallocateTime <- function(obs, endTime, step, by = NULL, time = "time", value = "item2d",
                           meta = "meta") {
  # The routine reads a matrix through as.list, which drops its column names.
  if (!is.object(obs) && is.matrix(obs) && is.atomic(obs)) obs <- as.data.frame(obs)
  if (is.null(by) && (missing(time) || identical(time, "time")) &&
      (missing(value) || identical(value, "item2d")) &&
      (missing(meta) || identical(meta, "meta"))) {
    if (is.list(obs) && is.object(.subset2(obs, "time"))) {
      warnIfDateTime(.subset2(obs, "time"), "time", sys.call())
    }
    return(regridOne(obs, endTime, step))
  }
  call <- sys.call()
  checkNames(obs, by, time, value, meta, call)
  warnIfDateTime(.subset2(obs, time), time, call)
  columns <- list(time = .subset2(obs, time), item2d = .subset2(obs, value))
  if (!is.null(meta) && meta %in% names(obs)) columns$meta <- .subset2(obs, meta)
  if (length(by) == 0L) return(regridOne(lightFrame(columns), endTime, step))
  regridSeries(columns, .subset(obs, by), endTime, step, call)
}

# The one place the routine is called.
regridOne <- function(obs, endTime, step) {
  .Call(`_plovra_reallocateTime_`, obs, endTime, step)
}

# A data frame around the given columns, without the copies and checks of data.frame().
lightFrame <- function(columns) {
  attr(columns, "row.names") <- .set_row_names(length(columns[[1L]]))
  class(columns) <- "data.frame"
  columns
}

stopFor <- function(call, ...) stop(simpleError(sprintf(...), call))

isName <- function(x) is.character(x) && length(x) == 1L

# The names that `by`, `time`, `value` and `meta` give must be columns of a data frame.
checkNames <- function(obs, by, time, value, meta, call) {
  if (!is.data.frame(obs)) {
    stopFor(call, paste("`obs` must be a data frame when `by`, `time`, `value` or `meta`",
                        "name its columns, not %s."), describe(obs))
  }
  if (!isName(time)) stopFor(call, "`time` must be a column name, not %s.", describe(time))
  if (!isName(value)) {
    stopFor(call, "`value` must be a column name, not %s.", describe(value))
  }
  if (!is.null(meta) && !isName(meta)) {
    stopFor(call, "`meta` must be a column name or NULL, not %s.", describe(meta))
  }
  if (!is.null(by) && !is.character(by)) {
    stopFor(call, "`by` must be column names, not %s.", describe(by))
  }
  present <- names(obs)
  if (!time %in% present) stopFor(call, "`time` column `%s` is not in `obs`.", time)
  if (!value %in% present) stopFor(call, "`value` column `%s` is not in `obs`.", value)
  if (!length(by)) return(invisible())
  absent <- by[!by %in% present]
  if (length(absent)) stopFor(call, "`by` column `%s` is not in `obs`.", absent[1L])
  twice <- anyDuplicated(by)
  if (twice) stopFor(call, "`by` names column `%s` twice.", by[twice])
  taken <- by[by %in% c("time", "val", "meta")]
  if (length(taken)) {
    stopFor(call, "`by` column `%s` has the name of a result column; rename it first.",
            taken[1L])
  }
  for (name in by) {
    if (!is.atomic(.subset2(obs, name))) {
      stopFor(call, "`by` column `%s` must be an atomic vector, not %s.", name,
              describe(.subset2(obs, name)))
    }
  }
}

describe <- function(x) {
  if (is.null(x)) return("NULL")
  what <- if (is.object(x)) paste(class(x), collapse = "/") else typeof(x)
  sprintf("%s %s of length %d", if (grepl("^[aeiou]", what)) "an" else "a", what, length(x))
}

# Date-times are read as the numbers they hold, which puts epoch seconds far out on a grid
# that starts at 0: say so, once per call.
warnIfDateTime <- function(column, name, call) {
  if (!is.object(column)) return(invisible())
  readAs <- if (inherits(column, "Date")) {
    "days since 1970-01-01"
  } else if (inherits(column, c("POSIXct", "POSIXlt"))) {
    "seconds since 1970-01-01 00:00:00 UTC"
  } else if (inherits(column, "difftime")) {
    sprintf("a number of %s", units(column))
  }
  if (is.null(readAs)) return(invisible())
  kind <- intersect(class(column), c("Date", "POSIXct", "POSIXlt", "difftime"))[1L]
  warning(simpleWarning(sprintf(paste(
    "`time` column `%s` is of class %s: read as %s;",
    "see demo(\"datetime\", package = \"plovra\")."), name, kind, readAs), call))
}

# Rows to series: `ids` are the `by` columns. Series come in the order order() gives on
# those columns (NA last), rows within a series in their input order.
seriesOf <- function(ids) {
  keys <- lapply(unname(ids), rankOf)
  if (length(keys) == 1L) {
    key <- keys[[1L]]
    size <- tabulate(key, max(key, 0L))
    return(list(rows = order(key, method = "radix"), start = cumsum(size) - size + 1L,
                size = size))
  }
  rows <- do.call(order, c(keys, list(method = "radix")))
  n <- length(rows)
  change <- logical(max(n - 1L, 0L))
  for (key in keys) {
    key <- key[rows]
    change <- change | key[-1L] != key[-n]
  }
  start <- c(if (n > 0L) 1L, which(change) + 1L)
  list(rows = rows, start = start, size = diff(c(start, n + 1L)))
}

# Dense ranks 1, 2, ... in order() order, NA last. Integer codes over a short range are
# counted; anything else is hashed, with order() run on the distinct values only (text
# collates slowly).
rankOf <- function(column) {
  plain <- !is.object(column) && (is.integer(column) || is.logical(column) || is.raw(column))
  if (is.factor(column) || plain) {
    codes <- as.integer(column)
    if (!length(codes) || (anyNA(codes) && all(is.na(codes)))) {
      return(rep.int(1L, length(codes)))
    }
    lo <- min(codes, na.rm = TRUE)
    span <- as.double(max(codes, na.rm = TRUE)) - lo + 1
    if (span <= 2 * length(codes) + 1e5) {
      codes <- codes - lo + 1L
      if (anyNA(codes)) codes[is.na(codes)] <- as.integer(span) + 1L
      return(cumsum(tabulate(codes, span + 1) > 0L)[codes])
    }
  }
  distinct <- unique(column)
  rank <- integer(length(distinct))
  rank[order(distinct)] <- seq_along(distinct)
  rank[match(column, distinct)]
}

regridSeries <- function(columns, ids, endTime, step, call) {
  rows <- length(columns$time)
  for (name in names(ids)) {
    if (length(ids[[name]]) != rows) {
      stopFor(call, "`by` column `%s` has %d elements but `time` has %d.", name,
              length(ids[[name]]), rows)
    }
  }
  # A short value or meta column: the routine reports it, as it does for a single series.
  if (any(lengths(columns[-1L]) < rows)) regridOne(lightFrame(columns), endTime, step)
  series <- seriesOf(ids)
  sorted <- lapply(columns, `[`, series$rows)
  if (length(series$start)) {
    slots <- regridEach(sorted, series$start, series$size, endTime, step)
  } else {
    # No series: the routine still checks the arguments and gives the result's columns.
    slots <- regridOne(lightFrame(sorted), endTime, step)
    slots <- lapply(slots, `[`, 0L)
  }
  count <- length(series$start)
  each <- length(slots$time)
  out <- lapply(ids, `[`, rep(series$rows[series$start], each = each))
  out$time <- rep.int(slots$time, count)
  out$val <- slots$val
  if (!is.null(columns$meta)) out$meta <- slots$meta
  lightFrame(out)
}

# Each series through the routine, the results' texts gathered into whole columns.
regridEach <- function(sorted, start, size, endTime, step) {
  time <- sorted$time
  item2d <- sorted$item2d
  meta <- sorted$meta
  hasMeta <- !is.null(meta)
  last <- start + size - 1L
  vals <- metas <- vector("list", length(start))
  for (k in seq_along(start)) {
    rows <- start[k]:last[k]
    piece <- if (hasMeta) {
      list(time = time[rows], item2d = item2d[rows], meta = meta[rows])
    } else {
      list(time = time[rows], item2d = item2d[rows])
    }
    oldClass(piece) <- "data.frame"
    attr(piece, "row.names") <- c(NA_integer_, -size[k])
    result <- regridOne(piece, endTime, step)
    vals[[k]] <- .subset2(result, "val")
    if (hasMeta) metas[[k]] <- .subset2(result, "meta")
  }
  list(time = .subset2(result, "time"), val = unlist(vals, use.names = FALSE),
       meta = if (hasMeta) unlist(metas, use.names = FALSE))
}
