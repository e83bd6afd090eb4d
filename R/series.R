# The series of a call: the `by` columns, each as long as the time column, read into the
# rows of each series and the order of the series. A grouped frame's series are its
# groups, in their own order: `grouped`, the frame, gives them.
seriesIn <- function(ids, rows, call, grouped = NULL) {
  for (name in names(ids)) {
    if (length(ids[[name]]) != rows) {
      stopFor(call, "`by` column `%s` has %d elements but `time` has %d.", name,
              length(ids[[name]]), rows)
    }
  }
  if (!is.null(grouped)) return(groupSeries(grouped))
  seriesOf(ids)
}

# The value and meta columns as the series take their rows of them, each through its own
# `[`. Base `[` strips a class with no `[` of its own, and with it the class's
# as.character(): such a column is turned into its texts once, as the routine turns it
# without `by` (as.character() evaluated where the routine evaluates it), and the series
# take their rows of the texts. The texts must be one per element.
seriesTexts <- function(columns, names, rows, call) {
  for (k in seq_along(columns)) {
    column <- columns[[k]]
    if (!is.object(column) || !isNumberType(column) || length(column) < rows ||
        is.object(column[0L])) {
      next
    }
    texts <- eval(as.call(list(as.name("as.character"), column)), globalenv())
    what <- sprintf("as.character() of `%s` column `%s`", c("value", "meta")[k], names[k])
    if (!is.character(texts)) refuse(call, "%s gives %s, not texts.", what, describe(texts))
    if (length(texts) < rows) {
      routineError("Rcpp::index_out_of_bounds", call, "%s gives %d texts for its %d elements.",
                   what, length(texts), length(column))
    }
    columns[[k]] <- texts
  }
  columns
}

# Rows to series: `ids` are the `by` columns. Series come in the order order() gives on
# those columns (NA last), rows within a series in their input order: series k is
# rows[start[k] + 0:(size[k] - 1)].
seriesOf <- function(ids) {
  if (length(ids) == 1L) return(groupsOf(ids[[1L]]))
  keys <- lapply(unname(ids), rankOf)
  series <- seriesByKeys(keys, do.call(order, c(keys, list(method = "radix"))))
  twoMissing <- vapply(ids, hasNaAndNaN, NA)
  if (!any(twoMissing)) return(series)
  # NaN and NA are two series but equal to order(), which orders them by the later
  # columns: ranked as one, with ties between series broken by the row each starts at.
  n <- length(series$rows)
  firstRow <- integer(n)
  firstRow[series$rows] <- rep.int(series$rows[series$start], series$size)
  for (k in which(twoMissing)) {
    missing <- is.na(as.vector(unclass(ids[[k]])))
    keys[[k]][missing] <- min(keys[[k]][missing])
  }
  rows <- do.call(order, c(keys, list(firstRow, method = "radix")))
  seriesByKeys(list(firstRow), rows)
}

# The series of rows put in order: a new one starts where any key changes.
seriesByKeys <- function(keys, rows) {
  n <- length(rows)
  change <- logical(max(n - 1L, 0L))
  for (key in keys) {
    key <- key[rows]
    change <- change | key[-1L] != key[-n]
  }
  start <- c(if (n > 0L) 1L, which(change) + 1L)
  list(rows = rows, start = start, size = diff(c(start, n + 1L)))
}

# TRUE for a column of doubles (integer64 aside, which has no NaN) holding both NA and
# NaN.
hasNaAndNaN <- function(column) {
  if (!is.double(column) || inherits(column, "integer64") || !anyNA(unclass(column))) {
    return(FALSE)
  }
  numbers <- as.vector(unclass(column))
  nan <- is.nan(numbers)
  any(nan) && any(is.na(numbers) & !nan)
}

# The rows of each distinct value of one column, the values in order() order.
groupsOf <- function(column) {
  groups <- textGroups(column)
  if (is.null(groups)) {
    codes <- codesOf(column)
    rows <- rowsByCode(codes$code, codes$count)
    size <- tabulate(codes$code, codes$count)
    start <- cumsum(size) - size + 1L
    if (codes$ordered) return(list(rows = rows, start = start, size = size))
    groups <- list(rows = rows, start = start, size = size)
  }
  sequence <- valueOrder(column, groups$rows[groups$start])
  list(rows = groups$rows, start = groups$start[sequence], size = groups$size[sequence])
}

# The rows of a long plain text column of few values, grouped by sorting the texts
# themselves: the radix sort takes 8 bytes a row with its result, where match() against
# the distinct texts takes 12 for the codes alone and their order 4 more. The end of each
# run of equal texts is then searched for, a cost per distinct value: past `most` of
# them, NULL, as for a short column, another kind, or runs of texts that compare equal
# (one text in two encodings).
textGroups <- function(column, most = 1024L) {
  n <- length(column)
  if (n < 65536L || !is.character(column) || is.object(column)) return(NULL)
  if (length(unique(column[seq.int(1L, n, by = 64L)])) > most %/% 4L) return(NULL)
  rows <- order(column, method = "radix")
  start <- integer(most)
  count <- 0L
  first <- 1
  while (first <= n) {
    if (count == most) return(NULL)
    count <- count + 1L
    start[count] <- first
    value <- column[[rows[[first]]]]
    # The very same text: equal texts of two encodings may lie apart, or not in row order.
    encoding <- Encoding(value)
    same <- function(at) {
      text <- column[[rows[[at]]]]
      identical(text, value) && Encoding(text) == encoding
    }
    last <- first
    jump <- 1
    while (last + jump <= n && same(last + jump)) {
      last <- last + jump
      jump <- 2 * jump
    }
    high <- min(n, last + jump - 1)
    while (last < high) {
      middle <- ceiling((last + high) / 2)
      if (same(middle)) last <- middle else high <- middle - 1
    }
    first <- last + 1
  }
  start <- as.integer(start[seq_len(count)])
  if (anyDuplicated(column[rows[start]])) return(NULL)
  list(rows = rows, start = start, size = diff(c(start, n + 1L)))
}

# The rows of each code in turn, in their input order, as order() gives them. A few codes
# of a short column are picked out one by one, which costs less than order() does on its
# own; on a long one that would leave a copy of the column per code to the collector.
rowsByCode <- function(code, count) {
  if (count > 8L || length(code) > 65536L) return(order(code, method = "radix"))
  rows <- integer()
  for (k in seq_len(count)) rows <- c(rows, which(code == k))
  rows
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
# value; a column of fewer than 512 rows is hashed whole. A classed column is hashed on
# the values it holds; integer64 through bit64, whose values a double's hashing would
# mistake for NaN.
codesOf <- function(column) {
  if (inherits(column, "integer64")) {
    matchInteger64 <- bit64::match
    distinct <- unique(column)
    return(list(code = matchInteger64(column, distinct), count = length(distinct),
                ordered = FALSE))
  }
  plain <- !is.object(column) && (is.integer(column) || is.logical(column) || is.raw(column))
  if (plain || is.factor(column)) {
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
  distinct <- if (n >= 512L) unique(values[seq.int(1L, n, by = 64L)])
  if (n < 512L || length(distinct) > n %/% 512L) distinct <- unique(values)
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
  values <- rowsOf(column, first)
  if (inherits(values, "integer64")) return(bit64::order(values))
  if (is.object(values)) values <- as.vector(xtfrm(values))
  # Texts found in row order need no rows to break their ties, as the sort is stable:
  # sorted alone, they cost half as much.
  if (is.character(values) && !is.unsorted(first)) return(sort.list(values))
  order(values, first)
}

