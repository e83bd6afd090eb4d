# The result frame, how it is built, and that the input stays as it was.

test_that("the result has time, val and meta when given, in that order", {
  cases <- list(
    list(obs = obs_frame(1, "a"), names = c("time", "val")),
    list(obs = obs_frame(1, "a", meta = "m"), names = c("time", "val", "meta")),
    list(obs = data.frame(item2d = "a", meta = "m", time = 1), names = c("time", "val", "meta")),
    list(obs = data.frame(meta = "m", other = 2, item2d = "a", time = 1),
         names = c("time", "val", "meta")),
    list(obs = obs_frame(1, "a", extra = "e"), names = c("time", "val")))
  for (k in cases) {
    for (end in c(2, -1)) {
      got <- reallocateTime(k$obs, end, 1)
      info <- paste(toString(names(k$obs)), "end", end)
      expect_named(got, k$names, info = info)
      expect_type(got$time, "double")
      for (text in k$names[-1]) expect_type(got[[text]], "character")
      expect_identical(nrow(got), if (end < 0) 0L else 3L, info = info)
    }
  }
})

test_that("time is a plain double column whatever the input's time class", {
  cases <- list(
    .Date(c(0, 1)), .POSIXct(c(0, 1), tz = "UTC"),
    structure(c(0, 1), units = "s", class = "difftime"), c(a = 0, b = 1))
  for (time in cases) {
    got <- suppressWarnings(reallocateTime(frame_of(time = time, item2d = c("a", "b")), 2, 1))
    expect_identical(got$time, c(0, 1, 2), info = class(time)[1])
  }
})

test_that("the result is exactly the frame as.data.frame makes of its columns", {
  cases <- list(
    list(obs = obs_frame(c(0, 1.5), c("a", "b")), end = 2, step = 0.5),
    list(obs = obs_frame(0.3, 1L, meta = TRUE), end = 1, step = 0.1),
    list(obs = obs_frame(1, "a"), end = -1, step = 1),
    list(obs = obs_frame(1, "a", meta = "m"), end = NaN, step = 1),
    list(obs = obs_frame(), end = 0, step = 1))
  for (k in cases) {
    got <- reallocateTime(k$obs, k$end, k$step)
    expect_identical(got, as.data.frame(unclass(got)[names(got)]))
    expect_identical(.row_names_info(got), -nrow(got))
    expect_identical(rownames(got), as.character(seq_len(nrow(got))))
  }
})

# Evaluates `call` while `name` is defined in the global environment as a wrapper around
# base R's function of that name; returns how often the wrapper ran.
calls_to_global <- function(name, call) {
  runs <- 0
  wrapper <- function(x, ...) {
    runs <<- runs + 1
    get(name, envir = baseenv())(x, ...)
  }
  defs <- list(wrapper)
  names(defs) <- name
  do.call(local_global, defs)
  force(call)
  runs
}

test_that("an as.data.frame defined by the user builds the result, with the same outcome", {
  obs <- obs_frame(c(0.2, 1), c("a", "b"), meta = c("x", "y"))
  expected <- reallocateTime(obs, 1, 0.5)
  for (name in c("as.data.frame", "as.data.frame.list")) {
    got <- NULL
    expect_identical(calls_to_global(name, got <- reallocateTime(obs, 1, 0.5)), 1, info = name)
    expect_identical(got, expected, info = name)
  }
})

test_that("a method registered for as.data.frame on lists builds the result", {
  table <- get(".__S3MethodsTable__.", envir = baseenv())
  had <- exists("as.data.frame.list", envir = table, inherits = FALSE)
  before <- if (had) get("as.data.frame.list", envir = table)
  on.exit(if (had) {
    assign("as.data.frame.list", before, envir = table)
  } else {
    rm("as.data.frame.list", envir = table)
  })
  obs <- obs_frame(1, "a")
  expected <- reallocateTime(obs, 1, 1)
  built <- 0
  registerS3method("as.data.frame", "list", function(x, ...) {
    built <<- built + 1
    base::as.data.frame.list(x, ...)
  }, envir = baseenv())
  expect_identical(reallocateTime(obs, 1, 1), expected)
  expect_identical(built, 1)
})

test_that("a function attached on the search path takes part, as in a call from the global env", {
  obs <- frame_of(time = c(0, 1), item2d = c(TRUE, FALSE))
  plain <- reallocateTime(obs, 1, 1)
  # R's method dispatch looks past the global env in base, not on the search path, so
  # an attached as.data.frame.list may or may not run; the result is the same.
  cases <- list(
    list(name = "as.character", val = c("<TRUE>", "<FALSE>"), seen = 1),
    list(name = "as.data.frame", val = c("TRUE", "FALSE"), seen = 1),
    list(name = "as.data.frame.list", val = c("TRUE", "FALSE"), seen = 0:1))
  for (k in cases) {
    seen <- 0
    mask <- list(function(x, ...) {
      seen <<- seen + 1
      out <- get(k$name, baseenv())(x, ...)
      if (k$name == "as.character") paste0("<", out, ">") else out
    })
    names(mask) <- k$name
    attach(mask, name = "plovra:mask", warn.conflicts = FALSE)
    got <- tryCatch(reallocateTime(obs, 1, 1), finally = detach("plovra:mask"))
    expect_identical(got$val, k$val, info = k$name)
    expect_true(seen %in% k$seen, info = k$name)
    expect_identical(reallocateTime(obs, 1, 1), plain, info = k$name)
  }
})

test_that("a failing as.data.frame for the result is a conversion error", {
  local_global(as.data.frame = function(x, ...) stop("not today"))
  e <- failure(reallocateTime(obs_frame(1, "a"), 1, 1))
  expect_s3_class(e, "Rcpp::not_compatible")
  expect_mentions(e, "function: as.data.frame")
  expect_no_match(conditionMessage(e), "not today")
})

test_that("the caller's objects are unchanged, also after a failure", {
  local_global(as.list.obsvec = function(x, ...) list(time = c(2, 0), item2d = c("a", "b")))
  time <- c(1.5, NA, -0, 0.2, 7, 0.2)
  cases <- list(
    obs_frame(time, c("a", "b", "c", "d", "e", "f"), meta = factor(1:6)),
    frame_of(time = c(3L, 1L, 2L), item2d = c(TRUE, NA, FALSE)),
    data.frame(item2d = factor(c("x", "y")), time = .Date(c(1, 0)), stringsAsFactors = TRUE),
    list(time = c(2, 0, 1), item2d = c(1.5, 2.5, 3.5), meta = c("p", "q", "r")),
    structure(c(1, 0), class = "obsvec"),
    c(time = 1, item2d = 2))
  for (obs in cases) {
    copy <- unserialize(serialize(obs, NULL))
    suppressWarnings(reallocateTime(obs, 2, 0.5))
    expect_identical(obs, copy)
    failure(suppressWarnings(reallocateTime(obs, 1, 0)))
    expect_identical(obs, copy)
  }
  expect_identical(time, c(1.5, NA, -0, 0.2, 7, 0.2))
  expect_identical(1 / time[3], -Inf)
})
