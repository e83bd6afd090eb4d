# bit64's namespace registers the methods an integer64 is read through (as.double(),
# as.character(), `[`): it is loaded before any of them is needed.
needBit64 <- function(what, call) {
  if (!requireNamespace("bit64", quietly = TRUE)) {
    stopFor(call, "%s is an integer64, which needs the bit64 package: install it first.",
            what)
  }
}

# An integer64 as doubles, through bit64's own method; `what` names the argument or
# column in the error when bit64 is not installed. Numbers past 2^53 become the nearest
# double, as intended: bit64's warning that precision is lost is not passed on.
integer64Numbers <- function(x, what, call) {
  needBit64(what, call)
  suppressWarnings(as.double(x))
}

# The routine makes the texts of value and meta columns through as.character(): an
# integer64's method is registered once bit64's namespace is loaded.
textsReadable <- function(columns, names, call) {
  for (k in seq_along(columns)) {
    if (inherits(columns[[k]], "integer64")) {
      needBit64(sprintf("`%s` column `%s`", c("value", "meta")[k], names[k]), call)
    }
  }
}

# An integer64 time column as doubles. Stamps such as nanoseconds near 1.7e18 are not
# exact as doubles, their distances from a near origin are: a whole origin is subtracted
# in integer64 first. A difference past the integer64 range is taken in doubles.
integer64Offsets <- function(column, axis, call) {
  numbers <- function(x) integer64Numbers(x, sprintf("`time` column `%s`", axis$name), call)
  origin <- axis$origin
  if (is.null(origin)) return(numbers(column))
  exact <- exactOrigin(axis)
  if (is.null(exact)) return(numbers(column) - origin)
  offsets <- suppressWarnings(column - exact)
  past <- which(is.na(offsets) & !is.na(column))
  offsets <- numbers(offsets)
  if (length(past)) offsets[past] <- numbers(column[past]) - origin
  offsets
}

# The origin as an integer64: as given, or a whole double origin within the integer64
# range; NULL for any other.
exactOrigin <- function(axis) {
  if (!is.null(axis$exact)) return(axis$exact)
  origin <- axis$origin
  if (origin == round(origin) && abs(origin) < 2^63) bit64::as.integer64(origin)
}

# An integer64 time column gets integer64 slot starts: the origin, exact, plus each start
# in whole units (a start between two whole units is rounded down). An origin that is
# no whole integer64 number, or starts past the integer64 range, leave them as doubles.
integer64TimesBack <- function(result, axis, name) {
  exact <- exactOrigin(axis)
  starts <- .subset2(result, name)
  time <- if (!is.null(exact)) suppressWarnings(exact + bit64::as.integer64(starts))
  if (is.null(exact) || anyNA(time)) time <- starts + axis$origin
  withColumn(result, name, time)
}
