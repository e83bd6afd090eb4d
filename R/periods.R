# Calendar periods as time columns: tsibble's yearmonth, yearquarter and yearweek, zoo's
# yearmon and yearqtr. A period column is read as the Date of each period's first day,
# through the class's own as.Date(), and its step as a calendar step of its own unit; the
# slot starts are turned back into the class at the end. The Date column carries what it
# was read from, in its "period" attribute, to the axis made from it. tsibble and zoo
# are looked up when such a column is read, not dependencies.

periodUnits <- c(yearmonth = "months", yearquarter = "quarters", yearweek = "weeks",
                 yearmon = "months", yearqtr = "quarters")

# The period class of `column`, with what turning dates back into it needs: NULL for any
# other column. A yearquarter's year may start in another month than January (its
# fiscal_start), a yearweek's week on another day than Monday: each as the column holds it
# (an integer or a double), so that the slot starts are periods identical to its own.
periodClass <- function(column) {
  class <- intersect(class(column), names(periodUnits))[1L]
  if (is.na(class) || !is.atomic(column)) return(NULL)
  firstMonth <- if (class == "yearquarter") attr(column, "fiscal_start")
  weekStart <- if (class == "yearweek") attr(column, "week_start")
  list(class = class, unit = periodUnits[[class]],
       package = if (class %in% c("yearmon", "yearqtr")) "zoo" else "tsibble",
       firstMonth = if (length(firstMonth) == 1L) firstMonth else 1,
       weekStart = if (length(weekStart) == 1L) weekStart else 1)
}

# The Date of the first day of each period of `x`, or a Date as it is: zoo's as.Date(),
# whose methods zoo's classes are registered with, for those. It reads periods of the
# years 0 to 9999 alone, through texts of their dates; `what` names `x` where it fails.
periodDates <- function(x, what, call) {
  if (!inherits(x, c("yearmon", "yearqtr"))) return(as.Date(x))
  tryCatch(zoo::as.Date(x), error = function(e) {
    refuse(call, paste("%s holds %s periods that zoo's as.Date() cannot read (%s): it reads",
                       "the years 0 to 9999. Give Dates, or tsibble's periods, for others."),
           what, class(x)[1L], conditionMessage(e))
  })
}

# The frame parts with the period time column `column` read as the Date of each period's
# first day; a column of no period class as it was.
periodParts <- function(parts, column, call) {
  obs <- parts$obs
  time <- parts$time
  period <- periodClass(column)
  if (is.null(period)) return(parts)
  if (!requireNamespace(period$package, quietly = TRUE)) {
    stopFor(call, "`time` column `%s` is a %s: reading it needs the package %s.", time,
            period$class, period$package)
  }
  dates <- periodDates(column, sprintf("`time` column `%s`", time), call)
  attributes(dates) <- list(class = "Date", period = period)
  parts$obs <- withColumn(obs, time, dates)
  parts
}

# `origin` for a period column: a value of a period class, or a Date, read as the first
# day of the column's period it lies in.
periodOrigin <- function(origin, period, name, call) {
  if (is.null(origin)) {
    refuse(call, paste("`time` column `%s` is a %s: give `origin`, the %s of the first slot,",
                       "to lay its %s out from there."), name, period$class, period$class,
           period$unit)
  }
  point <- periodPoint(origin, period, call)
  if (is.null(point) || !is.finite(point)) {
    refuse(call, "`origin` must be %s for the %s `time` column `%s`, not %s.",
           periodWanted(period), period$class, name,
           if (is.null(point)) describe(origin) else "missing (NA)")
  }
  point
}

periodWanted <- function(period) {
  sprintf("%s %s or a Date", article(period$class), period$class)
}

# A single Date, or a value of a period class, as the Date of the first day of the
# column's period it lies in; NULL for anything else.
periodPoint <- function(x, period, call) {
  if (length(x) != 1L || !(inherits(x, "Date") || !is.null(periodClass(x)))) return(NULL)
  date <- periodDates(x, "`origin`", call)
  if (is.na(date)) return(date)
  periodDates(periodsBack(date, period), "`origin`", call)
}

# Dates (days since 1970-01-01) as the period class: each the period it lies in.
periodsBack <- function(days, period) asPeriods(.Date(as.double(days)), period)

# Dates, or texts such as "2026 Mar", as the period class, read by its own constructor.
asPeriods <- function(x, period) {
  switch(period$class,
         yearmonth = tsibble::yearmonth(x),
         yearquarter = tsibble::yearquarter(x, fiscal_start = period$firstMonth),
         yearweek = tsibble::yearweek(x, week_start = period$weekStart),
         yearmon = zoo::as.yearmon(x),
         yearqtr = zoo::as.yearqtr(x))
}

# Where the grid starts without `origin`: the earliest reading's period, or the start of
# its quarter or year for a step of quarters or years (a yearquarter's year starts in its
# first month).
periodStart <- function(earliest, step, period) {
  day <- if (is.finite(earliest)) floor(earliest) else 0
  unit <- if (isDuration(step)) step$unit else period$unit
  months <- switch(unit, quarters = 3, years = 12, 0)
  if (months && period$unit != "weeks") {
    date <- as.POSIXlt(.Date(day))
    day <- addMonths(day - date$mday + 1, -((date$mon - (period$firstMonth - 1)) %% months))
  }
  .Date(day)
}

# endTime: a value of a period class or a Date, a point in time; a number, the count of
# the column's periods from `origin` (the grid has the slots up to that count).
periodEnd <- function(endTime, axis, call) {
  period <- axis$period
  if (is.null(endTime) || inherits(endTime, "Date")) return(endTime)
  if (!is.null(periodClass(endTime))) return(periodDates(endTime, "`endTime`", call))
  if (isNumber(endTime)) {
    if (is.na(endTime)) return(endTime)
    # Past 2^24 slots the grid is refused, a count is not taken further than that.
    count <- max(min(floor(endTime), 2^25), -2^25)
    origin <- axis$origin
    return(.Date(switch(period$unit, weeks = origin + 7 * count,
                        addMonths(origin, count * monthsIn[[period$unit]]))))
  }
  refuse(call, paste("`endTime` must be %s, or a number of %s from `origin`, for the %s",
                     "`time` column `%s`, not %s."),
         periodWanted(period), period$unit, period$class, axis$name, describe(endTime))
}

monthsIn <- c(months = 1, quarters = 3, years = 12)

# A step of a period column: a number of its own unit, or a span of that unit's kind
# (months, quarters or years for months and quarters; weeks, or days, for weeks), a
# whole number of the column's periods. A difftime or a lubridate Duration of whole
# weeks steps weeks.
periodStep <- function(step, period, name, call) {
  given <- step
  if (isNumber(step)) {
    step <- list(amount = as.double(step), unit = period$unit,
                 text = amountText(as.double(step), period$unit))
  } else if (period$unit == "weeks" && inherits(step, c("difftime", "Duration")) &&
             length(step) == 1L) {
    days <- durationIn(step, "days", "step", call)
    step <- list(amount = days / 7, unit = "weeks", text = amountText(days / 7, "weeks"))
  } else if (isDuration(step) && step$unit == "days" && period$unit == "weeks") {
    step <- list(amount = step$amount / 7, unit = "weeks", text = step$text)
  }
  count <- if (isDuration(step)) periodCount(step, period)
  if (is.null(count)) {
    refuse(call, paste("`step` %s cannot step the %s `time` column `%s`: give a number of",
                       "%s, or a text such as %s."), shownStep(given), period$class, name,
           period$unit, periodExamples[[period$unit]])
  }
  if (!isTRUE(count >= 1) || !is.finite(count) || count != round(count)) {
    refuse(call, paste("`step` %s must be a whole number of %s, at least 1, for the %s",
                       "`time` column `%s`."), shownStep(given), period$unit, period$class,
           name)
  }
  step
}

# The number of the column's periods a calendar step spans; NULL for a step of another
# kind than the column's unit.
periodCount <- function(step, period) {
  if (period$unit == "weeks") return(if (step$unit == "weeks") step$amount)
  if (step$unit %in% names(monthsIn)) {
    step$amount * monthsIn[[step$unit]] / monthsIn[[period$unit]]
  }
}

periodExamples <- c(months = "\"2 months\", \"1 quarter\" or \"1 year\"",
                    quarters = "\"1 quarter\", \"6 months\" or \"1 year\"",
                    weeks = "\"2 weeks\"")

shownStep <- function(step) if (isDuration(step)) sprintf("\"%s\"", step$text) else shown(step)

# A text endTime for a period column, read by the class's own constructor.
periodText <- function(x, period, call) {
  read <- tryCatch(suppressWarnings(asPeriods(x, period)), error = function(e) NULL)
  if (length(read) != 1L || is.na(read)) {
    maker <- if (period$package == "zoo") paste0("as.", period$class) else period$class
    refuse(call, "`endTime` \"%s\" is not a %s that R can read: give one made with %s().", x,
           period$class, maker)
  }
  periodDates(read, "`endTime`", call)
}

# The tsibble interval of a grid of periods: its step in the index's own unit.
periodInterval <- function(axis) {
  count <- periodCount(axis$givenStep, axis$period)
  unit <- c(months = "month", quarters = "quarter", weeks = "week")[[axis$period$unit]]
  do.call(tsibble::new_interval, structure(list(count), names = unit))
}
