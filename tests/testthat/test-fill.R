# Carrying the last value over empty slots (`fill = "last"`, `maxgap`).

filled <- function(obs, endTime, step, ..., maxgap = Inf) {
  reallocateTime(obs, endTime, step, ..., fill = "last", maxgap = maxgap)
}

# Fill the plain way: slot by slot, remembering the last slot of the series with a value.
# Rows belong to one series while their `by` values stay the same.
model_fill <- function(result, by, maxgap) {
  val <- result$val
  meta <- result$meta
  out <- result
  sameSeries <- function(a, b) {
    all(vapply(by, function(name) identical(result[[name]][a], result[[name]][b]), TRUE))
  }
  last <- NA
  for (slot in seq_along(val)) {
    if (slot > 1 && !sameSeries(slot - 1, slot)) last <- NA
    if (val[slot] != "NA") {
      last <- slot
    } else if (!is.na(last) && slot - last <= maxgap) {
      out$val[slot] <- val[last]
      if (!is.null(meta)) out$meta[slot] <- meta[last]
    }
  }
  out
}

test_that("empty slots take the last value and its meta, up to maxgap slots on", {
  # Six slots, 0 to 5.
  twoValues <- obs_frame(c(0.5, 3.5), c("a", "b"), meta = c("m1", "m2"))
  late <- obs_frame(2.5, "a", meta = "m1")
  # The reading in slot 1 has no value: its slot is empty, and its meta gives way to the
  # meta of the value carried into it.
  missing <- obs_frame(c(0.5, 1.5, 4.5), c(1.5, NA, 3), meta = c("m1", "m2", "m3"))
  frames <- list(twoValues = twoValues, late = late, missing = missing,
                 noMeta = obs_frame(c(0.5, 3.5), c("a", "b")), none = obs_frame(),
                 full = obs_frame(1:6 - 0.5, letters[1:6]), listed = as.list(twoValues),
                 named = c(time = 2.5, item2d = 7))
  cases <- read.table(header = TRUE, stringsAsFactors = FALSE, text = "
    frame     maxgap val                        meta
    twoValues 0      'a NA NA b NA NA'          'm1 NA NA m2 NA NA'
    twoValues 1      'a a NA b b NA'            'm1 m1 NA m2 m2 NA'
    twoValues 2      'a a a b b b'              'm1 m1 m1 m2 m2 m2'
    twoValues Inf    'a a a b b b'              'm1 m1 m1 m2 m2 m2'
    late      Inf    'NA NA a a a a'            'NA NA m1 m1 m1 m1'
    late      2      'NA NA a a a NA'           'NA NA m1 m1 m1 NA'
    missing   Inf    '1.5 1.5 1.5 1.5 3 3'      'm1 m1 m1 m1 m3 m3'
    missing   1      '1.5 1.5 NA NA 3 3'        'm1 m1 NA NA m3 m3'
    noMeta    1      'a a NA b b NA'            ''
    none      Inf    'NA NA NA NA NA NA'        ''
    full      Inf    'a b c d e f'              ''
    listed    1      'a a NA b b NA'            'm1 m1 NA m2 m2 NA'
    named     2      'NA NA 7 7 7 NA'           ''")
  words <- function(text) if (nzchar(text)) strsplit(text, " ")[[1]]
  for (k in split(cases, seq_len(nrow(cases)))) {
    info <- sprintf("%s, maxgap %g", k$frame, k$maxgap)
    obs <- frames[[k$frame]]
    got <- filled(obs, 5, 1, maxgap = k$maxgap)
    expect_identical(got$time, as.double(0:5), info = info)
    expect_identical(got$val, words(k$val), info = info)
    expect_identical(got$meta, words(k$meta), info = info)
    # Without fill, whatever maxgap says, the result is the routine's; a maxgap that
    # would bound something is said to be unused.
    unused <- if (k$maxgap < Inf) paste(
      "`maxgap` is used only with `fill = \"last\"`: with `fill = \"none\"` no slot is",
      "filled, and `maxgap` is ignored.")
    for (args in list(list(fill = "none", maxgap = k$maxgap), list(maxgap = k$maxgap))) {
      seen <- NULL
      got <- withCallingHandlers(
        do.call(reallocateTime, c(list(obs, 5, 1), args)), warning = function(w) {
          seen <<- c(seen, conditionMessage(w))
          invokeRestart("muffleWarning")
        })
      expect_identical(got, .Call(`_plovra_reallocateTime_`, obs, 5, 1), info = info)
      expect_identical(seen, unused, info = info)
    }
  }
})

test_that("nothing is carried from one series to the next", {
  readings <- data.frame(
    sensor = c("y", "x", "z", "x", "z"),
    t = c(3.5, 0.5, 0.2, 4.2, 7),
    value = c(2, 1, 5, NA, 6),
    note = c("y1", "x1", "z1", "x2", "z2"))
  got <- filled(readings, 5, 1, by = "sensor", time = "t", value = "value", meta = "note")
  expect_identical(got$sensor, rep(c("x", "y", "z"), each = 6))
  expect_identical(got$val, c("1", "1", "1", "1", "1", "1",
                              "NA", "NA", "NA", "2", "2", "2",
                              "5", "5", "5", "5", "5", "6"))
  expect_identical(got$meta, c("x1", "x1", "x1", "x1", "x1", "x1",
                               "NA", "NA", "NA", "y1", "y1", "y1",
                               "z1", "z1", "z1", "z1", "z1", "z2"))
  got <- filled(readings, 5, 1, by = "sensor", time = "t", value = "value", maxgap = 2)
  expect_identical(got$val, c("1", "1", "1", "NA", "NA", "NA",
                              "NA", "NA", "NA", "2", "2", "2",
                              "5", "5", "5", "NA", "NA", "6"))
  expect_null(got$meta)
})

test_that("fill gives what filling each series slot by slot gives", {
  set.seed(20261221)
  for (i in 1:150) {
    n <- sample(0:60, 1)
    step <- sample(c(0.25, 0.5, 1, 0.1), 1)
    end <- sample(c(0, 1, 3, 8), 1)
    obs <- data.frame(
      time = sample(c(runif(n, -0.5, end + 1), NA), n, replace = TRUE),
      item2d = sample(c(round(runif(5, 0, 9), 1), NA), n, replace = TRUE),
      meta = sample(c(letters[1:4], NA), n, replace = TRUE),
      sensor = sample(c("p", "q", "r", NA), n, replace = TRUE),
      site = sample(1:2, n, replace = TRUE))
    by <- sample(list(NULL, "sensor", c("site", "sensor")), 1)[[1]]
    if (runif(1) < 0.3) obs$meta <- NULL
    maxgap <- sample(c(0, 1, 2, 3, 7, Inf), 1)
    info <- sprintf("case %d: %d rows, step %g, end %g, by %s, maxgap %g", i, n, step, end,
                    paste(by, collapse = "+"), maxgap)
    expected <- model_fill(reallocateTime(obs, end, step, by = by), by, maxgap)
    expect_identical(filled(obs, end, step, by = by, maxgap = maxgap), expected, info = info)
  }
})

test_that("a date-time maxgap is read as the whole slots of step within it", {
  start <- as.POSIXct("2026-03-02 08:00:00", tz = "UTC")
  log <- data.frame(stamp = start + c(30, 400), state = c("idle", "busy"))
  regrid <- function(maxgap, step = "1 min", ...) {
    reallocateTime(log, endTime = start + 600, step = step, time = "stamp", value = "state",
                   origin = start, fill = "last", maxgap = maxgap, ...)$val
  }
  cases <- list(
    list(maxgap = "3 min", val = c("idle", "idle", "idle", "idle", "NA", "NA", "busy",
                                   "busy", "busy", "busy", "NA")),
    list(maxgap = "3.5 mins", same = "3 min"),
    list(maxgap = as.difftime(180, units = "secs"), same = "3 min"),
    list(maxgap = as.difftime(0.05, units = "hours"), same = "3 min"),
    list(maxgap = 3, same = "3 min"),
    list(maxgap = "59 sec", same = 0),
    list(maxgap = "1 week", same = Inf),
    list(maxgap = "10 min", step = "2 min", val = c("idle", "idle", "idle", "busy", "busy",
                                                    "busy")),
    list(maxgap = "0.3 sec", step = 0.1, same = 3))
  for (k in cases) {
    step <- if (is.null(k$step)) "1 min" else k$step
    expected <- if (is.null(k$same)) k$val else regrid(k$same, step)
    expect_identical(regrid(k$maxgap, step), expected, info = format(k$maxgap))
  }
  got <- reallocateTime(log, endTime = start + 600, step = "1 min", by = "state",
                        time = "stamp", value = "state", origin = start, fill = "last",
                        maxgap = "2 min")
  expect_identical(got$val, c(rep("NA", 6), rep("busy", 3), "NA", "NA",
                              "idle", "idle", "idle", rep("NA", 8)))
  expect_s3_class(got$time, "POSIXct")
})

test_that("fill and maxgap that cannot be read are errors naming the argument", {
  obs <- obs_frame(c(0.5, 3.5), c("a", "b"))
  start <- as.POSIXct("2026-03-02", tz = "UTC")
  stamped <- data.frame(time = start + c(1, 100), item2d = 1:2)
  expect_identical(reallocateTime(obs, 5, 1, fill = "l"), filled(obs, 5, 1))
  cases <- list(
    list(fill = "lst", message = c("`fill`", "\"none\" or \"last\"", "not \"lst\"")),
    list(fill = c("last", "none"), message = c("`fill`", "a character of length 2")),
    list(fill = NA_character_, message = c("`fill`", "not NA")),
    list(fill = TRUE, message = c("`fill`", "not TRUE")),
    list(maxgap = -1, message = c("`maxgap`", "whole number of slots", "Inf",
                                  "\"10 min\"", "not -1")),
    list(maxgap = 1.5, message = c("`maxgap`", "not 1.5")),
    list(maxgap = NA, message = c("`maxgap`", "not NA")),
    list(maxgap = NaN, message = c("`maxgap`", "not NaN")),
    list(maxgap = -Inf, message = c("`maxgap`", "not -Inf")),
    list(maxgap = c(1, 2), message = c("`maxgap`", "a double of length 2")),
    list(maxgap = factor(2), message = c("`maxgap`", "a factor of length 1")),
    list(maxgap = "10 min", message = c("`maxgap` \"10 min\"", "unit of time")),
    list(maxgap = as.difftime(1, units = "mins"), message = c("`maxgap` as a difftime",
                                                              "unit of time")),
    list(maxgap = "-5 min", obs = stamped, message = c("`maxgap`", "not \"-5 min\"")),
    list(maxgap = as.difftime(NA_real_, units = "mins"), obs = stamped,
         message = c("`maxgap`", "a difftime of length 1")),
    list(maxgap = "soon", obs = stamped, message = c("`maxgap`", "a difftime", "\"soon\"")),
    list(maxgap = "2", obs = stamped, message = c("`maxgap`", "not \"2\"")))
  for (k in cases) {
    frame <- if (is.null(k$obs)) obs else k$obs
    args <- list(frame, 5, 1, fill = if (is.null(k$fill)) "last" else k$fill)
    if (!is.null(k$maxgap)) args$maxgap <- k$maxgap
    if (!is.null(k$obs)) args$origin <- start
    err <- failure(eval(as.call(c(quote(reallocateTime), args))))
    info <- paste(k$message, collapse = " ")
    expect_mentions(err, k$message, info = info)
    expect_identical(err$call[[1]], quote(reallocateTime), info = info)
  }
})
