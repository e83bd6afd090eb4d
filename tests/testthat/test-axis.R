# The time column's axis and range, read through the column's own methods.

test_that("a classed time column's range is read through its own min() and max()", {
  # A class whose summaries refuse missing values unless told to leave them out.
  local_global(
    Summary.strictTime = function(..., na.rm = FALSE) {
      x <- unclass(..1)
      if (!na.rm && anyNA(x)) stop("strictTime: a missing time needs na.rm = TRUE")
      do.call(.Generic, list(x, na.rm = na.rm))
    },
    `[.strictTime` = function(x, i) structure(unclass(x)[i], class = "strictTime"))
  time <- structure(c(3.5, NA, 0.5, 7.25), class = "strictTime")
  obs <- data.frame(id = c("a", "b", "a", "b"), v = 1:4)
  obs$time <- time
  plain <- transform(obs, time = unclass(time))
  for (by in list(NULL, "id")) {
    got <- regrid(obs, 1, by = by)
    want <- regrid(plain, 1, by = by)
    expect_identical(as.double(got$time), want$time, info = toString(by))
    expect_identical(got$v, want$v, info = toString(by))
  }
  # The warning that no reading lands gives the readings' range.
  expect_warning(regrid(obs, 1, endTime = 2, origin = 10), "span 0.5 to 7.25", fixed = TRUE)
})
