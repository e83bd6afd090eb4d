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
