# Rows to series: `ids` are the `by` columns. Series come in the order order() gives on
# those columns (NA last), rows within a series in their input order: series k is
# rows[start[k] + 0:(size[k] - 1)].
seriesOf <- function(ids) {
  if (length(ids) == 1L) return(groupsOf(ids[[1L]]))
  keys <- lapply(unname(ids), rankOf)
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

# The rows of each distinct value of one column, the values in order() order.
groupsOf <- function(column) {
  codes <- codesOf(column)
  rows <- order(codes$code, method = "radix")
  size <- tabulate(codes$code, codes$count)
  start <- cumsum(size) - size + 1L
  if (codes$ordered) return(list(rows = rows, start = start, size = size))
  sequence <- valueOrder(column, rows[start])
  list(rows = rows, start = start[sequence], size = size[sequence])
}

# Dense ranks 1, 2, ... of one column's values in order() order, NA last.
rankOf <- function(column) {
  codes <- codesOf(column)
  if (codes$ordered || !codes$count) return(codes$code)
  n <- length(codes$code)
  first <- integer(codes$count)
  first[codes$code[n:1]] <- n:1
  rank <- integer(codes$count)
  rank[valueOrder(column, first)] <- seq_len(codes$count)
  rank[codes$code]
}

# Each row's code, 1 to `count`, one per distinct value. Factors, logicals, raw and
# integers over a short range are counted, and their codes are in order() order already.
# Other values are hashed: the distinct values of every 64th row first, as ids are
# mostly few, and looking rows up among them is cheaper than hashing every row as a new
# value. A classed column is hashed on the values it holds; integer64 through bit64,
# whose values a double's hashing would mistake for NaN.
codesOf <- function(column) {
  if (inherits(column, "integer64")) {
    matchInteger64 <- bit64::match
    distinct <- unique(column)
    return(list(code = matchInteger64(column, distinct), count = length(distinct),
                ordered = FALSE))
  }
  plain <- !is.object(column) && (is.integer(column) || is.logical(column) || is.raw(column))
  if (is.factor(column) || plain) {
    codes <- as.integer(column)
    if (!length(codes) || (anyNA(codes) && all(is.na(codes)))) {
      return(list(code = rep.int(1L, length(codes)), count = min(length(codes), 1L),
                  ordered = TRUE))
    }
    lo <- min(codes, na.rm = TRUE)
    span <- as.double(max(codes, na.rm = TRUE)) - lo + 1
    if (span <= 2 * length(codes) + 1e5) {
      codes <- codes - lo + 1L
      if (anyNA(codes)) codes[is.na(codes)] <- as.integer(span) + 1L
      seen <- cumsum(tabulate(codes, span + 1) > 0L)
      return(list(code = seen[codes], count = seen[length(seen)], ordered = TRUE))
    }
  }
  values <- if (is.object(column)) unclass(column) else column
  n <- length(values)
  distinct <- if (n > 0L) unique(values[seq.int(1L, n, by = 64L)]) else values
  if (length(distinct) > n %/% 512L) distinct <- unique(values)
  code <- match(values, distinct)
  if (anyNA(code)) {
    unseen <- which(is.na(code))
    more <- unique(values[unseen])
    code[unseen] <- length(distinct) + match(values[unseen], more)
    distinct <- c(distinct, more)
  }
  list(code = code, count = length(distinct), ordered = FALSE)
}

# The order of the distinct values found at rows `first`, as order() sees them (a class's
# own xtfrm(), integer64's own order), equal ones in the order they first appear.
valueOrder <- function(column, first) {
  values <- column[first]
  if (inherits(values, "integer64")) return(bit64::order(values))
  if (is.object(values)) values <- as.vector(xtfrm(values))
  order(values, first)
}

regridSeries <- function(columns, ids, endTime, step, axis, call) {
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
  # The routine on no rows checks the arguments and gives the grid.
  none <- lapply(columns, function(column) column[0L])
  grid <- .subset2(regridOne(lightFrame(none), endTime, step), "time")
  slots <- length(grid)
  count <- length(series$start)
  hasMeta <- !is.null(columns$meta)
  # The whole result is made before any series is re-gridded: one too large for memory
  # fails at once, not after the work. Where the system lets an allocation through that
  # its memory cannot back, the size is first held against all the memory there is.
  cells <- as.double(count) * slots
  bytes <- cells * (16 + 8 * hasMeta + sum(vapply(ids, bytesPerElement, 0)))
  tooLarge <- function(why) {
    stopFor(call, "The result would have %s series x %s slots = %s rows, about %s: %s.",
            thousands(count), thousands(slots), thousands(cells), sizeText(bytes), why)
  }
  if (cells > .Machine$integer.max) {
    tooLarge(sprintf("more than the %s rows a data frame can hold",
                     thousands(.Machine$integer.max)))
  }
  if (bytes > 2^30) {
    memory <- memoryBound()
    if (bytes > memory) {
      tooLarge(sprintf("more than the %s of memory this machine and its limits allow",
                       sizeText(memory)))
    }
  }
  first <- series$rows[series$start]
  failed <- tryCatch({
    idRows <- rep(first, each = slots)
    out <- lapply(ids, function(id) if (!is.object(id)) id[idRows])
    out$time <- rep.int(grid, count)
    val <- character(cells)
    meta <- if (hasMeta) character(cells)
    NULL
  }, error = conditionMessage)
  if (!is.null(failed)) tooLarge(sub("[.]$", "", failed))
  # A class's own `[` may fail for reasons of its own: its error reaches the user as it is.
  for (name in names(ids)[vapply(ids, is.object, NA)]) out[[name]] <- ids[[name]][idRows]
  # Each series gets its rows straight from the input columns, through their own `[`: one
  # copy of each column in all, a series at a time. Times of a date-time axis are the
  # numbers they hold less the origin, counted per series, so that no shifted copy of the
  # whole column is made. integer64 times are counted in full, through bit64.
  time <- columns$time
  origin <- axis$origin
  if (inherits(time, "integer64") ||
      (!is.null(origin) && !(is.double(time) && is.atomic(time)))) {
    time <- offsetsOf(time, axis, call)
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
    piece <- if (hasMeta) {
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
      if (hasMeta) meta[at] <- .subset2(result, "meta")
    }
  }
  out$val <- val
  if (hasMeta) out$meta <- meta
  lightFrame(out)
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

# The most memory this process can have on Linux: the machine's memory and swap, or its
# control group's limit where that is lower; Inf where neither can be read.
memoryBound <- function() {
  bound <- Inf
  if (file.exists("/proc/meminfo")) {
    info <- grep("^(MemTotal|SwapTotal):", readLines("/proc/meminfo"), value = TRUE)
    kb <- suppressWarnings(as.double(sub("^[A-Za-z]+:\\s*([0-9]+) kB$", "\\1", info)))
    if (length(kb) == 2L && !anyNA(kb)) bound <- sum(kb) * 1024
  }
  for (file in c("/sys/fs/cgroup/memory.max", "/sys/fs/cgroup/memory/memory.limit_in_bytes")) {
    if (file.exists(file)) {
      limit <- suppressWarnings(as.double(readLines(file, n = 1L)))
      if (isTRUE(limit < bound)) bound <- limit
    }
  }
  bound
}

bytesPerElement <- function(column) {
  switch(typeof(column), raw = 1, logical = , integer = 4, complex = 16, 8)
}

thousands <- function(x) format(x, big.mark = ",", scientific = FALSE, trim = TRUE)

sizeText <- function(bytes) {
  units <- c("bytes", "kB", "MB", "GB", "TB", "PB")
  power <- max(0, min(length(units) - 1, floor(log(max(bytes, 1), 1024))))
  sprintf(if (power == 0) "%.0f %s" else "%.1f %s", bytes / 1024^power, units[power + 1])
}
