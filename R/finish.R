# The end of every call, in this order: the warnings (no reading on a typed grid, uneven
# slots), the slot starts back in the time column's class, the kind of frame that came in.
finish <- function(gathered, plan, grid) {
  result <- gathered$frame
  if (plan$typed) {
    warnIfNoneLands(gathered, plan, grid)
  } else {
    warnIfManyUneven(result, plan$endTime, plan$step, plan$axis$unit, plan$call)
  }
  result <- timesBack(result, plan$axis, plan$names$time)
  asKind(result, plan)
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


# A typed result with rows to read but no reading on its grid: all before `origin`,
# missing, negative or left out as late. The warning gives both ranges, on the time
# column's own scale.
warnIfNoneLands <- function(gathered, plan, grid) {
  if (!plan$rows || gathered$landed) return(invisible())
  starts <- grid$starts
  span <- if (length(starts)) {
    end <- grid$following
    sprintf("the grid spans %s to %s", onAxis(starts[1L], plan$axis), onAxis(end, plan$axis))
  } else {
    "the grid has no slot"
  }
  range <- if (is.null(plan$range)) timeRange(plan$time) else plan$range
  readings <- if (all(is.finite(range))) {
    sprintf("the readings' times span %s to %s",
            onAxis(range[1L], plan$axis, offset = FALSE),
            onAxis(range[2L], plan$axis, offset = FALSE))
  } else {
    "no reading has a time"
  }
  warning(simpleWarning(sprintf(
    "No reading lands on the grid: %s, %s. Check `origin`, `endTime` and `late`.",
    readings, span), plan$call))
}

# A number on the axis as the time column shows it: an offset from the origin, or a
# number the column holds.
onAxis <- function(x, axis, offset = TRUE) {
  if (offset && !is.null(axis$calendar)) {
    x <- axis$calendar$starts[x / axis$calendar$size + 1]
  } else if (offset && !is.null(axis$origin)) {
    x <- x + axis$origin
  }
  switch(axis$kind,
         POSIXct = format(.POSIXct(x, axis$tzone), usetz = TRUE),
         Date = format(.Date(x)),
         format(x, digits = 15))
}
