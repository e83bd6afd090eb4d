# A complete result has no gaps in tsibble's own reading: has_gaps() says so, and
# fill_gaps() gives it back as it is.
expect_no_gaps <- function(got, info) {
  expect_false(any(tsibble::has_gaps(got)$.gaps), info = info)
  expect_identical(tsibble::fill_gaps(got), got, info = info)
}

stamps_in <- function(zone, from, days) {
  as.POSIXct(paste(from, "10:30"), tz = zone) + days * 86400
}

test_that("one step gives one interval, across a change of clock or not, and no gaps", {
  suppressWarnings(skip_if_not_installed("tsibble"))
  irregular <- "!"
  cases <- list(
    # Berlin springs forward on 29 March and falls back on 25 October 2026.
    list(zone = "Europe/Berlin", from = "2026-03-20", step = "1 day", interval = irregular),
    list(zone = "Europe/Berlin", from = "2026-10-20", step = "1 day", interval = irregular),
    list(zone = "Europe/Berlin", from = "2026-01-05", step = "1 day", interval = irregular),
    list(zone = "Europe/Berlin", from = "2026-03-20", step = "1 week", interval = irregular),
    list(zone = "Europe/Berlin", from = "2026-01-05", step = "1 week", interval = irregular),
    list(zone = "Europe/Berlin", from = "2026-03-20", step = "1 month", interval = irregular),
    list(zone = "Europe/Berlin", from = "2026-03-20", step = "24 hours", interval = "24h"),
    list(zone = "UTC", from = "2026-03-20", step = "1 day", interval = "24h"),
    list(zone = "UTC", from = "2026-03-20", step = "2 weeks", interval = "336h"),
    list(zone = "Asia/Tokyo", from = "2026-03-20", step = "1 day", interval = "24h"),
    list(zone = "UTC", from = "2026-03-20", step = "1 quarter", interval = irregular))
  for (k in cases) {
    info <- paste(k$zone, k$from, k$step)
    obs <- tsibble::as_tsibble(
      data.frame(id = rep(c("a", "b"), each = 3),
                 time = stamps_in(k$zone, k$from, c(0, 9, 40, 1, 30, 31)), v = 1:6),
      key = "id", index = "time", regular = FALSE)
    got <- regrid(obs, k$step)
    expect_identical(format(tsibble::interval(got)), k$interval, info = info)
    expect_no_gaps(got, info)
    texts <- reallocateTime(obs, stamps_in(k$zone, k$from, 45), k$step, value = "v",
                            origin = as.POSIXct(k$from, tz = k$zone))
    expect_identical(format(tsibble::interval(texts)), k$interval, info = info)
    expect_no_gaps(texts, info)
  }
})

test_that("Date, number and difftime grids have no gaps: a day, whole steps, or none", {
  suppressWarnings(skip_if_not_installed("tsibble"))
  day <- as.Date("2026-03-02")
  cases <- list(
    list(time = day + c(0, 9, 40), step = "1 day", interval = "1D"),
    list(time = day + c(0, 9, 40), step = "2 weeks", interval = "14D"),
    list(time = day + c(0, 9, 70), step = "1 month", interval = "!"),
    list(time = day + c(0, 400, 800), step = "1 year", interval = "!"),
    list(time = c(0.2, 0.9, 2.6), step = 0.25, interval = "0.25"),
    # Slot starts k * 0.1, as tsibble steps the grid too.
    list(time = c(0.2, 0.9, 2.6), step = 0.1, interval = "0.1"),
    list(time = c(0.2, 5e6), step = 1, interval = "1"),
    list(time = c(0.2, 9.9), step = 0.3, interval = "0.3"),
    list(time = as.difftime(c(1, 7, 12), units = "mins"), step = 5, interval = "5m"))
  for (k in cases) {
    info <- paste(class(k$time)[1L], k$step)
    obs <- tsibble::as_tsibble(data.frame(time = k$time, v = seq_along(k$time)),
                               index = "time", regular = FALSE)
    got <- regrid(obs, k$step, origin = if (inherits(k$time, "difftime")) 0)
    expect_identical(format(tsibble::interval(got)), k$interval, info = info)
    expect_no_gaps(got, info)
  }
})

# Bike trips, a tsibble indexed by their starts, re-gridded by another time column.
trips <- function() {
  zone <- "Europe/Berlin"
  start <- as.POSIXct("2026-03-28 22:00", tz = zone) + c(0, 3000, 100, 5000, 9000, 9100)
  data.frame(bike = c("a", "a", "b", "b", "a", "b"), start = start,
             end = start + c(600, 700, 4000, 60, 30, 86400 * 3),
             day = as.Date("2026-03-02") + c(0, 1, 1, 3, 40, 41),
             km = c(0.4, 1.25, 1.7, 3.5, 5.4, 2.2), v = 1:6)
}

columns <- function(x) lapply(as.list(x), identity)

test_that("a tsibble re-gridded by a column not its index is keyed as before, indexed by the slots", {
  suppressWarnings(skip_if_not_installed("tsibble"))
  plain <- trips()
  plain$month <- tsibble::yearmonth(plain$day)
  obs <- tsibble::as_tsibble(plain, key = "bike", index = "start")
  before <- obs
  midnight <- as.POSIXct("2026-03-28", tz = "Europe/Berlin")
  cases <- list(
    list(time = "end", step = "1 hour", interval = "1h", origin = midnight),
    list(time = "end", step = "15min", interval = "15m", origin = midnight),
    # Berlin changes its clock on 29 March: one step of a calendar day is no interval.
    list(time = "end", step = "1 day", interval = "!", origin = midnight),
    list(time = "day", step = "1 day", interval = "1D", origin = as.Date("2026-03-02")),
    list(time = "day", step = "1 month", interval = "!", origin = as.Date("2026-03-01")),
    list(time = "km", step = 0.5, interval = "0.5", origin = 0),
    list(time = "month", step = 1, interval = "1M",
         origin = tsibble::yearmonth(as.Date("2026-03-01"))))
  for (k in cases) {
    info <- paste(k$time, k$step)
    got <- regrid(obs, k$step, time = k$time)
    expect_s3_class(got, "tbl_ts")
    expect_identical(tsibble::key_vars(got), "bike", info = info)
    expect_identical(tsibble::index_var(got), k$time, info = info)
    expect_identical(format(tsibble::interval(got)), k$interval, info = info)
    expect_no_gaps(got, info)
    # The index it had is a value column like the others.
    expect_identical(columns(got), columns(regrid(plain, k$step, by = "bike", time = k$time)),
                     info = info)
    expect_true("start" %in% names(got), info = info)
    end <- if (inherits(k$origin, "POSIXct")) k$origin + 86400 * 4 else k$origin + 45
    texts <- reallocateTime(obs, end, k$step, time = k$time, value = "v", origin = k$origin)
    expect_s3_class(texts, "tbl_ts")
    expect_identical(tsibble::key_vars(texts), "bike", info = info)
    expect_identical(tsibble::index_var(texts), "time", info = info)
    expect_identical(format(tsibble::interval(texts)), k$interval, info = info)
    expect_no_gaps(texts, info)
    expect_identical(columns(texts),
                     columns(reallocateTime(plain, end, k$step, by = "bike", time = k$time,
                                            value = "v", origin = k$origin)), info = info)
  }
  expect_identical(obs, before)
  # Grouped by its key, it comes back grouped by it.
  skip_if_not_installed("dplyr")
  got <- regrid(tsibble::group_by_key(obs), "1 hour", time = "end")
  expect_s3_class(got, "grouped_ts")
  expect_identical(dplyr::group_vars(got), "bike")
  expect_identical(tsibble::index_var(got), "end")
})

test_that("a time column whose slots a tsibble cannot hold is refused, naming as_tibble()", {
  suppressWarnings(skip_if_not_installed("tsibble"))
  plain <- trips()
  plain$n <- if (requireNamespace("bit64", quietly = TRUE)) bit64::as.integer64(c(1, 5, 9, 12, 20, 31))
  obs <- tsibble::as_tsibble(plain, key = "bike", index = "start")
  cases <- list(
    list(call = quote(regrid(obs, 60, time = "bike")),
         msg = c("`time` names `bike`", "a key column", "tibble::as_tibble(obs)")),
    list(call = quote(reallocateTime(obs, 600, 60, time = "bike", value = "v")),
         msg = c("`time` names `bike`", "a key column", "tibble::as_tibble(obs)")))
  if (!is.null(plain$n)) {
    # An integer64 grid has integer64 slot starts, which tsibble takes as no index.
    cases <- c(cases, list(
      list(call = quote(regrid(obs, 10, time = "n")),
           msg = c("`time` column `n`", "of class integer64", "tibble::as_tibble(obs)",
                   "convert `n` first")),
      list(call = quote(reallocateTime(obs, 40, 10, time = "n", value = "v",
                                       origin = bit64::as.integer64(0))),
           msg = c("`time` column `n`", "of class integer64", "tibble::as_tibble(obs)"))))
  }
  for (k in cases) {
    info <- deparse(k$call)
    e <- failure(eval(k$call))
    expect_s3_class(e, "simpleError")
    expect_mentions(e, k$msg, info = info)
    expect_identical(conditionCall(e), k$call, info = info)
  }
  # Without origin, reallocateTime() counts an integer64 column in doubles, which it can.
  if (!is.null(plain$n)) {
    got <- reallocateTime(obs, 40, 10, time = "n", value = "v")
    expect_identical(format(tsibble::interval(got)), "10")
    expect_identical(columns(got), columns(reallocateTime(plain, 40, 10, by = "bike",
                                                          time = "n", value = "v")))
  }
})
