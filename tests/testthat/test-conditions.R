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
    expect_identical(e$call, k$expr, info = info)
    caught <- tryCatch(eval(k$expr), `C++Error` = function(e) "C++Error")
    expect_identical(caught, "C++Error", info = info)
  }
})

# The call a failure carries is the host call that reached the routine: the user's
# reallocateTime(...) however it is reached; for a bare .Call, the call of the function
# whose code holds it, or NULL at the top level. Never a frame of the evaluation tools.
test_that("a failure's call is the call that reached the routine, not the tools around it", {
  file <- tempfile(fileext = ".R")
  on.exit(unlink(file), add = TRUE)
  sites <- list(
    list(site = "top level", code = quote(CALL), dotCall = NULL),
    list(site = "a function", code = quote({
      f <- function() CALL
      f()
    }), dotCall = quote(f())),
    list(site = "local()", code = quote(local(CALL)), dotCall = NULL),
    list(site = "local() in a function", code = quote({
      f <- function() local(CALL)
      f()
    }), dotCall = quote(f())),
    list(site = "source()", code = quote({
      writeLines(deparse(quote(CALL)), file)
      source(file, local = TRUE)
    }), dotCall = NULL),
    list(site = "eval()", code = quote(eval(quote(CALL))), dotCall = NULL),
    list(site = "tryCatch()", code = quote(tryCatch(CALL, warning = identity)), dotCall = NULL),
    list(site = "tryCatch() in a function", code = quote({
      f <- function() tryCatch(CALL, warning = identity)
      f()
    }), dotCall = quote(f())),
    list(site = "withCallingHandlers()", code = quote(withCallingHandlers(CALL, warning = identity)),
         dotCall = NULL),
    list(site = "an argument of a function", code = quote({
      pass <- function(x) x
      pass(CALL)
    }), dotCall = NULL),
    list(site = "lapply()", code = quote(lapply(1, function(i) CALL)),
         dotCall = quote(FUN(X[[i]], ...))),
    list(site = "testthat", code = quote(expect_error(CALL)), dotCall = NULL))
  if (requireNamespace("knitr", quietly = TRUE)) {
    sites <- c(sites, list(list(site = "knitr", code = quote({
      chunk <- paste0("e <- tryCatch(", deparse(quote(CALL)), ", error = identity)")
      knitr::knit(text = c("```{r}", chunk, "```"), envir = environment(), quiet = TRUE)
      e
    }), dotCall = NULL)))
  }
  regrid <- quote(reallocateTime(obs, c(1, 2), 1))
  for (k in sites) {
    routes <- list(list(call = regrid, expected = regrid),
                   list(call = quote(.Call(`_plovra_reallocateTime_`, obs, c(1, 2), 1)),
                        expected = k$dotCall))
    for (route in routes) {
      code <- do.call(substitute, list(k$code, list(CALL = route$call)))
      env <- new.env(parent = environment())
      env$obs <- obs_frame(1)
      e <- tryCatch(eval(code, env), error = identity)
      info <- paste(k$site, deparse(route$call))
      expect_s3_class(e, "Rcpp::not_compatible")
      expect_identical(conditionCall(e), route$expected, info = info)
    }
  }

  # At the console: R prints the call, or none for a .Call at the top level.
  script <- c("library(plovra)", "obs <- data.frame(time = 1, item2d = 'a')",
              "tryCatch(reallocateTime(obs, c(1, 2), 1), error = function(e) print(e))",
              ".Call(plovra:::`_plovra_reallocateTime_`, obs, c(1, 2), 1)")
  writeLines(script, file)
  printed <- suppressWarnings(system2(  # the script ends in an error
    file.path(R.home("bin"), "Rscript"), c("--vanilla", shQuote(file)),
    stdout = TRUE, stderr = TRUE,
    env = paste0("R_LIBS=", shQuote(paste(.libPaths(), collapse = ":")))))
  shown <- grep("^<Rcpp::not_compatible|^Error", printed, value = TRUE)
  expect_length(shown, 2)
  expect_true(startsWith(shown[1], "<Rcpp::not_compatible in reallocateTime(obs, c(1, 2), 1): "),
              info = shown[1])
  expect_mentions(shown[1], c("`endTime`", "[extent=2]"))
  expect_true(startsWith(shown[2], "Error: "), info = shown[2])
  expect_mentions(shown[2], "[extent=2]")
})

# Near the C stack limit the R code that finds the call can fail, and then stop() itself;
# neither may end the process. A child process runs the failing call at the bottom of an
# R recursion and under a growing nest of c() calls (some 700 bytes of C stack each),
# from well within the limit to past the point where the routine is reached at all.
test_that("a failure near the C stack limit reaches the caller and never ends R", {
  scan <- quote({
    library(plovra)
    options(expressions = 500000)
    obs <- data.frame(time = 1)
    bottom <- NULL
    deep <- function(n) if (n > 0) deep(n - 1) else eval(bottom)
    attempt <- function(depth, pad) {
      bottom <<- quote(reallocateTime(obs, 1, 1))
      for (i in seq_len(pad)) bottom <<- call("c", bottom)
      e <- tryCatch(deep(depth), error = identity)
      if (inherits(e, "stackOverflowError")) return("overflow")
      if (!inherits(e, "Rcpp::index_out_of_bounds") ||
          !grepl("[index='item2d']", conditionMessage(e), fixed = TRUE)) {
        return(paste(class(e), collapse = " "))
      }
      if (is.null(conditionCall(e))) "no call" else deparse(conditionCall(e))
    }
    # The least depth at which the unpadded call meets the limit.
    depth <- 1
    while ((outcome <- attempt(depth, 0)) != "overflow") depth <- depth * 2
    low <- depth / 2
    while (depth - low > 1) {
      middle <- (low + depth) %/% 2
      outcome <- attempt(middle, 0)
      if (outcome == "overflow") depth <- middle else low <- middle
    }
    for (pad in 0:150) {
      outcome <- attempt(depth - 2, pad)
      cat(outcome, "\n", sep = "")
    }
    cat("done\n")
  })
  script <- tempfile(fileext = ".R")
  on.exit(unlink(script), add = TRUE)
  writeLines(deparse(scan), script)
  out <- suppressWarnings(system2(
    file.path(R.home("bin"), "Rscript"), c("--vanilla", shQuote(script)),
    stdout = TRUE, stderr = TRUE,
    env = paste0("R_LIBS=", shQuote(paste(.libPaths(), collapse = ":")))))
  expect_null(attr(out, "status"), info = paste(tail(out, 3), collapse = "\n"))
  expect_identical(tail(out, 1), "done")
  outcomes <- head(out, -1)
  expect_length(outcomes, 151)
  expect_true(all(outcomes %in% c("reallocateTime(obs, 1, 1)", "no call", "overflow")),
              info = paste(unique(outcomes), collapse = "\n"))
  # The scan starts where the call is found and ends past the reach of the routine.
  expect_identical(outcomes[1], "reallocateTime(obs, 1, 1)")
  expect_identical(outcomes[151], "overflow")
})

# Only the functions the package defines are the package's: a user's function that is
# given the package's namespace as its environment is a caller like any other.
test_that("a caller whose environment is the package's namespace is the user's code", {
  regrid <- function() reallocateTime(data.frame(time = 1, item2d = 1), c(1, 2), 1)
  series <- function() {
    reallocateTime(data.frame(id = 1, time = 1, item2d = 1), c(1, 2), 1, by = "id")
  }
  routine <- function() .Call(`_plovra_reallocateTime_`, data.frame(time = 1), c(1, 2), 1)
  cases <- list(
    list(f = regrid, call = body(regrid)),
    list(f = series, call = body(series)[[2]]),
    list(f = routine, call = quote(f())))
  for (k in cases) {
    f <- k$f
    environment(f) <- asNamespace("plovra")
    e <- tryCatch(f(), error = identity)
    expect_s3_class(e, "Rcpp::not_compatible")
    expect_identical(conditionCall(e), k$call, info = deparse(k$call))
  }
})

test_that("a bare .Call that other functions run has the call of the function it is written in", {
  routine <- list(`_plovra_reallocateTime_`, data.frame(time = 1), 1, 1)
  f <- function() do.call(".Call", routine)
  # The .Call goes on as an argument in `...` and is run by paste0().
  passOn <- function(...) paste0(...)
  g <- function() passOn(.Call(`_plovra_reallocateTime_`, data.frame(time = 1), 1, 1))
  # A function the user defines at the top level, not in a test file.
  h <- function() .Call(routine[[1]], data.frame(time = 1), 1, 1)
  environment(h) <- list2env(list(routine = routine), parent = globalenv())
  # Arguments that are not being forced when the .Call runs: never forced, or forced
  # before it. The code is the function's own.
  unforced <- function(y) .Call(`_plovra_reallocateTime_`, data.frame(time = 1), 1, 1)
  forced <- function(y) {
    y
    .Call(`_plovra_reallocateTime_`, data.frame(time = 1), 1, 1)
  }
  cases <- list(list(code = quote(f()), call = quote(f())),
                list(code = quote(do.call(".Call", routine)), call = NULL),
                list(code = quote(g()), call = quote(g())),
                list(code = quote(h()), call = quote(h())),
                list(code = quote(unforced(y = 1)), call = quote(unforced(y = 1))),
                list(code = quote(unforced(routine)), call = quote(unforced(routine))),
                list(code = quote(forced(y = 1)), call = quote(forced(y = 1))))
  for (k in cases) {
    e <- failure(eval(k$code))
    expect_s3_class(e, "Rcpp::index_out_of_bounds")
    expect_identical(conditionCall(e), k$call, info = deparse(k$code))
  }
})

# Settings that only a fresh R session shows, or that could hang the test run: each
# case runs in a session of its own, under a time limit.
test_that("in a session of their own, calls end as they should: failures, interrupts, R's stack", {
  start <- c("library(plovra)", "obs <- data.frame(time = 1, item2d = 'a')",
             "bad <- data.frame(time = 1)",
             # The class, and what its message names in brackets; an interrupt has none.
             "named <- function(m) if (length(m)) sub('.*(\\\\[.*\\\\]).*', '\\\\1', m)",
             "report <- function(e) cat(class(e)[1], named(conditionMessage(e)), sep = '\\n')")
  unlucky <- c("Rcpp::index_out_of_bounds", "[index='item2d']")
  cases <- list(
    list(setting = "do.call() with an environment of its own",
         code = c("report(tryCatch(error = identity,",
                  "  do.call(reallocateTime, list(bad, 1, 1), envir = new.env())))"),
         printed = unlucky),
    list(setting = "a bare .Call run by base functions called from no frame",
         code = c("routine <- list(plovra:::`_plovra_reallocateTime_`, bad, 1, 1)",
                  "e <- tryCatch(error = identity,",
                  "  do.call(do.call, list('.Call', routine), envir = new.env()))",
                  "report(e)", "print(conditionCall(e))"),
         printed = c(unlucky, "NULL")),
    list(setting = "the session's first failure under gctorture",
         code = c("gctorture(TRUE)",
                  "e <- tryCatch(reallocateTime(bad, 1, 1), error = identity)",
                  "gctorture(FALSE)", "report(e)", "print(conditionCall(e))"),
         printed = c(unlucky, "reallocateTime(bad, 1, 1)")),
    # The first R code run for the routine in a session makes new symbols; nothing of
    # that call may be collected meanwhile.
    list(setting = "the session's first method run for the routine, under gctorture",
         code = c("d <- data.frame(time = c(0.5, 1.5), item2d = factor(c('lo', 'hi')))",
                  "gctorture(TRUE)", "r <- tryCatch(reallocateTime(d, 2, 1), error = identity)",
                  "gctorture(FALSE)",
                  "cat(if (is.data.frame(r)) r$val else conditionMessage(r), sep = '\\n')"),
         printed = c("lo", "hi", "NA")),
    # The interrupt comes while R runs the user's slow method; R then goes on working.
    list(setting = "an interrupt in a slow as.character method",
         code = c("as.character.slowText <- function(x, ...) {", "  Sys.sleep(30)", "  'late'", "}",
                  "slow <- obs", "slow$item2d <- structure(1, class = 'slowText')",
                  "system(sprintf('(sleep 1; kill -INT %d) &', Sys.getpid()))",
                  "report(tryCatch(reallocateTime(slow, 1, 1), condition = identity))",
                  "cat(reallocateTime(obs, 1, 1)$val, sep = '\\n')"),
         printed = c("interrupt", "NA", "a")),
    # R reports a call that leaves its protection stack other than it found it.
    list(setting = "calls along each path of the routine",
         code = c("obs <- data.frame(time = c(0, 1.5), item2d = c(0.0003868391840020195, 2))",
                  "obs$meta <- c('a', 'b')",
                  "for (end in c(2, 2, 1e5)) invisible(reallocateTime(obs, end, 1))",
                  "methods::setClass('PlovraFrame', contains = 'data.frame')",
                  "invisible(reallocateTime(methods::new('PlovraFrame', obs), 2, 1))",
                  "as.list.listed <- function(x, ...) list(time = 1, item2d = 'a')",
                  "invisible(reallocateTime(structure(1, class = 'listed'), 2, 1))",
                  "as.character.tagged <- function(x, ...) paste0('<', unclass(x), '>')",
                  "obs$item2d <- structure(1:2, class = 'tagged')",
                  "as.data.frame <- function(x, ...) base::as.data.frame(x, ...)",
                  "invisible(reallocateTime(obs, 2, 1))", "cat('done\\n')"),
         printed = "done"),
    # Outside testthat, which runs the tests in a copy of the namespace.
    list(setting = "a user's function with the package's namespace as its environment",
         code = c("f <- function() reallocateTime(bad, 1, 1)",
                  "environment(f) <- asNamespace('plovra')",
                  "print(conditionCall(tryCatch(f(), error = identity)))"),
         printed = "reallocateTime(bad, 1, 1)"),
    # At the top level itself, no frame of R's around the call.
    list(setting = "a failure at the top level",
         code = c("options(showErrorCalls = FALSE)", "reallocateTime(bad, 1, 1)"),
         matches = c("^Error in reallocateTime\\(bad, 1, 1\\) : $", "\\[index='item2d'\\]",
                     "^Execution halted$"),
         status = 1L))
  for (k in cases) {
    printed <- in_fresh_session(c(start, k$code), seconds = 60)
    if (is.null(k$matches)) {
      expect_identical(as.vector(printed), k$printed, info = k$setting)
    } else {
      expect_length(printed, length(k$matches))
      for (i in seq_along(k$matches)) expect_match(printed[i], k$matches[i], info = k$setting)
    }
    expect_identical(attr(printed, "status"), k$status, info = k$setting)
  }
})

test_that("a stop() of the user's own cannot turn a failure into a result", {
  local_global(stop = function(...) invisible(NULL))
  calls <- list(quote(reallocateTime(data.frame(time = 0.5), 1, 1)),
                quote(.Call(`_plovra_reallocateTime_`, data.frame(time = 0.5), 1, 1)))
  for (call in calls) {
    expect_s3_class(failure(eval(call)), "Rcpp::index_out_of_bounds")
  }
})
