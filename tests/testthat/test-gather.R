# The number of readings in each slot, from the model's own grid: slot k starts at
# k * step, the last slot open unless late readings are dropped.
model_counts <- function(obs, step, endTime, by, late) {
  times <- obs$time
  starts <- model_starts_to(if (is.null(endTime)) suppressWarnings(max(times[is.finite(times)]))
                            else endTime, step)
  slots <- length(starts)
  bound <- if (late == "drop") slots * step else sentinel
  counts <- integer()
  for (group in series_rows(obs, by)) {
    count <- integer(slots)
    for (row in group) {
      t <- times[row]
      if (is.na(t) || t < 0 || t >= sentinel || t >= bound || !slots) next
      slot <- max(which(starts <= t))
      count[slot] <- count[slot] + 1L
    }
    counts <- c(counts, count)
  }
  counts
}

test_that("stamp is the time of the reading a slot shows, count the readings in it", {
  set.seed(29)
  for (i in 1:150) {
    n <- sample(0:25, 1)
    obs <- data.frame(id = sample(c("a", "b", "c"), n, TRUE),
                      time = round(runif(n, -1, 8), sample(0:2, 1)), v = seq_len(n))
    obs$time[sample(n, n %/% 6)] <- NA
    if (n > 3) obs$time[2:3] <- obs$time[1]
    step <- sample(c(0.5, 1, 0.1, 0.7), 1)
    end <- sample(list(NULL, 5, 6.35), 1)[[1]]
    by <- sample(list(NULL, "id"), 1)[[1]]
    late <- sample(c("drop", "last"), 1)
    fill <- sample(c("none", "last"), 1)
    info <- sprintf("case %d: %d rows, step %g, end %s, by %s, late %s, fill %s", i, n, step,
                    format(end), format(by), late, fill)
    got <- suppressWarnings(regrid(obs, step, end, by = by, values = "v", late = late,
                                   fill = fill, stamp = "seen", count = "readings"))
    rows <- model_typed(obs, step, end, by = by, values = "v", late = late, fill = fill)$v
    expect_identical(got$seen, obs$time[rows], info = info)
    expect_identical(got$readings, model_counts(obs, step, end, by, late), info = info)
    expect_identical(got[c(by, "time", "v")],
                     suppressWarnings(regrid(obs, step, end, by = by, values = "v",
                                             late = late, fill = fill)),
                     info = info)
  }
})

test_that("count leaves out the times the routine does not place", {
  obs <- data.frame(time = c(-0, 0.5, Inf, 1e38, NaN, -Inf, -1e300, -1e-300, 2.5, 1e36, NA),
                    v = 1:11)
  for (late in c("drop", "last")) {
    expect_warning(got <- regrid(obs, 1, endTime = 2, late = late, count = "n"), NA)
    expect_identical(got$n, c(2L, 0L, if (late == "drop") 1L else 2L), info = late)
  }
})

test_that("a stamp keeps the time column's class and zone, carried with the value it shows", {
  zone <- "America/St_Johns"
  start <- as.POSIXct("2026-03-08 00:00", tz = zone)
  obs <- data.frame(site = c("n", "n", "s"), at = start + c(600, 1500, 4000), level = 1:3)
  got <- regrid(obs, "30 min", by = "site", time = "at", origin = start, fill = "last",
                stamp = "seen", count = "n")
  expect_identical(attr(got$seen, "tzone"), zone)
  expect_s3_class(got$seen, "POSIXct")
  expect_identical(got$seen[got$site == "n"], start + c(1500, 1500, 1500))
  expect_identical(got$n[got$site == "n"], c(2L, 0L, 0L))
  # The age of a carried value is the slot's start less its stamp.
  expect_identical(as.double(got$at - got$seen, units = "secs")[got$site == "n"],
                   c(-1500, 300, 2100))
  days <- data.frame(day = as.Date("2026-01-01") + c(0, 3, 4), v = 1:3)
  expect_identical(regrid(days, "2 days", time = "day", stamp = "seen")$seen,
                   as.Date("2026-01-01") + c(0, 3, 4))
  # Slots under a day start at date-times of UTC, and so do the stamps.
  days$day <- days$day + c(0, 0.5, 0.25)
  hours <- regrid(days, "12 hours", time = "day", fill = "last", stamp = "seen")
  expect_identical(hours$seen[c(1, 2, 7, 8, 9)],
                   .POSIXct(as.double(days$day[c(1, 1, 1, 2, 3)]) * 86400, "UTC"))
  expect_identical(as.double(hours$day - hours$seen, units = "hours")[c(1, 2, 7, 8, 9)],
                   c(0, 12, 72, 0, -6))
})

test_that("stamp and count name new columns, and stamp needs one reading per slot", {
  obs <- data.frame(time = c(0.5, 1.5), level = 1:2, site = c("a", "b"))
  cases <- list(
    list(quote(regrid(obs, 1, stamp = "level")), c("`stamp`", "\"level\"", "another column")),
    list(quote(regrid(obs, 1, count = "time")), c("`count`", "\"time\"", "another column")),
    list(quote(regrid(obs, 1, stamp = "n", count = "n")), c("`count`", "\"n\"")),
    list(quote(regrid(obs, 1, by = "site", count = "site")), c("`count`", "\"site\"")),
    list(quote(regrid(obs, 1, stamp = 1)), c("`stamp`", "not 1")),
    list(quote(regrid(obs, 1, count = "")), c("`count`", "not \"\"")),
    list(quote(regrid(obs, 1, stamp = "seen", na.rm = TRUE)), c("`stamp`", "`na.rm = TRUE`")))
  for (k in cases) {
    e <- failure(eval(k[[1]]))
    expect_mentions(e, k[[2]], info = deparse1(k[[1]]))
    expect_identical(conditionCall(e), k[[1]])
  }
})
