test_that("failures are C++ error conditions with message, call and cppstack", {
  local_global(as.character.unprintable = function(x, ...) stop("no text for it"))
  cases <- list(
    list(expr = quote(reallocateTime(obs_frame(1), c(1, 2), 1)),
         class = "Rcpp::not_compatible"),
    list(expr = quote(reallocateTime(data.frame(x = 1), 1, 1)),
         class = "Rcpp::index_out_of_bounds"),
    list(expr = quote(reallocateTime(frame_of(time = 1, item2d = structure(1, class = "unprintable")), 1, 1)),
         class = "Rcpp::eval_error"),
    list(expr = quote(reallocateTime(obs_frame(1), 1, 0)),
         class = "Rcpp::exception"))
  for (k in cases) {
    e <- failure(eval(k$expr))
    info <- deparse(k$expr)
    expect_identical(class(e), c(k$class, "C++Error", "error", "condition"), info = info)
    expect_identical(names(unclass(e)), c("message", "call", "cppstack"), info = info)
    expect_true(is.character(e$message) && length(e$message) == 1, info = info)
    expect_true(is.null(e$call) || is.call(e$call), info = info)
    caught <- tryCatch(eval(k$expr), `C++Error` = function(e) "C++Error")
    expect_identical(caught, "C++Error", info = info)
  }
})
