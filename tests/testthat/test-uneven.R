# The warning of slots that stray from `step`: far from 0, where the single-precision grid
# is coarse, and on a Date axis, whose days hold no step under a day exactly.

# The warnings a call gives, muffled; its value in attribute "value".
warnings_of <- function(expr) {
  seen <- character()
  value <- withCallingHandlers(expr, warning = function(w) {
    seen <<- c(seen, conditionMessage(w))
    invokeRestart("muffleWarning")
  })
  structure(seen, value = value)
}

test_that("a Date axis with a step under a day warns where its starts drift a tenth of a step", {
  origin <- as.Date("2026-01-01")
  cases <- list(
    list(days = 29, step = "1 min", secs = 60),
    list(days = 7, step = "1 min", secs = 60),
    list(days = 2, step = "1 min", secs = 60),
    list(days = 365, step = "1 hour", secs = 3600),
    list(days = 29, step = "10 min", secs = 600),
    list(days = 60, step = "6 hours", secs = 21600),
    list(days = 3000, step = 1 / 24, secs = 3600, by = "id"))
  for (k in cases) {
    info <- paste(k$days, format(k$step), toString(k$by))
    obs <- data.frame(id = c("a", "b"), time = origin + c(0.2, k$days - 1), item2d = 1:2)
    seen <- warnings_of(reallocateTime(obs, origin + k$days, k$step, by = k$by,
                                       origin = origin))
    starts <- unique(as.double(attr(seen, "value")$time))
    drift <- max(abs(starts - as.double(as.POSIXct(origin)) - (seq_along(starts) - 1) * k$secs))
    if (drift > 0.1 * k$secs) {
      expect_length(seen, 1)
      expect_mentions(seen, c(sprintf("`step` = %g secs", k$secs), "POSIXct"), info = info)
      told <- as.double(sub("^Slot starts stray up to (\\S+) secs.*", "\\1", seen))
      expect_equal(told, drift, tolerance = 1e-3, info = info)
    } else {
      expect_identical(as.vector(seen), character(), info = info)
    }
  }
  # Numbers counted in days from a Date origin drift as a Date column does.
  numbers <- data.frame(time = c(0.5, 20), item2d = 1:2)
  expect_warning(reallocateTime(numbers, 29, "1 min", origin = origin), "stray up to 515.8 secs")
})

test_that("the warnings of uneven slots show four digits", {
  origin <- as.POSIXct("2026-01-01", tz = "UTC")
  dates <- data.frame(time = as.Date("2026-01-01") + c(0.5, 20), item2d = 1:2)
  expect_snapshot({
    cat(warnings_of(reallocateTime(obs_frame(1), 1e9, 100)), "\n")
    cat(warnings_of(reallocateTime(obs_frame(1), 3e6, 0.3)), "\n")
    cat(warnings_of(reallocateTime(obs_frame(1), 2.2e6, 1.12)), "\n")
    cat(warnings_of(reallocateTime(data.frame(time = origin + 1, item2d = 1), 2.2e6,
                                   "1.12 sec", origin = origin)), "\n")
    cat(warnings_of(reallocateTime(dates, as.Date("2026-01-30"), "1 min",
                                   origin = as.Date("2026-01-01"))), "\n")
  }, cran = TRUE)
})
