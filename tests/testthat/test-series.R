# Many series in one call (`by`) and the user's own column names.

readings <- data.frame(
  sensor = c("b", "a", NA, "b", "a", "b", NA),
  site = factor(c("x", "y", "x", "x", "y", "y", "x"), levels = c("y", "x", "z")),
  t = c(0.5, 1.5, 0.2, 1.7, 0.1, 2.5, 0.9),
  reading = c(1.5, 2, 3, 4, 5, 6, 7),
  note = c("p", "q", "r", "s", "u", "v", "w"),
  stringsAsFactors = FALSE)

test_that("series come out in order() of the by columns, each on the same grid", {
  got <- reallocateTime(readings, 2, 1, by = "sensor", time = "t", value = "reading",
                        meta = "note")
  expect_identical(got, data.frame(
    sensor = rep(c("a", "b", NA), each = 3),
    time = rep(c(0, 1, 2), 3),
    val = c("5", "2", "NA", "1.5", "4", "6", "7", "NA", "NA"),
    meta = c("u", "q", "NA", "p", "s", "v", "w", "NA", "NA")))
})

test_that("by gives what re-gridding each series on its own and binding gives", {
  renamed <- function(frame) {
    names(frame)[match(c("t", "reading"), names(frame))] <- c("time", "item2d")
    frame
  }
  ids <- data.frame(
    chr = c("b", "a", NA, "b", "a", "b", NA), fct = readings$site,
    int = c(2L, NA, 2L, 1L, 1L, NA, 2L), dbl = c(0.5, -0, 0, NA, 0.5, 0.5, NA),
    lgl = c(TRUE, NA, FALSE, TRUE, TRUE, FALSE, NA),
    day = .Date(c(3, 1, 3, NA, 1, 2, 3)), byte = as.raw(c(9, 0, 9, 1, 1, 0, 9)),
    cplx = c(1i, 1, 1i, NA, 1, 1i, -1), nan = c(NA, NaN, 1, NaN, NA, NA, NaN))
  cases <- list(
    list(by = "sensor"),
    list(by = "site"),
    list(by = c("site", "sensor")),
    list(by = c("sensor", "site"), meta = "note"),
    list(by = "sensor", meta = NULL),
    list(by = "meta", meta = NULL, frame = cbind(renamed(readings), meta = readings$sensor)),
    list(by = "chr", frame = cbind(renamed(readings), ids)),
    list(by = c("int", "lgl"), frame = cbind(renamed(readings), ids)),
    list(by = c("dbl", "day", "fct"), frame = cbind(renamed(readings), ids)),
    list(by = c("cplx", "chr"), frame = cbind(renamed(readings), ids)),
    # NaN and NA are equal to order(): the later columns order their series.
    list(by = c("nan", "chr"), frame = cbind(renamed(readings), ids)),
    list(by = c("nan", "day", "fct"), frame = cbind(renamed(readings), ids)),
    list(by = "sensor", end = -1),
    list(by = "sensor", frame = readings[0, ]),
    list(by = c("site", "sensor"), frame = readings[0, ], meta = "note"),
    list(by = "sensor", frame = readings[c(3, 7), ]))
  for (k in cases) {
    frame <- if (is.null(k$frame)) readings else k$frame
    names <- if ("t" %in% names(frame)) list(time = "t", value = "reading") else list()
    meta <- if ("meta" %in% names(k)) k["meta"] else list()
    end <- if (is.null(k$end)) 2 else k$end
    args <- c(list(frame, end, 1, by = k$by), names, meta)
    expected <- do.call(model_series, args)
    info <- paste(deparse(k[c("by", "meta", "end")]), nrow(frame))
    expect_identical(do.call(reallocateTime, args), expected, info = info)
  }
  # order() cannot sort raw ids; their series come in the order of the bytes' values.
  frame <- cbind(renamed(readings), ids)
  frame$bytecode <- as.integer(frame$byte)
  got <- reallocateTime(frame, 2, 1, by = "byte")
  expect_identical(got$byte, as.raw(rep(c(0, 1, 9), each = 3)))
  expect_identical(got[-1], reallocateTime(frame, 2, 1, by = "bytecode")[-1])
})

test_that("an empty input gives an empty result with the by columns and their classes", {
  got <- reallocateTime(readings[0, ], 2, 1, by = c("site", "sensor"), time = "t",
                        value = "reading", meta = "note")
  expect_named(got, c("site", "sensor", "time", "val", "meta"))
  expect_identical(nrow(got), 0L)
  expect_identical(levels(got$site), levels(readings$site))
  expect_type(got$val, "character")
})

test_that("renamed columns give the routine's result for the same columns", {
  plain <- data.frame(time = readings$t, item2d = readings$reading, meta = readings$note)
  cases <- list(
    list(args = list(time = "t", value = "reading", meta = "note"), same = plain),
    list(args = list(time = "t", value = "reading"), same = plain[1:2]),
    list(args = list(time = "t", value = "note", meta = "reading"),
         same = data.frame(time = readings$t, item2d = readings$note, meta = readings$reading)),
    list(args = list(by = character(), time = "t", value = "reading", meta = NULL),
         same = plain[1:2]))
  for (k in cases) {
    got <- do.call(reallocateTime, c(list(readings, 3, 0.5), k$args))
    expect_identical(got, reallocateTime(k$same, 3, 0.5), info = deparse(k$args))
  }
  obs <- data.frame(time = c(0.2, 1.1), item2d = c("a", "b"), meta = c("m", "n"))
  expect_identical(reallocateTime(obs, 2, 1, time = "time", value = "item2d", meta = "meta"),
                   reallocateTime(obs, 2, 1))
})

test_that("the input is neither modified nor copied for renamed columns", {
  before <- readings
  reallocateTime(readings, 2, 1, by = c("site", "sensor"), time = "t", value = "reading",
                 meta = "note")
  expect_identical(readings, before)
  skip_if_not(capabilities("profmem"))
  column <- readings$t
  tracemem(column)
  on.exit(untracemem(column))
  copies <- capture.output(reallocateTime(data.frame(t = column, v = 1:7), 2, 1, time = "t",
                                          value = "v"))
  expect_false(any(grepl("tracemem", copies)))
})

test_that("names that are not columns are errors naming the argument and the name", {
  cases <- list(
    list(args = list(by = "sensr"), msg = c("`by` column `sensr`", "not in `obs`")),
    list(args = list(by = c("site", "x", "y")), msg = c("`by` column `x`", "not in `obs`")),
    list(args = list(by = NA_character_), msg = c("`by` element 1", "NA", "no column")),
    list(args = list(by = c("sensor", "")),
         frame = setNames(readings, c("sensor", "site", "t", "reading", "")),
         msg = c("`by` element 2", "empty name", "no column")),
    list(args = list(by = "meta", meta = "note"), frame = cbind(readings, meta = "m"),
         msg = c("`by` column `meta`", "result column", "rename it")),
    list(args = list(time = "time"), msg = c("`time` column `time`", "not in `obs`")),
    list(args = list(value = "item2d"), msg = c("`value` column `item2d`", "not in `obs`")),
    list(args = list(by = 1), msg = c("`by`", "column names", "a double of length 1")),
    list(args = list(time = c("t", "t")),
         msg = c("`time`", "a column name", "a character of length 2")),
    list(args = list(value = NULL), msg = c("`value`", "a column name", "not NULL")),
    list(args = list(meta = 2L), msg = c("`meta`", "or NULL", "an integer of length 1")),
    list(args = list(meta = I(1)), msg = c("`meta`", "or NULL", "an AsIs of length 1")),
    list(args = list(value = .POSIXct(0)),
         msg = c("`value`", "a column name", "a POSIXct/POSIXt of length 1")),
    list(args = list(by = factor("site")), msg = c("`by`", "column names", "a factor of length 1")),
    list(args = list(by = c("site", "site")), msg = c("`by`", "`site`", "twice")),
    list(args = list(by = "time"), frame = cbind(readings, time = 1),
         msg = c("`by` column `time`", "result column", "rename it")),
    list(args = list(by = "ids"), frame = frame_of(t = 1, reading = 2, ids = list(1)),
         msg = c("`by` column `ids`", "atomic vector", "a list of length 1")),
    list(args = list(by = "sensor"), frame = as.list(readings),
         msg = c("`obs`", "a data frame", "`by`", "a list of length 5")),
    list(args = list(by = "ids"), frame = frame_of(t = c(1, 2), reading = c(1, 2), ids = 1),
         msg = c("`by` column `ids` has 1 ", "`time` has 2")))
  if (requireNamespace("dplyr", quietly = TRUE)) {
    cases <- c(cases, list(
      list(args = list(), frame = dplyr::group_by(cbind(readings, val = 1), site, val),
           msg = c("Group column `val`", "result column", "rename it"))))
  }
  for (k in cases) {
    frame <- if (is.null(k$frame)) readings else k$frame
    args <- modifyList(list(time = "t", value = "reading"), k$args, keep.null = TRUE)
    e <- failure(do.call(reallocateTime, c(list(frame, 2, 1), args)))
    expect_s3_class(e, "simpleError")
    expect_mentions(e, k$msg, info = k$msg[1])
  }
  e <- failure(reallocateTime(readings, 2, 1, by = "sensr", time = "t", value = "reading"))
  expect_identical(e$call, quote(reallocateTime(readings, 2, 1, by = "sensr", time = "t",
                                                value = "reading")))
})

test_that("what the routine reports for a series keeps its message and class", {
  cases <- list(
    list(frame = readings, args = list(step = 0), class = "Rcpp::exception",
         msg = "`step` = 0 .*`endTime` = 2"),
    list(frame = readings, args = list(endTime = c(1, 2)), class = "Rcpp::not_compatible",
         msg = "`endTime`.*\\[extent=2\\]"),
    list(frame = readings[0, ], args = list(step = "1"), class = "Rcpp::not_compatible",
         msg = "`step`.*not \"1\"\\. A text `step` is an amount and a unit"),
    list(frame = transform(readings, t = as.character(t)), args = list(),
         class = "Rcpp::not_compatible", msg = "`t`.*\\[type=character; target=double\\]"),
    list(frame = frame_of(sensor = c("a", "b", "a"), t = c(1, 2, 3), reading = c(1, 2)),
         args = list(), class = "Rcpp::index_out_of_bounds",
         msg = "`item2d`.*\\b2\\b.*`time`.*\\b3\\b"),
    list(frame = frame_of(sensor = c("a", "b"), t = c(1, 2), reading = c(1, 2), note = 1),
         args = list(meta = "note"), class = "Rcpp::index_out_of_bounds",
         msg = "`meta`.*\\b1\\b.*`time`.*\\b2\\b"))
  for (k in cases) {
    args <- modifyList(list(k$frame, endTime = 2, step = 1, by = "sensor", time = "t",
                            value = "reading"), k$args)
    e <- failure(do.call(reallocateTime, args))
    expect_identical(class(e), c(k$class, "C++Error", "error", "condition"), info = k$msg)
    expect_match(conditionMessage(e), k$msg)
  }
})

# Codes that carry a mark each: its `[` keeps the marks with the codes, its texts are the
# marks, and it sorts by descending code.
marked <- function(code, mark) structure(code, mark = mark, class = "marked")
local_marked <- function(.frame = parent.frame()) {
  local_global(
    `[.marked` = function(x, i) marked(unclass(x)[i], attr(x, "mark")[i]),
    as.character.marked = function(x, ...) attr(x, "mark"),
    xtfrm.marked = function(x) -as.vector(unclass(x)),
    c.marked = function(...) {
      parts <- list(...)
      marked(unlist(lapply(parts, as.vector)), unlist(lapply(parts, attr, "mark")))
    },
    .frame = .frame)
}

test_that("classed columns are subset and ordered through their own methods", {
  local_marked()
  frame <- data.frame(t = c(0.5, 1.5, 0.2, 1.7, 0.1, 0.9), reading = 1:6)
  frame$day <- .Date(c(3, 1, NA, 3, 2, 1))
  frame$when <- .POSIXct(c(3600, 0.5, NA, 3600, 0, 0.5), tz = "Europe/Berlin")
  frame$lag <- as.difftime(c(2, 1, 2, NA, 1, 2), units = "mins")
  frame$level <- factor(c("lo", "hi", "lo", NA, "hi", "lo"), levels = c("lo", "hi"))
  frame$tag <- marked(c(1L, 2L, 1L, 3L, 2L, 3L), c("m1", "m2", "m1", "m3", "m2", "m3"))
  frame$note <- marked(1:6, c("a", "b", "c", "d", "e", "f"))
  cases <- list(
    list(by = "day", value = "note"),
    list(by = "when", value = "tag", meta = "day"),
    list(by = "lag", value = "level", meta = "note"),
    list(by = "level", value = "when"),
    list(by = "tag", value = "note", meta = "lag"),
    list(by = c("tag", "day"), value = "reading"),
    list(by = c("level", "when", "lag"), value = "note"))
  for (k in cases) {
    args <- c(list(frame, 1, 1, time = "t"), k)
    expect_identical(do.call(reallocateTime, args), do.call(model_series, args),
                     info = toString(k$by))
  }
  got <- reallocateTime(frame, 1, 1, by = "tag", time = "t", value = "note")
  expect_identical(got$tag, marked(rep(c(3L, 2L, 1L), each = 2), rep(c("m3", "m2", "m1"), each = 2)))
  expect_identical(got$val, c("f", "d", "e", "b", "a", "NA"))
})

test_that("a class with no `[` of its own keeps its texts, class and order with by", {
  # Texts that show the unit and the reading's rank in the whole column, as a method
  # written for a whole column may; a `[` of base strips the class.
  local_global(
    as.character.celsius = function(x, ...) {
      paste0(unclass(x), " ", attr(x, "unit"), " #", rank(unclass(x), ties.method = "first"))
    },
    xtfrm.celsius = function(x) -as.vector(unclass(x)))
  celsius <- function(x) structure(x, unit = "C", class = "celsius")
  one <- data.frame(time = 0.5, s = "a")
  one$item2d <- celsius(20)
  expect_identical(reallocateTime(one, 1, 1, by = "s")$val, c("20 C #1", "NA"))
  frame <- data.frame(sensor = rep(c("b", "a", "c"), 70), t = seq(0, 2.09, by = 0.01),
                      n = 1:210)
  frame$reading <- celsius(round(sin(1:210) * 30, 1))
  frame$level <- celsius(rep(c(3, 1, 2, 1, 3), 42))
  texts <- frame
  texts$reading <- as.character(frame$reading)
  texts$level <- as.character(frame$level)
  cases <- list(
    list(value = "reading"),
    list(value = "n", meta = "reading"),
    list(value = "reading", meta = "level"),
    list(value = "reading", end = 20),
    list(value = "reading", by = c("sensor", "n")))
  for (k in cases) {
    by <- if (is.null(k$by)) "sensor" else k$by
    end <- if (is.null(k$end)) 2 else k$end
    args <- list(endTime = end, step = 1, by = by, time = "t", value = k$value,
                 meta = k$meta)
    info <- paste(k$value, k$meta, end, toString(by))
    expect_identical(do.call(reallocateTime, c(list(frame), args)),
                     do.call(reallocateTime, c(list(texts), args)), info = info)
  }
  # Its texts must be texts, one per element: the method is named, with the user's column.
  local_global(as.character.single = function(x, ...) "one",
               as.character.numbered = function(x, ...) seq_along(x))
  frame$short <- structure(frame$n, class = "single")
  frame$numbered <- structure(frame$n, class = "numbered")
  failures <- list(
    list(args = list(value = "short"), class = "Rcpp::index_out_of_bounds",
         msg = c("as.character()", "`value` column `short`", "1 texts", "210 elements")),
    list(args = list(value = "n", meta = "short"), class = "Rcpp::index_out_of_bounds",
         msg = c("as.character()", "`meta` column `short`", "1 texts")),
    list(args = list(value = "numbered"), class = "Rcpp::not_compatible",
         msg = c("as.character()", "`value` column `numbered`", "an integer of length 210",
                 "not texts")))
  for (k in failures) {
    call <- as.call(c(quote(reallocateTime), quote(frame), 2, 1, by = "sensor", time = "t",
                      k$args))
    e <- failure(eval(call))
    expect_s3_class(e, k$class)
    expect_mentions(e, k$msg, info = k$msg[2])
    expect_identical(conditionCall(e), call)
  }
  # As a by column it keeps its class and unit, and its series come in its own order.
  got <- reallocateTime(frame, 2, 1, by = "level", time = "t", value = "n")
  expect_identical(got$level, celsius(rep(c(3, 2, 1), each = 3)))
  expect_identical(got[-1L], reallocateTime(transform(frame, level = -unclass(level)), 2, 1,
                                            by = "level", time = "t", value = "n")[-1L])
})

test_that("integer64 ids and values keep their numbers, ids in numeric order", {
  skip_if_not_installed("bit64")
  big <- bit64::as.integer64(c("9007199254740993", "-1", "-3", NA, "-1", "2"))
  frame <- data.frame(t = c(0.5, 1.5, 0.2, 1.7, 0.1, 0.9), id = big, n = 6:1)
  got <- reallocateTime(frame, 0, 1, by = "id", time = "t", value = "n", meta = "id")
  expect_identical(got$id, bit64::as.integer64(c("-3", "-1", "2", "9007199254740993", NA)))
  expect_identical(got$val, c("4", "5", "1", "6", "3"))
  expect_identical(got$meta, c("-3", "-1", "2", "9007199254740993", "NA"))
  cases <- list(
    list(frame = data.frame(id = c(2, 1), time = 0.5, item2d = bit64::as.integer64(c(20, 10))),
         end = 0, by = "id"),
    list(frame = data.frame(id = bit64::as.integer64(1:2), time = 0.5, item2d = 1:2),
         end = 1, by = "id"),
    list(frame = transform(frame, time = t, item2d = id, meta = n), end = 2, by = "n"),
    list(frame = transform(frame, time = t, item2d = n), end = 2, by = c("id", "n")))
  for (k in cases) {
    got <- reallocateTime(k$frame, k$end, 1, by = k$by)
    expect_identical(got, model_series(k$frame, k$end, 1, by = k$by), info = toString(k$by))
  }
})

test_that("integer64 values and meta give their numbers where bit64 is not loaded yet", {
  skip_if_not_installed("bit64")
  file <- tempfile(fileext = ".rds")
  on.exit(unlink(file))
  big <- bit64::as.integer64(c("-7", "9007199254740993", NA))
  saveRDS(data.frame(time = c(0.5, 1.7, 1.5), item2d = big, meta = rev(big), id = 1,
                     n = 1:3), file)
  wide <- "9007199254740993"
  calls <- list(
    list(call = "reallocateTime(obs, 2, 1)", val = c("-7", wide, "NA"),
         meta = c("NA", wide, "NA")),
    list(call = "reallocateTime(obs, 2, 1, by = 'id')", val = c("-7", wide, "NA"),
         meta = c("NA", wide, "NA")),
    list(call = "reallocateTime(obs, 2, 1, fill = 'last')", val = c("-7", wide, wide),
         meta = c("NA", wide, wide)),
    list(call = "reallocateTime(obs, 2, 1, value = 'n', meta = 'item2d')",
         val = c("1", "2", "NA"), meta = c("-7", wide, "NA")),
    list(call = "reallocateTime(obs, 2, 1, value = 'meta', meta = NULL)",
         val = c("NA", wide, "NA"), meta = character()),
    # The call as given, of an integer64 item2d and no meta column.
    list(call = "reallocateTime(obs[c('time', 'item2d')], 2, 1)", val = c("-7", wide, "NA"),
         meta = character()))
  for (k in calls) {
    out <- in_fresh_session(c(
      sprintf("obs <- readRDS(%s)", deparse(file)),
      "library(plovra)",
      "writeLines(format(isNamespaceLoaded('bit64')))",
      sprintf("got <- %s", k$call),
      "writeLines(c(got$val, got$meta))"))
    expect_identical(attr(out, "status"), NULL, info = k$call)
    expect_identical(out, c("FALSE", k$val, k$meta), info = k$call)
  }
})

test_that("random frames of many series re-grid as series one by one do", {
  set.seed(20261221)
  pick <- function(pool, n) pool[sample.int(length(pool), n, replace = TRUE)]
  # integer64 values whose bits read as doubles are NaN (the negatives) or tiny.
  hasBit64 <- requireNamespace("bit64", quietly = TRUE)
  if (hasBit64) big <- bit64::as.integer64(c("-9007199254740993", "-3", "-1", "5", NA))
  for (i in 1:60) {
    n <- sample(0:80, 1)
    frame <- data.frame(
      chr = pick(c("n", "s", "e", "w", NA), n),
      fct = factor(pick(c("lo", "hi", NA), n), levels = c("hi", "lo", "unused")),
      int = pick(c(-2L, 7L, 1e6L, NA), n),
      dbl = pick(c(-1.5, 0, 2, NA), n),
      when = .POSIXct(pick(c(0, 3600, NA), n), tz = "UTC"),
      t = pick(c(runif(6, -1, 6), NA, 3), n),
      v = pick(c(1.25, 2, NA), n),
      note = pick(c("a", "b", NA), n))
    ids <- c("chr", "fct", "int", "dbl", "when")
    values <- "v"
    if (hasBit64) {
      frame$big <- pick(big, n)
      ids <- c(ids, "big")
      values <- c(values, "big")
    }
    by <- sample(ids, sample(1:3, 1))
    # Now and then every integer64 id is missing.
    if (hasBit64 && i %% 10 == 0) {
      frame$big <- big[rep(5, n)]
      by <- unique(c("big", by))
    }
    meta <- sample(list("note", NULL), 1)
    step <- sample(c(0.5, 1, 0.3), 1)
    args <- c(list(frame, 5, step, by = by, time = "t", value = sample(values, 1)),
              meta = meta)
    expect_identical(do.call(reallocateTime, args), do.call(model_series, args),
                     info = sprintf("case %d: by %s", i, toString(by)))
  }
})

test_that("series of many more rows than slots re-grid as series one by one do", {
  set.seed(20261222)
  pick <- function(pool, n) pool[sample.int(length(pool), n, replace = TRUE)]
  values <- list(
    dbl = c(1.25, -0, 2e-300, NaN, NA, 1 / 3), chr = c("a", "", NA, "\u00e9"),
    int = c(1L, NA, -7L), lgl = c(TRUE, NA, FALSE), cplx = c(1i, NA))
  for (i in 1:12) {
    n <- sample(200:600, 1)
    # Ties in time: the first row of a series wins them.
    frame <- data.frame(sensor = pick(c("a", "b", "c"), n),
                        t = pick(c(round(runif(40, -1, 7), 1), NA, Inf, 1e38), n))
    frame$v <- pick(values[[sample(names(values), 1)]], n)
    frame$note <- pick(values[[sample(names(values), 1)]], n)
    args <- list(frame, 5, sample(c(0.5, 1, 2.5), 1), by = "sensor", time = "t",
                 value = "v", meta = sample(list("note", NULL), 1)[[1]])
    expect_identical(do.call(reallocateTime, args), do.call(model_series, args),
                     info = sprintf("case %d: %s, %s", i, typeof(frame$v), typeof(frame$note)))
  }
  # A value column whose texts are made by a class's own method, or by an as.character()
  # of the user's, which the routine calls on a series' values all at once.
  local_marked()
  frame <- data.frame(sensor = rep(c("a", "b"), 100), t = rep(seq(0, 4.95, by = 0.05), 2),
                      v = 200:1)
  frame$tag <- marked(1:200, sprintf("m%03d", 1:200))
  expect_identical(reallocateTime(frame, 2, 1, by = "sensor", time = "t", value = "tag"),
                   model_series(frame, 2, 1, by = "sensor", time = "t", value = "tag"))
  local_global(as.character = function(x, ...) {
    paste0(base::as.character(x, ...), "/", length(x))
  })
  expect_identical(reallocateTime(frame, 2, 1, by = "sensor", time = "t", value = "v"),
                   model_series(frame, 2, 1, by = "sensor", time = "t", value = "v"))
})

test_that("a failure in a series carries the user's call", {
  short <- frame_of(sensor = c("a", "b"), t = c(1, 2), reading = 1)
  regridAll <- function(frame) reallocateTime(frame, 1, 0, by = "sensor", time = "t",
                                              value = "reading")
  cases <- list(
    quote(reallocateTime(readings, 2, 0, by = "sensor", time = "t", value = "reading")),
    quote(reallocateTime(readings[0, ], 2, 0, by = c("site", "sensor"), time = "t",
                         value = "reading")),
    quote(reallocateTime(readings, 2, 0, time = "t", value = "reading")),
    quote(reallocateTime(short, 2, 1, by = "sensor", time = "t", value = "reading")),
    quote(regridAll(readings)))
  for (call in cases) {
    e <- failure(eval(call))
    expected <- if (identical(call[[1]], quote(regridAll))) body(regridAll) else call
    expect_s3_class(e, "C++Error")
    expect_identical(conditionCall(e), expected, info = deparse(call))
  }
  e <- failure(lapply(list(readings), regridAll))
  expect_identical(conditionCall(e), body(regridAll))
})

test_that("a result too large to hold fails before any series is re-gridded", {
  many <- data.frame(sensor = 1:2200, time = 0, item2d = 1)
  e <- failure(reallocateTime(many, 999999, 1, by = "sensor"))
  expect_s3_class(e, "simpleError")
  expect_mentions(e, c("2,200 series", "1,000,000 slots", "2,200,000,000 rows", "41.0 GB",
                       "2,147,483,647 rows a data frame can hold"))
  expect_identical(conditionCall(e), quote(reallocateTime(many, 999999, 1, by = "sensor")))
  # A `by` class whose own `[` fails on the result's rows: its error, not "too large".
  local_global(`[.brittle` = function(x, i) {
    if (length(i) > length(x)) stop("a brittle id cannot be repeated")
    structure(unclass(x)[i], class = "brittle")
  })
  brittle <- data.frame(id = 1:2, time = 0.5, item2d = 1)
  brittle$id <- structure(1:2, class = "brittle")
  e <- failure(reallocateTime(brittle, 2, 1, by = "id"))
  expect_identical(conditionMessage(e), "a brittle id cannot be repeated")
  # Under a limit on the address space the result's columns cannot be allocated, unless
  # the machine has too little memory for them anyway. The sanitizers' runtime,
  # preloaded into every child, cannot start under such a limit.
  skip_on_os("windows")
  skip_if(nzchar(Sys.getenv("ASAN_OPTIONS")) || !nzchar(Sys.which("sh")))
  script <- tempfile(fileext = ".R")
  on.exit(unlink(script))
  writeLines(c(
    "library(plovra)",
    "obs <- data.frame(sensor = 1:1000, time = 0, item2d = 1, meta = 'm')",
    "cat(tryCatch(reallocateTime(obs, 999999, 1, by = 'sensor'), error = conditionMessage))"),
    script)
  rscript <- shQuote(file.path(R.home("bin"), "Rscript"))
  out <- suppressWarnings(system2(
    "sh", c("-c", shQuote(sprintf("ulimit -v 3000000 && %s --vanilla %s", rscript,
                                  shQuote(script)))),
    stdout = TRUE, stderr = TRUE,
    env = paste0("R_LIBS=", shQuote(paste(.libPaths(), collapse = ":")))))
  expect_match(paste(out, collapse = "\n"), paste0(
    "1,000 series.*1,000,000 slots.*1,000,000,000 rows.*26[.]1 GB: ",
    "(cannot allocate vector of size|more than .* of memory)"))
})

test_that("long text ids group as their values do: case, NA, one text in two encodings, many ids", {
  set.seed(20261221)
  n <- 70000L
  # Each series re-gridded on its own, the series in order() of their ids (NA last),
  # each shown by the id of its first row.
  oneByOne <- function(frame, endTime, step) {
    key <- match(frame$id, unique(frame$id))
    rows <- split(seq_len(n), key)
    rows <- rows[order(frame$id[vapply(rows, `[`, 0L, 1L)])]
    pieces <- lapply(rows, function(take) {
      reallocateTime(data.frame(time = frame$time[take], item2d = frame$item2d[take]),
                     endTime, step)
    })
    slots <- nrow(pieces[[1]])
    data.frame(id = rep(frame$id[vapply(rows, `[`, 0L, 1L)], each = slots),
               time = unlist(lapply(pieces, `[[`, "time"), use.names = FALSE),
               val = unlist(lapply(pieces, `[[`, "val"), use.names = FALSE))
  }
  latin1 <- "caf\xe9"
  Encoding(latin1) <- "latin1"
  pools <- list(
    case = c("b", "B", "a", NA, ""),
    encodings = c(latin1, "caf\u00e9", "cafe"),
    # Ids met once each, more of them than runs of equal texts are searched for.
    rare = c(sprintf("s%02d", 1:100), sprintf("r%04d", sample.int(1100))))
  for (name in names(pools)) {
    pool <- pools[[name]]
    id <- if (name == "rare") {
      c(pool, sample(pool[1:100], n - length(pool), TRUE))[sample.int(n)]
    } else {
      sample(pool, n, TRUE)
    }
    frame <- data.frame(id = id, time = round(runif(n, -0.5, 11), 1),
                        item2d = round(runif(n), 3))
    frame$time[sample.int(n, 50)] <- NA
    expect_identical(reallocateTime(frame, 10, 0.5, by = "id"), oneByOne(frame, 10, 0.5),
                     info = name)
  }
})
