# What reallocateTime() tells the user beyond the routine: date-time columns, matrices.

test_that("a date-time time column is read as its numbers, with one warning per call", {
  cases <- list(
    list(time = .Date(c(0.5, 2)), class = "Date", as = "days since 1970-01-01"),
    list(time = .POSIXct(c(0.5, 2), tz = "UTC"), class = "POSIXct",
         as = "seconds since 1970-01-01 00:00:00 UTC"),
    list(time = as.difftime(c(0.5, 2), units = "mins"), class = "difftime",
         as = "a number of mins"))
  for (k in cases) {
    frame <- data.frame(id = c("a", "b"), stamp = c(2, 0.5), item2d = c("x", "y"))
    frame$time <- k$time
    frame$stamp <- k$time
    calls <- list(
      quote(reallocateTime(frame, 3, 1)),
      quote(reallocateTime(frame, 3, 1, time = "stamp")),
      quote(reallocateTime(frame, 3, 1, by = "id", time = "stamp")))
    for (call in calls) {
      seen <- character()
      got <- withCallingHandlers(eval(call), warning = function(w) {
        seen <<- c(seen, conditionMessage(w))
        expect_identical(conditionCall(w), call)
        invokeRestart("muffleWarning")
      })
      column <- if (is.null(call$time)) "time" else "stamp"
      expect_identical(seen, sprintf(paste0(
        "`time` column `%s` is of class %s: read as %s; give `origin`, a start of your ",
        "own, to count from there (see demo(\"datetime\", package = \"plovra\"))."),
        column, k$class, k$as),
        info = deparse(call))
      plain <- eval(call, list(frame = transform(frame, time = unclass(time),
                                                 stamp = unclass(stamp))))
      expect_identical(got, plain, info = deparse(call))
    }
  }
  lt <- list(time = as.POSIXlt(.POSIXct(1, tz = "UTC")), item2d = "x")
  expect_warning(got <- reallocateTime(lt, 1, 1), "of class POSIXlt: read as seconds")
  expect_identical(got$val, c("NA", "x"))
})

test_that("other classes and the columns that do not play time give no warning", {
  frames <- list(
    data.frame(time = c(0.5, 2), item2d = .Date(1:2), meta = .POSIXct(1:2)),
    data.frame(time = I(c(1, 2)), item2d = 1:2),
    data.frame(t = c(1, 2), time = .Date(1:2), item2d = 1:2))
  for (frame in frames) {
    expect_no_warning(reallocateTime(frame, 3, 1, time = names(frame)[1]))
  }
})

test_that("a matrix is read as the data frame of its columns", {
  numbers <- cbind(time = c(0.5, 2.5, 1), item2d = c(10, 20, 30))
  expect_identical(reallocateTime(numbers, 3, 1),
                   reallocateTime(as.data.frame(numbers), 3, 1))
  texts <- cbind(time = c("1", "2"), item2d = c("a", "b"))
  expect_error(reallocateTime(texts, 3, 1), "[type=character; target=double]", fixed = TRUE)
  expect_identical(reallocateTime(numbers, 3, 1, time = "item2d", value = "time"),
                   reallocateTime(data.frame(time = numbers[, 2], item2d = numbers[, 1]), 3, 1))
  # The routine itself reads a matrix through as.list, which drops the column names.
  expect_error(.Call("_plovra_reallocateTime_", numbers, 3, 1, PACKAGE = "plovra"),
               "[index='time']", fixed = TRUE, class = "Rcpp::index_out_of_bounds")
})
