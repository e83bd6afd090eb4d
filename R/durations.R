# The grid's endTime and step, and maxgap in its slots: read from the call first of all
# its arguments, and once the time column's axis is known, put on it. A step is a number,
# a difftime or a duration, such as one read from a text ("5 min"); a duration of days or
# longer is a step of the calendar where the axis has one.

secondsPer <- c(secs = 1, mins = 60, hours = 3600, days = 86400, weeks = 604800)

# endTime and step as the numbers the routine reads (see numberArgument()).
endsAsNumbers <- function(plan) {
  plan$endTime <- numberArgument(plan$endTime, "endTime", plan$call)
  plan$step <- numberArgument(plan$step, "step", plan$call)
  plan
}

# endTime as one value and the step as one number or a duration, where the routine does
# not read the call as it is given. A typed result without endTime ends at the latest
# reading (see gridOn()).
readEnds <- function(plan) {
  frame <- plan$frame
  if (!plan$typed || !is.null(plan$endTime)) {
    plan$endTime <- checkEndTime(plan$endTime, frame$obs, frame$time, plan$call)
  }
  plan$step <- readStep(plan$step, plan$call)
  plan
}

# One number, as R holds it: what the routine and the axis read as they are.
isNumber <- function(x) length(x) == 1L && !is.object(x) && (is.double(x) || is.integer(x))

# A value R holds as numbers.
isNumberType <- function(x) {
  switch(typeof(x), double = , integer = , logical = , complex = , raw = TRUE, FALSE)
}

argumentWanted <- function(name) {
  switch(name,
         step = "one number, a difftime or a text such as \"5 min\"",
         maxgap = "a whole number of slots >= 0, Inf, a difftime or a text such as \"10 min\"",
         "one number or date-time")
}

refuseFactor <- function(name, call) {
  refuse(call, paste(
    "`%s` is a factor, whose codes are not %s; convert it first, for instance with",
    "as.numeric(as.character(x))%s"), name, if (name == "step") "steps" else "times",
    if (name == "step") routineTail(name) else " or as.POSIXct(as.character(x)).")
}

# The end of an error of endTime: the routine's own words for the same input, if any. A
# step error is told in the package's words alone, with the forms that work.
routineTail <- function(name, words = NULL) {
  if (name == "step") return(paste0(". ", durationForms(name)))
  if (is.null(words)) "." else paste0(": ", words)
}

# An endTime or step as one value of a type the routine reads as a number (a POSIXlt is
# read as the POSIXct it stands for), or an error that says what it must be.
checkNumber <- function(x, name, call) {
  if (length(x) == 1L && (isNumberType(x) || inherits(x, "POSIXlt"))) return(x)
  what <- argumentWanted(name)
  if (length(x) != 1L) {
    refuse(call, "`%s` must be %s, not %s%s", name, what, describe(x),
           routineTail(name, sprintf("Expecting a single value: [extent=%d].", length(x))))
  }
  if (is.character(x)) {
    refuse(call, "`%s` must be %s, not %s: give a number, made with as.numeric() for instance.",
           name, what, shown(x))
  }
  refuse(call, "`%s` must be %s, not %s%s", name, what, describe(x),
         routineTail(name, routineTypeMessage(x)))
}

# A number the routine reads as it is: an unclassed number, or a classed one that holds
# its number itself (a POSIXct, a Date), not a length of time, whose unit has to be read.
isPlainNumber <- function(x) length(x) == 1L && isNumberType(x) && !isTimeLength(x)

# endTime or step as the routine can read it: an integer64 as its numbers, through bit64;
# a factor is refused, as its codes are not what it shows, and so is a logical, which the
# routine would read as 0 or 1. A single NA is R's plain missing value: a missing number.
numberArgument <- function(x, name, call) {
  if (is.logical(x)) {
    if (length(x) == 1L && is.na(x)) return(NA_real_)
    refuse(call, "`%s` must be %s, not %s%s", name, argumentWanted(name),
           if (length(x) == 1L) paste("the logical", x) else describe(x), routineTail(name))
  }
  if (!is.object(x)) return(x)
  if (inherits(x, "integer64")) return(integer64Numbers(x, sprintf("`%s`", name), call))
  if (is.factor(x)) refuseFactor(name, call)
  x
}

# endTime as one value the routine can read as a number. A text of a date-time column is
# a time of its own zone, read with the column's axis (see readAxis()).
checkEndTime <- function(x, obs, time, call) {
  if (is.character(x) && length(x) == 1L && is.list(obs) && isName(time) &&
      inherits(.subset2(obs, time), c("POSIXct", "POSIXlt", "Date"))) {
    return(x)
  }
  checkNumber(x, "endTime", call)
}

# `step` as one number, or a duration read once from a text ("5 min") or a lubridate
# Period of one calendar unit; a difftime or any other length of time is kept for the
# axis to read (see gridOn()). A POSIXlt, a list that the axis would take for a
# calendar's duration, is read as the POSIXct it stands for.
readStep <- function(x, call) {
  if (length(x) == 1L && is.character(x)) return(readDuration(x, "step", call))
  if (inherits(x, "POSIXlt")) return(checkNumber(as.POSIXct(x), "step", call))
  if (length(x) == 1L && inherits(x, "Period")) {
    calendar <- calendarPeriod(x)
    if (!is.null(calendar)) return(calendar)
  }
  checkNumber(x, "step", call)
}

# The units of a text duration by the words users write for them; a plural ends in "s"
# from three letters on, so that "ms" is not read as "m". "m" alone is minutes to some
# and months to others, and is refused.
unitWords <- c(s = "secs", sec = "secs", second = "secs", min = "mins", minute = "mins",
               h = "hours", hr = "hours", hour = "hours", d = "days", day = "days",
               w = "weeks", wk = "weeks", week = "weeks", month = "months",
               q = "quarters", qtr = "quarters", quarter = "quarters",
               y = "years", yr = "years", year = "years")

# One step of a unit, in a word with no amount.
everyWords <- c(hourly = "hours", daily = "days", weekly = "weeks", monthly = "months",
                quarterly = "quarters", yearly = "years")

# The forms a text duration takes, said after any error of `name` ("step", "maxgap").
durationForms <- function(name) {
  sprintf(paste(
    "A text `%s` is an amount and a unit (\"30 sec\" or \"30s\", \"15 min\" or \"15min\",",
    "\"2 hours\", \"2 hrs\" or \"2h\", \"1 day\" or \"1d\", \"1 week\" or \"1w\", \"1 month\",",
    "\"1 quarter\" or \"1q\", \"1 year\" or \"1y\"), or one of \"hourly\", \"daily\",",
    "\"weekly\", \"monthly\", \"quarterly\" and \"yearly\"."), name)
}

# A duration given as a text such as "30 sec", "5 min", "2 hrs", "1d" or "weekly", read
# once: its amount, its unit and the text it was read from.
readDuration <- function(x, name, call) {
  parts <- if (!is.na(x)) regmatches(x, regexec(paste0(
    "^\\s*([-+]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][-+]?[0-9]+)?)?\\s*([[:alpha:]]+)\\s*$"),
    x))[[1L]]
  word <- tolower(parts[5L])
  given <- length(parts) && nzchar(parts[2L])
  if (length(parts) && word == "m") ambiguousMinutes(x, parts[2L], name, call)
  unit <- if (!length(parts)) NA else if (given) wordUnit(word) else {
    if (word %in% names(everyWords)) everyWords[[word]] else wordUnit(word)
  }
  if (is.na(unit)) {
    refuse(call, "`%s` must be %s, not \"%s\". %s", name, argumentWanted(name), x,
           durationForms(name))
  }
  list(amount = if (given) as.double(parts[2L]) else 1, unit = unit, text = x)
}

# A lubridate Period of whole days, months or years alone as a calendar step (lubridate
# keeps weeks as days); NULL for any other Period.
calendarPeriod <- function(x) {
  parts <- c(years = attr(x, "year"), months = attr(x, "month"), days = attr(x, "day"),
             hours = attr(x, "hour"), minutes = attr(x, "minute"),
             seconds = as.vector(unclass(x)))
  given <- parts[!is.na(parts) & parts != 0]
  if (length(given) != 1L || !names(given) %in% calendarUnits) return(NULL)
  list(amount = unname(given), unit = names(given),
       text = amountText(unname(given), names(given)))
}

# The unit a word names, in the singular or plural: NA for none.
wordUnit <- function(word) {
  unit <- unitWords[word]
  if (is.na(unit) && nchar(word) > 2L) unit <- unitWords[sub("s$", "", word)]
  unname(unit)
}

ambiguousMinutes <- function(x, amount, name, call) {
  if (!nzchar(amount)) amount <- "1"
  refuse(call, "`%s` \"%s\" could be minutes or months: write \"%s min\" or \"%s %s\".",
         name, x, amount, amount, if (as.double(amount) == 1) "month" else "months")
}

# An amount of a unit as users write it: "1 month", "2 months".
amountText <- function(amount, unit) {
  sprintf("%s %s", format(amount), if (identical(amount, 1)) sub("s$", "", unit) else unit)
}

isDuration <- function(x) is.list(x) && !is.object(x) && !is.null(x$unit)

# A length of time given as an object: a difftime, or a lubridate Duration or Period,
# told by their classes (lubridate is not needed to read them).
isTimeLength <- function(x) is.object(x) && inherits(x, c("difftime", "Duration", "Period"))

# A duration, given as a difftime, a text such as "5 min" or one read already, as a
# number of `unit` (a unit difftime knows). A day is 86400 seconds, also across a change
# of daylight-saving time.
durationIn <- function(x, unit, name, call = NULL) {
  if (inherits(x, "difftime") && length(x) == 1L) {
    x <- list(amount = as.double(unclass(x)), unit = units(x))
  } else if (inherits(x, c("Duration", "Period")) && length(x) == 1L) {
    x <- list(amount = lubridateSeconds(x, name, call), unit = "secs")
  } else if (is.character(x) && length(x) == 1L) {
    x <- readDuration(x, name, call)
  } else if (!isDuration(x)) {
    refuse(call, "`%s` must be a difftime or a text such as \"5 min\", not %s.", name,
           describe(x))
  }
  if (x$unit == unit) return(x$amount)
  if (!x$unit %in% names(secondsPer)) {
    refuse(call, paste("`%s` \"%s\" is a span of the calendar, whose length varies: it needs",
                       "a date-time `time` column or `origin`%s."), name, x$text,
           if (name == "step") "" else ", and a calendar `step`")
  }
  x$amount * secondsPer[[x$unit]] / secondsPer[[unit]]
}

# A lubridate Duration as its seconds, a Period of seconds, minutes and hours as its
# length. Both are S4 objects whose data part holds seconds; a Period keeps its other
# units in slots, which are attributes. A Period of days or longer lasts as long as the
# calendar says (a day of 23 hours, a month of 28 days): as a step it is a calendar step
# when it holds one unit alone; any other use of it is refused.
lubridateSeconds <- function(x, name, call) {
  seconds <- x
  attributes(seconds) <- NULL
  if (!inherits(x, "Period")) return(seconds)
  parts <- c(year = attr(x, "year"), month = attr(x, "month"), day = attr(x, "day"),
             hour = attr(x, "hour"), minute = attr(x, "minute"), second = seconds)
  if (any(parts[c("year", "month", "day")] != 0, na.rm = TRUE)) {
    given <- parts[!is.na(parts) & parts != 0]
    refuse(call, paste(
      "`%s` is a Period of %s, whose length depends on the calendar: give a difftime or",
      "a text such as \"1 day\" for a fixed length."), name,
      paste(given, paste0(names(given), ifelse(given == 1, "", "s")), collapse = " "))
  }
  seconds + 60 * parts[["minute"]] + 3600 * parts[["hour"]]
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

# endTime and step as numbers on the axis: a date-time endTime is a point, converted as
# the times are; a difftime endTime, or a number, is a distance from the origin; without
# one, a typed grid ends at the latest reading. A step is a number in the axis' unit, a
# difftime or a duration read from a text such as "5 min"; a step of the calendar on a
# calendar axis stays a duration, laid out by planCalendar(). What needs no conversion
# goes to the routine as given. A Date axis with slots shorter than a day gives
# date-times back.
gridOn <- function(plan) {
  axis <- plan$axis
  call <- plan$call
  endTime <- plan$endTime
  step <- plan$step
  if (is.null(endTime) && plan$typed) {
    plan$latest <- plan$range[2L] - if (is.null(axis$origin)) 0 else axis$origin
    endTime <- if (is.finite(plan$latest)) plan$latest else -1
  }
  if (!is.null(axis$period)) endTime <- periodEnd(endTime, axis, call)
  if (inherits(endTime, "POSIXlt")) endTime <- as.POSIXct(endTime)
  if (inherits(endTime, c("POSIXct", "Date")) && !is.null(axis$origin)) {
    if (axis$point == "number") {
      refuse(call, "`endTime` must be a number of units from the number `origin`, not %s.",
             describe(endTime))
    }
    if ((if (inherits(endTime, "POSIXct")) "POSIXct" else "Date") != axis$point) {
      refuse(call, "`endTime` must be %s, a difftime or a number of %s from `origin`, not %s.",
             pointWanted(axis$point), axis$unit, describe(endTime))
    }
    endTime <- as.double(unclass(endTime)) - axis$origin
  } else if (isTimeLength(endTime)) {
    endTime <- durationIn(endTime, needUnit(axis, endTime, "endTime", call), "endTime", call)
  }
  if (!is.null(axis$period)) step <- periodStep(step, axis$period, axis$name, call)
  plan$endTime <- endTime
  plan$step <- stepOn(axis, step, call)
  if (axis$kind == "Date" && !is.null(axis$origin) && !is.list(plan$step) &&
      isTRUE(routineNumber(plan$step) < 1)) {
    plan$axis$subDay <- TRUE
  }
  plan
}

# A step on the axis: a number of its unit, or a calendar step, with the fixed length of
# a day or a week, on a calendar axis.
stepOn <- function(axis, step, call) {
  if (!isDuration(step) && !isTimeLength(step)) return(step)
  unit <- needUnit(axis, step, "step", call)
  # Without `origin` a date-time column is read as a count from 1970: a day or a week is
  # then its fixed length, as it always was, and a longer step has no calendar to follow.
  onCalendar <- isTRUE(axis$point %in% c("POSIXct", "Date"))
  calendar <- isDuration(step) && step$unit %in% calendarUnits
  if (calendar && !onCalendar && isTRUE(axis$kind %in% c("POSIXct", "Date")) &&
      !step$unit %in% c("days", "weeks")) {
    refuse(call, paste("`step` \"%s\" is a step of the calendar: give `origin`, the start",
                       "of the first slot, to lay it out on the calendar of the `time`",
                       "column."), step$text)
  }
  if (!(calendar && onCalendar)) return(durationIn(step, unit, "step", call))
  if (step$unit %in% c("days", "weeks")) {
    step$fixed <- durationIn(step, if (axis$point == "Date") "days" else "secs", "step")
  }
  step
}

# maxgap and fill, once the step is on the axis: `maxgap` as a count of its slots. It
# bounds only what fill = "last" carries: with "none" it changes nothing, and says so.
readFill <- function(plan) {
  plan$maxgap <- maxgapSlots(plan$maxgap, plan$axis, plan$step, plan$call)
  plan$fill <- oneOf(plan$fill, c("none", "last"), "fill", plan$call)
  if (plan$fill == "none" && plan$maxgap < Inf) {
    warning(simpleWarning(paste(
      "`maxgap` is used only with `fill = \"last\"`: with `fill = \"none\"` no slot is",
      "filled, and `maxgap` is ignored."), plan$call))
  }
  plan
}

# `maxgap` as a count of slots: a whole number >= 0, or Inf. A difftime or a text such as
# "10 min" is a span of time, read as the whole slots of `step` that fit into it; a step
# such as 0.1, not exact in binary, fits its own multiples.
maxgapSlots <- function(maxgap, axis, step, call) {
  if (isNumber(maxgap) && !is.na(maxgap) && maxgap >= 0 &&
      (maxgap == Inf || maxgap == round(maxgap))) {
    return(as.double(maxgap))
  }
  spanGiven <- is.character(maxgap) || isTimeLength(maxgap)
  # A step still a duration on the axis is one of the calendar (see gridOn()).
  if (spanGiven && is.list(step)) {
    slots <- calendarGap(maxgap, step, call)
    if (!is.na(slots) && slots >= 0) return(slots)
  } else if (spanGiven) {
    span <- durationIn(maxgap, needUnit(axis, maxgap, "maxgap", call), "maxgap", call)
    if (!is.na(span) && span >= 0) {
      slots <- span / routineNumber(step)
      return(if (is.na(slots) || slots < 0) 0 else floor(slots * (1 + 4 * .Machine$double.eps)))
    }
  }
  stopFor(call, paste("`maxgap` must be a whole number of slots >= 0, Inf, or with a",
                      "date-time `origin` a span such as \"10 min\", not %s."), shown(maxgap))
}

