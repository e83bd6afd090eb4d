# Calendar slots against a plain model: the boundaries are found by brute force, as the
# first minute whose local date (or month) is a new one, and each slot keeps the row of
# its latest time, the first row on ties, readings past the grid in its last slot.

# Quarter hours from `from` to `to` and the local date each falls on: every change of
# clock in these zones falls on a quarter hour.
model_quarters <- function(from, to, zone) {
  quarters <- seq(floor(as.double(from) / 900) * 900, as.double(to), by = 900)
  list(at = quarters, dates = as.Date(format(.POSIXct(quarters, zone), "%Y-%m-%d")))
}

model_boundaries <- function(from, quarters, zone, unit, every = 1) {
  dates <- quarters$dates
  first <- as.POSIXlt(as.Date(format(from, "%Y-%m-%d", tz = zone)))
  k <- 0:(length(unique(dates)) + 1)
  targets <- if (unit == "days") {
    as.Date(first) + k * every
  } else {
    month <- first$year * 12 + first$mon + k * every
    start <- as.Date(sprintf("%d-%02d-01", month %/% 12 + 1900, month %% 12 + 1))
    following <- as.Date(sprintf("%d-%02d-01", (month + 1) %/% 12 + 1900, (month + 1) %% 12 + 1))
    start + pmin(first$mday, as.double(following - start)) - 1
  }
  targets <- targets[targets <= max(dates)]
  unique(quarters$at[findInterval(as.double(targets) - 0.5, as.double(dates)) + 1])
}

model_calendar <- function(times, values, starts, end) {
  starts <- starts[starts <= end]
  slot <- findInterval(times, starts)
  winner <- rep(NA_integer_, length(starts))
  for (row in seq_along(times)) {
    k <- slot[row]
    if (is.na(k) || k == 0L) next
    best <- winner[k]
    if (is.na(best) || times[row] > times[best]) winner[k] <- row
  }
  list(time = starts, value = values[winner])
}

test_that("calendar days and months match the slot-by-slot model in many zones", {
  zones <- list(
    list(zone = "Europe/Berlin", from = "2026-03-20", to = "2026-11-10"),
    list(zone = "America/New_York", from = "2026-03-01", to = "2026-11-20"),
    list(zone = "Australia/Lord_Howe", from = "2026-03-25", to = "2026-10-15"),
    list(zone = "America/Santiago", from = "2026-03-30", to = "2026-09-20"),
    list(zone = "Pacific/Apia", from = "2011-12-20", to = "2012-01-10"),
    list(zone = "Asia/Kolkata", from = "2026-01-01", to = "2026-03-01"),
    list(zone = "UTC", from = "2026-01-01", to = "2026-04-01"))
  set.seed(7)
  for (z in zones) {
    from <- as.POSIXct(z$from, tz = z$zone)
    to <- as.POSIXct(z$to, tz = z$zone)
    span <- as.double(to) - as.double(from)
    quarters <- model_quarters(from, to + 70 * 86400, z$zone)
    for (step in list(list("1 day", "days", 1), list("3 days", "days", 3),
                      list("1 month", "months", 1), list("2 months", "months", 2))) {
      n <- 300
      times <- as.double(from) + sort(runif(n, -0.02, 1.02)) * span
      times <- round(times[sample(n)] / 60) * 60 + sample(c(0, 0, 30), n, TRUE)
      obs <- data.frame(time = .POSIXct(times, z$zone), v = seq_len(n))
      end <- to
      info <- sprintf("%s, step %s", z$zone, step[[1]])
      got <- regrid(obs, step[[1]], endTime = end, origin = from, late = "last")
      starts <- model_boundaries(from, quarters, z$zone, step[[2]], step[[3]])
      want <- model_calendar(times, obs$v, starts, as.double(end))
      expect_identical(as.double(got$time), want$time, info = info)
      expect_identical(got$v, want$value, info = info)
      expect_identical(attr(got$time, "tzone"), z$zone, info = info)
      texts <- reallocateTime(obs, end, step[[1]], origin = from, value = "v")
      expect_identical(texts$time, got$time, info = info)
      # Two series, each the model on its own rows: typed, and as the routine's texts.
      sensor <- sample(c("a", "b"), n, TRUE)
      both <- data.frame(sensor = sensor, obs)
      typed <- regrid(both, step[[1]], endTime = end, origin = from, by = "sensor",
                      late = "last")
      written <- reallocateTime(both, end, step[[1]], origin = from, value = "v",
                                by = "sensor")
      for (s in c("a", "b")) {
        own <- model_calendar(times[sensor == s], obs$v[sensor == s], starts, as.double(end))
        expect_identical(typed$v[typed$sensor == s], own$value, info = paste(info, s))
        expect_identical(written$val[written$sensor == s],
                         ifelse(is.na(own$value), "NA", as.character(own$value)),
                         info = paste(info, s))
      }
    }
  }
})

test_that("series on a calendar grid are each the call on their own rows", {
  zone <- "Europe/Berlin"
  set.seed(11)
  n <- 400
  obs <- data.frame(sensor = sample(c("a", "b", "c"), n, TRUE),
                    time = as.POSIXct("2026-03-01", tz = zone) + runif(n, 0, 80 * 86400),
                    temp = round(rnorm(n, 15), 1))
  for (step in c("1 day", "1 week", "1 month")) {
    got <- regrid(obs, step, by = "sensor", fill = "last", maxgap = 2)
    for (sensor in c("a", "b", "c")) {
      own <- regrid(obs[obs$sensor == sensor, -1L], step, endTime = max(obs$time),
                    origin = got$time[1L], fill = "last", maxgap = 2)
      mine <- got[got$sensor == sensor, -1L]
      expect_identical(as.list(mine), as.list(own), info = paste(step, sensor))
    }
  }
})

test_that("without origin, a calendar grid starts at its unit's start in the column's zone", {
  zone <- "America/New_York"
  obs <- data.frame(time = as.POSIXct("2026-11-05 15:20", tz = zone) + c(0, 86400 * 40), v = 1:2)
  starts <- list("1 day" = "2026-11-05", "1 week" = "2026-11-02", "1 month" = "2026-11-01",
                 "1 quarter" = "2026-10-01", "1 year" = "2026-01-01", "6 hours" = "2026-11-05")
  for (step in names(starts)) {
    got <- regrid(obs, step)
    expect_identical(got$time[1L], as.POSIXct(starts[[step]], tz = zone), info = step)
  }
  dates <- data.frame(time = as.Date("2026-05-20") + c(0, 50), v = 1:2)
  expect_identical(regrid(dates, "1 month")$time, as.Date(c("2026-05-01", "2026-06-01", "2026-07-01")))
  expect_s3_class(regrid(dates, "12 hours")$time, "POSIXct")
})

test_that("calendar spans refuse what they cannot count", {
  obs <- data.frame(time = as.POSIXct("2026-01-01", tz = "Europe/Berlin") + 0:3 * 86400, v = 1:4)
  cases <- list(
    list(call = quote(regrid(obs, "1 month", fill = "last", maxgap = "3 days")), what = "`maxgap`"),
    list(call = quote(regrid(obs, "1.5 months")), what = "whole number"),
    list(call = quote(regrid(data.frame(time = 1:3, v = 1:3), "1 month")), what = "unit of time"),
    list(call = quote(regrid(obs, 3600, fill = "last", maxgap = "1 month")), what = "calendar"),
    list(call = quote(regrid(obs, "1e400 days")), what = "`step` \"1e400 days\" must be a whole"),
    list(call = quote(regrid(dates, "1e400 months")), what = "whole number of months"),
    list(call = quote(reallocateTime(obs, obs$time[4L], "1e400 years", origin = obs$time[1L],
                                     value = "v")), what = "whole number of years"),
    list(call = quote(regrid(obs, "1e15 days")), what = "`step` \"1e15 days\" is longer than"),
    list(call = quote(regrid(dates, "1e20 months")), what = "years up to about 2^31"),
    # The local days of a zone are known to R only as far as its date-times name years.
    list(call = quote(regrid(far, "1 day", origin = far$time[1L])),
         what = "calendar of \"Europe/Berlin\""),
    list(call = quote(reallocateTime(far, far$time[2L], "1 month", origin = far$time[1L],
                                     value = "v")), what = "`step` \"1 month\" cannot be laid"))
  dates <- data.frame(time = as.Date("2026-01-01") + 0:3, v = 1:4)
  far <- data.frame(time = .POSIXct(8e11 * 86400 + 0:1 * 86400, "Europe/Berlin"), v = 1:2)
  for (k in cases) {
    e <- failure(eval(k$call))
    expect_s3_class(e, "error")
    expect_mentions(e, k$what, info = deparse1(k$call))
  }
})

test_that("a Period step is told in the words users write", {
  suppressWarnings(skip_if_not_installed("lubridate"))
  obs <- data.frame(time = as.POSIXct("2026-01-01", tz = "Europe/Berlin") + 0:3 * 86400, v = 1:4)
  for (k in list(list(step = lubridate::period(1, "month"), told = "steps of \"1 month\":"),
                 list(step = lubridate::period(2, "months"), told = "steps of \"2 months\":"))) {
    e <- failure(regrid(obs, k$step, fill = "last", maxgap = "3 days"))
    expect_mentions(e, c("`maxgap` \"3 days\"", k$told))
  }
})

test_that("a tsibble on a calendar grid of uneven slots is irregular, without gaps", {
  suppressWarnings(skip_if_not_installed("tsibble"))
  obs <- tsibble::tsibble(
    sensor = rep(c("a", "b"), each = 3),
    time = as.POSIXct("2026-01-15", tz = "Europe/Berlin") + rep(c(0, 40, 80), 2) * 86400,
    v = 1:6, key = sensor, index = time, regular = FALSE)
  # tsibble steps date-times by fixed lengths: months, and days of a zone that changes
  # its clock, have none.
  for (step in c("1 month", "1 quarter", "2 weeks")) {
    got <- regrid(obs, step)
    expect_s3_class(got, "tbl_ts")
    expect_false(tsibble::is_regular(got), info = step)
    expect_false(any(tsibble::has_gaps(got)$.gaps), info = step)
    expect_identical(tsibble::fill_gaps(got), got, info = step)
  }
})

test_that("without origin, a day or week is its length and a month names origin", {
  stamps <- data.frame(time = as.POSIXct("2026-01-01 10:00", tz = "Europe/Berlin") +
                         c(0, 86400, 3 * 86400), v = 1:3)
  dates <- data.frame(time = as.Date("2026-01-01") + c(0, 1, 9), v = 1:3)
  cases <- list(
    list(obs = stamps, end = 1767571200, step = "1 day", fixed = 86400),
    list(obs = stamps, end = 1767571200, step = "2 weeks", fixed = 1209600),
    list(obs = dates, end = 20460, step = "1 week", fixed = 7),
    list(obs = cbind(s = "a", stamps), end = 1767571200, step = "1 day", fixed = 86400))
  for (k in cases) {
    by <- if (!is.null(k$obs$s)) "s"
    info <- paste(class(k$obs$time)[1L], format(k$step), toString(by))
    expect_identical(
      suppressWarnings(reallocateTime(k$obs, k$end, k$step, value = "v", by = by)),
      suppressWarnings(reallocateTime(k$obs, k$end, k$fixed, value = "v", by = by)),
      info = info)
  }
  for (step in c("1 month", "1 year", "3 months")) {
    for (obs in list(stamps, dates, cbind(s = "a", stamps))) {
      e <- tryCatch(suppressWarnings(reallocateTime(obs, 1767571200, step, value = "v")),
                    error = identity)
      expect_s3_class(e, "Rcpp::not_compatible")
      expect_mentions(e, c("`step`", "give `origin`"))
    }
  }
})

test_that("slot 0 starts at the origin, also in an hour the clock repeats", {
  zone <- "Europe/Berlin"
  # R reads the repeated 02:30 of the fall-back night as its second occurrence.
  second <- as.POSIXct("2026-10-25 02:30:00", tz = zone)
  origins <- list(first = second - 3600, second = second)
  expect_identical(vapply(origins, format, "", "%Z"), c(first = "CEST", second = "CET"))
  for (name in names(origins)) {
    origin <- origins[[name]]
    # Half an hour before the origin, inside the repeated hour, and two days on.
    obs <- data.frame(time = origin + c(-1800, 2 * 86400), v = 1:2)
    for (step in c("1 day", "1 week", "1 month", "1 year")) {
      info <- paste(name, step)
      got <- regrid(obs, step, endTime = origin + 3 * 86400, origin = origin)
      expect_identical(got$time[1L], origin, info = info)
      expect_identical(got$v[1L], if (step == "1 day") NA_integer_ else 2L, info = info)
      texts <- reallocateTime(obs, origin + 3 * 86400, step, origin = origin, value = "v")
      expect_identical(texts$time, got$time, info = info)
    }
  }
})

test_that("calendar steps on dates far outside years 0 to 9999 follow the 400-year cycle", {
  # The Gregorian calendar repeats every 146097 days, its weekdays too; in Berlin, before
  # 1893, the clock kept its local mean time, and later its changes follow rules.
  cycle <- 146097
  bases <- list(
    Date = as.Date("2026-05-20") + c(0, 45, 200, 800),
    UTC = as.POSIXct("2026-05-20 13:20", tz = "UTC") + c(0, 45, 200, 800) * 86400,
    Berlin = as.POSIXct("1700-05-20 13:20", tz = "Europe/Berlin") + c(0, 45, 200, 800) * 86400)
  for (name in names(bases)) {
    base <- bases[[name]]
    perDay <- if (name == "Date") 1 else 86400
    for (cycles in if (name == "Berlin") c(-1000, -5) else c(-1000, -5, 20, 3000)) {
      shift <- cycles * cycle * perDay
      for (step in c("1 week", "1 month", "3 months", "1 quarter", "1 year")) {
        info <- paste(name, cycles, step)
        want <- regrid(data.frame(time = base, v = 1:4), step)
        got <- regrid(data.frame(time = base + shift, v = 1:4), step)
        expect_identical(as.double(got$time), as.double(want$time) + shift, info = info)
        expect_identical(got$v, want$v, info = info)
        origin <- want$time[2L]
        want <- reallocateTime(data.frame(time = base, v = 1:4), origin + 900 * perDay, step,
                               origin = origin, value = "v")
        got <- reallocateTime(data.frame(time = base + shift, v = 1:4),
                              origin + shift + 900 * perDay, step, origin = origin + shift,
                              value = "v")
        expect_identical(as.double(got$time), as.double(want$time) + shift, info = info)
        expect_identical(got$val, want$val, info = info)
      }
    }
  }
  # More slots than a grid holds: an error that names the step and the span.
  far <- data.frame(time = as.Date(c("2026-01-01", NA)), v = 1:2)
  far$time[2L] <- far$time[1L] - 1e9
  e <- tryCatch(regrid(far, "1 day"), error = identity)
  expect_s3_class(e, "Rcpp::not_compatible")
  expect_mentions(e, c("`step` \"1 day\"", "2^24 slots", "-2735882-12-30", "2026-01-01"))
})

test_that("an endTime just before a calendar slot's start ends the grid a slot earlier", {
  cases <- list(
    list(origin = as.POSIXct("2026-06-01", tz = "Europe/Berlin"), unit = 1),
    list(origin = as.POSIXct("2026-01-05", tz = "UTC"), unit = 1),
    list(origin = as.POSIXct("2026-03-02", tz = "America/New_York"), unit = 1),
    list(origin = as.Date("2026-01-05"), unit = 86400))
  for (k in cases) {
    for (step in c("1 day", "2 days", "1 week", "1 month", "1 year")) {
      starts <- regrid(data.frame(time = k$origin + c(0, 3e3 * 86400 / k$unit), v = 1:2),
                       step, origin = k$origin)$time
      for (before in c(1e-6, 1e-4, 1e-3)) {
        # A reading just past the end, in the last slot, and one in the slot cut off.
        end <- starts[4L] - before / k$unit
        obs <- data.frame(time = c(k$origin, starts[4L] - before / k$unit / 2,
                                   starts[4L] + 5 / k$unit), v = 1:3)
        info <- paste(class(k$origin)[1L], attr(k$origin, "tzone"), step, before)
        for (late in c("last", "drop")) {
          got <- regrid(obs, step, endTime = end, origin = k$origin, late = late)
          expect_identical(got$time, starts[1:3], info = paste(info, late))
          expect_identical(got$v, c(1L, NA, if (late == "last") 3L else 2L),
                           info = paste(info, late))
        }
        texts <- reallocateTime(obs, end, step, origin = k$origin, value = "v")
        expect_identical(texts$time, starts[1:3], info = info)
      }
    }
  }
})

test_that("steps of months in zones whose clocks change at midnight match the model", {
  # Asuncion skipped the midnights of 1 October 1995 and 6 October 1996; a step of three
  # months from July lands on the first, also where that start is the one after the end.
  zone <- "America/Asuncion"
  set.seed(14)
  for (k in list(c("1995-01-01", "1997-03-01"), c("1995-04-01", "1997-03-01"),
                 c("1995-07-01", "1997-03-01"), c("1995-07-01", "1995-09-20"))) {
    from <- as.POSIXct(k[1L], tz = zone)
    to <- as.POSIXct(k[2L], tz = zone)
    quarters <- model_quarters(from, to + 200 * 86400, zone)
    times <- as.double(from) + round(runif(200, 0, as.double(to) - as.double(from)) / 60) * 60
    obs <- data.frame(time = .POSIXct(times, zone), v = seq_along(times))
    for (every in c(1, 3, 6)) {
      step <- sprintf("%d months", every)
      info <- paste(k[1L], k[2L], step)
      got <- regrid(obs, step, endTime = to, origin = from)
      want <- model_calendar(times, obs$v, model_boundaries(from, quarters, zone, "months",
                                                            every), as.double(to))
      expect_identical(as.double(got$time), want$time, info = info)
      expect_identical(got$v, want$value, info = info)
    }
  }
})
