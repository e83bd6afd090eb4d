one <- obs_frame(1, "a")

test_that("endTime and step become single-precision numbers", {
  cases <- list(
    list(end = 10L, step = 1, starts = 0:10),
    list(end = 2 + 0i, step = 1, starts = 0:2),
    list(end = as.raw(2), step = 1, starts = 0:2),
    list(end = as.Date("1970-01-04"), step = 1, starts = 0:3),
    list(end = NA, step = 1, starts = numeric()),
    list(end = NA_real_, step = 1, starts = numeric()),
    list(end = -1e39, step = 1, starts = numeric()),
    list(end = 2, step = NA, starts = 0),
    list(end = 3, step = 1e39, starts = 0),
    # 0.1 and 0.05 are rounded: twice 0.05 in single is exactly single 0.1. The starts
    # are written in hex (0x1.99999ap-5 is 0.0500000007450580596923828125), which R
    # reads exactly even where long double is not wider than double, as under valgrind.
    list(end = 0.1, step = 0.05, starts = c(0, 0x1.99999ap-5, 0x1.99999ap-4)),
    list(end = 0.2, step = 0.1, starts = c(0, 0x1.99999ap-4, 0x1.99999ap-3)))
  if (requireNamespace("bit64", quietly = TRUE)) {
    cases <- c(cases, list(
      list(end = bit64::as.integer64(10), step = 1, starts = 0:10),
      list(end = 6, step = bit64::as.integer64(2), starts = c(0, 2, 4, 6)),
      list(end = bit64::as.integer64(-3), step = 1, starts = numeric()),
      list(end = bit64::as.integer64(NA), step = 1, starts = numeric())))
  }
  for (k in cases) {
    got <- reallocateTime(one, k$end, k$step)
    expect_identical(got$time, as.double(k$starts),
                     info = paste(format(k$end), format(k$step)))
  }
})

test_that("an endTime beyond the single range is infinite, not the largest single", {
  expect_identical(reallocateTime(one, 3.4e38, 1e38)$time, single(c(0, 1e38, 2e38, 3e38)))
  expect_error(reallocateTime(one, 1e39, 1e38), "endTime")
})

test_that("endTime and step must be one number, the error naming the one and what it is", {
  # endTime's error ends in the routine's own words; step's lists the forms that work.
  cases <- list(
    list(bad = NULL, got = "[extent=0]", given = "not NULL"),
    list(bad = numeric(), got = "[extent=0]", given = "a double of length 0"),
    list(bad = c(1, 2), got = "[extent=2]", given = "a double of length 2"),
    list(bad = c("a", "b", "c"), got = "[extent=3]", given = "a character of length 3"),
    list(bad = "1", end = c("\"1\"", "give a number"), given = "not \"1\""),
    list(bad = list(1), got = "[type=list; target=double]", given = "a list of length 1"))
  for (k in cases) {
    info <- deparse(k$bad)
    end <- failure(reallocateTime(one, k$bad, 1))
    expect_s3_class(end, "Rcpp::not_compatible")
    expect_mentions(end, c("`endTime`", if (is.null(k$end)) k$got else k$end), info = info)
    step <- failure(reallocateTime(one, 1, k$bad))
    expect_s3_class(step, "Rcpp::not_compatible")
    expect_mentions(step, c("`step`", k$given, "\"2 hrs\" or \"2h\"", "\"hourly\""),
                    info = info)
    expect_no_match(conditionMessage(step), "extent=|target=", info = info)
  }
})

test_that("endTime is converted first, then step, then the observation frame", {
  listed <- 0
  local_global(as.list.trap = function(x, ...) {
    listed <<- listed + 1
    list(time = 1, item2d = "a")
  })
  trap <- structure(1, class = "trap")
  cases <- list(
    list(end = c(1, 2), step = NULL, msg = c("`endTime`", "[extent=2]")),
    list(end = "a", step = c(1, 2), msg = c("`endTime`", "\"a\"")),
    list(end = 1, step = NULL, msg = c("`step`", "not NULL")),
    list(end = 1, step = "a", msg = c("`step`", "\"a\"")))
  for (k in cases) {
    expect_mentions(failure(reallocateTime(trap, k$end, k$step)), k$msg, info = k$msg[2])
  }
  expect_identical(listed, 0)
  # A bad step is reported before a frame that lacks its columns.
  expect_mentions(failure(reallocateTime(data.frame(x = 1), 1, NULL)), c("`step`", "not NULL"))
  expect_identical(reallocateTime(trap, 1, 1)$val, c("NA", "a"))
  expect_identical(listed, 1)
})

test_that("coercion warnings reach the caller and warnings as errors unwind cleanly", {
  expect_warning(got <- reallocateTime(one, 2, 1 + 1i), "imaginary")
  expect_identical(got$time, c(0, 1, 2))
  old <- options(warn = 2)
  on.exit(options(old))
  expect_error(reallocateTime(one, 2, 1 + 1i), "imaginary")
  options(old)
  expect_identical(suppressWarnings(reallocateTime(one, 2, 1 + 1i)), got)
})

test_that("only the three-argument call routine is registered", {
  info <- getNativeSymbolInfo("_plovra_reallocateTime_", "plovra")
  expect_identical(info$numParameters, 3L)
  expect_identical(.Call("_plovra_reallocateTime_", one, 1, 1, PACKAGE = "plovra"),
                   reallocateTime(one, 1, 1))
  # R checks the count against the registration when the routine is named by string.
  expect_error(.Call("_plovra_reallocateTime_", one, 1, PACKAGE = "plovra"),
               "Incorrect number of arguments \\(2\\)")
  expect_error(.Call("_plovra_reallocateTime_", one, 1, 1, 1, PACKAGE = "plovra"),
               "Incorrect number of arguments \\(4\\)")
  for (symbol in c("reallocateTime_", "R_init_plovra")) {
    expect_error(getNativeSymbolInfo(symbol, "plovra"), "no such symbol", info = symbol)
  }
  expect_false(is.loaded("reallocateTime_", PACKAGE = "plovra"))
})

test_that("endTime and step the routine cannot take are errors naming them, of its class", {
  cases <- list(
    list(call = quote(reallocateTime(one, "3", 1)),
         parts = c("`endTime`", "\"3\"", "as.numeric()")),
    list(call = quote(reallocateTime(one, 1, list(1))),
         parts = c("`step`", "a list of length 1", "\"15 min\" or \"15min\"")),
    list(call = quote(reallocateTime(one, c(1, 2), 1)),
         parts = c("`endTime`", "a double of length 2", "[extent=2]")),
    list(call = quote(reallocateTime(one, 1, NULL, by = "time")),
         parts = c("`step`", "not NULL", "\"1 day\" or \"1d\"")),
    list(call = quote(reallocateTime(one, 1, "1", time = "time")),
         parts = c("`step`", "\"1\"", "\"30 sec\" or \"30s\"")),
    list(call = quote(reallocateTime(one, factor("b", levels = c("a", "b")), 1)),
         parts = c("`endTime`", "a factor", "as.numeric(as.character(x))",
                   "as.POSIXct(as.character(x))")),
    list(call = quote(reallocateTime(one, 4, factor(2), by = "time")),
         parts = c("`step`", "a factor", "as.numeric(as.character(x))")))
  for (k in cases) {
    e <- tryCatch(eval(k$call), error = identity)
    info <- deparse(k$call)
    expect_identical(class(e), c("Rcpp::not_compatible", "C++Error", "error", "condition"),
                     info = info)
    expect_identical(names(unclass(e)), c("message", "call", "cppstack"), info = info)
    expect_mentions(e, k$parts, info = info)
    expect_identical(conditionCall(e), k$call, info = info)
  }
  # The registered routine keeps its own words.
  expect_snapshot(show_failures(list(
    quote(.Call("_plovra_reallocateTime_", one, "3", 1, PACKAGE = "plovra")))), cran = TRUE)
  expect_identical(.Call("_plovra_reallocateTime_", one, factor("b", levels = c("a", "b")), 1,
                         PACKAGE = "plovra")$time, c(0, 1, 2))
})

test_that("a logical endTime or step is an error naming it, on every road; NA is missing", {
  clock <- data.frame(time = as.POSIXct("2026-03-01", tz = "UTC") + c(5, 70),
                      item2d = c("a", "b"), id = 1)
  cases <- list(
    list(call = quote(reallocateTime(one, 2, TRUE)), arg = "step", got = "the logical TRUE"),
    list(call = quote(reallocateTime(one, TRUE, 1)), arg = "endTime", got = "the logical TRUE"),
    list(call = quote(reallocateTime(one, TRUE, TRUE)), arg = "endTime",
         got = "the logical TRUE"),
    list(call = quote(reallocateTime(one, 2, FALSE, by = "item2d")), arg = "step",
         got = "the logical FALSE"),
    list(call = quote(reallocateTime(one, 2, TRUE, origin = 0)), arg = "step",
         got = "the logical TRUE"),
    list(call = quote(reallocateTime(one, 2, TRUE, fill = "last")), arg = "step",
         got = "the logical TRUE"),
    list(call = quote(reallocateTime(as.list(one), 2, TRUE)), arg = "step",
         got = "the logical TRUE"),
    list(call = quote(reallocateTime(one, c(TRUE, NA), 1)), arg = "endTime",
         got = "a logical of length 2"),
    list(call = quote(reallocateTime(clock, TRUE, "1 min", origin = clock$time[1], by = "id")),
         arg = "endTime", got = "the logical TRUE"),
    list(call = quote(regrid(clock, TRUE)), arg = "step", got = "the logical TRUE"),
    list(call = quote(regrid(clock, 1, TRUE)), arg = "endTime", got = "the logical TRUE"))
  for (k in cases) {
    e <- failure(eval(k$call))
    info <- deparse(k$call)
    expect_s3_class(e, "Rcpp::not_compatible")
    expect_mentions(e, c(sprintf("`%s`", k$arg), k$got), info = info)
    other <- setdiff(c("endTime", "step"), k$arg)
    expect_no_match(conditionMessage(e), sprintf("`%s`", other), fixed = TRUE, info = info)
    expect_identical(conditionCall(e), k$call, info = info)
  }
  # A single NA is R's missing value, the same as NA_real_, on the plan's roads too.
  for (args in list(list(), list(by = "item2d"), list(origin = 0), list(fill = "last"))) {
    info <- names(args)
    expect_identical(do.call(reallocateTime, c(list(one, 2, NA), args)),
                     do.call(reallocateTime, c(list(one, 2, NA_real_), args)), info = info)
    expect_identical(do.call(reallocateTime, c(list(one, NA, 1), args)),
                     do.call(reallocateTime, c(list(one, NA_real_, 1), args)), info = info)
  }
})

test_that("a missing endTime or step is R's own error, with the user's call", {
  calls <- list(
    list(call = quote(reallocateTime(one, step = 1)), arg = "endTime"),
    list(call = quote(reallocateTime(one, 1)), arg = "step"),
    list(call = quote(reallocateTime(one)), arg = "endTime"),
    list(call = quote(reallocateTime(one, step = "1 min", by = "item2d")), arg = "endTime"),
    list(call = quote(reallocateTime(one, TRUE, by = "item2d")), arg = "step"))
  for (k in calls) {
    e <- tryCatch(eval(k$call), error = identity)
    expect_match(conditionMessage(e), sprintf("\"%s\" is missing", k$arg), fixed = TRUE)
    expect_identical(conditionCall(e), k$call)
  }
})

test_that("an explicitly given meta must be a column; the default and NULL need none", {
  plain <- data.frame(time = c(0.5, 1.5), item2d = c("a", "b"))
  noted <- transform(plain, note = c("x", "y"), meta = c("m", "n"))
  cases <- list(
    list(obs = plain, args = list(), names = c("time", "val")),
    list(obs = plain, args = list(meta = NULL), names = c("time", "val")),
    list(obs = noted, args = list(meta = NULL), names = c("time", "val")),
    list(obs = noted, args = list(), names = c("time", "val", "meta")),
    list(obs = noted, args = list(meta = "note"), names = c("time", "val", "meta"),
         meta = c("x", "y")),
    list(obs = plain, args = list(meta = "meta"), error = "meta"),
    list(obs = plain, args = list(meta = "stauts"), error = "stauts"),
    list(obs = noted, args = list(meta = "stauts", by = "note"), error = "stauts"))
  for (k in cases) {
    call <- as.call(c(quote(reallocateTime), list(k$obs, 1, 1), k$args))
    if (is.null(k$error)) {
      got <- eval(call)
      expect_named(got, c(k$args$by, k$names))
      if (!is.null(k$meta)) expect_identical(got$meta, k$meta)
    } else {
      e <- tryCatch(eval(call), error = identity)
      expect_mentions(e, c(sprintf("`meta` column `%s`", k$error), "not in `obs`",
                           "`meta = NULL`"))
      expect_identical(conditionCall(e), call)
    }
  }
})

test_that("slots wider or narrower than step by more than a tenth give one warning", {
  grid <- function(end, step) reallocateTime(obs_frame(numeric()), end, step)$time
  # The narrowest and widest slot of each grid, the last one aside: far from 0 the walk
  # over the grid's binades reads them from endTime and step alone.
  cases <- list(
    list(end = 1e9, step = 100, widths = c(96, 128)),
    list(end = 2.2e6, step = 1.12, widths = c(1, 1.125)),
    list(end = 3e6, step = 0.3, widths = c(0.25, 0.3125)),
    list(end = 5e7, step = 7, widths = c(6, 8)),
    list(end = 86400, step = 0.1, widths = c(0.09765625, 0.1015625)),
    list(end = 2^21, step = 1, widths = c(1, 1)),
    list(end = 2^21, step = 0.75, widths = c(0.75, 0.75)))
  for (k in cases) {
    info <- paste(k$end, k$step)
    seen <- character()
    got <- withCallingHandlers(grid(k$end, k$step), warning = function(w) {
      seen <<- c(seen, conditionMessage(w))
      invokeRestart("muffleWarning")
    })
    expect_identical(got, .Call("_plovra_reallocateTime_", obs_frame(numeric()), k$end,
                                k$step, PACKAGE = "plovra")$time, info = info)
    expect_identical(range(diff(got)), k$widths, info = info)
    step <- single(k$step)
    if (k$widths[1] >= 0.9 * step && k$widths[2] <= 1.1 * step) {
      expect_identical(seen, character(), info = info)
    } else {
      expect_length(seen, 1)
      expect_mentions(seen, c(sprintf("%g to %g wide", k$widths[1], k$widths[2]),
                              sprintf("`step` = %g", k$step), sprintf("`endTime` = %g", k$end),
                              "`origin`"), info = info)
    }
  }
  # Many series on such a grid, and a date-time axis: one warning, in the axis' unit.
  origin <- as.POSIXct("2026-01-01", tz = "UTC")
  obs <- data.frame(time = origin + c(1, 5, 9), item2d = 1:3, id = c(1, 2, 1))
  expect_warning(reallocateTime(obs, origin + 2.2e6, "1.12 sec", by = "id", origin = origin),
                 "1 to 1.125 secs wide.*`step` = 1.12")
})

test_that("a list obs with code in a pairlist of an I() column is refused, the code never run", {
  ran <- 0
  local_global(ran_it = function() ran <<- ran + 1)
  cases <- list(list(time = 1, item2d = I(pairlist(quote(ran_it())))),
                list(time = 1, item2d = "a", more = I(pairlist(1, quote(ran_it())))))
  for (obs in cases) {
    roads <- list(function() reallocateTime(obs, 1, 1),
                  function() .Call("_plovra_reallocateTime_", obs, 1, 1, PACKAGE = "plovra"))
    for (road in roads) {
      e <- failure(road())
      expect_s3_class(e, "Rcpp::not_compatible")
      expect_mentions(e, "function: as.data.frame", info = deparse1(body(road)))
    }
  }
  expect_identical(ran, 0)
})

test_that("a name of `values` or `by` that is NA or empty says which element names no column", {
  obs <- data.frame(time = c(0.5, 1.5), level = 1:2, site = c("a", "b"))
  cases <- list(
    list(call = quote(regrid(obs, 1, values = "")),
         msg = c("`values` element 1", "an empty name")),
    list(call = quote(regrid(obs, 1, values = c("level", NA))),
         msg = c("`values` element 2", "NA")),
    list(call = quote(regrid(obs, 1, by = c("site", ""))),
         msg = c("`by` element 2", "an empty name")),
    list(call = quote(reallocateTime(obs, 1, 1, by = NA_character_, value = "level")),
         msg = c("`by` element 1", "NA")))
  for (k in cases) {
    e <- tryCatch(eval(k$call), error = identity)
    expect_mentions(e, c(k$msg, "which names no column"), info = deparse1(k$call))
    expect_identical(conditionCall(e), k$call)
  }
})

test_that("without `time` and a column of that name, the error names the date-time columns", {
  utc <- as.POSIXct("2026-03-01", tz = "UTC")
  one <- data.frame(sensor = c("a", "b"), stamp = utc + c(5, 70), item2d = 1:2)
  several <- data.frame(start = utc + c(5, 70), item2d = 1:2, day = as.Date(utc) + 0:1)
  several$local <- as.POSIXlt(several$start)
  none <- data.frame(sensor = c("a", "b"), t = c(5, 70), item2d = 1:2)
  near <- data.frame(Time = utc + c(5, 70), item2d = 1:2)
  cases <- list(
    list(obs = one, found = c("the date-time column `stamp`", "(`time = \"stamp\"`)")),
    list(obs = several, found = "the date-time columns `start`, `day`, `local`"),
    # A series column is not what to give as `time`.
    list(obs = several, by = "day", found = "the date-time columns `start`, `local`"),
    list(obs = near, found = "the date-time column `Time`", near = "Did you mean `Time`?"),
    list(obs = none, found = NULL))
  if (suppressWarnings(requireNamespace("tsibble", quietly = TRUE))) {
    months <- data.frame(month = tsibble::yearmonth(as.Date(utc) + c(0, 40)), item2d = 1:2)
    cases <- c(cases, list(list(obs = months, found = "the date-time column `month`")))
  }
  for (k in cases) {
    obs <- k$obs
    by <- k$by
    calls <- list(quote(regrid(obs, 60, by = by)),
                  quote(reallocateTime(obs, 600, 60, by = by)),
                  quote(reallocateTime(obs, 600, 60, by = by, origin = utc)))
    for (call in calls) {
      info <- paste(deparse(call), toString(names(obs)))
      e <- failure(eval(call))
      # The call the routine reads as given, with nothing to offer, has its words alone.
      asGiven <- is.null(k$found) && identical(call, calls[[2]])
      expect_mentions(e, c(if (asGiven) "[index='time']" else "`time` column `time` is not in",
                           k$found, if (!identical(call, calls[[2]])) k$near), info = info)
      if (is.null(k$found)) expect_no_match(conditionMessage(e), "Give `time`", info = info)
      expect_identical(conditionCall(e), call, info = info)
    }
    # A `time` given is the column asked for: nothing else is offered.
    e <- failure(regrid(obs, 60, time = "time"))
    expect_no_match(conditionMessage(e), "date-time column", info = toString(names(obs)))
    e <- failure(reallocateTime(obs, 600, 60, time = "time"))
    expect_no_match(conditionMessage(e), "date-time column", info = toString(names(obs)))
  }
  # The call the routine reads as given keeps its class and its words at the end.
  e <- failure(reallocateTime(one, 600, 60))
  expect_s3_class(e, "Rcpp::index_out_of_bounds")
  expect_true(endsWith(conditionMessage(e), "Index out of bounds: [index='time']."))
  expect_identical(conditionMessage(failure(reallocateTime(none, 600, 60))),
                   "Index out of bounds: [index='time'].")
})

# How the first argument becomes the observation frame: a data frame as it is, a list
# through as.data.frame, anything else through as.list and then as.data.frame.

expected_one <- data.frame(time = c(0, 1), val = c("NA", "a"))

# Records which conversions run, by generic and class, into `seen` of the calling test.
local_conversion_log <- function(.frame = parent.frame()) {
  assign("seen", character(), envir = .frame)
  note <- function(what) assign("seen", c(get("seen", .frame), what), envir = .frame)
  local_global(
    as.list.myvec = function(x, ...) {
      note("as.list.myvec")
      structure(list(time = 1, item2d = "a"), class = "mylist")
    },
    as.data.frame.mylist = function(x, ...) {
      note("as.data.frame.mylist")
      as.data.frame(unclass(x))
    },
    as.list.myframe = function(x, ...) note("as.list.myframe"),
    as.data.frame.myframe = function(x, ...) note("as.data.frame.myframe"),
    .frame = .frame)
}

test_that("a data frame is used as it is, whatever the position of its class", {
  local_conversion_log()
  for (cls in list("data.frame", c("myframe", "data.frame"), c("data.frame", "myframe"))) {
    obs <- obs_frame(1, "a")
    class(obs) <- cls
    expect_identical(reallocateTime(obs, 1, 1), expected_one, info = toString(cls))
  }
  expect_identical(seen, character())
})

test_that("a list goes to as.data.frame alone", {
  local_conversion_log()
  obs <- structure(list(time = 1, item2d = "a"), class = "mylist")
  expect_identical(reallocateTime(obs, 1, 1), expected_one)
  expect_identical(seen, "as.data.frame.mylist")
  expect_identical(reallocateTime(list(time = 1, item2d = "a"), 1, 1), expected_one)
})

test_that("anything else goes to as.list, and what that returns to as.data.frame", {
  local_conversion_log()
  expect_identical(reallocateTime(structure(1, class = "myvec"), 1, 1), expected_one)
  expect_identical(seen, c("as.list.myvec", "as.data.frame.mylist"))
})

test_that("NULL goes through as.list and then as.data.frame", {
  seen <- character()
  local_global(
    as.list = function(x, ...) {
      seen <<- c(seen, "as.list")
      base::as.list(x, ...)
    },
    as.data.frame = function(x, ...) {
      seen <<- c(seen, "as.data.frame")
      base::as.data.frame(x, ...)
    })
  expect_error(reallocateTime(NULL, 1, 1), "[index='time']", fixed = TRUE,
               class = "Rcpp::index_out_of_bounds")
  expect_identical(seen, c("as.list", "as.data.frame"))
})

test_that("a named atomic vector is a one-row frame", {
  expect_identical(reallocateTime(c(time = 1, item2d = 2), 1, 1),
                   data.frame(time = c(0, 1), val = c("NA", "2")))
})

test_that("a failing conversion names the R function, not its message", {
  converted <- FALSE
  local_global(
    as.list.badlist = function(x, ...) stop("as.list says no"),
    as.list.baddf = function(x, ...) structure(list(), class = "baddf"),
    as.data.frame.badlist = function(x, ...) converted <<- TRUE,
    as.data.frame.baddf = function(x, ...) stop("as.data.frame says no"))
  cases <- list(list(obs = structure(1, class = "badlist"), fun = "as.list"),
                list(obs = structure(1, class = "baddf"), fun = "as.data.frame"))
  for (k in cases) {
    e <- failure(reallocateTime(k$obs, 1, 1))
    expect_mentions(e, k$fun, info = k$fun)
    expect_no_match(conditionMessage(e), "says no", info = k$fun)
  }
  expect_false(converted)
})

test_that("an as.data.frame that returns no data frame is an error, for the input and the result", {
  local_global(as.data.frame.asList = function(x, ...) list(time = 1, item2d = "a"),
               as.data.frame.asNumber = function(x, ...) 42,
               as.data.frame.asShapeless = function(x, ...) structure(42, class = "data.frame"))
  listed <- function(class) structure(list(time = 1, item2d = "a"), class = class)
  cases <- list(
    list(obs = listed("asList"), msg = "as.data.frame"),
    list(obs = listed("asNumber"), msg = "as.data.frame"),
    list(obs = listed("asShapeless"), msg = "[type=double; target=list]"))
  for (k in cases) {
    e <- failure(reallocateTime(k$obs, 1, 1))
    expect_s3_class(e, "Rcpp::not_compatible")
    expect_mentions(e, k$msg, info = class(k$obs))
  }
  local_global(as.data.frame = function(x, ...) unclass(base::as.data.frame(x, ...)))
  e <- failure(reallocateTime(obs_frame(1), 1, 1))
  expect_s3_class(e, "Rcpp::not_compatible")
  expect_mentions(e, "as.data.frame")
})

test_that("warnings from the conversions reach the caller and the call goes on", {
  local_global(as.list.noisy = function(x, ...) {
    warning("as.list grumbles")
    list(time = 1, item2d = "a")
  })
  expect_warning(got <- reallocateTime(structure(1, class = "noisy"), 1, 1), "grumbles")
  expect_identical(got, expected_one)
})

test_that("a data.frame class on something that is not a list is refused", {
  msg <- "[type=%s; target=list]"
  cases <- list(
    list(obs = structure(c(time = 1, item2d = 2), class = "data.frame"), type = "double"),
    list(obs = structure(c(time = 1L), class = c("x", "data.frame")), type = "integer"),
    list(obs = structure(c(time = "1"), class = "data.frame"), type = "character"))
  for (k in cases) {
    expect_error(reallocateTime(k$obs, 1, 1), sprintf(msg, k$type), fixed = TRUE)
  }
})

test_that("code as the first argument is refused and never evaluated", {
  ran <- 0
  read <- 0
  local_global(ran_it = function() ran <<- ran + 1, as.list.code = function(x, ...) {
    list(time = 1, item2d = quote(ran_it()))
  })
  makeActiveBinding("secret", function() {
    read <<- read + 1
    list(time = 1, item2d = "a")
  }, globalenv())
  on.exit(rm("secret", envir = globalenv()), add = TRUE)
  as_list <- "function: as.list"
  as_frame <- "function: as.data.frame"
  cases <- list(
    list(obs = quote(ran_it()), msg = as_list),
    list(obs = as.name("secret"), msg = as_list),
    list(obs = expression(ran_it()), msg = as_list),
    list(obs = list(time = 1, item2d = quote(ran_it())), msg = as_frame),
    list(obs = list(time = 1, item2d = as.name("secret")), msg = as_frame),
    list(obs = list(time = 1, item2d = list(quote(ran_it()))), msg = as_frame),
    list(obs = list(time = 1, item2d = list(list(as.name("secret")))), msg = as_frame),
    list(obs = list(time = 1, item2d = pairlist(quote(ran_it()))), msg = as_frame),
    list(obs = list(time = 1, item2d = "a", more = pairlist(1, as.name("secret"))),
         msg = as_frame),
    list(obs = structure(1, class = "code"), msg = as_frame))
  for (k in cases) {
    expect_error(reallocateTime(k$obs, 1, 1), k$msg, fixed = TRUE, info = deparse(k$obs))
  }
  expect_identical(c(ran, read), c(0, 0))
  printed <- capture.output(e <- failure(reallocateTime(quote(cat("hi")), 1, 1)))
  expect_identical(printed, character())
  expect_mentions(e, as_list)
})

test_that("an S4 object whose class contains data.frame is a frame, in and out; others are not", {
  methods::setClass("PlovraFrame", contains = "data.frame", where = globalenv())
  methods::setClass("PlovraSubFrame", contains = "PlovraFrame",
                    representation(note = "character"), where = globalenv())
  on.exit({
    methods::removeClass("PlovraSubFrame", where = globalenv())
    methods::removeClass("PlovraFrame", where = globalenv())
  }, add = TRUE)
  plain <- obs_frame(c(0.5, 1.5, 1.7), c("a", "b", "c"), meta = c("x", "y", "z"))
  inputs <- list(methods::new("PlovraFrame", plain),
                 methods::new("PlovraSubFrame", plain, note = "kept"))
  # Used as it is: as.data.frame is not run on it.
  local_global(as.data.frame.PlovraFrame = function(x, ...) {
    stop("an S4 frame went to as.data.frame")
  })
  for (obs in inputs) {
    before <- obs
    expect_identical(reallocateTime(obs, 2, 1), reallocateTime(plain, 2, 1), info = class(obs))
    expect_identical(obs, before, info = class(obs))
  }
  # An S4 object that is no list and no frame goes through its as.list method.
  methods::setClass("PlovraReadings", representation(t = "numeric", v = "character"),
                    where = globalenv())
  on.exit(methods::removeClass("PlovraReadings", where = globalenv()), add = TRUE)
  local_global(as.list.PlovraReadings = function(x, ...) list(time = x@t, item2d = x@v))
  readings <- methods::new("PlovraReadings", t = c(0.5, 1.5, 1.7), v = c("a", "b", "c"))
  expect_identical(reallocateTime(readings, 2, 1), reallocateTime(plain[1:2], 2, 1))
  local_global(as.data.frame = function(x, ...) {
    methods::new("PlovraFrame", base::as.data.frame(x, ...))
  })
  got <- reallocateTime(plain, 2, 1)
  expect_true(methods::is(got, "PlovraFrame"))
  expect_identical(got, methods::new("PlovraFrame", data.frame(time = c(0, 1, 2),
                                                                 val = c("a", "c", "NA"),
                                                                 meta = c("x", "z", "NA"))))
})
