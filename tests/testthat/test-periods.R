# Loading tsibble or zoo asks the system for its time zone, which warns where none is set.
skip_periods <- function() {
  suppressWarnings(skip_if_not_installed("tsibble"))
  suppressWarnings(skip_if_not_installed("zoo"))
}

# Periods of each class, made from the Dates of their first days, and how many months or
# weeks one of them lasts.
period_classes <- list(
  yearmonth = list(make = function(d) tsibble::yearmonth(d), by = "1 month"),
  yearquarter = list(make = function(d) tsibble::yearquarter(d), by = "3 months"),
  fiscal = list(make = function(d) tsibble::yearquarter(d, fiscal_start = 4), by = "3 months"),
  yearweek = list(make = function(d) tsibble::yearweek(d), by = "1 week"),
  sunday = list(make = function(d) tsibble::yearweek(d, week_start = 7), by = "1 week"),
  yearmon = list(make = function(d) zoo::as.yearmon(d), by = "1 month"),
  yearqtr = list(make = function(d) zoo::as.yearqtr(d), by = "3 months"))

columns_of <- function(x) list2DF(lapply(as.list(x), identity))

first_days <- function(x) {
  if (inherits(x, c("yearmon", "yearqtr"))) zoo::as.Date(x) else as.Date(x)
}

# The last reading of each period, by the plain reading of the help: the readings of a
# period all have its time, so the first row of the period wins; the grid runs from the
# earliest period to the latest, one period a slot.
model_periods <- function(periods, v, make, by) {
  days <- first_days(periods)
  grid <- seq(min(days), max(days), by = by)
  winner <- vapply(split(seq_along(v), factor(as.double(days), levels = as.double(grid))),
                   function(rows) if (length(rows)) rows[1L] else NA_integer_, 1L)
  list(time = make(grid), v = v[unname(winner)])
}

test_that("each period class is read as its periods and comes back in its class", {
  skip_periods()
  days <- as.Date(c("2026-03-14", "2025-11-02", "2026-03-30", "2026-01-20", "2025-11-29"))
  v <- c(1.5, 2, 3, 4, 5)
  for (name in names(period_classes)) {
    k <- period_classes[[name]]
    periods <- k$make(days)
    expected <- model_periods(periods, v, k$make, k$by)
    for (step in list(1, 1L, k$by)) {
      got <- regrid(data.frame(time = periods, v = v), step)
      info <- paste(name, format(step))
      expect_identical(got$time, expected$time, info = info)
      expect_identical(got$v, expected$v, info = info)
    }
  }
})

test_that("a step is a count of the column's periods, a text or a Period of its kind", {
  skip_periods()
  suppressWarnings(skip_if_not_installed("lubridate"))
  days <- as.Date("2025-12-10") + c(0, 40, 75, 130, 200, 380)
  obs <- function(make) data.frame(time = make(days), v = seq_along(days))
  cases <- list(
    list(obs = obs(tsibble::yearmonth), steps = list(2, "2 months", lubridate::period(2, "months"))),
    list(obs = obs(tsibble::yearmonth), steps = list(12, "12 months")),
    list(obs = obs(tsibble::yearmonth), steps = list("1 year", lubridate::years(1))),
    list(obs = obs(zoo::as.yearmon), steps = list(3, "3 months", lubridate::period(3, "months"))),
    list(obs = obs(tsibble::yearquarter), steps = list(2, "2 quarters", "6 months")),
    list(obs = obs(zoo::as.yearqtr), steps = list(4, "4 quarters", "12 months")),
    list(obs = obs(zoo::as.yearqtr), steps = list("1 year", lubridate::years(1))),
    list(obs = obs(tsibble::yearweek),
         steps = list(3, "3 weeks", "21 days", lubridate::weeks(3),
                      as.difftime(3, units = "weeks"), lubridate::dweeks(3))))
  for (k in cases) {
    first <- regrid(k$obs, k$steps[[1L]])
    expect_s3_class(first$time, class(k$obs$time)[1L])
    for (step in k$steps[-1L]) {
      expect_identical(regrid(k$obs, step), first, info = format(step))
    }
  }
  # A count or a span of months from the earliest month; a quarter or a year from the
  # start of its own.
  month <- regrid(obs(tsibble::yearmonth), 2)
  expect_identical(format(month$time[1:2]), c("2025 Dec", "2026 Feb"))
  expect_identical(format(regrid(obs(tsibble::yearmonth), "1 quarter")$time[1:2]),
                   c("2025 Oct", "2026 Jan"))
  expect_identical(format(regrid(obs(tsibble::yearmonth), "1 year")$time),
                   c("2025 Jan", "2026 Jan"))
})

test_that("a yearquarter's fiscal year and a yearweek's first day are kept", {
  skip_periods()
  days <- as.Date(c("2026-02-10", "2026-05-01", "2026-09-30"))
  fiscal <- tsibble::yearquarter(days, fiscal_start = 4)
  got <- regrid(data.frame(time = fiscal, v = 1:3), "1 year")
  expect_identical(got$time, tsibble::yearquarter(as.Date(c("2025-04-01", "2026-04-01")),
                                                  fiscal_start = 4))
  expect_identical(got$v, c(1L, 3L))
  sunday <- tsibble::yearweek(as.Date(c("2026-03-01", "2026-03-14")), week_start = 7)
  got <- regrid(data.frame(time = sunday, v = 1:2), 1)
  expect_identical(attr(got$time, "week_start"), 7)
  expect_identical(first_days(got$time), as.Date("2026-03-01") + c(0, 7))
})

test_that("a fiscal_start or week_start held as an integer is kept as one", {
  skip_periods()
  days <- as.Date(c("2026-02-10", "2026-03-01", "2026-05-01"))
  for (periods in list(tsibble::yearquarter(days, fiscal_start = 4L),
                       tsibble::yearweek(days[1:2], week_start = 7L))) {
    got <- regrid(data.frame(time = periods, v = seq_along(periods)), 1)
    expect_identical(got$time[c(1L, length(got$time))], periods[c(1L, length(periods))],
                     info = class(periods)[1L])
  }
})

test_that("zoo periods beyond the years zoo reads are refused naming what holds them", {
  skip_periods()
  months <- data.frame(time = zoo::as.yearmon(2026 + 0:1 / 12), v = 1:2)
  cases <- list(
    list(call = quote(regrid(data.frame(time = zoo::as.yearmon(12000 + 0:1 / 12), v = 1:2), 1)),
         msg = "`time` column `time` holds yearmon"),
    list(call = quote(regrid(data.frame(time = zoo::as.yearqtr(-1 + 0:1 / 4), v = 1:2), 1)),
         msg = "`time` column `time` holds yearqtr"),
    list(call = quote(regrid(months, 1, origin = zoo::as.yearmon(-5000))),
         msg = "`origin` holds yearmon"),
    # 400 years of the calendar are 146097 days: a Date of the year -1.
    list(call = quote(regrid(months, 1, origin = as.Date("0399-06-01") - 146097)),
         msg = "`origin` holds yearmon"),
    list(call = quote(regrid(months, 1, endTime = zoo::as.yearmon(12000))),
         msg = "`endTime` holds yearmon"))
  for (k in cases) {
    e <- failure(eval(k$call))
    expect_s3_class(e, "Rcpp::not_compatible")
    expect_mentions(e, c(k$msg, "years 0 to 9999"), info = deparse1(k$call))
  }
  # tsibble's periods are read in any year.
  far <- tsibble::yearmonth(as.Date(c("2000-03-15", "2000-05-02")) + 25 * 146097)
  expect_identical(regrid(data.frame(time = far, v = 1:2), 1)$v, c(1L, NA, 2L))
})

test_that("a randomised monthly log matches the last reading per month and series", {
  skip_periods()
  set.seed(2828)
  for (run in 1:25) {
    n <- sample(1:40, 1L)
    months <- sample(0:30, n, replace = TRUE)
    sensor <- sample(c("a", "b", "c"), n, replace = TRUE)
    v <- round(runif(n) * 100, 1)
    v[sample(n, n %/% 5)] <- NA
    periods <- tsibble::yearmonth(as.Date("2024-01-01")) + months
    obs <- data.frame(sensor = sensor, time = periods, v = v)
    got <- regrid(obs, 1, by = "sensor")
    grid <- tsibble::yearmonth(seq(as.Date(min(periods)), as.Date(max(periods)), by = "1 month"))
    ids <- sort(unique(sensor))
    expected <- data.frame(sensor = rep(ids, each = length(grid)),
                           time = rep(grid, length(ids)), v = NA_real_)
    for (rows in split(seq_len(n), list(sensor, months), drop = TRUE)) {
      at <- match(sensor[rows[1L]], ids) * length(grid) - length(grid) +
        match(as.double(periods[rows[1L]]), as.double(grid))
      expected$v[at] <- v[rows[1L]]
    }
    expect_identical(got, expected, info = paste("run", run))
  }
})

test_that("origin and endTime are periods, Dates or a count of periods", {
  skip_periods()
  periods <- tsibble::yearmonth(as.Date(c("2026-01-01", "2026-02-01", "2026-04-01")))
  obs <- data.frame(time = periods, v = 1:3)
  expected <- regrid(obs, 1, origin = tsibble::yearmonth("2026 Feb"),
                     endTime = tsibble::yearmonth("2026 Jun"))
  expect_identical(format(expected$time), paste("2026", month.abb[2:6]))
  expect_identical(expected$v, c(2L, NA, 3L, NA, NA))
  others <- list(
    list(origin = as.Date("2026-02-17"), endTime = as.Date("2026-06-30")),
    list(origin = zoo::as.yearmon("2026-02"), endTime = "2026 Jun"),
    list(origin = tsibble::yearmonth("2026 Feb"), endTime = 4),
    list(origin = tsibble::yearmonth("2026 Feb"), endTime = 4.5))
  for (k in others) {
    expect_identical(regrid(obs, 1, origin = k$origin, endTime = k$endTime), expected,
                     info = paste(class(k$origin)[1L], format(k$endTime)))
  }
  weeks <- data.frame(time = tsibble::yearweek(as.Date("2026-03-02") + c(0, 14)), v = 1:2)
  got <- regrid(weeks, 1, endTime = "2026 W13")
  expect_identical(format(got$time), sprintf("2026 W%02d", 10:13))
})

test_that("what a period column cannot take is refused, naming the column and the class", {
  skip_periods()
  months <- data.frame(m = tsibble::yearmonth(c("2026 Jan", "2026 Mar")), v = 1:2)
  weeks <- data.frame(m = tsibble::yearweek(c("2026 W01", "2026 W03")), v = 1:2)
  cases <- list(
    list(call = quote(regrid(months, "1 week", time = "m")),
         msg = c("`step` \"1 week\"", "yearmonth `time` column `m`", "\"2 months\"")),
    list(call = quote(regrid(months, "30 min", time = "m")), msg = c("`step`", "`m`")),
    list(call = quote(regrid(months, 1.5, time = "m")),
         msg = c("`step` 1.5", "whole number of months")),
    list(call = quote(regrid(months, 0, time = "m")), msg = c("`step` 0", "at least 1")),
    list(call = quote(regrid(months, Inf, time = "m")),
         msg = c("`step` Inf", "whole number of months")),
    list(call = quote(regrid(weeks, Inf, time = "m")),
         msg = c("`step` Inf", "whole number of weeks")),
    list(call = quote(regrid(months, 1, time = "m", fill = "last", maxgap = "3 days")),
         msg = c("`maxgap` \"3 days\"", "steps of \"1 month\":")),
    list(call = quote(regrid(weeks, "1 month", time = "m")),
         msg = c("`step` \"1 month\"", "yearweek", "number of weeks")),
    list(call = quote(regrid(weeks, "10 days", time = "m")), msg = c("`step`", "whole number of weeks")),
    list(call = quote(regrid(months, 1, time = "m", origin = 3)),
         msg = c("`origin`", "a yearmonth or a Date", "`m`", "a double")),
    list(call = quote(regrid(months, 1, time = "m", origin = as.POSIXct("2026-01-01", tz = "UTC"))),
         msg = c("`origin`", "a yearmonth or a Date")),
    list(call = quote(regrid(months, 1, time = "m", origin = tsibble::yearmonth(NA))),
         msg = c("`origin`", "missing")),
    list(call = quote(regrid(months, 1, time = "m", endTime = as.POSIXct("2026-05-01", tz = "UTC"))),
         msg = c("`endTime`", "a yearmonth or a Date", "number of months", "`m`")),
    list(call = quote(regrid(months, 1, time = "m", endTime = "the spring")),
         msg = c("`endTime` \"the spring\"", "yearmonth()")),
    list(call = quote(reallocateTime(months, 4, 1, time = "m", value = "v")),
         msg = c("`time` column `m` is a yearmonth", "give `origin`")),
    # The plain call, handed to the routine as it is, reads its time column first.
    list(call = quote(reallocateTime(data.frame(time = months$m, item2d = 1:2), 4, 1)),
         msg = c("`time` column `time` is a yearmonth", "give `origin`")))
  for (k in cases) {
    e <- failure(eval(k$call))
    expect_s3_class(e, "error")
    expect_mentions(e, k$msg, info = deparse1(k$call))
  }
})

test_that("a time column of a class that holds no times it can read is refused", {
  odd <- frame_of(time = structure(c(1, 2), class = "reading"), v = 1:2)
  for (call in list(quote(regrid(odd, 1)), quote(reallocateTime(odd, 2, 1, value = "v")))) {
    e <- failure(eval(call))
    expect_s3_class(e, "Rcpp::not_compatible")
    expect_mentions(e, c("`time` column `time`", "class reading", "as.numeric()"))
  }
  # AsIs numbers are numbers.
  expect_identical(regrid(frame_of(time = I(c(0.5, 2)), v = 1:2), 1)$v, c(1L, NA, 2L))
})

test_that("reallocateTime() reads periods as regrid() does, with origin", {
  skip_periods()
  months <- tsibble::yearmonth(c("2026 Mar", "2026 Jan", "2026 Jan", "2026 Apr"))
  obs <- data.frame(sensor = c("a", "a", "b", "b"), time = months, item2d = c(1.5, 2, 3, 4))
  origin <- tsibble::yearmonth("2026 Jan")
  got <- reallocateTime(obs, endTime = tsibble::yearmonth("2026 Apr"), step = 1, by = "sensor",
                        origin = origin)
  typed <- regrid(obs, 1, by = "sensor", origin = origin)
  expect_identical(got$time, typed$time)
  expect_identical(got$val, ifelse(is.na(typed$item2d), "NA", as.character(typed$item2d)))
  expect_identical(reallocateTime(obs, 3, "1 month", by = "sensor", origin = origin), got)
})

test_that("a tsibble indexed by periods comes back a tsibble of that interval, without gaps", {
  skip_periods()
  days <- as.Date(c("2026-01-05", "2026-03-20", "2026-07-01", "2026-05-11"))
  cases <- list(
    list(index = tsibble::yearmonth(days), step = 1, interval = tsibble::new_interval(month = 1)),
    list(index = tsibble::yearmonth(days), step = "1 quarter",
         interval = tsibble::new_interval(month = 3)),
    list(index = tsibble::yearmonth(days), step = "1 year",
         interval = tsibble::new_interval(month = 12)),
    list(index = tsibble::yearquarter(days), step = 1,
         interval = tsibble::new_interval(quarter = 1)),
    list(index = tsibble::yearquarter(days), step = "1 year",
         interval = tsibble::new_interval(quarter = 4)),
    list(index = tsibble::yearweek(days), step = "2 weeks",
         interval = tsibble::new_interval(week = 2)))
  for (k in cases) {
    obs <- tsibble::as_tsibble(data.frame(id = c("a", "b", "a", "b"), m = k$index, v = 1:4),
                               key = "id", index = "m")
    got <- regrid(obs, k$step)
    info <- paste(class(k$index)[1L], format(k$step))
    expect_s3_class(got, "tbl_ts")
    expect_identical(tsibble::interval(got), k$interval, info = info)
    expect_identical(class(got$m), class(k$index), info = info)
    expect_false(any(tsibble::has_gaps(got)$.gaps), info = info)
    expect_identical(tsibble::fill_gaps(got), got, info = info)
    expect_identical(columns_of(got), regrid(columns_of(obs), k$step, by = "id", time = "m"),
                     info = info)
  }
  keyed <- tsibble::as_tsibble(data.frame(m = tsibble::yearmonth(days), item2d = 1:4),
                               index = "m")
  got <- reallocateTime(keyed, 6, 1, origin = tsibble::yearmonth("2026 Jan"))
  expect_identical(tsibble::interval(got), tsibble::new_interval(month = 1))
})

test_that("an xts or zoo indexed by yearmon or yearqtr keeps its index class", {
  skip_periods()
  suppressWarnings(skip_if_not_installed("xts"))
  months <- zoo::as.yearmon(2026 + c(0, 2, 3) / 12)
  for (make in list(function(i) zoo::zoo(c(1.5, 2, 3), i), function(i) xts::xts(c(1.5, 2, 3), i))) {
    got <- regrid(make(months), 1)
    expect_identical(zoo::index(got), zoo::as.yearmon(2026 + 0:3 / 12))
    expect_identical(as.vector(zoo::coredata(got)), c(1.5, NA, 2, 3))
  }
  quarters <- zoo::zoo(1:3, zoo::as.yearqtr(2025 + c(0, 3, 5) / 4))
  got <- regrid(quarters, "1 year")
  expect_identical(zoo::index(got), zoo::as.yearqtr(c(2025, 2026)))
  expect_identical(as.vector(zoo::coredata(got)), c(2L, 3L))
})

test_that("the caller's frame is not modified", {
  skip_periods()
  suppressWarnings(skip_if_not_installed("data.table"))
  obs <- data.table::data.table(time = tsibble::yearmonth(c("2026 Jan", "2026 Mar")), v = 1:2)
  before <- data.table::copy(obs)
  address <- data.table::address(obs)
  got <- regrid(obs, 1)
  expect_s3_class(got, "data.table")
  expect_identical(obs, before)
  expect_identical(data.table::address(obs), address)
  expect_s3_class(obs$time, "yearmonth")
})
