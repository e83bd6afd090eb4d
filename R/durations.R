secondsPer <- c(secs = 1, mins = 60, hours = 3600, days = 86400, weeks = 604800)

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
