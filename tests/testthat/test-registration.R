test_that("the module registers one .Call routine of three arguments, and nothing else", {
  routines <- getDLLRegisteredRoutines("plovra")
  expect_identical(names(routines$.Call), "_plovra_reallocateTime_")
  expect_identical(routines$.Call[[1L]]$numParameters, 3L)
  for (kind in c(".C", ".Fortran", ".External")) expect_length(routines[[kind]], 0L)
  expect_false(is.loaded("reallocateTime_", PACKAGE = "plovra"))
})
