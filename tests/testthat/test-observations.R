# Finding and converting the time, item2d and meta columns.

test_that("a missing or unconvertible column is an error, the first fault reported", {
  local_global(as.character.unprintable = function(x, ...) stop("no text for it"),
               as.character.numberText = function(x, ...) 42)
  unprintable <- structure(1, class = "unprintable")
  # The routine's own words for each fault.
  routine <- alist(
    reallocateTime(frame_of(1, "a"), 1, 1),
    reallocateTime(data.frame(Time = 1, item2d = "a"), 1, 1),
    reallocateTime(data.frame(x = 1), 1, 1),
    reallocateTime(data.frame(time = 1, Item2d = "a"), 1, 1),
    reallocateTime(frame_of(time = 1, item2d = list("a")), 1, 1),
    reallocateTime(frame_of(time = 1, item2d = "a", meta = list("m")), 1, 1),
    reallocateTime(frame_of(time = 1, item2d = list("a"), meta = unprintable), 1, 1),
    reallocateTime(frame_of(time = 1, item2d = unprintable), 1, 1),
    reallocateTime(frame_of(time = 1, item2d = structure(1, class = "numberText")), 1, 1),
    reallocateTime(frame_of(time = 1, item2d = "a", meta = unprintable), 1, 1))
  expect_snapshot(show_failures(routine), cran = TRUE)
  # A time column that holds no numbers is named before the routine reads it.
  untimed <- list(list(obs = data.frame(time = "1"), type = "character"),
                  list(obs = frame_of(time = list(1), item2d = "a"), type = "list"))
  for (k in untimed) {
    e <- failure(reallocateTime(k$obs, 1, 1))
    expect_s3_class(e, "Rcpp::not_compatible")
    expect_mentions(e, c("`time` column `time`", sprintf("[type=%s; target=double]", k$type)),
                    info = k$type)
  }
})

test_that("an as.character() method that gives too few texts is named, not its column", {
  # One text for any number of values; "sliced" has a `[` of its own, which keeps it.
  local_global(as.character.single = function(x, ...) "one",
               `[.sliced` = function(x, i) structure(unclass(x)[i], class = c("sliced", "single")))
  single <- function(x) structure(x, class = "single")
  sliced <- function(x) structure(x, class = c("sliced", "single"))
  # The method, the column, the texts it gave and the elements they stand for.
  method <- function(name, texts, elements) {
    sprintf("as\\.character\\(\\).*`%s`.*\\b%d\\b.*\\b%d\\b", name, texts, elements)
  }
  cases <- list(
    list(obs = frame_of(time = c(0.5, 1, 2), item2d = single(1:3)),
         pattern = method("item2d", 1, 3)),
    list(obs = frame_of(time = c(0.5, 1, 2), item2d = 1:3, meta = single(c(1, 2, 3))),
         pattern = method("meta", 1, 3)),
    list(obs = frame_of(time = c(0.5, 1, 2), item2d = single(1:4)),
         pattern = method("item2d", 1, 4)),
    # A column shorter than `time` is the column's fault, whatever its method gives.
    list(obs = frame_of(time = c(0.5, 1, 2), item2d = single(1:2)),
         pattern = "`item2d`.*\\b2\\b.*`time`.*\\b3\\b", method = FALSE),
    list(obs = frame_of(time = c(0.5, 1, 2), item2d = sliced(1:3), s = c("a", "b", "a")),
         by = "s", pattern = method("item2d", 1, 2)))
  for (k in cases) {
    call <- bquote(reallocateTime(.(k$obs), 2, 1, by = .(k$by)))
    e <- failure(eval(call))
    expect_s3_class(e, "Rcpp::index_out_of_bounds")
    expect_match(conditionMessage(e), k$pattern)
    if (isFALSE(k$method)) expect_no_match(conditionMessage(e), "as.character()", fixed = TRUE)
    expect_identical(conditionCall(e), call)
    if (is.null(k$by)) {
      # The routine, called directly, says the same.
      routine <- failure(.Call("_plovra_reallocateTime_", k$obs, 2, 1, PACKAGE = "plovra"))
      expect_identical(conditionMessage(routine), conditionMessage(e))
    }
  }
})

test_that("the first column of a name is used", {
  obs <- data.frame(time = 1, item2d = "a", meta = "m", time = 0, item2d = "b", meta = "n",
                    check.names = FALSE)
  expect_identical(reallocateTime(obs, 1, 1),
                   data.frame(time = c(0, 1), val = c("NA", "a"), meta = c("NA", "m")))
})

test_that("only a column named exactly meta is the meta column", {
  for (name in c("Meta", "meta ", "META", "meta.1")) {
    obs <- obs_frame(1, "a")
    obs[[name]] <- "m"
    expect_named(reallocateTime(obs, 1, 1), c("time", "val"))
  }
})

test_that("time is read as its storage: integers as doubles", {
  values <- c("a", "b", "c")
  cases <- list(
    list(time = c(2L, 0L, 1L), as = c(2, 0, 1)),
    list(time = c(TRUE, FALSE, TRUE), as = c(1, 0, 1)),
    list(time = as.raw(c(2, 0, 1)), as = c(2, 0, 1)),
    list(time = .Date(c(2, 0, 1)), as = c(2, 0, 1)),
    list(time = .POSIXct(c(2, 0, 1), tz = "UTC"), as = c(2, 0, 1)))
  for (k in cases) {
    # Date-times warn that they are read as their numbers.
    got <- suppressWarnings(reallocateTime(frame_of(time = k$time, item2d = values), 3, 1))
    expect_identical(got,
                     reallocateTime(obs_frame(k$as, values), 3, 1), info = class(k$time)[1])
  }
})

test_that("a column shorter than time is an error naming it and both lengths", {
  cases <- list(
    list(obs = frame_of(time = c(1, 2, 3), item2d = "a"), column = "item2d", n = 1, rows = 3),
    list(obs = frame_of(time = 1:300, item2d = 1:299), column = "item2d", n = 299, rows = 300),
    list(obs = frame_of(time = 1:300, item2d = 1:300, meta = letters),
         column = "meta", n = 26, rows = 300),
    list(obs = frame_of(time = c(1, 2), item2d = character()), column = "item2d", n = 0,
         rows = 2))
  for (k in cases) {
    msg <- conditionMessage(failure(reallocateTime(k$obs, 1, 1)))
    info <- paste(k$column, k$n, k$rows)
    expect_match(msg, k$column, fixed = TRUE, info = info)
    expect_match(msg, paste0("\\b", k$n, "\\b"), info = info)
    expect_match(msg, paste0("\\b", k$rows, "\\b"), info = info)
  }
  longer <- frame_of(time = c(0, 1), item2d = c("a", "b", "c"), meta = c("x", "y", "z"))
  expect_identical(reallocateTime(longer, 1, 1)$meta, c("x", "y"))
})

test_that("columns R keeps in other forms re-grid as the model does", {
  # Past 16,384 rows the text fill reads its elements ahead; an attribute on a long
  # vector makes R wrap it (ALTREP), as sort() does, and deferred texts of numbers are
  # made as they are read.
  set.seed(8)
  n <- 20000
  long <- list(time = runif(n, 0, 1500), item2d = sample(c(letters, NA), n, TRUE),
               meta = paste0("m", seq_len(n)))
  label <- function(x) structure(x, label = "reading")
  short <- runif(300, 0, 30)
  wrapped <- list(
    logical = label(sample(c(TRUE, FALSE, NA), 300, TRUE)),
    integer = sort(sample(-150:150, 300)),
    sequence = seq_len(300),
    double = label(round(rnorm(300), 3)),
    complex = label(complex(real = 1:300, imaginary = -1)),
    raw = label(as.raw(0:255)[sample(256, 300, TRUE)]),
    text = as.character(301:600))
  cases <- c(list(long = list(obs = do.call(frame_of, long), end = 1000, step = 0.5),
                  `long, deferred texts` = list(obs = frame_of(time = long$time,
                                                               item2d = seq_len(n) * 2L,
                                                               meta = as.character(seq_len(n))),
                                                end = 1000, step = 0.25)),
             lapply(wrapped, function(column) {
               list(obs = frame_of(time = short, item2d = column, meta = rev(column)), end = 25,
                    step = 0.5)
             }))
  for (name in names(cases)) {
    k <- cases[[name]]
    expect_identical(reallocateTime(k$obs, k$end, k$step), model_regrid(k$obs, k$end, k$step),
                     info = name)
  }
  # Names held as an R wrapper, in a frame of many columns.
  obs <- as.data.frame(c(list(time = short, item2d = wrapped$double),
                         setNames(as.list(1:62), paste0("x", 1:62))))
  names(obs) <- label(names(obs))
  expect_identical(reallocateTime(obs, 25, 0.5), model_regrid(obs, 25, 0.5))
})

test_that("a symbol column is its name as text", {
  obs <- frame_of(time = 0.5, item2d = as.name("reading"), meta = as.name("ok"))
  expect_identical(reallocateTime(obs, 1, 1),
                   data.frame(time = c(0, 1), val = c("reading", "NA"), meta = c("ok", "NA")))
  expect_error(reallocateTime(frame_of(time = c(0, 1), item2d = as.name("reading")), 1, 1),
               "`item2d`.*\\b1\\b.*`time`.*\\b2\\b")
})
