# A failure of the routine is the condition Rcpp's own wrappers make of it, the C++ stack
# trace among its fields where Rcpp records one: Rcpp's own routines tell where.
test_that("a failure of Rcpp's exception class keeps its C++ stack trace", {
  own <- failure(.Call(Rcpp:::Class__name, methods::new("externalptr")))
  skip_if_not(inherits(own$cppstack, "Rcpp_stack_trace"), "Rcpp records no C++ stack trace here")
  e <- failure(.Call("_plovra_reallocateTime_", obs_frame(1), 1, 0, PACKAGE = "plovra"))
  expect_s3_class(e, "Rcpp::exception")
  expect_s3_class(e$cppstack, "Rcpp_stack_trace")
  expect_gt(length(e$cppstack$stack), 0)
})

test_that("the module registers one .Call routine of three arguments, and nothing else", {
  routines <- getDLLRegisteredRoutines("plovra")
  expect_identical(names(routines$.Call), "_plovra_reallocateTime_")
  expect_identical(routines$.Call[[1L]]$numParameters, 3L)
  for (kind in c(".C", ".Fortran", ".External")) expect_length(routines[[kind]], 0L)
  expect_false(is.loaded("reallocateTime_", PACKAGE = "plovra"))
})
