# The slot starts, and the slot that a time falls into.

grid_of <- function(endTime, step) reallocateTime(obs_frame(), endTime, step)$time

test_that("slot starts advance by rounded single sums while the exact sum stays in", {
  cases <- list(
    list(end = -1, step = 1, starts = numeric()),
    list(end = NaN, step = 1, starts = numeric()),
    list(end = -1, step = 0, starts = numeric()),
    list(end = NaN, step = -1, starts = numeric()),
    list(end = -0, step = 1, starts = 0),
    list(end = 0, step = 1, starts = 0),
    list(end = 1, step = 0.25, starts = c(0, 0.25, 0.5, 0.75, 1)),
    # The sixth sum is 1.0000000149..., above 1 although it rounds to 1.
    list(end = 1, step = 0.2, starts = single(c(0, 0.2, 0.4, 0.6, 0.8))),
    list(end = 1, step = 1 / 3, starts = single(c(0, 0.33333334, 0.6666667))),
    list(end = 2, step = 0.5, starts = c(0, 0.5, 1, 1.5, 2)),
    list(end = 5, step = NaN, starts = 0),
    list(end = 3, step = Inf, starts = 0),
    list(end = Inf, step = NaN, starts = 0))
  for (k in cases) {
    got <- grid_of(k$end, k$step)
    expect_identical(got, k$starts, info = sprintf("end %g step %g", k$end, k$step))
    expect_true(length(got) == 0 || 1 / got[1] == Inf, info = "the first start is +0")
  }
})

test_that("a step of 0.1 accumulates its rounding: 20 slots up to 2, not 21", {
  got <- grid_of(2, 0.1)
  expect_length(got, 20)
  expect_identical(head(got, 8), single(c(0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.70000005)))
  expect_identical(tail(got, 3), single(c(1.7000003, 1.8000003, 1.9000003)))
  expect_identical(got[2], 0.100000001490116119384765625)
  expect_identical(format(got[2]), "0.1")
})

test_that("a step of 1 reaches 2^24, where single precision stops counting", {
  for (end in c(2^24, 2^24 + 1)) {
    got <- grid_of(end, 1)
    expect_identical(got, as.double(0:2^24), info = format(end, digits = 10))
  }
})

test_that("a grid that never ends is an error naming step, endTime and the last start", {
  cases <- list(
    list(end = 2^24 + 2, step = 1, start = "16777216"),
    list(end = Inf, step = 1, start = "16777216"),
    list(end = 1, step = 2^-30, start = "0.015625"),
    list(end = 1, step = 0, start = "0"),
    list(end = -0, step = 0, start = "0"),
    list(end = 1, step = -1, start = "0"))
  for (k in cases) {
    info <- sprintf("end %g step %g", k$end, k$step)
    e <- failure(grid_of(k$end, k$step))
    expect_s3_class(e, "error")
    msg <- conditionMessage(e)
    expect_match(msg, "`step`", fixed = TRUE, info = info)
    expect_match(msg, "`endTime`", fixed = TRUE, info = info)
    expect_match(msg, paste0("\\b", k$start, "\\b"), info = info)
  }
  expect_match(conditionMessage(failure(grid_of(Inf, 1))), "`endTime` = Inf:", fixed = TRUE)
})

test_that("missing columns are reported before a grid that never ends", {
  cases <- list(
    list(obs = data.frame(time = 1), end = 1, step = 0, index = "item2d"),
    list(obs = data.frame(time = 1), end = 1, step = -1, index = "item2d"),
    list(obs = data.frame(time = 1), end = Inf, step = 1, index = "item2d"),
    list(obs = data.frame(item2d = "a"), end = 2^24 + 2, step = 1, index = "time"))
  for (k in cases) {
    expect_error(reallocateTime(k$obs, k$end, k$step),
                 sprintf("[index='%s']", k$index), fixed = TRUE,
                 class = "Rcpp::index_out_of_bounds")
  }
})

test_that("a time falls into the slot whose start is the largest not above it", {
  # Slots start at 0, 0.5, 1, 1.5, 2; the last one runs up to the sentinel.
  cases <- list(
    list(time = 0, slot = 1), list(time = -0, slot = 1), list(time = 0.25, slot = 1),
    list(time = 0.5, slot = 2), list(time = 0.5 - 1e-12, slot = 1),
    # Rounds up to 0.5 in single precision, but lies below it.
    list(time = 0.5 - 2^-27, slot = 1),
    list(time = 2, slot = 5), list(time = 7, slot = 5), list(time = 1e30, slot = 5),
    list(time = 9.9e36, slot = 5), list(time = sentinel * (1 - 2^-52), slot = 5),
    list(time = sentinel, slot = NA), list(time = 1e37, slot = NA),
    list(time = Inf, slot = NA), list(time = -0.5, slot = NA), list(time = -Inf, slot = NA),
    list(time = NA, slot = NA), list(time = NaN, slot = NA))
  for (k in cases) {
    got <- reallocateTime(obs_frame(k$time, "x"), 2, 0.5)$val
    expect_identical(got, slot_texts(5, k$slot, "x"), info = format(k$time, digits = 17))
  }
  # Slot bounds are the accumulated single starts: 1.9 lies below 1.9000003.
  expect_identical(reallocateTime(obs_frame(1.9, "x"), 2, 0.1)$val, slot_texts(20, 19, "x"))
})

test_that("starts past the sentinel take no times; the first slot ends at it", {
  got <- reallocateTime(obs_frame(c(5, 1.5e37, 2e38, 9.9e36, sentinel, Inf),
                                  c("a", "b", "c", "d", "e", "f")), 3e38, 1e37)
  expect_identical(got$time, model_grid(3e38, 1e37))
  expect_identical(got$val, slot_texts(31, 1, "d"))
})

test_that("a slot that straddles the sentinel takes only the times below it", {
  # Starts 0, 2.6e36, 5.2e36, 7.8e36, 1.04e37: the slot at 7.8e36 reaches past the
  # sentinel, so 1.01e37 takes no slot, whether it comes after 8e36 or before it.
  for (order in list(1:2, 2:1)) {
    obs <- obs_frame(c(8e36, 1.01e37)[order], c("a", "b")[order])
    expect_identical(reallocateTime(obs, 1.05e37, 2.6e36)$val, c("NA", "NA", "NA", "a", "NA"))
  }
})

test_that("starts that lie unevenly within a binade are matched exactly", {
  # Rounding this step is a tie in [16, 32), and ties go to even, so the starts there are
  # not all one distance apart; times on and a hair around each start, sorted and shuffled.
  step <- 4095 / 2^20
  starts <- model_grid(40, step)
  inner <- starts[starts >= 16 & starts < 32]
  times <- c(inner, inner * (1 - 2^-52), inner * (1 + 2^-52), (inner[-1] + head(inner, -1)) / 2)
  set.seed(3)
  for (time in list(sort(times), sample(times))) {
    obs <- obs_frame(time, sprintf("%.17g", time))
    expect_identical(reallocateTime(obs, 40, step), model_regrid(obs, 40, step))
  }
})

test_that("grids of the smallest singles place times as the model does", {
  # Below 2^-126 singles are evenly spaced but their doubles are not; the grids of the
  # larger steps run on past 2^-126 into the normal binades.
  tiny <- 2^-149
  set.seed(5)
  for (step in c(tiny, 3 * tiny, 2^-130, 2^-127, 2^-126)) {
    end <- 40 * step
    starts <- model_grid(end, step)
    inner <- starts[starts > 0]
    # One family of times per frame, so that each slot shows where its time went.
    families <- list(on = starts, below = c(tiny * (1 - 2^-52), inner * (1 - 2^-52)),
                     above = inner * (1 + 2^-52), `quarter below` = inner - tiny / 4,
                     `quarter above` = inner + tiny / 4)
    families$shuffled <- sample(unlist(families))
    for (family in names(families)) {
      times <- families[[family]]
      obs <- obs_frame(times, sprintf("%a", times))
      expect_identical(reallocateTime(obs, end, step), model_regrid(obs, end, step),
                       info = sprintf("step %a, times %s", step, family))
    }
  }
})

test_that("a grid met again, or in R code that a call runs, places as a new one", {
  set.seed(11)
  obs <- obs_frame(runif(300, 0, 12), sample(letters, 300, TRUE),
                   meta = sample(LETTERS, 300, TRUE))
  grids <- list(c(10, 0.1), c(12, 0.5), c(10, 0.1), c(10, 0.1), c(-1, 1), c(10, 0.1),
                c(3, 0.25))
  expected <- lapply(grids, function(g) model_regrid(obs, g[1], g[2]))
  for (i in seq_along(grids)) {
    g <- grids[[i]]
    expect_identical(reallocateTime(obs, g[1], g[2]), expected[[i]], info = toString(g))
  }
  # Slot counts on both sides of the largest grid kept between calls.
  for (k in list(list(end = 65535, at = c(1, 4, 65536), val = c("a", "d", "c")),
                 list(end = 65536, at = c(1, 4, 65536, 65537), val = c("a", "d", "b", "c")))) {
    got <- reallocateTime(obs_frame(c(0.5, 65535.5, 7e4, 3), c("a", "b", "c", "d")), k$end, 1)
    expect_identical(got$time, as.double(0:k$end))
    expect_identical(got$val, slot_texts(k$end + 1, k$at, k$val), info = k$end)
    expect_identical(reallocateTime(obs, 10, 0.1), expected[[1]], info = k$end)
  }
  # The user's as.data.frame re-grids while the call that runs it still holds its grid.
  for (inner in list(c(3, 0.25), c(10, 0.1), c(0, 1))) {
    nested <- NULL
    outer <- local({
      local_global(as.data.frame = function(x, ...) {
        if (is.null(nested)) {
          nested <<- FALSE
          nested <<- reallocateTime(obs, inner[1], inner[2])
        }
        base::as.data.frame(x, ...)
      })
      reallocateTime(obs, 10, 0.1)
    })
    expect_identical(outer, expected[[1]], info = toString(inner))
    expect_identical(nested, model_regrid(obs, inner[1], inner[2]), info = toString(inner))
    expect_identical(reallocateTime(obs, inner[1], inner[2]), nested, info = toString(inner))
  }
})

test_that("a kept grid is let go once another takes its place; large grids are never kept", {
  obs <- obs_frame(c(0.5, 3.5), c("a", "b"))
  alternate <- function(times) {
    for (i in seq_len(times)) for (end in c(999, 1999)) reallocateTime(obs, end, 1)
  }
  alternate(5)
  before <- gc()[, "used"]
  alternate(100)
  grown <- gc()[, "used"] - before
  expect_lt(grown[["Vcells"]], 20000)
  before <- gc()[, "used"]
  reallocateTime(obs, 2e5, 1)
  grown <- gc()[, "used"] - before
  expect_lt(grown[["Vcells"]], 20000)
})

test_that("a grid over the readings' own range takes no time past its last slot", {
  # From 9.99999993e36 up a time is not the latest reading, though the routine places it
  # up to the sentinel: it lies in a slot that the grid of the latest reading cuts away,
  # for many series on one grid as for one alone.
  obs <- data.frame(id = c(1, 1, 2), time = c(0.5, 9.999999933e36, 0.5), v = 1:3)
  expect_identical(regrid(obs, 1, by = "id")$v, c(1L, 3L))
  expect_identical(regrid(obs[1:2, ], 1)$v, 1L)
  obs$time[2] <- 1.5
  expect_identical(regrid(obs, 1, by = "id")$v, c(1L, 2L, 3L, NA))
})

test_that("more than 2^24 slots of a fixed step is an error naming the step and the end", {
  obs <- data.frame(time = c(0, 5), v = 1:2)
  cases <- list(
    list(quote(regrid(obs, 1e-7)), c("`step` = 1e-07", "2^24 slots", "latest reading, 5")),
    list(quote(regrid(obs, 1, endTime = 2^24 + 1)), c("`step` = 1", "`endTime` = 16777217")),
    # Counts past 2^53 steps, where a count and the next are one double.
    list(quote(regrid(obs, 1, endTime = 1e17)), c("`step` = 1", "`endTime` = 1e+17")),
    list(quote(regrid(data.frame(time = c(0, 1e17), v = 1:2), 1)),
         c("`step` = 1", "latest reading, 1e+17")),
    list(quote(regrid(obs, 1e-10, endTime = 1e7)), c("`step` = 1e-10", "`endTime` = 1e+07")))
  for (k in cases) {
    e <- failure(eval(k[[1]]))
    expect_mentions(e, k[[2]], info = deparse1(k[[1]]))
  }
  expect_identical(nrow(regrid(obs, 1, endTime = 2^24 - 1)), 16777216L)
})

test_that("a reading at a slot start the time column shows lies in that slot", {
  # Start k shows as origin + k * step; a step such as 0.1 rounds that sum, up or down.
  eight <- as.POSIXct("2026-01-01 08:00", tz = "Europe/Berlin")
  cases <- list(
    list(origin = eight, step = 0.1), list(origin = eight, step = 0.7),
    list(origin = eight, step = 1 / 3), list(origin = eight, step = 0.001),
    list(origin = 1e6, step = 0.1), list(origin = 1e6, step = 0.3))
  for (k in cases) {
    ticks <- seq(k$origin, by = k$step, length.out = 300)
    obs <- data.frame(site = rep(c("a", "b"), 150), time = ticks, v = 1:300)
    for (by in list(NULL, "site")) {
      info <- sprintf("%s by %g, by %s", format(k$origin), k$step, toString(by))
      got <- regrid(obs, k$step, by = by, origin = k$origin, count = "n")
      shown <- !is.na(got$v)
      expect_identical(got$time[shown], ticks[got$v[shown]], info = info)
      expect_identical(got$n, as.integer(shown), info = info)
    }
    expect_identical(regrid(obs, k$step, origin = k$origin)$time, ticks)
  }
})

test_that("the time column's unit vouches for exact places below 2^53 units, and no further", {
  plan <- list(time = 0, axis = list(origin = 2^30), range = c(2^30, 2^31 - 2^-22))
  unit <- timeUnit(plan)
  expect_identical(unit$size, 2^-22)
  # Places below 2^31 hold every multiple of 2^-22: count times width up to it, not past.
  expect_true(exactByUnit(unit, 2^20, 2^11))
  expect_false(exactByUnit(unit, 2^20, 2^11 + 1))
  expect_false(exactByUnit(unit, 2^20 + 2^-23, 1))
  expect_true(exactByUnit(unit, 1, 4, starts = c(0, 2^-22)))
  expect_false(exactByUnit(unit, 1, 4, starts = c(0, 2^-23)))
  expect_false(exactByUnit(NULL, 1, 1))
  none <- list(
    `an origin finer than the unit` = list(axis = list(origin = 1 + 2^-30),
                                           range = c(2^30, 2^31)),
    `a range that reaches 0` = list(axis = list(), range = c(-1, 1)),
    `times past 2^53 units of the origin` = list(axis = list(origin = -2^31),
                                                 range = c(2^30, 2^31)),
    `no reading` = list(axis = list(), range = c(Inf, -Inf)),
    `a calendar` = list(axis = list(calendar = list()), range = c(1, 2)))
  for (name in names(none)) {
    expect_null(timeUnit(c(list(time = 0), none[[name]])), label = name)
  }
  # A range below 0 keeps its largest time farthest from it.
  expect_identical(timeUnit(list(time = 0, axis = list(), range = c(-3, -2)))$size, 2^-51)
  # The range is read off the times where the call has none, unless there is no origin.
  times <- c(2^30 + 2^-22, 2^31 - 1)
  expect_identical(timeUnit(list(time = times, axis = list(origin = 2^30)))$size, 2^-22)
  expect_null(timeUnit(list(time = times, axis = list())))
})

test_that("a step finer than the time column's spacing keeps every start at or before the end", {
  # Near 2024 a POSIXct is a multiple of 2^-22 s: starts of 30 ns round several at once
  # to the same time, up to `endTime` and past it.
  origin <- as.POSIXct("2024-01-01", tz = "UTC")
  obs <- data.frame(id = rep(1:3, 7), time = origin + (0:20) * 2^-22, v = 1:21)
  ends <- c(2.6e-7, 4.5e-7, 1.01e-6, 3.33e-6)
  for (end in ends) {
    shown <- as.double(origin + end) - as.double(origin)
    for (late in c("drop", "last")) {
      info <- sprintf("end %g, late %s", end, late)
      got <- regrid(obs, 3e-8, endTime = origin + end, by = "id", origin = origin, late = late)
      expect_identical(got$v, model_typed(obs, 3e-8, endTime = shown, by = "id", values = "v",
                                          origin = origin, late = late)$v, info = info)
    }
    # Each reading up to the end keeps a slot, the one at the end the last.
    kept <- regrid(obs, 3e-8, endTime = origin + end, by = "id", origin = origin)$v
    expect_setequal(kept[!is.na(kept)], obs$v[obs$time <= origin + end])
  }
  # Starts rounded to the end without limit are refused as any grid past 2^24 slots is.
  expect_mentions(failure(regrid(obs, 1e-15, endTime = origin, origin = origin)), "2^24 slots")
})
