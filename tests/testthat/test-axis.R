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
  # A time of day in the text is kept, as slots shorter than a day start within one (UTC).
  day <- as.Date("2026-03-02")
  ends <- c("2026-03-03 06:00" = "2026-03-03 06:00:00",
            "2026-03-03 20:45:30" = "2026-03-03 18:00:00")
  for (end in names(ends)) {
    point <- .Date(as.double(as.POSIXct(end, tz = "UTC")) / 86400)
    typed <- regrid(dates, "6 hours", end, origin = day)
    expect_identical(format(max(typed$time)), ends[[end]], info = end)
    expect_identical(typed, regrid(dates, "6 hours", point, origin = day), info = end)
    expect_identical(reallocateTime(dates, end, "6 hours", origin = day),
                     reallocateTime(dates, point, "6 hours", origin = day), info = end)
  }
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

# Date-time grids through `origin`: times as distances from it, the result's slot starts
# as times of the column's class again.

test_that("with origin the grid starts there, and gives what the numeric call gives", {
  at <- function(text, tz) as.POSIXct(text, tz = tz)
  chatham <- at("2026-03-01 08:00:00", "Pacific/Chatham")
  stjohns <- at("2026-11-01 01:30:00", "America/St_Johns")
  utc <- at("2026-06-30 23:59:00", "UTC")
  day <- as.Date("2026-03-01")
  offsets <- c(12, 47, 130, 150, 400, 2000, -5, NA)
  cases <- list(
    list(time = chatham + offsets, origin = chatham, end = chatham + 600,
         step = "1 min", secs = c(600, 60)),
    list(time = stjohns + offsets * 10, origin = stjohns, end = 14400,
         step = as.difftime(0.5, units = "hours"), secs = c(14400, 1800)),
    list(time = utc + offsets, origin = utc, end = as.difftime(10, units = "mins"),
         step = 30, secs = c(600, 30)),
    list(time = as.POSIXlt(chatham) + offsets, origin = as.POSIXlt(chatham),
         end = as.POSIXlt(chatham + 600), step = "2 mins", secs = c(600, 120),
         back = chatham),
    list(time = .POSIXct(unclass(utc) + offsets), origin = .POSIXct(unclass(utc)),
         end = 600, step = "1 minute", secs = c(600, 60)),
    list(time = day + c(0, 3, 10, 17.5, NA), origin = day, end = day + 21,
         step = "1 week", secs = c(21, 7)),
    list(time = day + c(0, 3, 10, 17.5), origin = day - 1, end = 20,
         step = as.difftime(48, units = "hours"), secs = c(20, 2)),
    list(time = as.numeric(chatham) + offsets, origin = chatham, end = chatham + 600,
         step = "5 min", secs = c(600, 300)),
    list(time = unclass(day) + c(0, 3, 10), origin = day, end = 14, step = "1 day",
         secs = c(14, 1)),
    list(time = 1000 + offsets, origin = 1000, end = 600, step = 60, secs = c(600, 60)),
    list(time = as.difftime(100 + offsets, units = "mins"), origin = 100, end = 600,
         step = "2 hours", secs = c(600, 120)))
  for (k in cases) {
    obs <- data.frame(id = seq_along(k$time), item2d = paste0("v", seq_along(k$time)))
    obs$time <- k$time
    copy <- unserialize(serialize(obs, NULL))
    origin <- if (inherits(k$origin, "POSIXlt")) as.POSIXct(k$origin) else k$origin
    numbers <- data.frame(time = as.double(unclass(obs$time) - unclass(origin)),
                          item2d = obs$item2d)
    if (inherits(k$time, "POSIXlt")) {
      numbers$time <- as.double(as.POSIXct(k$time)) - as.double(origin)
    }
    plain <- reallocateTime(numbers, k$secs[1], k$secs[2])
    info <- paste(class(k$time)[1], format(k$step))
    got <- expect_silent(reallocateTime(obs, k$end, k$step, origin = k$origin))
    expect_identical(got$val, plain$val, info = info)
    time <- unclass(origin) + plain$time
    kind <- class(if (is.null(k$back)) k$time else k$back)
    expect_identical(class(got$time), kind, info = info)
    zone <- if (inherits(k$time, "POSIXt")) attr(as.POSIXct(k$time), "tzone")
    expect_identical(attr(got$time, "tzone"), zone, info = info)
    expect_identical(as.double(unclass(got$time)), as.double(time), info = info)
    expect_identical(obs, copy, info = info)
  }
})

test_that("integer64 times, endTime, step and origin are read as their numbers", {
  skip_if_not_installed("bit64")
  big <- bit64::as.integer64
  # Nanosecond stamps near 1.7e18 are 256 apart as doubles; their offsets are exact.
  stamp <- big("1700000000000000001")
  nanos <- stamp + big(c(0, 1e9, 25e8, 1, -1, NA))
  utc <- as.POSIXct("2026-03-01", tz = "UTC")
  cases <- list(
    list(time = big(c(1, 5, 9, -2, NA, 9)), end = 10, step = 1,
         offsets = c(1, 5, 9, -2, NA, 9), secs = c(10, 1)),
    list(time = nanos, origin = stamp, end = 3e9, step = 1e9,
         offsets = c(0, 1e9, 25e8, 1, -1, NA), secs = c(3e9, 1e9), whole = TRUE),
    list(time = nanos, origin = 1.7e18, end = big(3e9), step = 1e9,
         offsets = c(1, 1e9 + 1, 25e8 + 1, 2, 0, NA), secs = c(3e9, 1e9), whole = TRUE),
    list(time = big(c(1, 5, 9, 2)), origin = 0.5, end = 10, step = big(2),
         offsets = c(0.5, 4.5, 8.5, 1.5), secs = c(10, 2)),
    list(time = c(1, 5, 9, 2), origin = big(1), end = big(10), step = 2,
         offsets = c(0, 4, 8, 1), secs = c(10, 2)),
    list(time = big(as.numeric(utc) + c(30, 130, 61)), origin = utc, end = utc + 180,
         step = "1 min", offsets = c(30, 130, 61), secs = c(180, 60), whole = TRUE),
    list(time = big(c("9223372036854775807", "1")), origin = big(-5), end = 1e19,
         step = 5e18, offsets = c(2^63, 6), secs = c(1e19, 5e18)))
  for (k in cases) {
    obs <- data.frame(id = 1, item2d = paste0("v", seq_along(k$time)))
    obs$time <- k$time
    plain <- reallocateTime(data.frame(time = k$offsets, item2d = obs$item2d), k$secs[1],
                            k$secs[2])
    start <- if (is.null(k$origin)) 0 else suppressWarnings(as.double(k$origin))
    info <- paste(class(k$time)[1], format(k$origin))
    for (by in list(NULL, "id")) {
      got <- reallocateTime(obs, k$end, k$step, by = by, origin = k$origin)
      if (!is.null(by)) expect_identical(got$id, rep(1, length(plain$time)), info = info)
      expect_identical(got$val, plain$val, info = info)
      if (isTRUE(k$whole)) {
        # Slot starts of an integer64 column are integer64, the origin kept exact.
        origin <- if (inherits(k$origin, "integer64")) k$origin else big(as.double(k$origin))
        expect_identical(got$time, origin + big(plain$time), info = info)
      } else {
        expect_identical(as.double(got$time), start + plain$time, info = info)
      }
    }
  }
  # An integer64 origin is a number: not one for a date-time column, and said so.
  e <- failure(reallocateTime(data.frame(time = utc + 5, item2d = "a"), 60, 1,
                              origin = big(5)))
  expect_mentions(e, c("`origin`", "POSIXct `time` column `time`", "an integer64 of length 1"))
})

test_that("origin = 0 on numbers is the call without it", {
  obs <- data.frame(time = c(0.4, 1.25, 1.7, 3.5, 5.4, -0), item2d = c(2, 4, 3, 5, 6, 1),
                    meta = letters[1:6])
  for (step in list(1, 0.1, 1L, NA)) {
    expect_identical(reallocateTime(obs, 4.5, step, origin = 0),
                     reallocateTime(obs, 4.5, step), info = format(step))
  }
  expect_identical(reallocateTime(obs, 4.5, 1, origin = 1L)$val,
                   reallocateTime(transform(obs, time = time - 1), 4.5, 1)$val)
})

test_that("a text day follows the local calendar, a difftime day is 86400 seconds", {
  origin <- as.POSIXct("2026-0328 00:00", format = "%Y-%m%d %H:%M", tz = "Europe/Berlin")
  obs <- data.frame(time = origin + c(3600, 90000, 180000), item2d = c("a", "b", "c"))
  cases <- list(
    list(step = "1 day", starts = c("2026-03-28 00:00 CET", "2026-03-29 00:00 CET",
                                    "2026-03-30 00:00 CEST"), val = c("a", "b", "c")),
    list(step = as.difftime(1, units = "days"),
         starts = c("2026-03-28 00:00 CET", "2026-03-29 00:00 CET", "2026-03-30 01:00 CEST"),
         val = c("a", "b", "c")))
  for (k in cases) {
    got <- reallocateTime(obs, origin + 2 * 86400, k$step, origin = origin)
    expect_identical(format(got$time, "%Y-%m-%d %H:%M %Z"), k$starts, info = format(k$step))
    expect_identical(got$val, k$val, info = format(k$step))
  }
})

test_that("a number column counted from a date-time origin keeps the calendar of its zone", {
  origin <- as.POSIXct("2026-03-28", tz = "Europe/Berlin")
  seconds <- c(0, 10, 86400 + 5, 2 * 86400 - 3600 + 1)
  dated <- data.frame(time = origin + seconds, item2d = c("a", "b", "c", "d"))
  counted <- data.frame(time = as.double(dated$time), item2d = dated$item2d)
  for (door in c("regrid", "reallocateTime")) {
    got <- if (door == "regrid") regrid(counted, "1 day", origin = origin)
           else reallocateTime(counted, 2 * 86400, "1 day", origin = origin)
    want <- if (door == "regrid") regrid(dated, "1 day", origin = origin)
            else reallocateTime(dated, 2 * 86400, "1 day", origin = origin)
    # 29 March is 23 hours long in Berlin.
    expect_identical(diff(got$time), c(86400, 82800), info = door)
    expect_identical(got$time, as.double(want$time), info = door)
  }
})

test_that("with by, every series is counted from the origin and keeps its time class", {
  origin <- as.POSIXct("2026-01-05 00:00", tz = "America/St_Johns")
  seconds <- c(30, 90, 10, 200, 61, 59)
  obs <- data.frame(sensor = c("b", "a", "b", "a", "a", NA), item2d = 1:6,
                    note = letters[1:6])
  obs$stamp <- origin + seconds
  got <- reallocateTime(obs, origin + 180, "1 min", by = "sensor", time = "stamp",
                        meta = "note", origin = origin)
  plain <- reallocateTime(transform(obs, stamp = seconds), 180, 60, by = "sensor",
                          time = "stamp", meta = "note")
  expect_identical(got$time, origin + plain$time)
  expect_identical(got[names(got) != "time"], plain[names(plain) != "time"])
})

test_that("a POSIXlt time column gives what its POSIXct gives, in series and in groups", {
  skip_if_not_installed("tibble")
  lt <- tibble::tibble(
    sensor = c("a", "b", "a"),
    time = strptime(c("2026-03-01 00:10", "2026-03-01 01:20", "2026-03-01 02:30"),
                    "%Y-%m-%d %H:%M", tz = "UTC"),
    item2d = 1:3)
  ct <- lt
  ct$time <- as.POSIXct(ct$time)
  origin <- as.POSIXct("2026-03-01", tz = "UTC")
  calls <- list(
    list(name = "by, origin", args = list(by = "sensor", origin = origin)),
    list(name = "by", args = list(by = "sensor"), warns = TRUE),
    list(name = "grouped, origin", grouped = TRUE, args = list(origin = origin)),
    list(name = "grouped", grouped = TRUE, args = list(), warns = TRUE))
  for (k in calls) {
    if (isTRUE(k$grouped) && !requireNamespace("dplyr", quietly = TRUE)) next
    frames <- list(lt = lt, ct = ct)
    if (isTRUE(k$grouped)) frames <- lapply(frames, dplyr::group_by, sensor)
    regrid <- function(obs) do.call(reallocateTime, c(list(obs, 7200, "1 hour"), k$args))
    if (isTRUE(k$warns)) {
      expect_warning(got <- regrid(frames$lt), "read as seconds since 1970", info = k$name)
      expected <- suppressWarnings(regrid(frames$ct))
    } else {
      got <- expect_silent(regrid(frames$lt))
      expected <- regrid(frames$ct)
      expect_identical(got$val, c("1", "NA", "3", "NA", "2", "NA"), info = k$name)
    }
    expect_identical(got, expected, info = k$name)
  }
})

test_that("a step as text or difftime is read into the unit of the time column", {
  # A difftime column counts in its own unit, and none of its units is a calendar's: a
  # step is the same as its number in that unit.
  cases <- list(
    list("30 sec", "secs", 30), list("30 secs", "secs", 30), list("1 second", "secs", 1),
    list("2 seconds", "secs", 2), list("5 min", "secs", 300), list("5 mins", "secs", 300),
    list("1 minute", "secs", 60), list("10 minutes", "secs", 600),
    list("2 hour", "secs", 7200), list("2 hours", "mins", 120), list("1 day", "secs", 86400),
    list("3 days", "days", 3), list("1 week", "days", 7), list("2 weeks", "hours", 336),
    list("day", "secs", 86400), list("0.5 hours", "secs", 1800), list(".25 days", "hours", 6),
    list("1e2 secs", "secs", 100), list(" 5min ", "secs", 300), list("5 MIN", "secs", 300),
    list("12 hours", "days", 0.5), list("0.1 sec", "secs", 0.1),
    list(as.difftime(90, units = "secs"), "mins", 1.5),
    list(as.difftime(2, units = "weeks"), "days", 14),
    list(as.difftime(0.1, units = "secs"), "secs", 0.1),
    list(as.difftime(36, units = "hours"), "days", 1.5))
  for (k in cases) {
    amount <- k[[3]]
    obs <- data.frame(time = as.difftime(c(0.5, 1.5, 2.5) * amount, units = k[[2]]),
                      item2d = c("a", "b", "c"))
    info <- paste(format(k[[1]]), k[[2]])
    got <- reallocateTime(obs, 3 * amount, k[[1]], origin = 0)
    expect_identical(got, reallocateTime(obs, 3 * amount, amount, origin = 0), info = info)
    expect_identical(got$val, c("a", "b", "c", "NA"), info = info)
  }
})

test_that("lubridate Durations and Periods are lengths of time, as difftimes are", {
  # Loading lubridate asks the system for its time zone, which warns where none is set.
  suppressWarnings(skip_if_not_installed("lubridate"))
  utc <- as.POSIXct("2026-03-01", tz = "UTC")
  day <- as.Date("2026-03-01")
  clock <- data.frame(time = utc + c(0, 290, 900, 1200, 4000), item2d = 1:5)
  days <- data.frame(time = day + c(0, 7, 10, 14), item2d = 1:4)
  minutes <- function(n) as.difftime(n, units = "mins")
  cases <- list(
    list(obs = clock, end = lubridate::minutes(15), step = "5 min", as = list(endTime = 900)),
    list(obs = clock, end = 1200, step = lubridate::minutes(5), as = list(step = minutes(5))),
    list(obs = clock, end = lubridate::dminutes(20), step = lubridate::dseconds(300),
         as = list(endTime = minutes(20), step = 300)),
    list(obs = clock, end = lubridate::hours(1) + lubridate::minutes(10),
         step = lubridate::seconds(600.5), as = list(endTime = 4200, step = 600.5)),
    list(obs = days, end = 21, step = lubridate::ddays(7), origin = day,
         as = list(step = "1 week")),
    list(obs = days, end = lubridate::dweeks(2), step = lubridate::hours(48), origin = day,
         as = list(endTime = 14, step = 2)),
    list(obs = clock, end = 1200, step = 60, fill = "last", maxgap = lubridate::minutes(5),
         as = list(maxgap = "5 min")),
    list(obs = clock, end = 1200, step = 60, fill = "last",
         maxgap = lubridate::dseconds(120), as = list(maxgap = 2)),
    list(obs = clock, end = 1200, step = lubridate::minutes(NA), as = list(step = NA)))
  for (k in cases) {
    args <- list(obs = k$obs, endTime = k$end, step = k$step,
                 origin = if (is.null(k$origin)) utc else k$origin,
                 fill = if (is.null(k$fill)) "none" else k$fill,
                 maxgap = if (is.null(k$maxgap)) Inf else k$maxgap)
    given <- modifyList(args, k$as)
    info <- paste(format(k$end), format(k$step), format(k$maxgap))
    expect_identical(do.call(reallocateTime, args), do.call(reallocateTime, given), info = info)
    expect_identical(do.call(reallocateTime, c(args, by = "item2d")),
                     do.call(reallocateTime, c(given, by = "item2d")), info = info)
  }
  # Without `origin` a Date column counts days since 1970, a Duration is read in days too.
  expect_identical(suppressWarnings(reallocateTime(days, day + 14, lubridate::ddays(7))),
                   suppressWarnings(reallocateTime(days, day + 14, 7)))
  # A step of one calendar unit alone is a calendar step, as its text is.
  expect_identical(reallocateTime(clock, 86400 * 3, lubridate::days(1), origin = utc),
                   reallocateTime(clock, 86400 * 3, "1 day", origin = utc))
  expect_identical(reallocateTime(days, 21, lubridate::weeks(1), origin = day),
                   reallocateTime(days, 21, "7 days", origin = day))
  # Other uses of days and longer are refused; on plain numbers without `origin` no unit
  # is known.
  numbers <- data.frame(time = c(0, 300), item2d = 1:2)
  refused <- list(
    list(call = quote(reallocateTime(clock, lubridate::period(1, "month"), 60, origin = utc)),
         msg = "`endTime` is a Period of 1 month"),
    list(call = quote(reallocateTime(clock, 1200, 60, origin = utc, fill = "last",
                                     maxgap = lubridate::years(1))),
         msg = "`maxgap` is a Period of 1 year"),
    list(call = quote(reallocateTime(clock, 1200, lubridate::days(1) + lubridate::hours(2),
                                     by = "item2d", origin = utc)),
         msg = "a Period of 1 day 2 hours"),
    list(call = quote(reallocateTime(numbers, 600, lubridate::minutes(5))),
         msg = "`step` as a Period needs a unit of time"),
    list(call = quote(reallocateTime(numbers, lubridate::dminutes(10), 60)),
         msg = "`endTime` as a Duration needs a unit of time"))
  for (k in refused) {
    e <- failure(eval(k$call))
    info <- deparse(k$call)
    expect_s3_class(e, "Rcpp::not_compatible")
    expect_match(conditionMessage(e), k$msg, fixed = TRUE, info = info)
    if (grepl("calendar", k$msg)) {
      expect_match(conditionMessage(e), "give a difftime or a text such as \"1 day\"",
                   fixed = TRUE, info = info)
    }
    expect_identical(conditionCall(e), k$call, info = info)
  }
})

test_that("date-time arguments that do not fit are errors naming the argument", {
  utc <- as.POSIXct("2026-03-01", tz = "UTC")
  day <- as.Date("2026-03-01")
  clock <- data.frame(time = utc + c(5, 70), item2d = c("a", "b"))
  days <- data.frame(time = day + 0:1, item2d = c("a", "b"))
  numbers <- data.frame(time = c(5, 70), item2d = c("a", "b"))
  compatible <- "Rcpp::not_compatible"
  cases <- list(
    list(obs = clock, origin = 0,
         msg = c("`origin`", "a POSIXct", "`time` column `time`", "a double of length 1")),
    list(obs = clock, origin = day, msg = c("`origin`", "a POSIXct", "a Date of length 1")),
    list(obs = days, origin = utc, msg = c("`origin`", "a Date", "a POSIXct/POSIXt of length 1")),
    list(obs = numbers, origin = "2026-03-01",
         msg = c("`origin`", "a number, a POSIXct or a Date", "double `time` column `time`",
                 "a character of length 1")),
    list(obs = clock, origin = utc[c(1, 1)], msg = c("`origin`", "a POSIXct/POSIXt of length 2")),
    list(obs = clock, origin = utc[NA], msg = c("`origin`", "missing (NA)", "a POSIXct")),
    list(obs = numbers, origin = Inf,
         msg = c("`origin`", "not finite", "a number, a POSIXct or a Date")),
    list(obs = numbers, origin = factor(0), class = compatible,
         msg = c("`origin`", "a factor", "convert it first")),
    list(obs = numbers, origin = 0, end = day, class = compatible,
         msg = c("`endTime`", "a number of units from the number `origin`", "a Date of length 1")),
    list(obs = clock, origin = utc, end = day, class = compatible,
         msg = c("`endTime`", "a POSIXct, a difftime or a number of secs", "a Date of length 1")),
    list(obs = clock, origin = utc, end = "600", class = compatible,
         msg = c("`endTime` \"600\"", "as.POSIXct(x, tz = \"UTC\")")),
    list(obs = days, origin = day, end = "the 4th", class = compatible,
         msg = c("`endTime` \"the 4th\"", "as.Date()")),
    list(obs = numbers, origin = 0, end = "600", class = compatible,
         msg = c("`endTime`", "\"600\"", "as.numeric()")),
    list(obs = clock, origin = utc, step = "1 fortnight", class = compatible,
         msg = c("`step`", "\"1 fortnight\"", "\"5 min\"", "\"1 month\"")),
    list(obs = clock, origin = utc, step = "5 minuts", class = compatible,
         msg = c("`step`", "\"5 minuts\"")),
    list(obs = clock, origin = utc, step = NA_character_, class = compatible,
         msg = c("`step`", "\"NA\"")),
    list(obs = numbers, origin = 0, step = "5 min", class = compatible,
         msg = c("`step` \"5 min\"", "unit of time", "`origin` as a POSIXct or a Date")),
    list(obs = numbers, step = as.difftime(5, units = "mins"), class = compatible,
         msg = c("`step` as a difftime", "unit of time")),
    list(obs = numbers, origin = 0, end = as.difftime(5, units = "mins"),
         class = compatible, msg = c("`endTime` as a difftime", "unit of time")),
    list(obs = numbers, end = as.difftime(5, units = "mins"), class = compatible,
         msg = c("`endTime` as a difftime", "`endTime` as a number",
                 "`origin` as a POSIXct or a Date")),
    list(obs = list(time = 1, item2d = "a"), origin = 0,
         msg = c("`obs`", "a data frame", "`origin`", "a list of length 2")))
  for (k in cases) {
    end <- if (is.null(k$end)) 600 else k$end
    step <- if (is.null(k$step)) 60 else k$step
    call <- substitute(reallocateTime(obs, end, step, origin = origin),
                       list(obs = k$obs, end = end, step = step, origin = k$origin))
    e <- tryCatch(eval(call), error = identity)
    expect_s3_class(e, if (is.null(k$class)) "error" else k$class)
    expect_mentions(e, k$msg, info = deparse(call))
    expect_identical(conditionCall(e), call)
  }
})

test_that("a time column that cannot hold times is an error naming it", {
  frames <- list(
    list(obs = data.frame(time = factor(c("10", "x")), item2d = 1:2), name = "time",
         msg = c("`time` column `time`", "a factor", "convert it first")),
    list(obs = data.frame(stamp = factor(c("10", "x")), item2d = 1:2), name = "stamp",
         msg = c("`time` column `stamp`", "a factor", "convert it first")),
    list(obs = data.frame(stamp = c("10", "x"), item2d = 1:2), name = "stamp",
         msg = c("`time` column `stamp`", "a character of length 2", "as.numeric()",
                 "[type=character; target=double]")),
    list(obs = frame_of(time = list(1, 2), item2d = 1:2), name = "time",
         msg = c("`time` column `time`", "a list of length 2", "convert it first")))
  for (k in frames) {
    for (origin in list(NULL, 0)) {
      call <- if (k$name == "time" && is.null(origin)) {
        quote(reallocateTime(obs, 3, 1))
      } else {
        bquote(reallocateTime(obs, 3, 1, time = .(k$name), origin = .(origin)))
      }
      obs <- k$obs
      e <- tryCatch(eval(call), error = identity)
      expect_s3_class(e, "Rcpp::not_compatible")
      expect_mentions(e, k$msg, info = deparse(call))
      expect_identical(conditionCall(e), call)
    }
  }
  # .Call keeps the routine's own reading of a factor and its message for text.
  expect_identical(.Call("_plovra_reallocateTime_", frames[[1]]$obs, 2, 1, PACKAGE = "plovra")$val,
                   c("NA", "1", "2"))
})

# What reallocateTime() tells the user beyond the routine: date-time columns, matrices.

test_that("a date-time time column is read as its numbers, with one warning per call", {
  cases <- list(
    list(time = .Date(c(0.5, 2)), class = "Date", as = "days since 1970-01-01"),
    list(time = .POSIXct(c(0.5, 2), tz = "UTC"), class = "POSIXct",
         as = "seconds since 1970-01-01 00:00:00 UTC"),
    list(time = as.difftime(c(0.5, 2), units = "mins"), class = "difftime",
         as = "a number of mins"))
  for (k in cases) {
    frame <- data.frame(id = c("a", "b"), stamp = c(2, 0.5), item2d = c("x", "y"))
    frame$time <- k$time
    frame$stamp <- k$time
    calls <- list(
      quote(reallocateTime(frame, 3, 1)),
      quote(reallocateTime(frame, 3, 1, time = "stamp")),
      quote(reallocateTime(frame, 3, 1, by = "id", time = "stamp")))
    for (call in calls) {
      seen <- character()
      got <- withCallingHandlers(eval(call), warning = function(w) {
        seen <<- c(seen, conditionMessage(w))
        expect_identical(conditionCall(w), call)
        invokeRestart("muffleWarning")
      })
      column <- if (is.null(call$time)) "time" else "stamp"
      expect_identical(seen, sprintf(paste0(
        "`time` column `%s` is of class %s: read as %s; give `origin`, a start of your ",
        "own, to count from there (see demo(\"datetime\", package = \"plovra\"))."),
        column, k$class, k$as),
        info = deparse(call))
      plain <- eval(call, list(frame = transform(frame, time = unclass(time),
                                                 stamp = unclass(stamp))))
      expect_identical(got, plain, info = deparse(call))
    }
  }
  lt <- list(time = as.POSIXlt(.POSIXct(1, tz = "UTC")), item2d = "x")
  expect_warning(got <- reallocateTime(lt, 1, 1), "of class POSIXlt: read as seconds")
  expect_identical(got$val, c("NA", "x"))
})

test_that("other classes and the columns that do not play time give no warning", {
  frames <- list(
    data.frame(time = c(0.5, 2), item2d = .Date(1:2), meta = .POSIXct(1:2)),
    data.frame(time = I(c(1, 2)), item2d = 1:2),
    data.frame(t = c(1, 2), time = .Date(1:2), item2d = 1:2))
  for (frame in frames) {
    expect_no_warning(reallocateTime(frame, 3, 1, time = names(frame)[1]))
  }
})

test_that("a matrix is read as the data frame of its columns", {
  numbers <- cbind(time = c(0.5, 2.5, 1), item2d = c(10, 20, 30))
  expect_identical(reallocateTime(numbers, 3, 1),
                   reallocateTime(as.data.frame(numbers), 3, 1))
  texts <- cbind(time = c("1", "2"), item2d = c("a", "b"))
  expect_error(reallocateTime(texts, 3, 1), "[type=character; target=double]", fixed = TRUE)
  expect_identical(reallocateTime(numbers, 3, 1, time = "item2d", value = "time"),
                   reallocateTime(data.frame(time = numbers[, 2], item2d = numbers[, 1]), 3, 1))
  # The routine itself reads a matrix through as.list, which drops the column names.
  expect_error(.Call("_plovra_reallocateTime_", numbers, 3, 1, PACKAGE = "plovra"),
               "[index='time']", fixed = TRUE, class = "Rcpp::index_out_of_bounds")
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
