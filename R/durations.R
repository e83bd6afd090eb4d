secondsPer <- c(secs = 1, mins = 60, hours = 3600, days = 86400, weeks = 604800)

# A duration given as a text such as "30 sec", "5 min", "2 hours", "1 day" or "1 week",
# read once: its amount, its unit and the text it was read from.
readDuration <- function(x, name, call) {
  parts <- if (!is.na(x)) regmatches(x, regexec(paste0(
    "^\\s*([-+]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][-+]?[0-9]+)?)?\\s*([[:alpha:]]+)\\s*$"),
    x))[[1L]]
  names <- c(sec = "secs", second = "secs", min = "mins", minute = "mins",
             hour = "hours", day = "days", week = "weeks", month = "months",
             quarter = "quarters", year = "years")
  word <- sub("s$", "", tolower(parts[5L]))
  unit <- if (length(parts)) names[word]
  if (!length(parts) || is.na(unit)) {
    refuse(call, paste(
      "`%s` must be a number, a difftime or a text such as \"30 sec\", \"5 min\",",
      "\"2 hours\", \"1 day\", \"1 week\" or \"1 month\", not \"%s\": %s"), name, x,
      routineTypeMessage(x))
  }
  list(amount = if (nzchar(parts[2L])) as.double(parts[2L]) else 1, unit = unname(unit),
       text = x)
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
