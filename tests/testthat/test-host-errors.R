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
         msg = "Could not convert using R function: as.list."),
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
