# The axis of a time column: the unit it counts in, the origin its times are counted
# from, and what the result's slot starts become again. A POSIXct column counts seconds,
# a Date column days, a difftime column its units; a plain number column counts in its
# own unit, seconds or days when `origin` is a POSIXct or a Date. POSIXlt is read as
# POSIXct, the class data frames hold.
timeAxis <- function(column, name, origin, call, kind = timeKind(column, name, call)) {
  if (is.logical(column) && !all(is.na(column))) warnLogicalTime(name, call)
  period <- periodOf(column)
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
  if (!is.finite(unclass(origin))) {
    stopFor(call, "`origin` is %s: it must be %s for the %s `time` column `%s`.",
            if (is.na(origin)) "missing (NA)" else "not finite", pointWanted(kind),
            kindName(kind, column), name)
  }
  axisKind <- if (kind == "number") originKind else kind
  unit <- unitOf(axisKind, if (kind == "number") origin else column)
  list(kind = kind, unit = unit, point = axisKind,
       tzone = attr(if (kind == "number") origin else column, "tzone")[1L],
       units = if (kind == "difftime") units(column), name = name, exact = exact,
       integer64 = inherits(column, "integer64"), idate = inherits(column, "IDate"),
       period = period,
       origin = if (originKind == "difftime") durationIn(origin, unit, "origin", call)
                else as.double(unclass(origin)))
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

# endTime and step as numbers on the axis: a date-time endTime is a point, converted as
# the times are; a difftime endTime, or a number, is a distance from the origin. A step
# is a number in the axis' unit, a difftime or a duration read from a text such as
# "5 min". What needs no conversion goes to the routine as given.
gridOn <- function(axis, endTime, step, call) {
  if (!is.null(axis$period)) return(periodGrid(axis, endTime, step, call))
  if (inherits(endTime, "POSIXlt")) endTime <- as.POSIXct(endTime)
  if (inherits(endTime, c("POSIXct", "Date")) && !is.null(axis$origin)) {
    if (axis$point == "number") {
      refuse(call, "`endTime` must be a number of units from the number `origin`, not %s.",
             describe(endTime))
    }
    if (timeKind(endTime, NULL, call) != axis$point) {
      refuse(call, "`endTime` must be %s, a difftime or a number of %s from `origin`, not %s.",
             pointWanted(axis$point), axis$unit, describe(endTime))
    }
    endTime <- as.double(unclass(endTime)) - axis$origin
  } else if (isTimeLength(endTime)) {
    endTime <- durationIn(endTime, needUnit(axis, endTime, "endTime", call), "endTime", call)
  }
  if (isDuration(step) || isTimeLength(step)) {
    unit <- needUnit(axis, step, "step", call)
    # A calendar step is laid out on the calendar once the range is known. Without
    # `origin` a date-time column is read as a count from 1970: a day or a week is then
    # its fixed length, as it always was, and a longer step has no calendar to follow.
    onCalendar <- isTRUE(axis$point %in% c("POSIXct", "Date"))
    if (isCalendar(step) && !onCalendar && isTRUE(axis$kind %in% c("POSIXct", "Date")) &&
        !step$unit %in% c("days", "weeks")) {
      refuse(call, paste("`step` \"%s\" is a step of the calendar: give `origin`, the start",
                         "of the first slot, to lay it out on the calendar of the `time`",
                         "column."), step$text)
    }
    if (!(isCalendar(step) && onCalendar)) step <- durationIn(step, unit, "step", call)
  }
  list(endTime = endTime, step = step)
}

needUnit <- function(axis, x, name, call) {
  if (!is.null(axis$unit)) return(axis$unit)
  text <- if (isDuration(x)) x$text else if (is.character(x)) x
  kind <- class(x)[1L]
  refuse(call, paste(
    "`%s` %s needs a unit of time, and a number `time` column has none: give `%s` as",
    "a number, or `origin` as a POSIXct or a Date."), name,
    if (!is.null(text)) sprintf("\"%s\"", text) else paste("as", article(kind), kind), name)
}

# The result's slot starts as times of the column's class: origin + start.
timesBack <- function(result, axis, name = NULL) {
  if (is.null(name)) name <- "time"
  calendar <- axis$calendar
  if (is.null(axis$origin) && is.null(calendar)) return(result)
  if (is.null(calendar) && isTRUE(axis$integer64)) {
    return(integer64TimesBack(result, axis, name))
  }
  time <- .subset2(result, name)
  time <- if (is.null(calendar)) time + axis$origin else calendar$starts[time / calendar$size + 1]
  if (!is.null(axis$period)) return(withColumn(result, name, periodsBack(time, axis$period)))
  if (is.null(axis$origin)) return(withColumn(result, name, time))
  time <- switch(axis$kind,
                 POSIXct = .POSIXct(time, axis$tzone),
                 # Slots shorter than a day are date-times, of the day they start in.
                 Date = if (isTRUE(axis$subDay)) .POSIXct(daySeconds(time), "UTC")
                        else wholeDays(.Date(time), axis),
                 difftime = .difftime(time, axis$units),
                 time)
  withColumn(result, name, time)
}

# Days as seconds, to the microsecond: a day holds no minute exactly, and its rounding
# would put the start of slot k of "1 min" a hair before its minute, of which
# format(x, "%H:%M") shows the minute before.
daySeconds <- function(days) round(as.double(unclass(days)) * 86400e6) / 1e6

# Slot starts of data.table's IDate column, whole days stored as integers, stay IDate when
# they are whole days.
wholeDays <- function(starts, axis) {
  if (!isTRUE(axis$idate) || any(starts != round(starts), na.rm = TRUE)) return(starts)
  structure(as.integer(unclass(starts)), class = c("IDate", "Date"))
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

# Where a typed result's grid starts when no `origin` is given: on a date-time column
# the start, in the column's zone, of the earliest reading's day, or of its week (from
# Monday), month, quarter or year for a step in those units; a difftime column counts
# from 0 of its units, an integer64 column from an integer64 0, so that its slot starts
# stay integer64, any other column from 0 as its numbers do. A date-time column
# without a time has no slot; its origin, 1970-01-01, still gives the starts the
# column's class.
defaultOrigin <- function(column, earliest, step) {
  if (inherits(column, "difftime")) return(0)
  if (inherits(column, "integer64")) return(bit64::as.integer64(0))
  if (!inherits(column, c("POSIXct", "Date"))) return(NULL)
  if (!is.null(periodOf(column))) return(periodStart(earliest, step, periodOf(column)))
  if (!is.finite(earliest)) earliest <- 0
  dateAxis <- inherits(column, "Date")
  zone <- if (dateAxis) "UTC" else zoneOf(column)
  day <- if (dateAxis) floor(earliest) else localDay(earliest, zone)$day
  unit <- if (isDuration(step)) step$unit else "days"
  date <- civilDate(day)
  # 1970-01-01, day 0, was a Thursday.
  day <- switch(unit,
                weeks = day - (day + 3) %% 7,
                months = day - date$day + 1,
                quarters = addMonths(day - date$day + 1, -((date$month - 1) %% 3)),
                years = civilDays(date$year, 1, 1),
                day)
  if (dateAxis) .Date(day) else .POSIXct(localInstant(day * 86400, zone), zone)
}

# A text endTime with a date-time time column, read as a time of the column's own zone
# (a date with a Date column); any other value is left as it is, to be checked.
textTime <- function(x, obs, time, call) {
  column <- if (is.character(x) && length(x) == 1L && is.list(obs) && isName(time)) {
    .subset2(obs, time)
  }
  if (!inherits(column, c("POSIXct", "POSIXlt", "Date"))) return(x)
  if (!is.null(periodOf(column))) return(periodText(x, periodOf(column), call))
  dateColumn <- inherits(column, "Date")
  zone <- zoneOf(column)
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
