one <- obs_frame(1, "a")

test_that("endTime and step become single-precision numbers", {
  cases <- list(
    list(end = TRUE, step = 1, starts = c(0, 1)),
    list(end = 10L, step = 1, starts = 0:10),
    list(end = 2, step = TRUE, starts = 0:2),
    list(end = 2 + 0i, step = 1, starts = 0:2),
    list(end = as.raw(2), step = 1, starts = 0:2),
    list(end = factor("b", levels = c("a", "b")), step = 1, starts = 0:2),
    list(end = as.Date("1970-01-04"), step = 1, starts = 0:3),
    list(end = NA, step = 1, starts = numeric()),
    list(end = NA_real_, step = 1, starts = numeric()),
    list(end = -1e39, step = 1, starts = numeric()),
    list(end = 2, step = NA, starts = 0),
    list(end = 3, step = 1e39, starts = 0),
    # 0.1 and 0.05 are rounded: twice 0.05 in single is exactly single 0.1. The starts
    # are written in hex (0x1.99999ap-5 is 0.0500000007450580596923828125), which R
    # reads exactly even where long double is not wider than double, as under valgrind.
    list(end = 0.1, step = 0.05, starts = c(0, 0x1.99999ap-5, 0x1.99999ap-4)),
    list(end = 0.2, step = 0.1, starts = c(0, 0x1.99999ap-4, 0x1.99999ap-3)))
  for (k in cases) {
    got <- reallocateTime(one, k$end, k$step)
    expect_identical(got$time, as.double(k$starts),
                     info = paste(format(k$end), format(k$step)))
  }
})

test_that("an endTime beyond the single range is infinite, not the largest single", {
  expect_identical(reallocateTime(one, 3.4e38, 1e38)$time, single(c(0, 1e38, 2e38, 3e38)))
  expect_error(reallocateTime(one, 1e39, 1e38), "endTime")
})

test_that("endTime and step must be one number", {
  msg_extent <- function(n) sprintf("Expecting a single value: [extent=%d].", n)
  msg_type <- function(type) {
    sprintf("Not compatible with requested type: [type=%s; target=double].", type)
  }
  cases <- list(
    list(bad = NULL, msg = msg_extent(0)),
    list(bad = numeric(), msg = msg_extent(0)),
    list(bad = c(1, 2), msg = msg_extent(2)),
    list(bad = c("a", "b", "c"), msg = msg_extent(3)),
    list(bad = "1", msg = msg_type("character")),
    list(bad = list(1), msg = msg_type("list")))
  for (k in cases) {
    expect_error(reallocateTime(one, k$bad, 1), k$msg, fixed = TRUE, info = "endTime")
    expect_error(reallocateTime(one, 1, k$bad), k$msg, fixed = TRUE, info = "step")
  }
})

test_that("endTime is converted first, then step, then the observation frame", {
  listed <- 0
  local_global(as.list.trap = function(x, ...) {
    listed <<- listed + 1
    list(time = 1, item2d = "a")
  })
  trap <- structure(1, class = "trap")
  cases <- list(
    list(end = c(1, 2), step = NULL, msg = "[extent=2]"),
    list(end = "a", step = c(1, 2), msg = "[type=character; target=double]"),
    list(end = 1, step = NULL, msg = "[extent=0]"),
    list(end = 1, step = "a", msg = "[type=character; target=double]"))
  for (k in cases) {
    expect_error(reallocateTime(trap, k$end, k$step), k$msg, fixed = TRUE)
  }
  expect_identical(listed, 0)
  # A bad step is reported before a frame that lacks its columns.
  expect_error(reallocateTime(data.frame(x = 1), 1, NULL), "[extent=0]", fixed = TRUE)
  expect_identical(reallocateTime(trap, 1, 1)$val, c("NA", "a"))
  expect_identical(listed, 1)
})

test_that("coercion warnings reach the caller and warnings as errors unwind cleanly", {
  expect_warning(got <- reallocateTime(one, 2, 1 + 1i), "imaginary")
  expect_identical(got$time, c(0, 1, 2))
  old <- options(warn = 2)
  on.exit(options(old))
  expect_error(reallocateTime(one, 2, 1 + 1i), "imaginary")
  options(old)
  expect_identical(suppressWarnings(reallocateTime(one, 2, 1 + 1i)), got)
})

test_that("only the three-argument call routine is registered", {
  info <- getNativeSymbolInfo("_plovra_reallocateTime_", "plovra")
  expect_identical(info$numParameters, 3L)
  expect_identical(.Call("_plovra_reallocateTime_", one, 1, 1, PACKAGE = "plovra"),
                   reallocateTime(one, 1, 1))
  # R checks the count against the registration when the routine is named by string.
  expect_error(.Call("_plovra_reallocateTime_", one, 1, PACKAGE = "plovra"),
               "Incorrect number of arguments \\(2\\)")
  expect_error(.Call("_plovra_reallocateTime_", one, 1, 1, 1, PACKAGE = "plovra"),
               "Incorrect number of arguments \\(4\\)")
  for (symbol in c("reallocateTime_", "R_init_plovra")) {
    expect_error(getNativeSymbolInfo(symbol, "plovra"), "no such symbol", info = symbol)
  }
  expect_false(is.loaded("reallocateTime_", PACKAGE = "plovra"))
})
