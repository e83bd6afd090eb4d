zone <- "Europe/Berlin"
# Berlin's clocks go forward on 29 March 2026: a day of that week is not 86400 seconds.
origin <- as.POSIXct("2026-03-28", tz = zone)

# Two sensors, their readings spread over `span` seconds from the origin.
readings_over <- function(span) {
  data.frame(sensor = rep(c("a", "b"), each = 4),
             time = origin + span * c(0.01, 0.3, 0.31, 0.9, 0.05, 0.4, 0.72, 0.98),
             item2d = c(1.5, 2, 3, 4, 5, 6, 7, 8))
}

# Each text, and a form read the same way already: a number of seconds or a long text.
stepForms <- list(
  list(text = "1 hr", same = 3600, span = 86400 * 3),
  list(text = "2 hrs", same = 7200, span = 86400 * 3),
  list(text = "1h", same = 3600, span = 86400 * 3),
  list(text = "2H", same = 7200, span = 86400 * 3),
  list(text = "1 Hr", same = 3600, span = 86400 * 3),
  list(text = "hourly", same = 3600, span = 86400 * 3),
  list(text = "15min", same = 900, span = 86400),
  list(text = "10 mins", same = 600, span = 86400),
  list(text = "30s", same = 30, span = 3600),
  list(text = "3 secs", same = 3, span = 600),
  list(text = "1d", same = "1 day", span = 86400 * 5),
  list(text = "daily", same = "1 day", span = 86400 * 5),
  list(text = "1w", same = "1 week", span = 86400 * 30),
  list(text = "2 wks", same = "2 weeks", span = 86400 * 60),
  list(text = "weekly", same = "1 week", span = 86400 * 30),
  list(text = "monthly", same = "1 month", span = 86400 * 200),
  list(text = "1q", same = "1 quarter", span = 86400 * 400),
  list(text = "quarterly", same = "1 quarter", span = 86400 * 400),
  list(text = "1y", same = "1 year", span = 86400 * 1200),
  list(text = "2 yrs", same = "2 years", span = 86400 * 1200),
  list(text = "yearly", same = "1 year", span = 86400 * 1200))

test_that("the step texts users write are read as their units, by both doors", {
  for (k in stepForms) {
    obs <- readings_over(k$span)
    end <- origin + k$span
    info <- k$text
    expect_identical(regrid(obs, k$text, by = "sensor"), regrid(obs, k$same, by = "sensor"),
                     info = info)
    expect_identical(regrid(obs, k$text, end, by = "sensor", origin = origin),
                     regrid(obs, k$same, end, by = "sensor", origin = origin), info = info)
    expect_identical(reallocateTime(obs, end, k$text, by = "sensor", origin = origin),
                     reallocateTime(obs, end, k$same, by = "sensor", origin = origin),
                     info = info)
  }
  # A day in words is a day of the calendar, not 86400 seconds: the slot after the change
  # of clock starts at midnight.
  days <- regrid(readings_over(86400 * 5), "1d", by = "sensor")
  expect_identical(format(days$time[3]), "2026-03-30")
  expect_false(identical(days, regrid(readings_over(86400 * 5), 86400, by = "sensor")))
})

test_that("maxgap texts are read as step texts are, by both doors", {
  obs <- data.frame(time = origin + c(60, 86400 * 3, 86400 * 300), item2d = c(1, 2, 3))
  cases <- list(
    list(step = "15 min", maxgap = "1h", slots = 4),
    list(step = "15 min", maxgap = "2 hrs", slots = 8),
    list(step = "15 min", maxgap = "hourly", slots = 4),
    list(step = "15 min", maxgap = "45min", slots = 3),
    list(step = "1 min", maxgap = "150s", slots = 2),
    list(step = "1 hour", maxgap = "1d", slots = 24),
    list(step = "1 day", maxgap = "1w", slots = 7),
    list(step = "1 day", maxgap = "weekly", slots = 7),
    list(step = "daily", maxgap = "2 wks", slots = 14),
    list(step = "1 month", maxgap = "1q", slots = 3),
    list(step = "1 month", maxgap = "quarterly", slots = 3),
    list(step = "1 month", maxgap = "yearly", slots = 12),
    list(step = "monthly", maxgap = "1y", slots = 12))
  for (k in cases) {
    info <- paste(k$step, k$maxgap)
    end <- origin + 86400 * 20
    expect_identical(regrid(obs, k$step, fill = "last", maxgap = k$maxgap),
                     regrid(obs, k$step, fill = "last", maxgap = k$slots), info = info)
    expect_identical(
      reallocateTime(obs, end, k$step, origin = origin, fill = "last", maxgap = k$maxgap),
      reallocateTime(obs, end, k$step, origin = origin, fill = "last", maxgap = k$slots),
      info = info)
  }
})

test_that("\"1m\" is refused as minutes or months, as a step and as maxgap, by both doors", {
  obs <- readings_over(3600)
  end <- origin + 3600
  for (text in c("1m", "5M", " 2 m ", "m")) {
    amount <- if (text == "m") "1" else gsub("[^0-9]", "", text)
    calls <- list(
      regrid = quote(regrid(obs, text)),
      reallocateTime = quote(reallocateTime(obs, end, text, origin = origin)),
      maxgap = quote(regrid(obs, "1 min", fill = "last", maxgap = text)),
      calendarMaxgap = quote(reallocateTime(obs, end, "1 day", origin = origin,
                                            fill = "last", maxgap = text)))
    for (name in names(calls)) {
      info <- paste(name, text)
      e <- failure(eval(calls[[name]]))
      expect_s3_class(e, "Rcpp::not_compatible")
      expect_mentions(e, c(if (name %in% c("regrid", "reallocateTime")) "`step`" else "`maxgap`",
                           sprintf("\"%s\"", text), "minutes or months",
                           sprintf("\"%s min\"", amount), sprintf("\"%s month", amount)),
                      info = info)
    }
  }
})

test_that("a step that cannot be read lists the forms that work, in the package's words", {
  obs <- readings_over(3600)
  end <- origin + 3600
  forms <- c("\"30 sec\" or \"30s\"", "\"15 min\" or \"15min\"", "\"2 hrs\" or \"2h\"",
             "\"1 day\" or \"1d\"", "\"1 year\" or \"1y\"", "\"hourly\"", "\"yearly\"")
  cases <- list(
    list(step = "fortnightly", given = "not \"fortnightly\""),
    list(step = "2 daily", given = "not \"2 daily\""),
    list(step = "5ms", given = "not \"5ms\""),
    list(step = "1", given = "not \"1\""),
    list(step = "1 hour 30 min", given = "not \"1 hour 30 min\""),
    list(step = NA_character_, given = "not \"NA\""),
    list(step = c("1 min", "1 hour"), given = "a character of length 2"),
    list(step = c(1, 2), given = "a double of length 2"),
    list(step = list(60), given = "a list of length 1"),
    list(step = TRUE, given = "the logical TRUE"),
    list(step = factor("60"), given = "a factor"))
  for (k in cases) {
    step <- k$step
    for (call in list(quote(regrid(obs, step)),
                      quote(reallocateTime(obs, end, step, origin = origin)))) {
      info <- paste(deparse(call[[1]]), deparse(k$step))
      e <- failure(eval(call))
      expect_s3_class(e, "Rcpp::not_compatible")
      expect_mentions(e, c("`step`", k$given, forms), info = info)
      expect_no_match(conditionMessage(e), "Rcpp|target=|extent=|requested type", info = info)
    }
  }
  e <- failure(regrid(obs, "1 min", fill = "last", maxgap = "a while"))
  expect_mentions(e, c("`maxgap`", "whole number of slots", "not \"a while\"", "A text `maxgap`",
                       forms))
  expect_no_match(conditionMessage(e), "target=", fixed = TRUE)
})

test_that("a POSIXlt endTime or step is read as the POSIXct it stands for, by both doors", {
  obs <- data.frame(time = c(1, 5, 9), v = c(2, 4, 6), item2d = c("a", "b", "c"))
  instant <- as.POSIXct("1970-01-01 00:00:06", tz = "UTC")
  calls <- list(
    list(endTime = instant, step = 2),
    list(endTime = 20, step = instant),
    list(endTime = instant, step = instant))
  lt <- function(x) if (inherits(x, "POSIXct")) as.POSIXlt(x) else x
  for (k in calls) {
    info <- paste(names(Filter(function(x) inherits(x, "POSIXct"), k)), collapse = " and ")
    expect_identical(regrid(obs, lt(k$step), endTime = lt(k$endTime), values = "v"),
                     regrid(obs, k$step, endTime = k$endTime, values = "v"), info = info)
    expect_identical(reallocateTime(obs, lt(k$endTime), lt(k$step)),
                     reallocateTime(obs, k$endTime, k$step), info = info)
  }
})
