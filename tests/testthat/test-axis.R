# The time column's axis and range, read through the column's own methods.

test_that("a classed time column's range is read through its own min() and max()", {
  # A difftime whose summaries refuse missing values unless told to leave them out.
  local_global(
    Summary.strictTime = function(..., na.rm = FALSE) {
      x <- unclass(..1)
      if (!na.rm && anyNA(x)) stop("strictTime: a missing time needs na.rm = TRUE")
      do.call(.Generic, list(as.vector(x), na.rm = na.rm))
    },
    `[.strictTime` = function(x, i) {
      structure(unclass(x)[i], units = "secs", class = c("strictTime", "difftime"))
    })
  time <- structure(c(3.5, NA, 0.5, 7.25), units = "secs", class = c("strictTime", "difftime"))
  obs <- data.frame(id = c("a", "b", "a", "b"), v = 1:4)
  obs$time <- time
  plain <- transform(obs, time = as.vector(unclass(time)))
  for (by in list(NULL, "id")) {
    got <- regrid(obs, 1, by = by)
    want <- regrid(plain, 1, by = by)
    expect_identical(as.double(got$time), want$time, info = toString(by))
    expect_identical(got$v, want$v, info = toString(by))
  }
  # The warning that no reading lands gives the readings' range.
  expect_warning(regrid(obs, 1, endTime = 2, origin = 10), "span 0.5 to 7.25", fixed = TRUE)
})

test_that("a logical time column is read as 1 and 0, with a warning that names it", {
  flags <- data.frame(id = c("a", "b", "a"), flag = c(TRUE, FALSE, TRUE), item2d = 1:3)
  numbers <- transform(flags, flag = as.double(flag))
  calls <- list(
    quote(reallocateTime(flags, 2, 1, time = "flag")),
    quote(reallocateTime(flags, 2, 1, by = "id", time = "flag")),
    quote(reallocateTime(flags, 2, 1, time = "flag", origin = 0)),
    quote(regrid(flags, 1, time = "flag")),
    quote(regrid(flags, 1, by = "id", time = "flag")))
  for (call in calls) {
    info <- deparse1(call)
    expect_warning(got <- eval(call), "`time` column `flag` is logical", info = info)
    expect_identical(got, eval(call, list(flags = numbers)), info = info)
  }
  # The call as given, whose time column is `time`; a column of NA alone holds no time.
  expect_warning(reallocateTime(data.frame(time = TRUE, item2d = 1), 2, 1),
                 "`time` column `time` is logical")
  expect_no_warning(reallocateTime(data.frame(time = c(NA, NA), item2d = 1:2), 2, 1))
})

test_that("a complex time column is read as its real part, as the routine reads it", {
  obs <- data.frame(id = c("a", "b", "a"), v = 1:3)
  obs$time <- complex(real = c(0.5, 1.5, 2.2), imaginary = c(0, 0, 1))
  real <- transform(obs, time = Re(time))
  for (by in list(NULL, "id")) {
    expect_warning(got <- regrid(obs, 1, by = by), "imaginary parts discarded")
    expect_identical(got, regrid(real, 1, by = by), info = toString(by))
  }
})

test_that("an integer time column gives its slot starts as doubles, as the routine does", {
  obs <- data.frame(id = c("a", "b", "a"), time = c(3L, 0L, 7L), v = 1:3)
  cases <- list(
    list(step = 2, time = c(0, 2, 4, 6)),
    list(step = 2, origin = 1L, time = c(1, 3, 5, 7)),
    list(step = 2, by = "id", time = rep(c(0, 2, 4, 6), 2)),
    list(step = 2.5, time = c(0, 2.5, 5)))
  for (k in cases) {
    got <- regrid(obs, k$step, by = k$by, origin = k$origin)
    expect_identical(got$time, k$time, info = paste(k$step, toString(k$by), toString(k$origin)))
  }
  expect_identical(reallocateTime(obs, 4, 2, value = "v")$time, c(0, 2, 4))
})

test_that("a text endTime is a time of the column's own zone, by both doors", {
  # Each zone changes its clock on the day of the texts: forward (a local hour is skipped)
  # or back (one is repeated); Lord Howe by half an hour.
  cases <- list(
    list(zone = "Europe/Berlin", day = "2026-03-29", ends = c("03:30", "01:59", "04:00")),
    list(zone = "Europe/Berlin", day = "2026-10-25", ends = c("02:30", "03:15", "01:45")),
    list(zone = "America/New_York", day = "2026-03-08", ends = c("03:30", "01:00")),
    list(zone = "America/New_York", day = "2026-11-01", ends = c("01:30", "02:10")),
    list(zone = "Australia/Lord_Howe", day = "2026-04-05", ends = c("01:45", "02:15")),
    list(zone = "UTC", day = "2026-03-29", ends = "03:30"))
  for (k in cases) {
    midnight <- as.POSIXct(k$day, tz = k$zone)
    obs <- data.frame(id = rep(c("a", "b"), 3), stamp = midnight + 600 * c(1, 2, 8, 13, 20, 33),
                      item2d = 1:6)
    for (end in paste(k$day, k$ends)) {
      info <- paste(k$zone, end)
      point <- as.POSIXct(end, tz = k$zone)
      texts <- reallocateTime(obs, end, "15 min", by = "id", time = "stamp", origin = midnight)
      expect_identical(texts, reallocateTime(obs, point, "15 min", by = "id", time = "stamp",
                                             origin = midnight), info = info)
      # The last slot is the one the point in the column's zone lies in.
      last <- max(texts$time)
      expect_true(last <= point && point - last < as.difftime(15, units = "mins"), info = info)
      typed <- regrid(obs, "15 min", end, by = "id", time = "stamp", origin = midnight)
      expect_identical(typed$stamp, texts$time, info = info)
    }
  }
  # A date of a Date column, a period of a period column; without origin, as a POSIXct
  # endTime is, a count from 1970.
  dates <- data.frame(time = as.Date("2026-03-02") + c(0, 2, 5), item2d = 1:3)
  expect_identical(reallocateTime(dates, "2026-03-05", 1, origin = as.Date("2026-03-02")),
                   reallocateTime(dates, as.Date("2026-03-05"), 1,
                                  origin = as.Date("2026-03-02")))
  clock <- data.frame(time = as.POSIXct("1970-01-01 00:00:10", tz = "Asia/Tokyo") + 0:2,
                      item2d = 1:3)
  expect_identical(
    suppressWarnings(reallocateTime(clock, "1970-01-01 09:00:11", 1, meta = NULL)),
    suppressWarnings(reallocateTime(clock, as.POSIXct("1970-01-01 09:00:11", tz = "Asia/Tokyo"),
                                    1, meta = NULL)))
  if (suppressWarnings(requireNamespace("tsibble", quietly = TRUE))) {
    months <- data.frame(time = tsibble::yearmonth(as.Date("2026-01-01")) + c(0, 2, 5),
                         item2d = 1:3)
    origin <- tsibble::yearmonth(as.Date("2026-01-01"))
    expect_identical(reallocateTime(months, "2026 Apr", 1, origin = origin),
                     reallocateTime(months, tsibble::yearmonth("2026 Apr"), 1, origin = origin))
  }
  e <- failure(reallocateTime(obs, "after lunch", "15 min", time = "stamp", origin = midnight))
  expect_s3_class(e, "Rcpp::not_compatible")
  expect_mentions(e, c("`endTime` \"after lunch\"", "as.POSIXct(x, tz = \"UTC\")"))
})

test_that("a text endTime is read with its time, or refused, never as its day's midnight", {
  midnight <- as.POSIXct("2026-03-29", tz = "Europe/Berlin")
  obs <- data.frame(stamp = midnight + 3600 * c(0, 1, 3, 5), item2d = 1:4)
  same <- list(c("2026-03-29T03:30:00", "2026-03-29 03:30:00"),
               c("2026-03-29T03:30", "2026-03-29 03:30"),
               c("2026/03/29T04:00", "2026/03/29 04:00"),
               c(" 2026-03-29 ", "2026-03-29"))
  for (texts in same) {
    expect_identical(regrid(obs, "1 hour", texts[1], time = "stamp"),
                     regrid(obs, "1 hour", texts[2], time = "stamp"), info = texts[1])
    expect_identical(
      reallocateTime(obs, texts[1], "1 hour", time = "stamp", origin = midnight),
      reallocateTime(obs, texts[2], "1 hour", time = "stamp", origin = midnight), info = texts[1])
  }
  for (text in c("2026-03-29 9pm", "2026-03-29 25:00", "2026-03-29 noon")) {
    e <- failure(regrid(obs, "1 hour", text, time = "stamp"))
    expect_mentions(e, c(sprintf("`endTime` \"%s\"", text), "as.POSIXct(x, tz = \"Europe/Berlin\")"))
    e <- failure(reallocateTime(obs, text, "1 hour", time = "stamp", origin = midnight))
    expect_mentions(e, sprintf("`endTime` \"%s\"", text))
  }
})

test_that("slots under a day of a Date column start on their minute, and so do stamps", {
  days <- data.frame(day = as.Date("2026-01-01") + c(0, 0.75, 30), v = 1:3)
  midnight <- as.double(as.POSIXct("2026-01-01", tz = "UTC"))
  for (step in list("1 min", "15 min", "1 hour", 1 / 24)) {
    got <- regrid(days, step, time = "day", stamp = "seen")
    seconds <- if (is.character(step)) durationIn(step, "secs", "step") else 3600
    info <- format(step)
    expect_identical(as.double(got$day), midnight + seconds * (seq_len(nrow(got)) - 1), info = info)
    expect_false(anyDuplicated(format(got$day, "%d %H:%M")) > 0, info = info)
  }
  minutes <- regrid(days, "1 min", time = "day", stamp = "seen")
  at <- which(!is.na(minutes$v))[2]
  expect_identical(format(minutes$day[at], "%H:%M:%OS6"), "18:00:00.000000")
  expect_identical(minutes$seen[at], minutes$day[at])
})
