# The time column's axis and range, read through the column's own methods.

test_that("a classed time column's range is read through its own min() and max()", {
  # A difftime whose summaries refuse missing values unless told to leave them out.
  local_global(
    Summary.strictTime = function(..., na.rm = FALSE) {
      x <- unclass(..1)
      if (!na.rm && anyNA(x)) stop("strictTime: a missing time needs na.rm = TRUE")
      do.call(.Generic, list(as.vector(x), na.rm = na.rm))
    },
    `[.strictTime` = function(x, i) {
      structure(unclass(x)[i], units = "secs", class = c("strictTime", "difftime"))
    })
  time <- structure(c(3.5, NA, 0.5, 7.25), units = "secs", class = c("strictTime", "difftime"))
  obs <- data.frame(id = c("a", "b", "a", "b"), v = 1:4)
  obs$time <- time
  plain <- transform(obs, time = as.vector(unclass(time)))
  for (by in list(NULL, "id")) {
    got <- regrid(obs, 1, by = by)
    want <- regrid(plain, 1, by = by)
    expect_identical(as.double(got$time), want$time, info = toString(by))
    expect_identical(got$v, want$v, info = toString(by))
  }
  # The warning that no reading lands gives the readings' range.
  expect_warning(regrid(obs, 1, endTime = 2, origin = 10), "span 0.5 to 7.25", fixed = TRUE)
})

test_that("a logical time column is read as 1 and 0, with a warning that names it", {
  flags <- data.frame(id = c("a", "b", "a"), flag = c(TRUE, FALSE, TRUE), item2d = 1:3)
  numbers <- transform(flags, flag = as.double(flag))
  calls <- list(
    quote(reallocateTime(flags, 2, 1, time = "flag")),
    quote(reallocateTime(flags, 2, 1, by = "id", time = "flag")),
    quote(reallocateTime(flags, 2, 1, time = "flag", origin = 0)),
    quote(regrid(flags, 1, time = "flag")),
    quote(regrid(flags, 1, by = "id", time = "flag")))
  for (call in calls) {
    info <- deparse1(call)
    expect_warning(got <- eval(call), "`time` column `flag` is logical", info = info)
    expect_identical(got, eval(call, list(flags = numbers)), info = info)
  }
  # The call as given, whose time column is `time`; a column of NA alone holds no time.
  expect_warning(reallocateTime(data.frame(time = TRUE, item2d = 1), 2, 1),
                 "`time` column `time` is logical")
  expect_no_warning(reallocateTime(data.frame(time = c(NA, NA), item2d = 1:2), 2, 1))
})

test_that("a complex time column is read as its real part, as the routine reads it", {
  obs <- data.frame(id = c("a", "b", "a"), v = 1:3)
  obs$time <- complex(real = c(0.5, 1.5, 2.2), imaginary = c(0, 0, 1))
  real <- transform(obs, time = Re(time))
  for (by in list(NULL, "id")) {
    expect_warning(got <- regrid(obs, 1, by = by), "imaginary parts discarded")
    expect_identical(got, regrid(real, 1, by = by), info = toString(by))
  }
})

test_that("an integer time column gives its slot starts as doubles, as the routine does", {
  obs <- data.frame(id = c("a", "b", "a"), time = c(3L, 0L, 7L), v = 1:3)
  cases <- list(
    list(step = 2, time = c(0, 2, 4, 6)),
    list(step = 2, origin = 1L, time = c(1, 3, 5, 7)),
    list(step = 2, by = "id", time = rep(c(0, 2, 4, 6), 2)),
    list(step = 2.5, time = c(0, 2.5, 5)))
  for (k in cases) {
    got <- regrid(obs, k$step, by = k$by, origin = k$origin)
    expect_identical(got$time, k$time, info = paste(k$step, toString(k$by), toString(k$origin)))
  }
  expect_identical(reallocateTime(obs, 4, 2, value = "v")$time, c(0, 2, 4))
})
