# Which row each slot shows: the one with the latest time in it, the first of equal times.

test_that("the worked example: the last time per slot, later rows at equal times lose", {
  obs <- data.frame(time = c(1.2, 0.1, 1.4, -0.5, NA, 7, 1.4),
                    item2d = c("b", "a", "c", "p", "r", "d", "e"),
                    meta = c("x", "w", "y", "q", "q", "z", "v"))
  expect_identical(reallocateTime(obs, 2, 0.5),
                   data.frame(time = c(0, 0.5, 1, 1.5, 2),
                              val = c("a", "NA", "c", "NA", "d"),
                              meta = c("w", "NA", "y", "NA", "z")))
})

test_that("times that place nowhere leave the others untouched", {
  obs <- obs_frame(c(NA, 1, NaN, -3, 1.2, Inf, NA), c("n", "a", "n", "m", "b", "i", "n"))
  expect_identical(reallocateTime(obs, 2, 0.5)$val, slot_texts(5, 3, "b"))
  expect_identical(reallocateTime(obs_frame(c(NA, NaN), c("n", "n")), 1, 1)$val, c("NA", "NA"))
  expect_identical(reallocateTime(obs_frame(1, "a", meta = "m"), -1, 1),
                   data.frame(time = numeric(), val = character(), meta = character()))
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
