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
                 sprintf("Index out of bounds: [index='%s'].", k$index), fixed = TRUE)
  }
})
