# Code at the top level is reached from any environment by going up its enclosures: a
# walk that missed one of the top-level environments would run past the empty one and
# never end, so the calls run in a session of their own, stopped if they hang.
test_that("a failing bare .Call evaluated in a top-level environment has the call NULL", {
  out <- in_fresh_session(c(
    "routine <- as.call(list(.Call, plovra:::`_plovra_reallocateTime_`,",
    "                        data.frame(time = 1, item2d = 'a'), c(1, 2), 1))",
    "envs <- list(globalenv(), baseenv(), emptyenv(), new.env(parent = emptyenv()))",
    "for (env in envs) {",
    "  e <- tryCatch(eval(routine, env), error = identity)",
    "  cat(class(e)[1], is.null(conditionCall(e)), '\\n')",
    "}"))
  expect_null(attr(out, "status"))
  expect_identical(out, rep("Rcpp::not_compatible TRUE ", 4))
})
