test_that("regrid() keeps the slots and readings reallocateTime() keeps, typed", {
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
    typed <- regrid(obs, step, end, by = by, values = "x")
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

# The value of an expression and the texts of the warnings it gave.
with_warnings <- function(expr) {
  texts <- character()
  value <- withCallingHandlers(expr, warning = function(w) {
    texts <<- c(texts, conditionMessage(w))
    invokeRestart("muffleWarning")
  })
  list(value = value, warnings = texts)
}

test_that("the grid over the data's own range ends with the slot of the latest reading", {
  # Each latest time sits where a grid ending at it would misjudge its slot: 0.3 is below
  # the single start 0.3000000119, so its slot is 0.2; 1.8 is above the single start
  # 1.7999999523 though 1.5 + 0.3 passes 1.8; 0.5 is a start though 0.4 + 0.1 passes it.
  cases <- list(
    list(time = c(0.1, 0.25, 0.3), step = 0.1, v = c(1L, NA, 3L)),
    list(time = c(0.2, 1.8), step = 0.3, v = c(1L, rep(NA, 5), 2L)),
    list(time = c(0.05, 0.5), step = 0.1, v = c(1L, rep(NA, 4), 2L)),
    list(time = c(4, 2), step = 2, v = c(NA, 2L, 1L)),
    list(time = c(-1, 0.5), step = 1, v = 2L))
  for (k in cases) {
    obs <- data.frame(time = k$time, v = seq_along(k$time))
    expected <- data.frame(time = model_grid(10, k$step)[seq_along(k$v)], v = k$v)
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
