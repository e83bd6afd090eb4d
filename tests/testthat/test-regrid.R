test_that("regrid() keeps the slots and readings reallocateTime() keeps, typed", {
  set.seed(3)
  for (i in 1:200) {
    n <- sample(0:30, 1)
    obs <- data.frame(id = sample(c("a", "b", "c"), n, TRUE),
                      time = round(runif(n, -1, 12), sample(0:2, 1)),
                      x = round(rnorm(n), 3), stringsAsFactors = FALSE)
    obs$time[sample(n, n %/% 8)] <- NA
    end <- sample(c(5, 9.5, 10), 1)
    step <- sample(c(0.5, 1, 0.7, 0.1), 1)
    by <- if (runif(1) < 0.5) "id"
    texts <- reallocateTime(obs, end, step, by = by, value = "x", meta = NULL)
    typed <- regrid(obs, step, end, by = by, values = "x")
    info <- sprintf("case %d: %d rows, endTime %g, step %g, by %s", i, n, end, step,
                    deparse(by))
    read <- as.character(typed$x)
    read[is.na(read)] <- "NA"
    expect_identical(typed$time, texts$time, info = info)
    expect_identical(read, texts$val, info = info)
    if (!is.null(by)) expect_identical(typed$id, texts$id, info = info)
  }
})
