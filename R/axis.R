# The axis of a time column, read once: the column itself (POSIXlt read as POSIXct, the
# class data frames hold), what kind of times it holds, the unit it counts in, the zone
# its clock is read in, the origin its times are counted from, and what the result's
# slot starts become again. A POSIXct column counts seconds, a Date column days, a
# difftime column its units; a plain number column counts in its own unit, seconds or
# days when `origin` is a POSIXct or a Date. A text endTime is read here, a time of the
# column's zone. A typed result's grid starts, without `origin`, where the readings do
# (see defaultOrigin() and calendarOrigin()).
readAxis <- function(plan, origin) {
  call <- plan$call
  obs <- plan$frame$obs
  name <- plan$frame$time
  given <- .subset2(obs, name)
  column <- if (inherits(given, "POSIXlt")) as.POSIXct(given) else given
  plan$time <- column
  plan$rows <- length(column)
  kind <- timeKind(column, name, call)
  period <- attr(column, "period", exact = TRUE)
  zone <- if (kind == "Date") "UTC" else zoneOf(column)
  if (is.character(plan$endTime)) {
    plan$endTime <- textTime(plan$endTime, column, period, zone, call)
  }
  # A text result's axis, and its warning, keep the class and zone the column was given in.
  if (!plan$typed) {
    plan$axis <- timeAxis(given, name, origin, call, kind, period, zone)
    return(plan)
  }
  checkTimeLength(obs, column, name, call)
  # The readings' range is a pass over every time: taken where the grid needs it, else
  # only for the warning that no reading lands.
  dated <- inherits(column, c("POSIXct", "Date"))
  if (is.null(plan$endTime) || (is.null(origin) && dated)) plan$range <- timeRange(column)
  # `origin` is read after the range: its value may be an integer64 of the column, read
  # through bit64's `[` once the range has loaded bit64.
  if (!is.null(origin) || !dated || !is.null(period)) {
    if (is.null(origin)) origin <- defaultOrigin(column, plan$range[1L], plan$step, period)
    plan$axis <- timeAxis(column, name, origin, call, kind, period, zone)
    return(plan)
  }
  plan$axis <- list(kind = kind, unit = unitOf(kind, column), point = kind,
                    tzone = attr(column, "tzone")[1L], zone = zone, name = name,
                    idate = inherits(column, "IDate"))
  origin <- calendarOrigin(plan$range[1L], plan$step, zone, kind == "Date")
  if (!is.finite(origin)) refuseOrigin(origin, kind, column, name, call)
  plan$axis$origin <- origin
  plan
}

# The axis of a time column of `kind`, counted from `origin` (NULL: from 0 of its own
# numbers). `zone` is the column's, where its clock is read unless a number column takes
# its unit and zone from `origin`.
timeAxis <- function(column, name, origin, call, kind, period, zone) {
  if (is.logical(column) && !all(is.na(column))) warnLogicalTime(name, call)
  if (!is.null(period)) origin <- periodOrigin(origin, period, name, call)
  if (is.null(origin)) {
    if (kind != "number") warnDateTime(column, name, call)
    return(list(kind = kind, unit = unitOf(kind, column), name = name, origin = NULL))
  }
  if (inherits(origin, "POSIXlt")) origin <- as.POSIXct(origin)
  if (is.factor(origin)) refuseFactor("origin", call)
  # An integer64 origin is kept as well, for offsets counted in integer64; as a double it
  # only places the result's slot starts, which a double holds no closer anyway.
  exact <- if (inherits(origin, "integer64")) origin
  if (!is.null(exact)) origin <- integer64Numbers(exact, "`origin`", call)
  originKind <- timeKind(origin, NULL, call)
  if (length(origin) != 1L || !is.atomic(origin) || originKind == "other" ||
      !(originKind == kind || (kind == "number" && originKind != "difftime") ||
          (kind == "difftime" && originKind == "number"))) {
    stopFor(call, "`origin` must be %s for the %s `time` column `%s`, not %s.",
            pointWanted(kind), kindName(kind, column), name,
            describe(if (is.null(exact)) origin else exact))
  }
  if (!is.finite(unclass(origin))) refuseOrigin(origin, kind, column, name, call)
  axisKind <- if (kind == "number") originKind else kind
  pointOf <- if (kind == "number") origin else column
  tzone <- attr(pointOf, "tzone")[1L]
  unit <- unitOf(axisKind, pointOf)
  list(kind = kind, unit = unit, point = axisKind, tzone = tzone,
       zone = if (axisKind == "Date") "UTC"
              else if (kind == "number") zoneOf(origin) else zone,
       units = if (kind == "difftime") units(column), name = name, exact = exact,
       integer64 = inherits(column, "integer64"), idate = inherits(column, "IDate"),
       period = period,
       origin = if (originKind == "difftime") durationIn(origin, unit, "origin", call)
                else as.double(unclass(origin)))
}

refuseOrigin <- function(origin, kind, column, name, call) {
  stopFor(call, "`origin` is %s: it must be %s for the %s `time` column `%s`.",
          if (is.na(origin)) "missing (NA)" else "not finite", pointWanted(kind),
          kindName(kind, column), name)
}

# The value and meta columns are read at the rows of the times: a time column of another
# length, such as a matrix of two columns, would place readings no row holds.
checkTimeLength <- function(obs, column, time, call) {
  rows <- .row_names_info(obs, 2L)
  if (length(column) != rows) {
    stopFor(call, "`time` column `%s` has %.0f elements but `obs` has %d rows.", time,
            as.double(length(column)), rows)
  }
}

# The axis of plain numbers, which the routine reads as they are.
numberAxis <- list(kind = "number", unit = NULL, name = "time", origin = NULL)

# "POSIXct", "Date", "difftime" or "number"; a column of other classes or types cannot
# hold times.
timeKind <- function(x, name, call) {
  if (!is.object(x) && isNumberType(x)) return("number")
  if (inherits(x, c("POSIXct", "POSIXlt"))) return("POSIXct")
  if (inherits(x, "Date")) return("Date")
  if (inherits(x, "difftime")) return("difftime")
  # Of the other classes, only integer64 and AsIs hold their times as numbers.
  numbers <- isNumberType(x) && (inherits(x, "integer64") || identical(oldClass(x), "AsIs"))
  if (numbers || (is.null(name) && !is.factor(x) && isNumberType(x))) return("number")
  if (is.null(name)) return("other")
  if (is.factor(x)) {
    refuse(call, paste(
      "`time` column `%s` is a factor, whose codes are not times; convert it first,",
      "for instance with as.numeric(as.character(x)) or as.POSIXct(as.character(x))."),
      name)
  }
  if (isNumberType(x)) {
    refuse(call, paste(
      "`time` column `%s` is of class %s, whose numbers are not read as times; convert",
      "it first, for instance with as.numeric(), as.Date() or as.POSIXct()."),
      name, paste(class(x), collapse = "/"))
  }
  refuse(call, paste(
    "`time` column `%s` must be numeric, Date or POSIXct, not %s; convert it first,",
    "for instance with as.numeric() or as.POSIXct(): %s"),
    name, describe(x), routineTypeMessage(x))
}

kindName <- function(kind, column) {
  if (kind != "number") kind else if (inherits(column, "integer64")) "integer64" else typeof(column)
}

pointWanted <- function(kind) {
  switch(kind, POSIXct = "a POSIXct", Date = "a Date",
         difftime = "a number or a difftime",
         number = "a number, a POSIXct or a Date")
}

unitOf <- function(kind, x) {
  switch(kind, POSIXct = "secs", Date = "days", difftime = units(x), NULL)
}

# Date-times without an origin are read as the numbers they hold, which puts epoch
# seconds far out on a grid that starts at 0: say so, once per call.
warnDateTime <- function(column, name, call) {
  readAs <- if (inherits(column, "Date")) {
    "days since 1970-01-01"
  } else if (inherits(column, c("POSIXct", "POSIXlt"))) {
    "seconds since 1970-01-01 00:00:00 UTC"
  } else {
    sprintf("a number of %s", units(column))
  }
  kind <- intersect(class(column), c("Date", "POSIXct", "POSIXlt", "difftime"))[1L]
  warning(simpleWarning(sprintf(paste(
    "`time` column `%s` is of class %s: read as %s; give `origin`, a start of your own,",
    "to count from there (see demo(\"datetime\", package = \"plovra\")).")
    , name, kind, readAs), call))
}

# A logical column holds no times, yet its storage reads as 1 and 0: say so.
warnLogicalTime <- function(name, call) {
  warning(simpleWarning(sprintf(paste(
    "`time` column `%s` is logical: TRUE and FALSE are read as the times 1 and 0. Give",
    "numbers, Dates or date-times, made with as.numeric() for instance, to read it so",
    "without this warning."), name), call))
}

# The earliest and latest finite time of a column, as the numbers it holds: c(Inf, -Inf)
# when it has none.
timeRange <- function(column) {
  if (inherits(column, "integer64")) {
    # bit64's methods of is.na(), `[`, min() and max() are found once it is loaded.
    needBit64("The `time` column", NULL)
    column <- column[!is.na(column)]
    if (!length(column)) return(c(Inf, -Inf))
    return(integer64Numbers(c(min(column), max(column)), "The `time` column", NULL))
  }
  if (is.raw(column)) column <- as.integer(column)
  # The routine reads a complex time as its real part.
  if (is.complex(column)) column <- Re(column)
  # min() and max() read the column in place; only an infinite time, or one too large to
  # be placed, makes a finite copy worth taking.
  range <- suppressWarnings(as.double(c(min(column, na.rm = TRUE), max(column, na.rm = TRUE))))
  if (all(is.finite(range)) && range[2L] < unplaceable) return(range)
  numbers <- as.double(unclass(column))
  numbers <- numbers[is.finite(numbers) & numbers < unplaceable]
  if (!length(numbers)) return(c(Inf, -Inf))
  c(min(numbers), max(numbers))
}

# Times from here on land beyond the last slot's end, and the routine leaves them out.
unplaceable <- 9.99999993e36

# Where a typed result's grid starts without `origin`, on a column other than a date-time
# one: a difftime column counts from 0 of its units, an integer64 column from an
# integer64 0, so that its slot starts stay integer64, a period column from the
# earliest reading's period (see periodStart()), any other column from 0 as its numbers
# do. A date-time column's is the start of a day of the calendar (see calendarOrigin()).
defaultOrigin <- function(column, earliest, step, period) {
  if (inherits(column, "difftime")) return(0)
  if (inherits(column, "integer64")) return(bit64::as.integer64(0))
  if (!is.null(period)) return(periodStart(earliest, step, period))
  NULL
}

# A text endTime with a date-time time column, read as a time of the column's own zone
# (a date with a Date column); with any other column it is left as it is.
textTime <- function(x, column, period, zone, call) {
  if (length(x) != 1L || !inherits(column, c("POSIXct", "Date"))) return(x)
  if (!is.null(period)) return(periodText(x, period, call))
  dateColumn <- inherits(column, "Date")
  read <- tryCatch(if (dateColumn) dateText(x) else textDateTime(x, zone),
                   error = function(e) NA)
  if (length(read) != 1L || is.na(read)) {
    refuse(call, paste("`endTime` \"%s\" is not a %s that R can read: give one made with",
                       "%s."), x, if (dateColumn) "date" else "date-time",
           if (dateColumn) "as.Date()" else sprintf("as.POSIXct(x, tz = \"%s\")", zone))
  }
  read
}

# A text endTime of a Date column: a date, or a date-time as the days from 1970 it lies in
# UTC, where a Date column's slots shorter than a day start ("2026-03-02 06:00" is a
# quarter of a day into 2 March, where as.Date() alone reads 2 March).
dateText <- function(x) {
  date <- as.Date(x)
  clock <- textDateTime(x, "UTC")
  if (is.na(clock) || as.double(clock) == as.double(date) * 86400) return(date)
  .Date(as.double(clock) / 86400)
}

# A date-time text as as.POSIXct() reads it, "T" before the time too (ISO 8601). A text
# that goes on after its date is read with a time or not at all: as.POSIXct() would read
# "2026-03-29 9pm" or "2026-03-29 25:00" as that day's midnight.
textDateTime <- function(x, zone) {
  date <- "^\\s*[0-9]+[-/][0-9]+[-/][0-9]+"
  x <- sub(paste0("(", date, ")T"), "\\1 ", x)
  if (!grepl(paste0(date, "(\\s+\\S|[^0-9[:space:]])"), x)) return(as.POSIXct(x, tz = zone))
  as.POSIXct(x, tz = zone, tryFormats = c("%Y-%m-%d %H:%M:%OS", "%Y/%m/%d %H:%M:%OS",
                                          "%Y-%m-%d %H:%M", "%Y/%m/%d %H:%M"))
}

# The time zone a date-time is shown in: its own, or the session's ("") without one.
zoneOf <- function(x) {
  zone <- attr(x, "tzone")[1L]
  if (is.null(zone) || is.na(zone)) "" else zone
}
