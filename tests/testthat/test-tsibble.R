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
