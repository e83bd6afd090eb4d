# Many series placed on one grid for one call of the routine: every series' slots as the
# routine gives them for that series alone.

# regrid() of each series of `id` on its own, its value columns bound in series order.
regrid_each <- function(obs, column, ...) {
  unlist(lapply(split(obs, obs$id), function(rows) {
    regrid(rows[setdiff(names(rows), "id")], ...)[[column]]
  }), use.names = FALSE)
}

test_that("a reading just below the sentinel is late in its series' last slot, and wins it", {
  below <- list(9.99999993e36, sentinel * (1 - 2^-52))
  for (late in below) {
    obs <- data.frame(id = c(1, 1, 2, 2), time = c(0, late, 0.5, 3), item2d = 1:4)
    info <- format(late, digits = 17)
    expect_identical(reallocateTime(obs, 0, 1, by = "id"), model_series(obs, 0, 1, "id"),
                     info = info)
    expect_identical(regrid(obs, 1, endTime = 0, by = "id", late = "last")$item2d, c(2L, 4L), info = info)
  }
  obs <- data.frame(id = c(1, 1, 2), time = c(0, sentinel, 0), item2d = 1:3)
  expect_identical(regrid(obs, 1, endTime = 0, by = "id", late = "last")$item2d, c(1L, 3L))
})

test_that("series whose places would pass the sentinel are placed in groups below it", {
  s <- single(1e35)
  # Times on the starts add exactly to their places, so that the series go in one call.
  obs <- data.frame(id = rep(1:20, each = 3), time = rep(c(0, 2 * s, 5 * s), 20),
                    item2d = seq_len(60))
  expect_identical(reallocateTime(obs, 1e36, 1e35, by = "id"),
                   model_series(obs, 1e36, 1e35, "id"))
  expect_identical(regrid(obs, 1e35, endTime = 1e36, by = "id")$item2d,
                   regrid_each(obs, "item2d", 1e35, endTime = 1e36))
  # Starts that single precision rounds: slots placed a power of 2 apart.
  starts <- model_grid(6e36, 1e36)
  obs <- data.frame(id = c(1, 2, 2), time = starts[c(3, 2, 6)], item2d = 1:3)
  expect_identical(regrid(obs, 1e36, by = "id", endTime = 6e36)$item2d,
                   regrid_each(obs, "item2d", 1e36, endTime = 6e36))
  # So many series that their grid alone would pass the largest single.
  obs <- data.frame(id = 1:400, time = 0, item2d = 1L)
  expect_identical(reallocateTime(obs, 1e36, 1e35, by = "id"),
                   model_series(obs, 1e36, 1e35, "id"))
})

test_that("a step of NaN or NA gives many series their one slot each", {
  obs <- data.frame(id = c(1, 2, 2), time = c(0, 5, 1), item2d = 1:3)
  for (step in list(NaN, NA_real_)) {
    expect_identical(reallocateTime(obs, 0, step, by = "id"), model_series(obs, 0, step, "id"))
    expect_identical(regrid(obs, step, endTime = 0, by = "id", late = "last")$item2d, c(1L, 2L))
    # That slot has no end to be before: late = "drop" leaves every reading out.
    for (by in list(NULL, "id")) {
      expect_warning(got <- regrid(obs, step, endTime = 0, by = by, late = "drop"),
                     "No reading lands")
      expect_identical(got$item2d, rep(NA_integer_, length(by) + 1L))
    }
  }
})

test_that("winning rows past 2^24 are read back from their two digits", {
  positions <- rowDigits(70000L, 70000)
  expect_named(positions, c("item2d", "meta"))
  expect_identical(positions$item2d * 4096L + positions$meta + 1L, seq_len(70000))
  rows <- as.integer(2^24) - 10L + seq_len(70000)
  digits <- list(item2d = (rows - 1L) %/% 4096L, meta = (rows - 1L) %% 4096L)
  times <- seq_along(rows) - 0.5
  expect_identical(rowsWinning(times, digits, length(rows) - 1, 1, length(rows)),
                   rows)
  times[2] <- NA
  expect_identical(rowsWinning(times, digits, length(rows) - 1, 1, length(rows))[1:3],
                   c(rows[1], NA, rows[3]))
})

test_that("a reading a hair before a slot start stays in its slot where series are placed together", {
  for (step in c(1, 60, 3600, 86400)) {
    starts <- step * 1:3
    obs <- data.frame(site = rep(c("a", "b"), each = 4),
                      time = c(0, starts, starts * (1 - 2^-52), 0), v = 1:8)
    got <- regrid(obs, step, by = "site", stamp = "seen", count = "n")
    alone <- lapply(c("a", "b"), function(site) {
      regrid(obs[obs$site == site, ], step, endTime = 3 * step, values = "v",
             stamp = "seen", count = "n")
    })
    info <- sprintf("step %g", step)
    expect_identical(got$v, c(alone[[1]]$v, alone[[2]]$v), info = info)
    expect_identical(got$seen, c(alone[[1]]$seen, alone[[2]]$seen), info = info)
    expect_identical(got$n, c(alone[[1]]$n, alone[[2]]$n), info = info)
    expect_identical(got$n[got$site == "b"], c(2L, 1L, 1L, 0L), info = info)
  }
})

test_that("an as.character() of the user's leaves typed winners alone and writes each series' texts", {
  obs <- data.frame(id = c(1, 1, 2, 2, 2), t = c(0.5, 1.5, 0.2, 1.7, 0.3),
                    v = c(100, 170, 200, 250, 300))
  typed <- regrid(obs, 1, by = "id", time = "t")
  local_global(as.character = function(x, ...) paste0(base::as.character(x), "/", length(x)))
  expect_identical(regrid(obs, 1, by = "id", time = "t"), typed)
  # Its texts are those it makes of each series' rows, as a call per series would.
  texts <- reallocateTime(obs, 1, 1, by = "id", time = "t", value = "v")
  expect_identical(texts$val, c("100/2", "170/2", "300/3", "250/3"))
})

test_that("series of coarse times are placed as alone, within 2^53 of their unit and past it", {
  # Stamps a unit of 2^-22 apart from 2^30 on: slots of 2^30 seconds in all place two
  # series below 2^31, exact by their unit; a third places past it, where sums of odd
  # units round, and the sums are checked one by one.
  origin <- 2^30
  unit <- 2^-22
  for (count in 2:3) {
    obs <- data.frame(id = rep(seq_len(count), each = 4),
                      time = origin + c(0, 1, 1 + unit, 2^29 + 3 * unit), v = seq_len(4 * count))
    for (step in c(2^29, 2^24)) {
      end <- 2^30 - step
      info <- sprintf("%d series, step %g", count, step)
      for (late in c("drop", "last")) {
        got <- regrid(obs, step, endTime = end, by = "id", origin = origin, late = late)
        expect_identical(got$v, regrid_each(obs, "v", step, endTime = end, origin = origin,
                                            late = late), info = info)
      }
      texts <- reallocateTime(obs, end, step, by = "id", value = "v", origin = origin)$val
      alone <- lapply(split(obs, obs$id), function(rows) {
        reallocateTime(rows[-1L], end, step, value = "v", origin = origin)$val
      })
      expect_identical(texts, unlist(alone, use.names = FALSE), info = info)
    }
  }
})

test_that("times of a slot that their places on a step of 0.1 round together are told apart", {
  start <- 3 * 0.1
  near <- start + c(1, 3, 3, 2) * 1e-16
  obs <- data.frame(id = c(1, 1, 2, 2, 2, 2), time = c(0.05, 0.31, near), v = 1:6)
  for (late in c("drop", "last")) {
    got <- regrid(obs, 0.1, endTime = 10, by = "id", late = late)$v
    expect_identical(got, regrid_each(obs, "v", 0.1, endTime = 10, late = late), info = late)
    # The latest time wins, the first of the rows that hold it.
    expect_identical(got[length(got) / 2 + 4L], 4L, info = late)
  }
})
