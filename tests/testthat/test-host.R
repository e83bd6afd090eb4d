# Errors that R itself raises inside the routine (a coercion warning that warn = 2 turns
# into an error, a failing method) must unwind the compiled code before they reach the
# caller; a jump over it would leave the routine's handles and scratch memory behind.

test_that("host errors inside the routine reach the caller and leave no memory behind", {
  old <- options(warn = 2)
  on.exit(options(old), add = TRUE)
  frame <- data.frame(time = c(0.5, 1.5, 2.5), item2d = c("a", "b", "c"))
  imaginary <- data.frame(time = complex(real = 1:300, imaginary = 1), item2d = "a")
  failing <- data.frame(time = 1:300, item2d = I(structure(1:300, class = "noText")))
  local_global(as.character.noText = function(x, ...) warning("no text"),
               as.list.noList = function(x, ...) warning("no list"))
  cases <- list(
    list(call = function() reallocateTime(frame, 3 + 1i, 1), msg = "imaginary parts discarded"),
    list(call = function() reallocateTime(frame, 3, 1 + 1i), msg = "imaginary parts discarded"),
    list(call = function() reallocateTime(imaginary, 300, 1), msg = "imaginary parts discarded"),
    list(call = function() reallocateTime(failing, 300, 1), msg = "Evaluation error: .*no text"),
    list(call = function() reallocateTime(structure(1, class = "noList"), 3, 1),
         msg = "function: as\\.list"),
    list(call = function() reallocateTime(frame, 3, 0), msg = "never takes the grid past"))
  for (k in cases) expect_error(k$call(), k$msg, info = k$msg)

  fail <- function(times) {
    for (i in seq_len(times)) for (k in cases) tryCatch(k$call(), error = function(e) NULL)
  }
  fail(50)
  before <- gc()[, "used"]
  fail(ceiling(10^4 / length(cases)))
  grown <- gc()[, "used"] - before
  expect_lt(grown[["Ncells"]], 2000)
  expect_lt(grown[["Vcells"]], 20000)
})

test_that("methods signalling conditions without a text message end in the usual errors", {
  signal <- NULL  # what the methods below do, set case by case
  local_global(as.character.oddText = function(x, ...) signal(),
               as.list.oddList = function(x, ...) signal(),
               as.data.frame.oddFrame = function(x, ...) signal())
  odd <- function(fields) structure(fields, class = c("oddError", "error", "condition"))
  none <- "oddError condition without a text message"
  signals <- list(
    list(signal = function() stop(odd(list(message = 42, call = NULL))), text = "42"),
    list(signal = function() stop(odd(list(message = character(), call = NULL))), text = none),
    list(signal = function() stop(odd(list(message = NULL, call = NULL))), text = none),
    list(signal = function() stop(odd(list(message = list("m"), call = NULL))), text = none))
  sites <- list(
    list(obs = data.frame(time = 1:300, item2d = I(structure(1:300, class = "oddText"))),
         class = "Rcpp::eval_error", evaluation = TRUE),
    list(obs = structure(1:300, class = "oddList"),
         class = "Rcpp::not_compatible", msg = "function: as.list"),
    list(obs = structure(list(time = 1:300, item2d = 1:300), class = "oddFrame"),
         class = "Rcpp::not_compatible", msg = "function: as.data.frame"))
  for (s in signals) for (site in sites) {
    signal <- s$signal
    e <- failure(reallocateTime(site$obs, 300, 1))
    info <- paste(deparse(body(s$signal)), class(site$obs)[1])
    expect_identical(class(e)[1:2], c(site$class, "C++Error"), info = info)
    # A failing evaluation tells the condition's text, or that it has none.
    expect_mentions(e, if (isTRUE(site$evaluation)) s$text else site$msg, info = info)
  }

  fail <- function(times) {
    for (i in seq_len(times)) for (s in signals) for (site in sites) {
      signal <<- s$signal
      tryCatch(reallocateTime(site$obs, 300, 1), error = function(e) NULL)
    }
  }
  fail(5)
  before <- gc()[, "used"]
  fail(ceiling(2000 / (length(signals) * length(sites))))
  grown <- gc()[, "used"] - before
  expect_lt(grown[["Ncells"]], 2000)
  expect_lt(grown[["Vcells"]], 20000)
})
