# The result has the kind of frame that came in.

log <- data.frame(
  sensor = c("b", "a", "b", "a", "b"),
  site = c("x", "x", "y", "x", "y"),
  t = c(0.5, 1.5, 0.2, 1.7, 2.5),
  reading = c(1.5, 2, 3, 4, 5),
  note = c("p", "q", "r", "s", "u"),
  stringsAsFactors = FALSE)

kinds <- list(
  list(name = "tibble", pkg = "tibble", make = function(x) tibble::as_tibble(x),
       class = c("tbl_df", "tbl", "data.frame")),
  list(name = "data.table", pkg = "data.table", make = function(x) data.table::as.data.table(x),
       class = c("data.table", "data.frame")))

calls <- list(
  list(name = "defaults", frame = function(x) x[c("t", "reading")], names = c("time", "item2d"),
       args = list()),
  list(name = "renamed", args = list(time = "t", value = "reading", meta = "note")),
  list(name = "by", args = list(by = "sensor", time = "t", value = "reading")),
  list(name = "two by, no rows", rows = 0L,
       args = list(by = c("site", "sensor"), time = "t", value = "reading", meta = "note")))

test_that("a tibble or a data.table gives a result of its own kind with the same columns", {
  for (kind in kinds) {
    if (!requireNamespace(kind$pkg, quietly = TRUE)) next
    for (k in calls) {
      plain <- log
      if (!is.null(k$rows)) plain <- plain[seq_len(k$rows), ]
      if (!is.null(k$frame)) plain <- setNames(k$frame(plain), k$names)
      obs <- kind$make(plain)
      before <- obs
      got <- do.call(reallocateTime, c(list(obs, 2, 1), k$args))
      info <- paste(kind$name, k$name)
      expect_identical(class(got), kind$class, info = info)
      expected <- do.call(reallocateTime, c(list(plain, 2, 1), k$args))
      expect_identical(as.data.frame(got), expected, info = info)
      expect_identical(obs, before, info = info)
    }
  }
})

test_that("a data.table result takes [ and := at once, without a copy warning", {
  skip_if_not_installed("data.table")
  obs <- data.table::as.data.table(log)
  got <- reallocateTime(obs, 2, 1, by = "sensor", time = "t", value = "reading")
  # data.table's [ reads its arguments as columns only for code that knows data.table,
  # as code in the global environment does.
  user <- new.env(parent = globalenv())
  user$got <- got
  expect_silent(evalq(got[, slot := time + 1], user))
  expect_identical(evalq(got[sensor == "a", val], user), c("NA", "4", "NA"))
  expect_identical(got$slot, got$time + 1)
  expect_false("slot" %in% names(obs))
})

test_that("a grouped frame is re-gridded per group and comes back grouped the same way", {
  skip_if_not_installed("dplyr")
  cases <- list(
    list(groups = "sensor", drop = TRUE, args = list(time = "t", value = "reading")),
    list(groups = c("site", "sensor"), drop = FALSE,
         args = list(time = "t", value = "reading", meta = "note")),
    list(groups = "sensor", drop = TRUE, by = "sensor", args = list(time = "t", value = "reading")),
    list(groups = c("site", "sensor"), drop = TRUE, by = c("sensor", "site"),
         args = list(time = "t", value = "reading")))
  for (k in cases) {
    grouped <- dplyr::group_by(tibble::as_tibble(log), dplyr::across(dplyr::all_of(k$groups)),
                               .drop = k$drop)
    got <- do.call(reallocateTime, c(list(grouped, 2, 1, by = k$by), k$args))
    info <- paste(k$groups, collapse = ", ")
    expect_s3_class(got, "grouped_df")
    expect_identical(dplyr::group_vars(got), k$groups, info = info)
    expect_identical(dplyr::group_by_drop_default(got), k$drop, info = info)
    by <- if (is.null(k$by)) k$groups else k$by
    expected <- do.call(reallocateTime, c(list(log, 2, 1, by = by), k$args))
    expect_identical(as.data.frame(dplyr::ungroup(got)), expected, info = info)
  }
})

test_that("a grouped frame with other by columns is an error naming both", {
  skip_if_not_installed("dplyr")
  grouped <- dplyr::group_by(log, sensor)
  cases <- list(
    list(by = "site", msg = c("`by` names `site`", "grouped by `sensor`")),
    list(by = c("sensor", "site"), msg = c("`by` names `sensor`, `site`", "grouped by `sensor`")),
    list(by = character(), msg = c("`by` names a character of length 0", "grouped by `sensor`")))
  for (k in cases) {
    e <- failure(reallocateTime(grouped, 2, 1, by = k$by, time = "t", value = "reading"))
    expect_s3_class(e, "simpleError")
    expect_mentions(e, c(k$msg, "leave `by` out", "ungroup `obs`"), info = k$msg[1])
  }
})

test_that("a grouped frame's series come in the order of its groups, in any collation", {
  skip_if_not_installed("dplyr")
  obs <- tibble::tibble(
    sensor = c("b", "A", "a", NA, "B", "a", "b"),
    site = factor(c("y", "x", "x", "x", "y", "y", "x"), levels = c("y", "x", "z")),
    t = c(0.5, 1.5, 0.2, 1.7, 2.5, 0.9, 1.1),
    reading = 1:7)
  cases <- list(
    list(groups = "sensor", drop = TRUE),
    list(groups = c("sensor", "site"), drop = TRUE),
    list(groups = c("site", "sensor"), drop = FALSE),
    list(groups = "site", drop = FALSE))
  # testthat collates in C, where order() and the groups agree; in a session's own locale
  # order() may put "a" before "A". R collates by LC_COLLATE as set and as in the
  # environment.
  collation <- list(locale = Sys.getlocale("LC_COLLATE"), env = Sys.getenv("LC_COLLATE", NA))
  on.exit({
    if (is.na(collation$env)) Sys.unsetenv("LC_COLLATE") else Sys.setenv(LC_COLLATE = collation$env)
    Sys.setlocale("LC_COLLATE", collation$locale)
  }, add = TRUE)
  collate <- function(locale) {
    Sys.setenv(LC_COLLATE = locale)
    nzchar(suppressWarnings(Sys.setlocale("LC_COLLATE", locale)))
  }
  for (locale in c("C", "C.UTF-8", "en_US.UTF-8")) {
    if (!collate(locale)) next
    for (k in cases) {
      grouped <- dplyr::group_by(obs, dplyr::across(dplyr::all_of(k$groups)), .drop = k$drop)
      got <- reallocateTime(grouped, 2, 1, time = "t", value = "reading")
      info <- paste(locale, paste(k$groups, collapse = ", "))
      groups <- dplyr::group_data(grouped)
      groups <- groups[lengths(groups$.rows) > 0L, ]
      firsts <- seq(1L, nrow(got), by = 3L)
      expect_identical(lapply(k$groups, function(name) got[[name]][firsts]),
                       lapply(k$groups, function(name) groups[[name]]), info = info)
      for (g in seq_len(nrow(groups))) {
        rows <- groups$.rows[[g]]
        alone <- reallocateTime(data.frame(time = obs$t[rows], item2d = obs$reading[rows]),
                                2, 1)
        expect_identical(got$val[firsts[g] + 0:2], alone$val, info = paste(info, g))
      }
    }
  }
})

# regrid() on each kind of frame: the result's class and what the kind keeps (key,
# index, interval, groups, time zone), with the values of the same call on a data frame.
tokyo <- as.POSIXct("2026-03-01 00:00:00", tz = "Asia/Tokyo")
readings <- data.frame(
  sensor = c("b", "a", "b", "a", "b", "a"),
  time = tokyo + c(50, 20, 130, 200, 250, 70),
  temp = c(1.5, 2, 3, 4, 5, 6),
  hum = c(40, 41, 42, 43, NA, 45),
  stringsAsFactors = FALSE)
sensorA <- readings[readings$sensor == "a", c("time", "temp", "hum")]
rownames(sensorA) <- NULL
stamped <- setNames(readings, c("sensor", "stamp", "temp", "hum"))

columnsOf <- function(x) list2DF(lapply(as.list(x), identity))

# An xts or zoo as the frame of its index, named `time`, and its columns.
indexedColumns <- function(x, time = "time") {
  index <- zoo::index(x)
  attr(index, "tclass") <- NULL
  core <- zoo::coredata(x)
  columns <- lapply(seq_len(ncol(core)), function(j) core[, j])
  list2DF(setNames(c(list(index), columns), c(time, colnames(core))))
}

frameKinds <- list(
  list(name = "data.frame", pkg = "base", make = identity, plain = readings,
       by = "sensor", class = "data.frame"),
  list(name = "tibble", pkg = "tibble", make = function(x) tibble::as_tibble(x),
       plain = readings, by = "sensor", class = c("tbl_df", "tbl", "data.frame")),
  list(name = "data.table", pkg = "data.table",
       make = function(x) data.table::as.data.table(x), plain = readings, by = "sensor",
       class = c("data.table", "data.frame")),
  list(name = "grouped_df", pkg = "dplyr", plain = readings, by = NULL, plainBy = "sensor",
       make = function(x) dplyr::group_by(tibble::as_tibble(x), sensor),
       class = c("grouped_df", "tbl_df", "tbl", "data.frame"),
       check = function(got) expect_identical(dplyr::group_vars(got), "sensor")),
  list(name = "tsibble", pkg = "tsibble", plain = readings, by = NULL, plainBy = "sensor",
       make = function(x) tsibble::as_tsibble(x, key = "sensor", index = "time"),
       class = c("tbl_ts", "tbl_df", "tbl", "data.frame"),
       check = function(got) {
         expect_identical(tsibble::key_vars(got), "sensor")
         expect_identical(tsibble::index_var(got), "time")
         expect_identical(tsibble::interval(got), tsibble::new_interval(minute = 1))
         expect_identical(attr(got$time, "tzone"), "Asia/Tokyo")
       }),
  list(name = "tsibble indexed by stamp, by given", pkg = "tsibble", plain = stamped,
       by = "sensor", time = "stamp",
       make = function(x) tsibble::as_tsibble(stamped, key = "sensor", index = "stamp"),
       class = c("tbl_ts", "tbl_df", "tbl", "data.frame"),
       check = function(got) {
         expect_identical(tsibble::index_var(got), "stamp")
         expect_identical(tsibble::interval(got), tsibble::new_interval(minute = 1))
       }),
  list(name = "xts", pkg = "xts", plain = sensorA, by = NULL, columns = indexedColumns,
       make = function(x) xts::xts(as.matrix(sensorA[-1L]), order.by = sensorA$time),
       class = c("xts", "zoo"),
       check = function(got) {
         expect_identical(xts::tzone(got), "Asia/Tokyo")
         expect_identical(colnames(got), c("temp", "hum"))
       }),
  list(name = "zoo", pkg = "zoo", plain = sensorA, by = NULL, columns = indexedColumns,
       make = function(x) zoo::zoo(as.matrix(sensorA[-1L]), order.by = sensorA$time),
       class = "zoo",
       check = function(got) expect_identical(colnames(got), c("temp", "hum"))))

test_that("regrid() gives each kind of frame back, with the values of the data frame call", {
  for (kind in frameKinds) {
    if (!requireNamespace(kind$pkg, quietly = TRUE)) next
    obs <- kind$make(readings)
    before <- if (kind$name == "data.table") data.table::copy(obs) else obs
    plainBy <- if ("plainBy" %in% names(kind)) kind$plainBy else kind$by
    time <- if (is.null(kind$time)) "time" else kind$time
    for (args in list(list(), list(fill = "last", na.rm = TRUE))) {
      info <- paste(kind$name, if (length(args)) "filled")
      got <- do.call(regrid, c(list(obs, "1 min", by = kind$by), args))
      expected <- do.call(regrid, c(list(kind$plain, "1 min", by = plainBy, time = time), args))
      expect_identical(class(got), kind$class, info = info)
      columns <- if (is.null(kind$columns)) columnsOf(got) else kind$columns(got, time)
      expect_identical(columns, columnsOf(expected), info = info)
      if (!is.null(kind$check)) kind$check(got)
      expect_identical(obs, before, info = info)
    }
  }
})

test_that("a data.table result has columns of its own: setting one in place leaves obs as it was", {
  skip_if_not_installed("data.table")
  obs <- data.table::as.data.table(readings)
  before <- data.table::copy(obs)
  for (got in list(regrid(obs, "1 min", by = "sensor"),
                   reallocateTime(obs, 300, 60, by = "sensor", value = "temp",
                                  origin = tokyo))) {
    for (name in names(got)) {
      data.table::set(got, i = 1L, j = name, value = got[[name]][2L])
    }
    expect_identical(obs, before)
  }
})

test_that("a tsibble's key and index are `by` and `time` in both doors; another key is an error", {
  skip_if_not_installed("tsibble")
  skip_if_not_installed("dplyr")
  keyed <- tsibble::as_tsibble(stamped, key = "sensor", index = "stamp")
  got <- reallocateTime(keyed, 300, 60, value = "temp", meta = "hum", origin = tokyo)
  expect_s3_class(got, "tbl_ts")
  expect_identical(tsibble::key_vars(got), "sensor")
  expect_identical(tsibble::index_var(got), "time")
  expect_identical(tsibble::interval(got), tsibble::new_interval(minute = 1))
  expect_identical(columnsOf(got),
                   reallocateTime(stamped, 300, 60, by = "sensor", time = "stamp",
                                  value = "temp", meta = "hum", origin = tokyo))
  # The plain call, which hands the tsibble to the routine as it is.
  single <- tsibble::as_tsibble(data.frame(time = c(0.5, 1.5, 3.2), item2d = c(1, 2, 3)),
                                index = "time")
  got <- reallocateTime(single, 3, 1)
  expect_s3_class(got, "tbl_ts")
  expect_identical(tsibble::interval(got), tsibble::new_interval(unit = 1))
  expect_identical(columnsOf(got), reallocateTime(columnsOf(single), 3, 1))

  unkeyed <- tsibble::as_tsibble(sensorA, index = "time")
  cases <- list(
    list(obs = keyed, by = "temp", msg = c("`by` names `temp`", "keyed by `sensor`")),
    list(obs = keyed, by = c("sensor", "hum"), msg = "`by` names `sensor`, `hum`"),
    list(obs = unkeyed, by = "temp", msg = "keyed by no column"),
    list(obs = keyed, time = "time", msg = "`time` column `time` is not in `obs`"),
    list(obs = keyed, time = "sensor",
         msg = c("`time` names `sensor`", "a key column", "tibble::as_tibble(obs)")),
    list(obs = dplyr::group_by(keyed, temp), msg = c("grouped by `temp`", "key (`sensor`)")))
  for (k in cases) {
    for (f in c("regrid", "reallocateTime")) {
      grid <- if (f == "regrid") list("1 min") else list(300, 60, value = "temp")
      args <- c(list(k$obs), grid, list(by = k$by, origin = tokyo),
                if (!is.null(k$time)) list(time = k$time))
      e <- failure(do.call(f, args))
      info <- paste(f, k$msg[1L])
      expect_s3_class(e, "simpleError")
      for (msg in k$msg) expect_match(conditionMessage(e), msg, fixed = TRUE, info = info)
    }
  }
  # A tsibble grouped by its key comes back grouped by it.
  got <- regrid(tsibble::group_by_key(keyed), "1 min")
  expect_s3_class(got, "grouped_ts")
  expect_identical(dplyr::group_vars(got), "sensor")
})

test_that("a tsibble result's interval is the grid's step, in the index's own terms", {
  skip_if_not_installed("tsibble")
  day <- as.Date("2026-03-02")
  cases <- list(
    list(time = c(0.2, 0.9, 2.6), step = 0.25, interval = tsibble::new_interval(unit = 0.25)),
    # Slot starts k * 0.1, as tsibble steps the grid too.
    list(time = c(0.2, 70.1, 99.95), step = 0.1, interval = tsibble::new_interval(unit = 0.1)),
    list(time = day + c(0, 9, 20), step = "1 week", interval = tsibble::new_interval(day = 7)),
    list(time = tokyo + c(0, 1e5, 3e5), step = "1 day",
         interval = tsibble::new_interval(hour = 24)),
    list(time = tokyo + c(0, 6000, 9000), step = "90 min",
         interval = tsibble::interval_pull(tokyo + c(0, 5400))),
    list(time = tokyo + c(0.2, 0.7, 1.9), step = "0.5 sec",
         interval = tsibble::new_interval(millisecond = 500)),
    list(time = as.difftime(c(1, 7, 12), units = "mins"), step = 5, origin = 0,
         interval = tsibble::new_interval(minute = 5)))
  for (k in cases) {
    obs <- tsibble::as_tsibble(data.frame(time = k$time, v = seq_along(k$time)), index = "time")
    got <- regrid(obs, k$step, origin = k$origin)
    info <- paste(class(k$time)[1L], k$step)
    expect_identical(tsibble::interval(got), k$interval, info = info)
    expect_identical(columnsOf(got), regrid(columnsOf(obs), k$step, origin = k$origin),
                     info = info)
  }
})

test_that("an xts or zoo is one series of its index and columns, back as its class and type", {
  skip_if_not_installed("zoo")
  at <- c(0.5, 1.5, 3.2)
  vector <- zoo::zoo(c(1.5, 2, 3), order.by = at)
  got <- regrid(vector, 1)
  expect_identical(class(got), "zoo")
  expect_null(dim(got))
  expect_identical(zoo::index(got), c(0, 1, 2, 3))
  expect_identical(zoo::coredata(got), c(1.5, 2, NA, 3))

  counts <- zoo::zoo(matrix(1:6, 3), order.by = as.Date("2026-03-02") + c(0, 3, 4))
  got <- regrid(counts, 2, fill = "last")
  expect_identical(zoo::coredata(got), matrix(c(1:3, 4:6), 3))
  expect_identical(zoo::index(got), as.Date("2026-03-02") + c(0, 2, 4))

  skip_if_not_installed("xts")
  x <- xts::xts(as.matrix(sensorA[-1L]), order.by = sensorA$time)
  got <- regrid(x, "1 min", values = "hum", time = "at")
  expect_identical(colnames(got), "hum")
  expect_identical(indexedColumns(got, "at"),
                   regrid(setNames(sensorA, c("at", "temp", "hum")), "1 min", values = "hum",
                          time = "at"))

  withTime <- xts::xts(cbind(time = 1:3, v = 4:6), order.by = sensorA$time)
  cases <- list(
    list(call = quote(regrid(x, "1 min", by = "temp")),
         msg = c("`by` must be left out", "an xts")),
    list(call = quote(regrid(vector, 1, by = character())), msg = c("`by`", "a zoo")),
    list(call = quote(regrid(withTime, "1 min")),
         msg = c("column `time`", "give `time` another name")),
    list(call = quote(reallocateTime(x, 300, 60)),
         msg = c("an xts", "regrid()", "zoo::coredata(obs)")),
    list(call = quote(reallocateTime(vector, 3, 1)), msg = c("a zoo", "regrid()")))
  for (k in cases) {
    e <- failure(eval(k$call))
    expect_s3_class(e, "simpleError")
    for (msg in k$msg) expect_match(conditionMessage(e), msg, fixed = TRUE, info = deparse(k$call))
  }
  expect_identical(dim(regrid(withTime, "1 min", time = "at")), c(4L, 2L))
})
