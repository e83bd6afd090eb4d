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
