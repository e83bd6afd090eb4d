# Random frames against the R model in helper-model.R.

# Distance to the next single above x, for finite x > 0.
single_ulp <- function(x) 2^(floor(log2(x)) - 23)

# Times on, and a hair either side of, each slot start, in double and in single terms:
# a quarter single step below a start rounds up to it but belongs to the slot before.
near_starts <- function(starts) {
  inner <- starts[starts > 0 & is.finite(starts)]
  c(starts, 1e-300, -1e-300,
    inner * (1 - 2^-52), inner * (1 + 2^-52),
    inner - single_ulp(inner) / 4, inner + single_ulp(inner) / 4,
    inner - single_ulp(inner) / 2)
}

random_column <- function(n) {
  switch(sample(c("character", "double", "integer", "factor", "logical"), 1),
    character = sample(c(letters[1:6], "NA", NA), n, replace = TRUE),
    double = sample(c(round(runif(6, -100, 100), 2), 1e-20, NA), n, replace = TRUE),
    integer = sample(c(-3:8, NA), n, replace = TRUE),
    factor = factor(sample(c("lo", "mid", "hi", NA), n, replace = TRUE)),
    logical = sample(c(TRUE, FALSE, NA), n, replace = TRUE))
}

random_case <- function() {
  step <- sample(list(0.1, 0.25, 0.5, 1, 1 / 3, 0.2, 0.7, 3, 1e-3, 2^-10, 1e5,
                      runif(1, 0.01, 5), NaN, Inf, 0, -1), 1)[[1]]
  slots <- sample(c(-3, 0, 1, 2, 5, 20, 100, 300), 1)
  endTime <- if (runif(1) < 0.1) {
    sample(c(NaN, -1, -0, 0), 1)
  } else {
    unit <- if (is.finite(step) && step > 0) step else 1
    unit * slots + sample(c(0, 0, 1e-7, -1e-7, runif(1) * unit), 1)
  }
  starts <- tryCatch(model_grid(endTime, step), error = function(e) numeric())
  top <- if (length(starts)) max(starts) * 1.3 + 1 else 10
  pool <- c(near_starts(starts), runif(8, -1, top), NA, NaN, -0, 0, Inf, -Inf, -1,
            1e30, 1e37, sentinel, sentinel * (1 - 2^-52))
  n <- sample(0:40, 1)
  time <- sample(pool, n, replace = TRUE)
  if (runif(1) < 0.1) time <- suppressWarnings(as.integer(pmax(pmin(round(time), 1e6), -5)))
  columns <- list(time = time, item2d = random_column(n))
  if (runif(1) < 0.5) columns$meta <- random_column(n)
  if (runif(1) < 0.2) columns$other <- seq_len(n)
  list(obs = do.call(frame_of, columns[sample(names(columns))]), end = endTime, step = step)
}

test_that("random frames re-grid as the model does", {
  set.seed(20240605)
  for (i in 1:400) {
    k <- random_case()
    expected <- tryCatch(model_regrid(k$obs, k$end, k$step), error = conditionMessage)
    got <- tryCatch(reallocateTime(k$obs, k$end, k$step), error = function(e) {
      if (grepl("`endTime`", conditionMessage(e))) "grid never ends" else conditionMessage(e)
    })
    expect_identical(got, expected, info = sprintf("case %d: end %.17g step %.17g", i, k$end,
                                                   k$step))
  }
})
