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
    list(by = "site", msg = "`by` names `site`, but `obs` is grouped by `sensor`"),
    list(by = c("sensor", "site"), msg = "`by` names `sensor`, `site`, but `obs` is grouped by `sensor`"),
    list(by = character(), msg = "`by` names a character of length 0, but"))
  for (k in cases) {
    e <- failure(reallocateTime(grouped, 2, 1, by = k$by, time = "t", value = "reading"))
    expect_s3_class(e, "simpleError")
    expect_match(conditionMessage(e), k$msg, fixed = TRUE)
    expect_match(conditionMessage(e), "leave `by` out to re-grid each group, or ungroup `obs` first.",
                 fixed = TRUE)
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
