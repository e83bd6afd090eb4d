# The calls tools/identical.R makes against two builds: random frames, the bench
# workloads at a hundredth of their rows, and bad arguments. Sourced by it; nothing here
# uses plovra, so that both builds are handed the same inputs.
#
# A case is list(group, label, call, data, kind): `call` is evaluated where `data` holds
# its objects, `obs` among them, kept as plain columns and made into a frame of `kind`
# (list(kind, by, ...)) just before the call, in the process of the build.

pick <- function(xs) xs[[sample.int(length(xs), 1L)]]
chance <- function(p) stats::runif(1L) < p

case <- function(group, label, call, data, kind = list(kind = "data.frame")) {
  list(group = group, label = label, call = call, data = data, kind = kind)
}

callOf <- function(door, args) as.call(c(list(as.name(door), quote(obs)), args))

zones <- c("UTC", "Europe/Berlin", "America/New_York")

# Starts of the routine's grid: each the previous one plus `step`, rounded to single.
singleStarts <- function(step, n) {
  toSingle <- function(x) readBin(writeBin(x, raw(), size = 4L), "double", size = 4L)
  step <- toSingle(step)
  starts <- numeric(n)
  if (n > 1L) for (k in 2:n) starts[k] <- toSingle(starts[k - 1L] + step)
  starts
}

## Time axes ----------------------------------------------------------------------------

# Steps of a date-time axis, in seconds: fixed lengths and calendar spans.
clockSteps <- local({
  steps <- NULL
  function() {
    if (is.null(steps)) steps <<- clockStepList()
    steps
  }
})

clockStepList <- function() {
  list(list(60, 60), list(900, 900), list(3600, 3600), list(86400, 86400),
       list("30 sec", 30), list("5 min", 300), list("90 min", 5400), list("1 hour", 3600),
       list("2 hours", 7200), list(as.difftime(15, units = "mins"), 900),
       list(as.difftime(1, units = "days"), 86400), list(lubridate::hours(6), 21600),
       list(lubridate::dminutes(10), 600),
       list("1 day", 86400), list("2 days", 172800), list("1 week", 604800),
       list("1 month", 2629800), list("3 months", 7889400), list("1 quarter", 7889400),
       list("1 year", 31557600), list(lubridate::days(1), 86400),
       list(lubridate::period(1, "month"), 2629800))
}

dateSteps <- function() {
  list(list(1, 1), list(7, 7), list(0.5, 0.5), list(2, 2), list("1 day", 1),
       list("1 week", 7), list("2 weeks", 14), list("1 month", 30.44), list("3 months", 91.3),
       list("1 year", 365.25), list("12 hours", 0.5), list(as.difftime(1, units = "days"), 1),
       list(as.difftime(6, units = "hours"), 0.25))
}

numberSteps <- function() {
  list(list(0.1, 0.1), list(0.25, 0.25), list(0.5, 0.5), list(1, 1), list(1 / 3, 1 / 3),
       list(2, 2), list(60, 60), list(1L, 1), list(0.7, 0.7))
}

# A time column's kind and a step for it: `unit` seconds a unit of the column, `anchor`
# where its times begin (in that unit), `length` the step's rough length in it, `exact`
# for a fixed step whose slot starts can be hit on the dot, `needsOrigin` where the
# times lie far from 0.
randomAxis <- function() {
  kind <- pick(c("double", "double", "integer", "POSIXct", "POSIXct", "POSIXct", "POSIXlt",
                 "Date", "Date", "integer64", "difftime", "epoch"))
  axis <- list(kind = kind, zone = NULL, unit = 1, needsOrigin = FALSE)
  if (kind %in% c("POSIXct", "POSIXlt", "epoch")) {
    at <- pick(list(c("2026-03-28 20:00", "Europe/Berlin"), c("2026-10-24 21:00", "Europe/Berlin"),
                    c("2026-03-07 20:00", "America/New_York"),
                    c("2026-10-31 22:00", "America/New_York"), c("2026-01-30 12:00", "UTC"),
                    c("2024-02-28 06:00", "Europe/Berlin")))
    axis$zone <- at[2L]
    axis$anchor <- as.double(as.POSIXct(at[1L], tz = at[2L]))
    step <- pick(clockSteps())
    axis$needsOrigin <- kind == "epoch"
  } else if (kind == "Date") {
    axis$anchor <- as.double(as.Date(pick(c("2026-01-31", "2024-02-29", "2026-03-29",
                                            "2026-12-30"))))
    step <- pick(dateSteps())
  } else if (kind == "difftime") {
    axis$units <- pick(c("secs", "mins", "hours", "days"))
    axis$unit <- c(secs = 1, mins = 60, hours = 3600, days = 86400)[[axis$units]]
    axis$anchor <- 0
    step <- pick(list(list(1, 1), list(0.5, 0.5), list(15, 15),
                      list(as.difftime(30, units = "secs"), 30 / axis$unit),
                      list("5 min", 300 / axis$unit), list("1 hour", 3600 / axis$unit)))
  } else {
    step <- pick(if (kind == "integer64") list(list(1, 1), list(5, 5), list(1e9, 1e9))
                 else numberSteps())
    axis$needsOrigin <- chance(0.25)
    axis$anchor <- if (axis$needsOrigin) pick(c(1e6, 1e9, 1.7e9)) else 0
    if (kind == "integer64" && step[[2]] == 1e9) {
      axis$needsOrigin <- TRUE
      axis$anchor <- 1.7e18
    }
  }
  axis$step <- step[[1]]
  axis$length <- step[[2]]
  axis$exact <- is.numeric(axis$step) && !is.object(axis$step)
  axis
}

# The column of `kind` holding times `x` (in the axis' unit).
timeColumn <- function(x, axis) {
  switch(axis$kind,
         double = , epoch = x,
         integer = as.integer(round(x)),
         POSIXct = .POSIXct(x, axis$zone),
         POSIXlt = as.POSIXlt(.POSIXct(x, axis$zone)),
         Date = .Date(x),
         integer64 = if (axis$anchor > 2^53) {
           bit64::as.integer64("1700000000000000000") + bit64::as.integer64(round(x - axis$anchor))
         } else {
           bit64::as.integer64(round(x))
         },
         difftime = as.difftime(x, units = axis$units))
}

# Times of one series: spread over the span and a little beyond it on both sides, some
# on slot starts or a hair off them, some repeated, some missing, some rounded.
randomTimes <- function(n, axis, span, origin) {
  if (n == 0L) return(numeric())
  x <- axis$anchor + stats::runif(n, -0.15, 1.15) * span
  if (chance(0.5)) x <- round(x, pick(list(0L, 0L, 1L, 2L, 3L)))
  if (axis$exact && chance(0.4)) {
    on <- origin + singleStarts(axis$step, 12L)
    on <- c(on, on + 1e-7 * axis$length, on - 1e-7 * axis$length)
    hit <- sample.int(n, max(1L, n %/% 3L))
    x[hit] <- sample(on, length(hit), replace = TRUE)
  }
  if (axis$kind %in% c("POSIXct", "POSIXlt") && chance(0.3)) {
    from <- axis$anchor - 0.15 * span
    to <- axis$anchor + 1.15 * span
    days <- seq(floor(from / 86400), ceiling(to / 86400))
    if (length(days) > 6L) days <- sample(days, 6L)
    midnights <- as.double(as.POSIXct(format(.Date(days)), tz = axis$zone))
    midnights <- midnights[midnights >= from & midnights <= to]
    hit <- sample.int(n, max(1L, n %/% 4L))
    if (length(midnights)) {
      x[hit] <- sample(c(midnights, midnights - 1e-3, midnights + 0.5), length(hit), TRUE)
    }
  }
  if (n > 1L && chance(0.4)) x[sample.int(n, n %/% 2L)] <- x[sample.int(n, 1L)]
  if (chance(0.3)) x[sample.int(n, max(1L, n %/% 6L))] <- NA
  x
}

## Columns ------------------------------------------------------------------------------

valueClasses <- c("double", "integer", "character", "factor", "Date", "POSIXct",
                  "integer64", "logical", "difftime")

valueColumn <- function(class, n) {
  draw <- function(pool) sample(pool, n, replace = TRUE)
  switch(class,
         double = draw(c(round(stats::rnorm(5, 20, 5), 2), NA, 0.1 + 0.2, -0, 1e-20)),
         integer = draw(c(-3:8, NA)),
         character = draw(c(letters[1:5], "NA", "", NA)),
         factor = factor(draw(c("lo", "mid", "hi", NA)), levels = c("hi", "lo", "mid", "unused")),
         Date = as.Date("2026-01-01") + draw(c(0:30, NA)),
         POSIXct = as.POSIXct("2026-03-29 01:30", tz = pick(zones)) + draw(c(0:10 * 1800, NA)),
         integer64 = bit64::as.integer64(c("-5", "0", "7", "9007199254740993", NA))[draw(1:5)],
         logical = draw(c(TRUE, FALSE, NA)),
         difftime = as.difftime(draw(c(1:5, NA)), units = "mins"),
         list = as.list(seq_len(n)))
}

# Series ids of `class` for series 1..k.
idColumn <- function(class, series) {
  switch(class,
         character = sprintf("s%02d", series),
         integer = as.integer(series * 3L - 10L),
         double = c(NA, 2.5, -1, seq_len(60))[series],
         factor = factor(sprintf("f%02d", series), levels = sprintf("f%02d", 60:1)),
         integer64 = bit64::as.integer64(series) * bit64::as.integer64("1000000000000"))
}

## Random frames ------------------------------------------------------------------------

# The origin argument for `axis`: NULL, or a point of the column's class near its times.
randomOrigin <- function(axis, door) {
  want <- axis$needsOrigin || (door == "reallocateTime" && axis$kind != "double" &&
                                 axis$kind != "integer" && chance(0.85))
  if (!want && chance(0.5)) return(NULL)
  a <- axis$anchor
  switch(axis$kind,
         POSIXct = , POSIXlt = , epoch = {
           midnight <- as.POSIXct(format(.POSIXct(a, axis$zone), "%Y-%m-%d"), tz = axis$zone)
           o <- pick(list(midnight, midnight, .POSIXct(a - 3600, axis$zone),
                          .POSIXct(a, axis$zone)))
           if (axis$kind == "POSIXlt" && chance(0.5)) as.POSIXlt(o) else o
         },
         Date = .Date(a - pick(c(0, 0, 1))),
         integer64 = if (a > 2^53) bit64::as.integer64("1700000000000000000")
                     else pick(list(a, bit64::as.integer64(a))),
         difftime = pick(list(0, as.difftime(0, units = axis$units))),
         pick(list(a, a - axis$length / 2, as.integer(a))))
}

# The origin as a number of the column's unit; without one, where the times begin on a
# date-time column (regrid() starts there) and 0 on any other.
originNumber <- function(origin, axis) {
  if (is.null(origin)) {
    return(if (axis$kind %in% c("POSIXct", "POSIXlt", "Date")) axis$anchor else 0)
  }
  if (inherits(origin, "integer64")) return(axis$anchor)
  if (inherits(origin, "POSIXlt")) origin <- as.POSIXct(origin)
  as.double(unclass(origin))
}

# endTime for `door`: NULL (regrid only), a point of the column's class or a distance
# from the origin, as a number or a difftime. Without an origin the routine's grid
# starts at 0, so a point far from 0 is given only with one.
randomEnd <- function(axis, door, origin, span) {
  if (door == "regrid" && chance(0.4)) return(NULL)
  span <- span * pick(c(0.5, 1, 1, 1.3))
  dateTime <- axis$kind %in% c("POSIXct", "POSIXlt", "Date", "epoch")
  pointOk <- dateTime && (!is.null(origin) || door == "regrid")
  if (pointOk && chance(0.5)) {
    base <- originNumber(origin, axis)
    if (axis$kind == "Date") return(.Date(base + span))
    return(.POSIXct(base + span, axis$zone))
  }
  if (dateTime && axis$kind != "Date" && chance(0.2)) {
    return(as.difftime(span / 3600, units = "hours"))
  }
  if (axis$kind == "integer64" && chance(0.3)) return(bit64::as.integer64(round(span)))
  span
}

# Rows of series 1..k: ids, times, and their count per series (tiny series often).
randomRows <- function(axis, span, origin, series) {
  sizes <- vapply(seq_len(series), function(k) pick(c(0L, 1L, 1L, 2L, 3L, 4L, 6L, 10L, 20L, 40L)),
                  integer(1))
  ids <- rep(seq_len(series), sizes)
  times <- unlist(lapply(sizes, randomTimes, axis = axis, span = span,
                         origin = originNumber(origin, axis)))
  order <- sample.int(length(ids))
  list(ids = ids[order], times = as.double(times)[order])
}

# A frame kind the columns allow: a tsibble or an xts wants distinct times that are
# there, an xts numbers alone.
randomKind <- function(door, by, axis, classes) {
  indexable <- axis$kind %in% c("POSIXct", "Date", "double", "integer")
  kinds <- c("data.frame", "data.frame", "data.frame", "tibble", "data.table", "data.table")
  if (length(by)) kinds <- c(kinds, "grouped_df", "grouped_df")
  if (indexable) kinds <- c(kinds, "tsibble")
  if (indexable && !length(by) && door == "regrid" && length(classes) &&
      all(classes %in% c("double", "integer"))) {
    kinds <- c(kinds, rep(c(if (axis$kind %in% c("POSIXct", "Date")) "xts", "zoo"), 3L))
  }
  pick(kinds)
}

# One random call of either door on a frame of 1 to 50 series, drawn again while its
# grid would be long.
randomCase <- function(i) {
  repeat {
    door <- if (chance(0.55)) "regrid" else "reallocateTime"
    axis <- randomAxis()
    span <- axis$length * pick(c(0.3, 1, 2, 5, 12, 40))
    origin <- randomOrigin(axis, door)
    endTime <- randomEnd(axis, door, origin, span)
    by <- if (chance(0.6)) pick(list("id", "id", c("id", "site")))
    series <- if (length(by)) pick(c(1L, 2L, 3L, 5L, 10L, 50L)) else 1L
    rows <- randomRows(axis, span, origin, series)
    if (roughSlots(axis, door, rows$times, origin, endTime) <= 600) break
  }
  classes <- if (door == "regrid") {
    # Numbers alone now and then, which an xts or a zoo can hold.
    sample(if (!length(by) && chance(0.3)) c("double", "integer") else valueClasses,
           pick(c(0L, 1L, 1L, 2L, 3L, 4L)), replace = TRUE)
  } else {
    sample(valueClasses, 1L)
  }
  kind <- randomKind(door, by, axis, classes)
  frameCase(i, door, axis, rows, by, classes, kind, origin, endTime)
}

# About how many slots a series gets: from the origin (regrid()'s own on a date-time
# column, the day of the earliest time; 0 otherwise) to endTime or the latest time.
roughSlots <- function(axis, door, times, origin, endTime) {
  finite <- times[is.finite(times)]
  day <- switch(axis$kind, POSIXct = , POSIXlt = 86400, Date = 1, 0)
  start <- if (!is.null(origin)) {
    originNumber(origin, axis)
  } else if (door == "regrid" && day > 0) {
    if (length(finite)) min(finite) - day else 0
  } else {
    0
  }
  end <- if (is.null(endTime)) {
    if (length(finite)) max(finite) else start
  } else if (inherits(endTime, c("POSIXct", "Date"))) {
    as.double(unclass(endTime))
  } else if (inherits(endTime, "difftime")) {
    start + as.double(endTime, units = "secs") / if (axis$kind == "Date") 86400 else axis$unit
  } else {
    start + as.double(endTime)
  }
  (end - start) / axis$length
}

# The columns, the frame kind and the call of a random case. A tsibble, an xts or a zoo
# keeps only rows with a time, one for each time of a series.
frameCase <- function(i, door, axis, rows, by, classes, kind, origin, endTime) {
  n <- length(rows$ids)
  timeName <- if (kind %in% c("xts", "zoo") || chance(0.4)) "time" else "ts"
  obs <- list()
  if (length(by)) {
    obs$id <- idColumn(pick(c("character", "character", "integer", "double", "factor",
                              "integer64")), rows$ids)
    if (length(by) == 2L) obs$site <- c("north", "south")[rows$ids %% 2L + 1L]
  }
  obs[[timeName]] <- timeColumn(rows$times, axis)
  if (door == "regrid") {
    for (k in seq_along(classes)) {
      obs[[sprintf("%s%d", classes[k], k)]] <- valueColumn(classes[k], n)
    }
  } else {
    plainNames <- chance(0.3)
    obs[[if (plainNames) "item2d" else "v"]] <- valueColumn(classes, n)
    if (chance(0.6)) obs[[if (plainNames) "meta" else "m"]] <- valueColumn(pick(valueClasses), n)
  }
  if (kind %in% c("tsibble", "xts", "zoo")) {
    held <- as.double(unclass(obs[[timeName]]))
    keep <- !is.na(held) & !duplicated(data.frame(rows$ids, held))
    obs <- lapply(obs, function(column) column[keep])
  }
  obs <- obs[sample(names(obs))]
  args <- doorArgs(door, axis, by, kind, timeName, names(obs), origin, endTime)
  shape <- list(kind = kind, by = by, time = timeName)
  if (kind == "tsibble" && length(by) && chance(0.3)) shape$grouped <- by
  case("random", sprintf("random %d: %s, %s time, %s", i, door, axis$kind, kind),
       callOf(door, args), list(obs = obs), shape)
}

# The arguments after `obs`: what the door needs, and a random choice of the rest.
doorArgs <- function(door, axis, by, kind, timeName, columns, origin, endTime) {
  args <- if (door == "regrid") list(axis$step) else list(endTime, axis$step)
  if (door == "regrid" && !is.null(endTime)) args$endTime <- endTime
  keyed <- kind %in% c("grouped_df", "tsibble")
  if (length(by) && (!keyed || chance(0.3))) args$by <- by
  if (timeName != "time" && (kind != "tsibble" || chance(0.3))) args$time <- timeName
  if (door == "reallocateTime") {
    if ("v" %in% columns) args$value <- "v"
    if ("m" %in% columns) args$meta <- "m"
    if (chance(0.1)) args$meta <- list(NULL)
  } else if (chance(0.3)) {
    values <- setdiff(columns, c(by, timeName))
    if (length(values)) args$values <- sample(values, sample.int(length(values), 1L))
  }
  if (!is.null(origin)) args$origin <- origin
  if (chance(0.4)) {
    args$fill <- pick(c("last", "last", "none", "l"))
    spans <- if (axis$kind %in% c("POSIXct", "POSIXlt", "Date", "epoch")) list("2 hours", "3 days")
    if (chance(0.6)) args$maxgap <- pick(c(list(0, 1, 2, 5, Inf), spans))
  }
  if (door == "regrid" && chance(0.3)) args$na.rm <- TRUE
  if (door == "regrid" && chance(0.25)) args$late <- pick(c("drop", "last"))
  args[vapply(args, function(a) identical(a, list(NULL)), NA)] <- list(NULL)
  args
}

# The plain call on a plain frame, as the model test makes it: odd steps and ends, times
# on and a hair either side of the single-precision slot starts.
plainCase <- function(i) {
  step <- pick(list(0.1, 0.25, 0.5, 1, 1 / 3, 0.2, 0.7, 3, 1e-3, 2^-10, 1e5,
                    stats::runif(1, 0.01, 5), NaN, Inf, 0, -1))
  slots <- pick(c(-3, 0, 1, 2, 5, 20, 100, 300))
  unit <- if (is.finite(step) && step > 0) step else 1
  endTime <- if (chance(0.1)) pick(c(NaN, -1, -0, 0)) else unit * slots + pick(c(0, 1e-7, -1e-7))
  starts <- if (is.finite(step) && step > 0 && slots > 0) singleStarts(step, slots + 1) else 0
  inner <- starts[starts > 0]
  pool <- c(starts, inner * (1 + 2^-52), inner * (1 - 2^-52), inner * (1 - 2^-25),
            inner * (1 + 2^-25), stats::runif(8, -1, max(starts) * 1.3 + 1), NA, NaN, -0,
            Inf, -Inf, -1, 1e30, 1e37, 9.999999933815813e36)
  n <- sample(0:40, 1L)
  obs <- list(time = sample(pool, n, replace = TRUE),
              item2d = valueColumn(pick(c("character", "double", "integer", "factor",
                                          "logical")), n))
  if (chance(0.1)) obs$time <- suppressWarnings(as.integer(pmax(pmin(round(obs$time), 1e6), -5)))
  if (chance(0.5)) obs$meta <- valueColumn(pick(c("character", "double", "integer")), n)
  if (chance(0.2)) obs$other <- seq_len(n)
  case("plain", sprintf("plain %d", i), callOf("reallocateTime", list(endTime, step)),
       list(obs = obs[sample(names(obs))]))
}

randomCases <- function(n) {
  lapply(seq_len(n), function(i) if (chance(0.2)) plainCase(i) else randomCase(i))
}

## The bench workloads ------------------------------------------------------------------

# bench/bench.R's calls on a hundredth of its rows (its small frames as they are), with
# the same seeds and the same way of making the frames.
benchCases <- function() {
  words <- sprintf("w%03d", 0:999)
  wordFrame <- function(time) {
    list(time = time, item2d = sample(words, length(time), TRUE),
         meta = sample(words, length(time), TRUE))
  }
  sensorValues <- function(n) round(stats::rnorm(n, 20, 5), 2)
  w <- function(label, call, obs, ...) case("bench", label, call, list(obs = obs, ...))
  set.seed(20261101)
  sorted <- wordFrame(sort(stats::runif(1e5, 0, 1e4)) * 1)
  shuffled <- lapply(sorted, `[`, sample.int(1e5))
  small <- wordFrame(stats::runif(100, 0, 10))
  sensor <- list(time = sort(stats::runif(1e5, 0, 1e4)) * 1, item2d = sensorValues(1e5))
  cases <- list(
    w("grid: the empty frame", quote(reallocateTime(obs, 1e4, 0.1)),
      list(time = numeric(), item2d = character())),
    w("W1: sorted times, item2d and meta from 1000 words", quote(reallocateTime(obs, 1e4, 0.1)),
      sorted),
    w("W2: the same rows in random order", quote(reallocateTime(obs, 1e4, 0.1)), shuffled),
    w("W3: random order, numeric item2d", quote(reallocateTime(obs, 1e4, 0.1)),
      list(time = stats::runif(1e4, 0, 1e4), item2d = stats::rnorm(1e4))),
    w("W4: a 100-row frame", quote(reallocateTime(obs, 10, 0.1)), small),
    w("W4n: numeric item2d", quote(reallocateTime(obs, 10, 0.1)),
      list(time = small$time, item2d = sensorValues(100), meta = small$meta)),
    w("W5: few rows, many slots", quote(reallocateTime(obs, 1e4, 0.1)),
      wordFrame(stats::runif(10, 0, 1e4))),
    w("W7: sorted times, sensor readings", quote(reallocateTime(obs, 1e4, 1)), sensor),
    w("W7d: distinct random doubles", quote(reallocateTime(obs, 1e4, 1)),
      list(time = sensor$time, item2d = stats::rnorm(1e5))))
  c(cases, seriesWorkloads(wordFrame, sensorValues, w), typedWorkloads(words, sensorValues, w))
}

seriesWorkloads <- function(wordFrame, sensorValues, w) {
  weekStart <- as.POSIXct("2026-12-14 00:00:00", tz = "UTC")
  stamps <- weekStart + stats::runif(1e5, 0, 7 * 86400)
  week <- list(sensor = sample(sprintf("sensor%02d", 1:10), 1e5, TRUE),
               time = as.numeric(stamps) - as.numeric(weekStart), item2d = sensorValues(1e5),
               meta = sample(c("ok", "warn", "fail", "service"), 1e5, TRUE,
                             c(0.9, 0.05, 0.03, 0.02)))
  stamped <- week
  stamped$time <- stamps
  seriesFrame <- function() {
    obs <- wordFrame(stats::runif(1e4, 0, 10))
    obs$sensor <- sample(rep(sort(sample.int(1e6L, 1e2L)), each = 100L))
    obs
  }
  list(
    w("W8: 10 sensors, a week in seconds", quote(reallocateTime(obs, 7 * 86400, 60, by = "sensor")),
      week),
    w("W8: the date-time call", quote(reallocateTime(obs, weekStart + 7 * 86400, "1 min",
                                                     by = "sensor", origin = weekStart)),
      stamped, weekStart = weekStart),
    w("W6: 100 series of 100 rows", quote(reallocateTime(obs, 10, 0.1, by = "sensor")),
      seriesFrame()),
    w("W6f: fill = \"last\"", quote(reallocateTime(obs, 10, 0.1, by = "sensor", fill = "last")),
      seriesFrame()),
    w("W15: 1000 series of 10 rows, reallocateTime(by=)",
      quote(reallocateTime(obs, 10, 1, by = "sensor")), tinySeries(sensorValues)),
    w("W15: 1000 series of 10 rows, regrid(by=)", quote(regrid(obs, 1, by = "sensor")),
      tinySeries(sensorValues)))
}

tinySeries <- function(sensorValues) {
  list(sensor = sample(rep(seq_len(1000L), each = 10L)), time = stats::runif(1e4, 0, 10),
       item2d = sensorValues(1e4))
}

# W9's partitions, W10's typed call, W11's sensor log and W12's calendar year.
typedWorkloads <- function(words, sensorValues, w) {
  c(partitionWorkloads(w), weekLogWorkloads(words, sensorValues, w),
    yearWorkloads(sensorValues, w))
}

partitionWorkloads <- function(w) {
  set.seed(20260302)
  weekStart <- as.POSIXct("2026-03-02 00:00:00", tz = "UTC")
  day <- 86400
  lastSlot <- weekStart + 7 * day - 60
  starts <- c(weekStart + (0:6) * day, weekStart + 7 * day)
  spans <- c(rep(day, 7), 3600)
  parts <- lapply(seq_along(starts), function(k) {
    part <- list(sensor = sample(sprintf("s%02d", 1:10), 1e4, replace = TRUE),
                 stamp = starts[k] + stats::runif(1e4, 0, spans[k]),
                 reading = round(stats::rnorm(1e4, 20, 5), 2),
                 status = sample(c("ok", "ok", "ok", "checked", "drift"), 1e4, replace = TRUE))
    part$reading[sample(1e4, 100)] <- NA
    part
  })
  call <- quote(reallocateTime(obs, endTime = endTime, step = "1 min", by = "sensor",
                               time = "stamp", value = "reading", meta = "status",
                               origin = origin))
  origins <- c(weekStart + (0:6) * day, lastSlot)
  ends <- c(weekStart + (1:7) * day - 60, lastSlot)
  each <- lapply(seq_along(parts), function(k) {
    w(sprintf("W9: partition %d", k), call, parts[[k]], origin = origins[k], endTime = ends[k])
  })
  whole <- Map(function(...) c(...), parts[[1]], parts[[2]], parts[[3]], parts[[4]],
               parts[[5]], parts[[6]], parts[[7]], parts[[8]])
  whole$stamp <- .POSIXct(whole$stamp, "UTC")
  c(each, list(w("W9: the week in one call", call, whole, origin = weekStart, endTime = lastSlot)))
}

weekLogWorkloads <- function(words, sensorValues, w) {
  set.seed(20261222)
  typed <- list(time = stats::runif(1e5, 0, 1e4), item2d = sensorValues(1e5))
  start <- as.POSIXct("2026-12-14 00:00:00", tz = "UTC")
  log <- list(sensor = sample(sprintf("sensor%03d", 1:100), 1e5, TRUE),
              stamp = start + stats::runif(1e5, 0, 86400), temp = sensorValues(1e5),
              humidity = sample(0:100, 1e5, TRUE),
              status = factor(sample(c("ok", "warn", "fail", "service"), 1e5, TRUE,
                                     c(0.9, 0.05, 0.03, 0.02))),
              note = sample(words, 1e5, TRUE), serviced = start - sample(0:30, 1e5, TRUE) * 86400)
  list(
    w("W10: regrid(), typed", quote(regrid(obs, 0.1, endTime = 1e4, values = "item2d")), typed),
    w("W10: reallocateTime(), texts", quote(reallocateTime(obs, 1e4, 0.1)), typed),
    w("W11: 100 sensors, a day in minutes, five value columns",
      quote(regrid(obs, "1 min", by = "sensor", time = "stamp")), log),
    w("W11: one value column", quote(regrid(obs, "1 min", by = "sensor", time = "stamp",
                                            values = "temp")), log),
    w("W11: fill = \"last\"", quote(regrid(obs, "1 min", by = "sensor", time = "stamp",
                                           fill = "last")), log))
}

yearWorkloads <- function(sensorValues, w) {
  set.seed(20261223)
  yearStart <- as.POSIXct("2026-01-01", tz = "Europe/Berlin")
  yearEnd <- as.POSIXct("2026-12-31", tz = "Europe/Berlin")
  year <- list(sensor = sample(sprintf("s%02d", 1:10), 1e5, TRUE),
               time = yearStart + stats::runif(1e5, 0, 365 * 86400), item2d = sensorValues(1e5))
  span <- as.double(yearEnd) - as.double(yearStart)
  calendar <- quote(reallocateTime(obs, yearEnd, step, by = "sensor", origin = yearStart))
  fixed <- quote(reallocateTime(obs, span, span / (slots - 1), by = "sensor", origin = yearStart))
  y <- function(label, call, ...) w(label, call, year, yearStart = yearStart, ...)
  list(y("W12: \"1 day\"", calendar, yearEnd = yearEnd, step = "1 day"),
       y("W12: fixed, as many slots", fixed, span = span, slots = 365),
       y("W12: \"1 month\"", calendar, yearEnd = yearEnd, step = "1 month"),
       y("W12: fixed, 12 slots", fixed, span = span, slots = 12))
}

## Bad arguments ------------------------------------------------------------------------

# Three small frames, each with the arguments a good call on it takes; TIME, VALUE and
# META in a bad argument's text stand for its column names.
fixtures <- function() {
  id <- c("a", "a", "b", "b", "b", "a")
  extra <- list(f = factor(c("1", "2", "3", "1", "2", "3")), chr = c("1", "2", "3", "4", "5", "6"),
                lst = as.list(1:6))
  at <- as.POSIXct("2026-03-28 22:00", tz = "Europe/Berlin")
  list(
    num = list(obs = c(list(id = id, time = c(0.5, 1.2, 2.7, NA, 3.1, 1.2),
                            item2d = c(1.5, 2, 3, 4, 5, 6), meta = letters[1:6]), extra),
               good = list(time = "time", step = 0.5, endTime = 4, origin = 0, value = "item2d",
                           meta = "meta", values = "item2d", by = "id", maxgap = 2)),
    ct = list(obs = c(list(id = id, ts = at + c(0, 3600, 7200, NA, 90000, 3600),
                           v = c(1.5, 2, 3, 4, 5, 6), m = letters[1:6]), extra),
              good = list(time = "ts", step = "1 hour", endTime = at + 86400,
                          origin = as.POSIXct("2026-03-28", tz = "Europe/Berlin"), value = "v",
                          meta = "m", values = "v", by = "id", maxgap = "2 hours")),
    date = list(obs = c(list(id = id, day = as.Date("2026-01-30") + c(0, 1, 2, NA, 40, 1),
                             v = c(1.5, 2, 3, 4, 5, 6), m = letters[1:6]), extra),
                good = list(time = "day", step = "1 day", endTime = as.Date("2026-02-10"),
                            origin = as.Date("2026-01-30"), value = "v", meta = "m",
                            values = "v", by = "id", maxgap = "2 days")))
}

badValues <- list(
  step = c('"5 parsecs"', '""', 'NA_character_', 'c(1, 2)', '-1', '0', 'Inf', 'NaN', 'NA',
           'factor("1")', 'TRUE', 'list(1)', 'as.Date("2026-01-01")', '1i', '"1.5 months"',
           '"-1 day"', '"0 min"', 'bit64::as.integer64(2)', 'NULL', 'numeric()', '"1 fortnight"',
           'as.difftime(-5, units = "mins")', 'as.difftime(1, units = "days")', '"1 month"',
           'lubridate::period(c(1, 2), c("day", "hour"))',
           'lubridate::days(1) + lubridate::hours(2)',
           'lubridate::dhours(1)', 'as.POSIXct("2026-01-01", tz = "UTC")'),
  endTime = c('"2026-01-01"', 'factor("3")', 'TRUE', 'c(1, 2)', 'NA', '-1', 'list(3)',
              'as.POSIXct("2026-03-30", tz = "UTC")', 'as.Date("2026-02-10")',
              'as.difftime(2, units = "days")', 'bit64::as.integer64(3)', 'NULL', 'numeric()',
              'Inf', '"3"', '1e40', '1i', 'lubridate::ddays(1)', 'lubridate::days(1)',
              'as.POSIXlt("2026-03-29", tz = "Europe/Berlin")'),
  origin = c('NA', 'Inf', '-Inf', 'factor("1")', '"2026-01-01"', 'as.Date("2026-03-28")',
             'c(1, 2)', 'as.POSIXct("2026-03-28", tz = "UTC")', 'TRUE', 'list(1)',
             'as.POSIXlt("2026-03-28", tz = "Europe/Berlin")', 'bit64::as.integer64(1)',
             'numeric()', 'NULL', 'as.difftime(1, units = "hours")', '1i', 'NA_real_'),
  by = c('1', 'NA', '""', '"nope"', 'c("id", "id")', '"TIME"', '"val"', '"time"', 'character()',
         'list("id")', '"lst"', 'c("id", NA)', 'TRUE', '"VALUE"', 'c("id", "chr")'),
  time = c('2', '"nope"', 'c("TIME", "id")', 'NA', '"chr"', '"f"', '"lst"', '"id"', 'NULL',
           'character()', '"TIMEx"'),
  value = c('"nope"', '1', 'NA', 'c("VALUE", "id")', 'NULL', '"lst"', '"TIME"', '"id"', '"f"'),
  meta = c('"nope"', '1', 'NULL', 'NA', 'c("META", "id")', '"lst"', '"TIME"', '"f"'),
  values = c('"nope"', '1', 'NA', 'c("VALUE", "VALUE")', '"TIME"', '"id"', '"VALUEx"',
             'character()', 'NULL', '"lst"', 'c("VALUE", NA)', '""'),
  fill = c('"next"', 'NA', '1', 'c("last", "none")', 'c("none", "last")', '"l"', '""', 'TRUE',
           'NULL', '"LAST"'),
  maxgap = c('-1', '1.5', 'NA', '"10 min"', '"lots"', 'c(1, 2)', 'as.difftime(10, units = "mins")',
             '"1 month"', 'Inf', '2', 'NULL', '"-2 hours"', 'lubridate::hours(3)', 'TRUE',
             '-Inf', 'NaN', '2L', '"0 min"'),
  na.rm = c('"yes"', 'NA', 'c(TRUE, FALSE)', '1', 'TRUE', 'NULL'),
  late = c('"keep"', 'NA', '1', '"d"', 'c("last", "drop")', 'NULL', '"DROP"'))

doorArguments <- list(
  reallocateTime = c("endTime", "step", "by", "time", "value", "meta", "origin", "fill", "maxgap"),
  regrid = c("step", "endTime", "by", "time", "values", "origin", "fill", "maxgap", "na.rm",
             "late"))

# Every bad value of every argument, on each frame, through each door that has the
# argument: once in a call that gives every other argument (fill = "last" among them) and
# once in a call of the door's own arguments alone.
argumentCases <- function() {
  cases <- list()
  frames <- fixtures()
  for (name in names(frames)) {
    for (door in names(doorArguments)) {
      for (argument in intersect(names(badValues), doorArguments[[door]])) {
        for (bad in badValues[[argument]]) {
          for (full in c(TRUE, FALSE)) {
            label <- sprintf("%s frame, %s(%s = %s) %s", name, door, argument, bad,
                             if (full) "with every other argument" else "alone")
            call <- badCall(door, argument, bad, frames[[name]]$good, full)
            cases[[length(cases) + 1L]] <- case("arguments", label, call,
                                                list(obs = frames[[name]]$obs))
          }
        }
      }
    }
  }
  cases
}

badCall <- function(door, argument, bad, good, full) {
  text <- gsub("TIME", good$time, gsub("VALUE", good$value, gsub("META", good$meta, bad)))
  args <- good[intersect(doorArguments[[door]], names(good))]
  if (full) {
    args$fill <- "last"
  } else {
    required <- if (door == "regrid") "step" else c("endTime", "step", "value")
    args <- args[c(required, if (good$time != "time") "time")]
    if (identical(args$value, "item2d")) args$value <- NULL
  }
  args[argument] <- list(str2lang(text))
  positional <- intersect(c(if (door == "reallocateTime") "endTime", "step"), names(args))
  names(args)[match(positional, names(args))] <- ""
  callOf(door, args)
}

# Calls whose `obs` is bad, or of a kind that some arguments do not suit.
frameCases <- function() {
  unlist(lapply(frameRows(fixtures()), function(row) {
    lapply(row[[3]], function(text) {
      kind <- if (length(row) > 3L) row[[4]] else list(kind = "data.frame")
      case("frames", paste(row[[2]], gsub("\\s+", " ", text)), str2lang(text),
           list(obs = row[[1]]), kind)
    })
  }), recursive = FALSE)
}

# Rows of (columns of `obs`, a label, the calls' texts, the kind of `obs`).
frameRows <- function(f) {
  keyed <- f$ct$obs[c("id", "ts", "v")]
  keep <- !is.na(keyed$ts) & !duplicated(data.frame(keyed$id, keyed$ts))
  keyed <- lapply(keyed, function(column) column[keep])
  indexed <- list(time = keyed$ts, a = keyed$v, b = seq_along(keyed$v))
  list(
    list(f$num$obs, "data.frame", c(
      "reallocateTime(1:3, 3, 1)", "regrid(1:3, 1)", "reallocateTime(NULL, 3, 1)",
      "regrid(NULL, 1)", "reallocateTime(list(time = 1, item2d = 2), 3, 1)",
      "regrid(list(time = 1, level = 2), 1)", "reallocateTime(c(time = 1, item2d = 2), 3, 1)",
      "reallocateTime(c(time = 1, item2d = 2), 3, 1, origin = 0)",
      'reallocateTime(matrix(1:4, 2, dimnames = list(NULL, c("time", "item2d"))), 3, 1)',
      'regrid(matrix(1:4, 2, dimnames = list(NULL, c("time", "v"))), 1)',
      'reallocateTime("text", 3, 1)', "reallocateTime(data.frame(), 3, 1)",
      "regrid(data.frame(), 1)", "reallocateTime(obs)", "regrid(obs)", "reallocateTime(obs, 3)",
      "regrid()", "reallocateTime()", "regrid(obs, 1, 2, 3)",
      'regrid(structure(list(time = 1:2, 3:4), names = c("time", ""), class = "data.frame",
                        row.names = 1:2), 1)',
      'regrid(structure(list(time = 1:2, v = 3:4, v = 5:6), class = "data.frame",
                        row.names = 1:2), 1)',
      'reallocateTime(data.frame(time = c("1", "2"), item2d = 1:2), 3, 1)',
      "regrid(data.frame(time = factor(1:2), v = 1:2), 1)",
      "regrid(data.frame(time = I(list(1, 2)), v = 1:2), 1)",
      'reallocateTime(data.frame(time = 1:2, item2d = I(list(1, 2))), 3, 1)',
      "regrid(obs, 1, endTime = 2, origin = 100)", "regrid(obs, 1, origin = 100)",
      "regrid(obs, 1, values = \"lst\")", "reallocateTime(obs, 3, 1, maxgap = 2)",
      "regrid(obs, 1, maxgap = 2)", "reallocateTime(obs, 1e9, 1)",
      "regrid(obs, 1e-30, endTime = 1)")),
    list(f$ct$obs, "grouped_df", c(
      'regrid(obs, "1 hour", time = "ts", by = "v")', 'regrid(obs, "1 hour", time = "ts")',
      'reallocateTime(obs, 48, "1 hour", time = "ts", value = "v", by = c("id", "v"))',
      'reallocateTime(obs, 48, "1 hour", time = "ts", value = "v", by = "id")'),
      list(kind = "grouped_df", by = "id")),
    list(keyed, "tsibble", c(
      'regrid(obs, "1 hour", time = "v")', 'regrid(obs, "1 hour", by = "v")',
      'regrid(obs, "1 hour", by = character())', 'reallocateTime(obs, 48, "1 hour", value = "v")',
      'reallocateTime(obs, 48, "1 hour", value = "v", time = "id")'),
      list(kind = "tsibble", by = "id", time = "ts")),
    list(keyed, "grouped tsibble", c('regrid(obs, "1 hour")'),
         list(kind = "tsibble", by = "id", time = "ts", grouped = "v")),
    list(indexed, "xts", c('regrid(obs, "1 hour", by = "a")', 'regrid(obs, "1 hour", time = "a")',
                           'regrid(obs, "1 hour", time = NA)', 'reallocateTime(obs, 48, "1 hour")'),
         list(kind = "xts", time = "time")),
    list(indexed, "zoo", c('reallocateTime(obs, 48, "1 hour")', 'regrid(obs, "1 hour", by = "a")'),
         list(kind = "zoo", time = "time")))
}

errorCases <- function() c(argumentCases(), frameCases())
