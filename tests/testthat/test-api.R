test_that("regrid() keeps the slots and readings reallocateTime() keeps, typed, on a step single precision holds", {
  set.seed(3)
  for (i in 1:200) {
    n <- sample(0:30, 1)
    obs <- data.frame(id = sample(c("a", "b", "c"), n, TRUE),
                      time = round(runif(n, -1, 12), sample(0:2, 1)),
                      x = round(rnorm(n), 3), stringsAsFactors = FALSE)
    obs$time[sample(n, n %/% 8)] <- NA
    end <- sample(c(5, 9.5, 10), 1)
    step <- sample(c(0.5, 1, 0.7, 0.1), 1)
    by <- if (runif(1) < 0.5) "id"
    texts <- reallocateTime(obs, end, step, by = by, value = "x", meta = NULL)
    typed <- regrid(obs, step, end, by = by, values = "x", late = "last")
    # Elsewhere regrid()'s slots are k * step apart exactly, the routine's are not.
    if (step != single(step)) {
      expect_identical(typed, model_typed(obs, step, end, by = by, values = "x"))
      next
    }
    info <- sprintf("case %d: %d rows, endTime %g, step %g, by %s", i, n, end, step,
                    deparse(by))
    read <- as.character(typed$x)
    read[is.na(read)] <- "NA"
    expect_identical(typed$time, texts$time, info = info)
    expect_identical(read, texts$val, info = info)
    if (!is.null(by)) expect_identical(typed$id, texts$id, info = info)
  }
})

# Readings of a class of its own, whose `[` keeps the class and the unit.
reading <- function(x, unit = "kPa") structure(x, unit = unit, class = "reading")

# One value column of every class a typed result keeps.
random_values <- function(n) {
  pick <- function(pool) sample(pool, n, replace = TRUE)
  values <- list(
    level = pick(c(NaN, NA, -0, 0, 1, 3, 0.1 + 0.2, 1e-300)),
    count = pick(c(-2L, 0L, 7L, NA)),
    alarm = pick(c(TRUE, FALSE, NA)),
    note = pick(c("ok", "NA", "", NA, "late")),
    state = factor(pick(c("lo", "hi", NA)), levels = c("off", "lo", "hi", "spare")),
    serviced = as.Date("2026-04-01") + pick(c(0, 3, NA, -400)),
    seen = .POSIXct(1.7e9 + pick(c(0, 0.5, 3600, NA)), "America/Chicago"),
    uptime = as.difftime(pick(c(1.5, 90, NA)), units = "mins"),
    pressure = reading(pick(c(101.3, 99.9, NA))))
  if (requireNamespace("bit64", quietly = TRUE)) {
    values$serial <- bit64::as.integer64(pick(c("9007199254740993", "-1", NA)))
  }
  values[sample(names(values))]
}

# A time column of one kind, with a step, an endTime (a distance from the origin, or NULL)
# and an origin (or NULL) on its axis; the model takes the same numbers.
random_axis <- function(n, kind) {
  pick <- function(pool) sample(pool, n, replace = TRUE)
  k <- switch(kind,
    double = {
      step <- sample(c(0.1, 0.3, 0.5, 0.7, 1), 1)
      starts <- model_grid(12 * step, step)
      edges <- c(starts, starts * (1 + 2^-52), starts + single(step) * (1 - 2^-30),
                 1.8, 0.4000000134110451)
      list(time = pick(c(round(runif(8, -1, 13 * step), 2), edges, NA, NaN, -0, -1, Inf)),
           step = step, origin = sample(list(NULL, 0, 2, -1.5), 1)[[1]])
    },
    integer = list(time = pick(c(-1L, 0:15, NA)), step = sample(c(0.5, 1, 2, 3), 1),
                   origin = sample(list(NULL, 1L, 3), 1)[[1]]),
    Date = list(time = as.Date("2026-03-26") + pick(c(NA, -1, 0:20, 4.5)),
                step = sample(c(0.5, 1, 2, 7), 1),
                origin = sample(list(NULL, as.Date("2026-03-27")), 1)[[1]]),
    POSIXct = {
      zone <- "Australia/Adelaide"
      evening <- as.POSIXct("2026-04-04 21:00", tz = zone)
      step <- sample(c(900, 1800, 3600, 5400), 1)
      list(time = evening + pick(c(NA, -7200, round(runif(10, -3600, 12 * step)))),
           step = step,
           origin = sample(list(NULL, evening - 7200, as.POSIXct("2026-04-05", tz = zone)),
                           1)[[1]])
    },
    difftime = list(time = as.difftime(pick(c(NA, -1, 0:20)) / 2, units = "mins"),
                    step = sample(c(0.5, 1, 2), 1),
                    origin = sample(list(NULL, 0, as.difftime(1, units = "mins")), 1)[[1]]))
  k$endTime <- if (runif(1) < 0.5) runif(1, -0.5, 14) * k$step
  k
}

listed <- function(x) if (is.null(x)) "NULL" else paste0("(", toString(format(x)), ")")

# The value of an expression and the texts of the warnings it gave.
with_warnings <- function(expr) {
  texts <- character()
  value <- withCallingHandlers(expr, warning = function(w) {
    texts <<- c(texts, conditionMessage(w))
    invokeRestart("muffleWarning")
  })
  list(value = value, warnings = texts)
}

test_that("regrid() keeps the model's readings, typed, on random frames of every class", {
  local_global(`[.reading` = function(x, i) reading(unclass(x)[i], attr(x, "unit")))
  set.seed(11)
  for (i in 1:300) {
    n <- sample(c(0:12, 25), 1)
    kind <- sample(c("double", "integer", "Date", "POSIXct", "difftime"), 1)
    k <- random_axis(n, kind)
    columns <- c(list(when = k$time), random_values(n))
    by <- sample(list(NULL, "site", c("site", "unit")), 1)[[1]]
    if (length(by)) columns$site <- sample(c("north", "south", NA), n, TRUE)
    if (length(by) == 2) columns$unit <- sample(2:1, n, TRUE)
    obs <- do.call(frame_of, columns[sample(names(columns))])
    kept <- obs
    values <- if (runif(1) < 0.5) {
      sample(setdiff(names(obs), c("when", by)), sample(0:4, 1))
    }
    fill <- sample(c("none", "last"), 1)
    maxgap <- if (fill == "last") sample(c(Inf, 0, 1, 2), 1) else Inf
    naRm <- runif(1) < 0.5
    late <- sample(c("last", "drop"), 1)
    info <- sprintf(paste("case %d: %s time, %d rows, step %g, endTime %s, origin %s, by %s,",
                          "values %s, fill %s, maxgap %g, na.rm %s, late %s"),
                    i, kind, n, k$step, listed(k$endTime), listed(k$origin), listed(by),
                    listed(values), fill, maxgap, naRm, late)
    got <- with_warnings(regrid(obs, k$step, k$endTime, by = by, time = "when",
                                values = values, origin = k$origin, fill = fill,
                                maxgap = maxgap, na.rm = naRm, late = late))
    expected <- model_typed(obs, k$step, k$endTime, by = by, time = "when", values = values,
                            origin = k$origin, fill = fill, maxgap = maxgap, na.rm = naRm,
                            late = late)
    numbered <- obs
    numbered$row <- seq_len(n)
    landed <- model_typed(numbered, k$step, k$endTime, by = by, time = "when", values = "row",
                          origin = k$origin, late = late)$row
    # Bit for bit as well: -0 stays -0, NaN stays NaN apart from NA. One expectation per
    # case, for speed.
    expect_identical(
      list(result = got$value,
           bits = identical(got$value, expected, num.eq = FALSE, single.NA = FALSE),
           obs = identical(obs, kept),
           warned = startsWith(got$warnings, "No reading lands on the grid")),
      list(result = expected, bits = TRUE, obs = TRUE,
           warned = if (n && all(is.na(landed))) TRUE else logical()),
      info = info)
    # The routine's own winners, its values the row numbers, read back from the columns,
    # where its grid is regrid()'s: on a step single precision holds.
    if (!naRm && late == "last" && !is.null(k$endTime) && single(k$step) == k$step) {
      origin <- if (is.null(k$origin)) model_origin(k$time) else k$origin
      rows <- do.call(frame_of, c(obs[c("when", by)], list(item2d = seq_len(n))))
      texts <- reallocateTime(rows, k$endTime, k$step, by = by, time = "when", meta = NULL,
                              origin = origin, fill = fill, maxgap = maxgap)
      winners <- suppressWarnings(as.integer(texts$val))
      read <- c(setNames(as.list(texts)[c(by, "time")], c(by, "when")),
                lapply(as.list(obs)[setdiff(names(got$value), c(by, "when"))],
                       function(column) column[winners]))
      expect_identical(as.list(got$value), read[names(got$value)], info = info)
    }
  }
})

test_that("the grid over the data's own range ends with the slot of the latest reading", {
  # Each latest time sits where a grid ending at it could misjudge its slot: 0.3 is below
  # the start 3 * 0.1 = 0.30000000000000004, so its slot is 0.2, as 0.25's is; 1.8 is
  # above 6 * 0.3 = 1.7999999999999998; 0.5 is the start 5 * 0.1.
  cases <- list(
    list(time = c(0.1, 0.25, 0.3), step = 0.1, v = c(NA, 1L, 3L)),
    list(time = c(0.2, 1.8), step = 0.3, v = c(1L, rep(NA, 5), 2L)),
    list(time = c(0.05, 0.5), step = 0.1, v = c(1L, rep(NA, 4), 2L)),
    list(time = c(4, 2), step = 2, v = c(NA, 2L, 1L)),
    list(time = c(-1, 0.5), step = 1, v = 2L))
  for (k in cases) {
    obs <- data.frame(time = k$time, v = seq_along(k$time))
    expected <- data.frame(time = (seq_along(k$v) - 1) * k$step, v = k$v)
    for (late in c("last", "drop")) {
      expect_identical(regrid(obs, k$step, late = late), expected,
                       info = sprintf("times %s, step %g, late %s", toString(k$time), k$step,
                                      late))
    }
  }
})

test_that("the time column keeps its class, counted from the default origin", {
  zone <- "Australia/Adelaide"
  evening <- as.POSIXct("2026-04-04 22:10", tz = zone)
  cases <- list(
    list(time = as.difftime(c(1.5, 4), units = "mins"), step = 1,
         starts = as.difftime(c(0, 1, 2, 3, 4), units = "mins"), v = c(NA, 1L, NA, NA, 2L)),
    list(time = as.Date("2026-03-02") + c(0.5, 3), step = 2,
         starts = as.Date("2026-03-02") + c(0, 2), v = 1:2),
    list(time = evening + c(0, 3600), step = 3 * 3600,
         starts = as.POSIXct(c("2026-04-04 00:00", "2026-04-04 03:00", "2026-04-04 06:00",
                               "2026-04-04 09:00", "2026-04-04 12:00", "2026-04-04 15:00",
                               "2026-04-04 18:00", "2026-04-04 21:00"), tz = zone),
         v = c(rep(NA, 7), 2L)))
  if (requireNamespace("bit64", quietly = TRUE)) {
    cases[[4]] <- list(time = bit64::as.integer64(c(3, 12)), step = 5,
                       starts = bit64::as.integer64(c(0, 5, 10)), v = c(1L, NA, 2L))
  }
  # data.table's IDate: whole days stored as integers.
  idate <- function(x) structure(as.integer(as.Date(x)), class = c("IDate", "Date"))
  cases[[length(cases) + 1L]] <- list(time = idate(c("2026-03-02", "2026-03-05")), step = "2 days",
                                      starts = idate(c("2026-03-02", "2026-03-04")), v = 1:2)
  for (k in cases) {
    got <- expect_silent(regrid(data.frame(time = k$time, v = 1:2), k$step))
    expect_identical(got, data.frame(time = k$starts, v = k$v), info = class(k$time)[1])
  }
})

test_that("series of a whole-number time column are counted from the origin once", {
  obs <- data.frame(site = c("a", "b", "a", "b"), t = c(3L, 5L, 4L, 8L), v = c(10, 20, 30, 40))
  got <- regrid(obs, 2, by = "site", time = "t", origin = 3)
  expect_identical(got, data.frame(site = rep(c("a", "b"), each = 3), t = rep(c(3, 5, 7), 2),
                                   v = c(30, NA, NA, NA, 20, 40)))
})

test_that("argument errors name the argument and what was given", {
  obs <- data.frame(time = c(0.5, 1.5), level = 1:2, site = c("a", "b"))
  wide <- obs
  wide$time <- cbind(c(0.5, 1.5), c(2.5, 3.5))
  twice <- data.frame(time = c(0.5, 1.5), level = 1:2, level = 3:4, check.names = FALSE)
  far <- data.frame(time = c(3e7, 1), level = 1:2, site = c("a", "b"))
  unnamed <- data.frame(time = c(0.5, 1.5), 1:2, check.names = FALSE)
  names(unnamed)[2L] <- ""
  cases <- list(
    list(quote(regrid(twice, 1)), c("`obs`", "two columns named `level`")),
    list(quote(regrid(twice, 1, values = "level")), c("`obs`", "two columns named `level`")),
    list(quote(regrid(unnamed, 1)), c("`obs` column 2", "no name")),
    list(quote(regrid(wide, 1)), c("`time` column `time`", "4 elements", "2 rows")),
    list(quote(regrid(obs, 1, values = "levl")),
         c("`values` column `levl` is not in `obs`", "Did you mean `level`?")),
    list(quote(regrid(obs, 1, values = "pressure")), "`values` column `pressure` is not in",
         hint = FALSE),
    list(quote(regrid(obs, 1, values = c("level", "time"))),
         c("`values` column `time`", "the `time` column")),
    list(quote(regrid(obs, 1, by = "site", values = c("level", "site"))),
         c("`values` column `site`", "`by`")),
    list(quote(regrid(obs, 1, values = 1)), c("`values`", "a double of length 1")),
    list(quote(regrid(obs, 1, values = c("level", "level"))), c("`values`", "`level` twice")),
    list(quote(regrid(obs, 1, na.rm = "yes")), c("`na.rm`", "TRUE or FALSE", "\"yes\"")),
    list(quote(regrid(obs, 1, na.rm = NA)), c("`na.rm`", "not NA")),
    list(quote(regrid(obs, 1, na.rm = c(TRUE, FALSE))), c("`na.rm`", "a logical of length 2")),
    list(quote(regrid(obs, 1, late = "keep")), c("`late`", "\"drop\" or \"last\"", "\"keep\"")),
    list(quote(regrid(obs, 1, late = NA)), c("`late`", "not NA")),
    list(quote(regrid(list(time = 1, level = 2), 1)),
         c("`obs` must be a data frame", "a list of length 2")),
    list(quote(regrid(1:3, 1)), c("`obs` must be a data frame", "an integer of length 3")),
    list(quote(regrid(obs, 1, time = "stamp")), "`time` column `stamp` is not in `obs`",
         hint = FALSE),
    list(quote(regrid(obs, 1, time = "tim")), c("`time` column `tim`", "Did you mean `time`?")),
    list(quote(regrid(obs, 1, time = 2)), c("`time`", "a double of length 1")),
    list(quote(regrid(obs, 1, by = "sensor")), "`by` column `sensor` is not in `obs`"),
    list(quote(regrid(obs, 1, fill = "next")), c("`fill`", "\"next\"")),
    list(quote(regrid(obs, 1, fill = "last", maxgap = -1)), c("`maxgap`", "-1")),
    # Without `endTime` the grid ends at the latest reading, which is what it cannot reach.
    list(quote(regrid(far, 1, by = "site")),
         c("`step` = 1", "the latest reading, 3e+07", "a larger `step`"), hint = FALSE))
  for (k in cases) {
    info <- deparse(k[[1]])
    e <- failure(eval(k[[1]]))
    expect_s3_class(e, "error")
    for (part in k[[2]]) expect_match(conditionMessage(e), part, fixed = TRUE, info = info)
    if (isFALSE(k$hint)) expect_no_match(conditionMessage(e), "Did you mean", info = info)
    expect_identical(conditionCall(e), k[[1]], info = info)
  }
  expect_error(regrid(obs), "\"step\" is missing")
})

test_that("a call where no reading lands on the grid warns, naming both ranges", {
  obs <- data.frame(time = c(1, 3, 2), level = c(1.5, NA, 2))
  untimed <- transform(obs, time = NA_real_)
  negative <- transform(obs, time = -time)
  start <- as.POSIXct("2026-03-02 08:00", tz = "Europe/Berlin")
  stamped <- data.frame(stamp = start + c(60, 600), level = 1:2)
  span <- "the readings' times span 2026-03-02 08:01:00 CET to 2026-03-02 08:10:00 CET"
  cases <- list(
    list(quote(regrid(obs, 1, origin = 5)), "times span 1 to 3", "the grid has no slot", 0),
    list(quote(regrid(obs, 1, 2, origin = 5)), "times span 1 to 3", "the grid spans 5 to 8", 3),
    list(quote(regrid(untimed, 1)), "no reading has a time", "the grid has no slot", 0),
    list(quote(regrid(untimed, 1, 3)), "no reading has a time", "the grid spans 0 to 4", 4),
    list(quote(regrid(obs, 1, 0.5, late = "drop")), "times span 1 to 3",
         "the grid spans 0 to 1", 1),
    list(quote(regrid(negative, 1)), "times span -3 to -1", "the grid has no slot", 0),
    list(quote(regrid(negative, 1, 2)), "times span -3 to -1", "the grid spans 0 to 3", 3),
    list(quote(regrid(stamped, "1 min", time = "stamp", origin = start + 86400)), span,
         "the grid has no slot", 0),
    list(quote(regrid(stamped, "1 min", start + 30, time = "stamp", origin = start,
                      late = "drop")),
         span, "the grid spans 2026-03-02 08:00:00 CET to 2026-03-02 08:01:00 CET", 1))
  for (k in cases) {
    info <- deparse(k[[1]])
    got <- with_warnings(eval(k[[1]]))
    expect_length(got$warnings, 1)
    expect_match(got$warnings, "No reading lands on the grid", fixed = TRUE, info = info)
    expect_match(got$warnings, k[[2]], fixed = TRUE, info = info)
    expect_match(got$warnings, k[[3]], fixed = TRUE, info = info)
    expect_identical(nrow(got$value), as.integer(k[[4]]), info = info)
    expect_true(all(is.na(got$value$level)), info = info)
  }
  # Readings that land are no cause for it, whatever their values.
  silent <- list(
    quote(regrid(transform(obs, level = NA_real_), 1, na.rm = TRUE)),
    quote(regrid(obs["time"], 1, na.rm = TRUE)),
    quote(regrid(obs, 1, values = character(), na.rm = TRUE)),
    quote(regrid(obs, 1, 2.5, late = "drop")),
    quote(regrid(obs[0, ], 1)))
  for (call in silent) expect_silent(eval(call))
  expect_identical(regrid(obs, 1, 2.5, late = "drop")$level, c(NA, 1.5, 2))
})

test_that("zero rows give the columns of the input, typed, and no warning", {
  local_global(`[.reading` = function(x, i) reading(unclass(x)[i], attr(x, "unit")))
  values <- random_values(0)
  zone <- "Australia/Adelaide"
  times <- list(number = numeric(), Date = .Date(numeric()), POSIXct = .POSIXct(numeric(), zone),
                difftime = as.difftime(numeric(), units = "mins"))
  for (kind in names(times)) {
    obs <- do.call(frame_of, c(list(site = character(), when = times[[kind]]), values))
    expected <- obs[c("site", "when", names(values))]
    expect_identical(expect_silent(regrid(obs, 2, by = "site", time = "when")), expected,
                     info = kind)
    expect_identical(expect_silent(regrid(obs[-1], 2, time = "when")), expected[-1],
                     info = kind)
    # With an endTime of its own, one series of empty slots.
    got <- expect_silent(regrid(obs[-1], 2, endTime = 4, time = "when", fill = "last"))
    empty <- lapply(values, function(column) column[rep(NA_integer_, 3)])
    expect_identical(got[-1], do.call(frame_of, empty), info = kind)
    expect_identical(class(got$when), class(times[[kind]]), info = kind)
    expect_identical(attributes(got$when)[c("tzone", "units")],
                     attributes(times[[kind]])[c("tzone", "units")], info = kind)
  }
})

test_that("many short series and a long one among short ones keep the model's winners", {
  set.seed(12)
  frames <- list(
    short = data.frame(id = rep(sprintf("s%02d", 1:40), each = 6)),
    long = data.frame(id = c(rep("long", 300), rep(c("a", "b"), each = 3))))
  for (kind in names(frames)) {
    obs <- frames[[kind]]
    n <- nrow(obs)
    obs$time <- round(runif(n, 0, 6), 1)
    obs$x <- replace(round(rnorm(n), 2), sample(n, n %/% 4), NA)
    obs$n <- replace(sample(100L, n, TRUE), sample(n, n %/% 4), NA)
    obs$f <- factor(sample(c("ok", "check", NA), n, TRUE), levels = c("ok", "check"))
    obs <- obs[sample(n), ]
    rownames(obs) <- NULL
    for (naRm in c(FALSE, TRUE)) for (late in c("last", "drop")) {
      expect_identical(regrid(obs, 0.5, endTime = 4, by = "id", na.rm = naRm, late = late),
                       model_typed(obs, 0.5, 4, by = "id", na.rm = naRm, late = late),
                       info = sprintf("%s series, na.rm %s, late %s", kind, naRm, late))
    }
  }
})

test_that("regrid() reads a text endTime in the column's zone and keeps classes without [", {
  zone <- "Europe/Berlin"
  obs <- data.frame(time = as.POSIXct("2026-03-02 08:00", tz = zone) + c(0, 600, 4000),
                    v = c(1.5, 2, 3))
  expect_identical(regrid(obs, "30 min", endTime = "2026-03-02 09:00"),
                   regrid(obs, "30 min", endTime = as.POSIXct("2026-03-02 09:00", tz = zone)))
  dates <- data.frame(time = as.Date("2026-03-02") + 0:3, v = 1:4)
  expect_identical(regrid(dates, 1, endTime = "2026-03-04"),
                   regrid(dates, 1, endTime = as.Date("2026-03-04")))
  e <- failure(regrid(obs, "30 min", endTime = "tomorrow"))
  expect_match(conditionMessage(e), "`endTime` \"tomorrow\"", fixed = TRUE)
  expect_match(conditionMessage(e), "as.POSIXct(x, tz = \"Europe/Berlin\")", fixed = TRUE)
  expect_match(conditionMessage(failure(regrid(data.frame(time = factor("a"), v = 1), 1))),
               "`time` column `time` is a factor", fixed = TRUE)
  # A class with no `[` of its own keeps its class, as its texts do in reallocateTime().
  celsius <- data.frame(time = c(0.5, 1.5))
  celsius$t <- structure(c(20, 21), class = "celsius", unit = "C")
  got <- regrid(celsius, 1)
  expect_identical(got$t, structure(c(20, 21), class = "celsius", unit = "C"))
  # A time past where slots can reach does not set the grid's end.
  expect_identical(regrid(data.frame(time = c(0.5, 1e37, 2.5), v = 1:3), 1)$v, c(1L, NA, 3L))
})
