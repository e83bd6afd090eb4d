# Which slot a time falls into, and which row each slot shows.

# The val column for a grid of `slots` with `text` in slot `at` (none when NA).
slot_texts <- function(slots, at, text) {
  texts <- rep("NA", slots)
  texts[at[!is.na(at)]] <- text
  texts
}

test_that("the worked example: the last time per slot, later rows at equal times lose", {
  obs <- data.frame(time = c(1.2, 0.1, 1.4, -0.5, NA, 7, 1.4),
                    item2d = c("b", "a", "c", "p", "r", "d", "e"),
                    meta = c("x", "w", "y", "q", "q", "z", "v"))
  expect_identical(reallocateTime(obs, 2, 0.5),
                   data.frame(time = c(0, 0.5, 1, 1.5, 2),
                              val = c("a", "NA", "c", "NA", "d"),
                              meta = c("w", "NA", "y", "NA", "z")))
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

test_that("times that place nowhere leave the others untouched", {
  obs <- obs_frame(c(NA, 1, NaN, -3, 1.2, Inf, NA), c("n", "a", "n", "m", "b", "i", "n"))
  expect_identical(reallocateTime(obs, 2, 0.5)$val, slot_texts(5, 3, "b"))
  expect_identical(reallocateTime(obs_frame(c(NA, NaN), c("n", "n")), 1, 1)$val, c("NA", "NA"))
  expect_identical(reallocateTime(obs_frame(1, "a", meta = "m"), -1, 1),
                   data.frame(time = numeric(), val = character(), meta = character()))
})

test_that("starts past the sentinel take no times; the first slot ends at it", {
  got <- reallocateTime(obs_frame(c(5, 1.5e37, 2e38, 9.9e36, sentinel, Inf),
                                  c("a", "b", "c", "d", "e", "f")), 3e38, 1e37)
  expect_identical(got$time, model_grid(3e38, 1e37))
  expect_identical(got$val, slot_texts(31, 1, "d"))
})

test_that("the latest of millisecond samples wins, in any row order", {
  k <- 0:9
  times <- 1e5 + 0.001 * k
  for (order in list(k + 1, rev(k + 1), c(3, 10, 1, 7, 2, 9, 4, 8, 5, 6))) {
    obs <- obs_frame(times[order], paste0("v", k[order]), meta = paste0("m", k[order]))
    got <- reallocateTime(obs, 1e5 + 1, 1)
    expect_identical(got$val[100001], "v9", info = toString(order))
    expect_identical(got$meta[100001], "m9", info = toString(order))
    expect_identical(sum(got$val != "NA"), 1L)
  }
})

test_that("each value shows in the slot its own time falls into", {
  # 0.99999999 rounds to 1 in single precision but falls into the slot at 0.5.
  for (obs in list(obs_frame(c(1, 0.99999999), c("p", "q")),
                   obs_frame(c(0.99999999, 1), c("q", "p")))) {
    expect_identical(reallocateTime(obs, 2, 0.5)$val, c("NA", "q", "p", "NA", "NA"))
  }
})

test_that("among exactly equal times the first row wins", {
  cases <- list(
    list(time = c(5, 5), win = "r1"),
    list(time = c(0, -0), win = "r1"),
    list(time = c(-0, 0), win = "r1"),
    list(time = c(1, 1.2, 1.2), win = "r2"),
    list(time = c(1.2, 1, 1.2), win = "r1"),
    list(time = c(1, 1 + 2^-40, 1), win = "r2"))
  for (k in cases) {
    rows <- paste0("r", seq_along(k$time))
    got <- reallocateTime(obs_frame(k$time, rows, meta = rows), 7, 7)
    expect_identical(got$val[1], k$win, info = toString(k$time))
    expect_identical(got$meta[1], k$win, info = toString(k$time))
  }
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
  for (inner in list(c(3, 0.25), c(10, 0.1))) {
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
