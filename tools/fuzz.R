# Feeds reallocateTime() random, mostly malformed argument triples. Every call must
# return a well-formed frame or raise an R error; it must leave its arguments as they
# were and run none of the code it is given (code that would print or assign).
#
#   Rscript tools/fuzz.R [seed [calls [per-child]]]  calls in batches, each batch in a
#                                                    child process so that a crash is
#                                                    counted and the run goes on
#   Rscript tools/fuzz.R --batch seed from to        calls from..to in this process
#   Rscript tools/fuzz.R --show seed index           print one call, then make it
#
# Call i of a run draws its arguments from the seed (seed, i) alone, so any call can be
# made again on its own with --show. Exit status 1 on any crash or failed check.

library(plovra)

## Random objects -------------------------------------------------------------------

pick <- function(xs) xs[[sample.int(length(xs), 1L)]]
chance <- function(p) stats::runif(1L) < p

# Times that sit on the edges: missing, signed zeros, infinities, the grid sentinel
# (1e37 in single precision) and beyond the single-precision range.
edgeTimes <- c(NA, NaN, Inf, -Inf, -0, 0, 1e37, 9.999999e36, 1.0000001e37, 1e39,
               1e-30, -1, 2^24, 2^24 + 1, 0.1, 1.9, 1.9000003)

latin1 <- iconv("caf\xe9", "latin1", "latin1")
Encoding(latin1) <- "latin1"
texts <- c("a", "b", "", "NA", "caf\u00e9", latin1, "x y", "\u65e5\u672c", NA)

rowCount <- function() pick(list(0L, 1L, 2L, 3L, 5L, 17L, 200L, 300L, 700L))

# A length that is usually the frame's row count and sometimes shorter or longer.
lengthNear <- function(n) {
  if (chance(0.8)) return(n)
  max(0L, n + pick(list(-1L, -n, 1L, -sample.int(max(n, 1L), 1L))))
}

numbers <- function(n, scale = pick(list(1, 10, 100, 1e4, 2^24))) {
  x <- stats::runif(n, 0, scale)
  if (n > 0 && chance(0.5)) {
    edge <- sample.int(n, max(1L, n %/% 5L))
    x[edge] <- sample(edgeTimes, length(edge), replace = TRUE)
  }
  if (n > 1 && chance(0.3)) x[sample.int(n, n %/% 2L)] <- x[1L]
  if (chance(0.3)) x <- round(x, pick(list(0L, 1L, 3L)))
  x
}

timeColumn <- function(n) {
  switch(sample.int(14L, 1L, prob = c(10, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1)),
    numbers(n),
    sample(c(0:20, NA), n, replace = TRUE),
    seq_len(n),                                  # compact sequence
    as.double(seq_len(n)),                       # compact double sequence
    sample(c(TRUE, FALSE, NA), n, replace = TRUE),
    complex(real = numbers(n), imaginary = if (chance(0.5)) 0 else 1),
    as.raw(sample(0:255, n, replace = TRUE)),
    as.character(numbers(n)),
    factor(sample(letters[1:3], n, replace = TRUE)),
    as.Date("2020-01-01") + sample(0:3, n, replace = TRUE),
    as.POSIXct(numbers(n), origin = "1970-01-01", tz = "UTC"),
    as.list(numbers(n)),
    matrix(numbers(n), ncol = 1L),
    strangeObject())
}

# Values of classes whose as.character() methods misbehave in different ways; the
# methods themselves are defined in the global environment by defineMethods().
userClasses <- c("fuzztext", "fuzzshort", "fuzznumeric", "fuzzfail", "fuzzwarn")

valueColumn <- function(n) {
  switch(sample.int(18L, 1L, prob = c(6, 3, 2, 1, 1, 1, 1, 2, 1, 1, 3, 1, 1, 1, 1, 1, 1, 1)),
    sample(texts, n, replace = TRUE),
    numbers(n),
    sample(c(-3:3, NA), n, replace = TRUE),
    sample(c(TRUE, FALSE, NA), n, replace = TRUE),
    complex(real = numbers(n), imaginary = numbers(n)),
    as.raw(sample(0:255, n, replace = TRUE)),
    as.character(seq_len(n)),                    # deferred string conversion
    factor(sample(c(texts, NA), n, replace = TRUE), exclude = if (chance(0.5)) NA else NULL),
    as.Date("2020-01-01") + sample(c(0:3, NA), n, replace = TRUE),
    as.POSIXct(numbers(n), origin = "1970-01-01", tz = "UTC"),
    structure(sample(c(-3:3, NA), n, replace = TRUE), class = pick(userClasses)),
    as.list(sample(texts, n, replace = TRUE)),
    seq_len(n),
    matrix(sample(texts, n, replace = TRUE), ncol = 1L),
    data.frame(x = seq_len(n)),
    enc2native(sample(texts[-length(texts)], n, replace = TRUE)),
    structure(sample(texts, n, replace = TRUE), class = pick(userClasses)),  # not dispatched
    strangeObject())
}

# Value columns that data.frame() accepts as they are.
plainValues <- function(n) {
  pick(list(sample(texts, n, replace = TRUE), numbers(n), sample(c(-3:3, NA), n, replace = TRUE),
            sample(c(TRUE, FALSE, NA), n, replace = TRUE), as.character(seq_len(n)),
            factor(sample(texts, n, replace = TRUE)), seq_len(n),
            as.Date("2020-01-01") + sample(c(0:3, NA), n, replace = TRUE),
            complex(real = numbers(n), imaginary = numbers(n)),
            as.raw(sample(0:255, n, replace = TRUE))))
}

# Code objects that would leave a trace if anything evaluated them.
code <- function() {
  pick(list(quote(cat("FUZZ-TRACE\n")),
            quote(assign("fuzzTrace", TRUE, envir = globalenv())),
            quote(fuzzTrace <- TRUE),
            quote(print("FUZZ-TRACE")),
            as.name("fuzzSecret"),
            expression(cat("FUZZ-TRACE\n")),
            quote(fuzzMark()),
            as.call(list(function() cat("FUZZ-TRACE\n")))))
}

strangeObject <- function() {
  pick(list(NULL, code(), new.env(), function(x) x, sum, emptyenv(),
            methods::new("externalptr"), ~ time + item2d, pairlist(time = 1, item2d = "a"),
            list(), list(1, "a"), "text", 1:3, NA))
}

columnName <- function() {
  pick(list("time", "time", "time", "item2d", "item2d", "item2d", "meta", "meta",
            "Time", "meta ", "META", "", NA_character_, "x", "val"))
}

# Objects that carry the data frame class, with any columns, names and row names.
frameLike <- function() {
  n <- rowCount()
  core <- c("time", "item2d", if (chance(0.4)) "meta")
  labels <- if (chance(0.7)) core else replicate(sample(0:5, 1L), columnName())
  if (chance(0.15)) labels <- c(labels, pick(list("time", "item2d", "meta")))
  labels <- sample(labels)
  columns <- lapply(labels, function(name) {
    rows <- lengthNear(n)
    if (identical(name, "time")) timeColumn(rows)
    else if (name %in% c("item2d", "meta")) valueColumn(rows)
    else if (chance(0.5)) valueColumn(rows) else strangeObject()
  })
  if (chance(0.9)) names(columns) <- labels
  if (chance(0.03)) columns[[length(columns) + 1L]] <- code()
  rowNames <- pick(list(c(NA_integer_, -n), c(NA_integer_, -n), seq_len(n), NULL,
                        c(NA_integer_, -max(n - 1L, 0L)), as.character(seq_len(n))))
  attributes(columns) <- c(attributes(columns),
                           list(row.names = rowNames,
                                class = pick(list("data.frame", "data.frame",
                                                  c("tbl_df", "data.frame"),
                                                  c("data.frame", "fuzzobj")))))
  columns
}

properFrame <- function() {
  n <- rowCount()
  columns <- list(time = pick(list(numbers(n), numbers(n), seq_len(n), as.double(seq_len(n)))),
                  item2d = plainValues(n))
  if (chance(0.5)) columns$meta <- plainValues(n)
  if (chance(0.3)) columns <- columns[sample(names(columns))]
  data.frame(columns, stringsAsFactors = chance(0.3))
}

plainList <- function() {
  n <- rowCount()
  x <- list(time = timeColumn(lengthNear(n)), item2d = valueColumn(lengthNear(n)))
  if (chance(0.3)) x$meta <- valueColumn(lengthNear(n))
  if (chance(0.2)) x[[pick(list("item2d", "meta", "other"))]] <- code()
  if (chance(0.15)) x$item2d <- list(code())              # code one level down
  if (chance(0.1)) x$item2d <- list(list(code()))         # and two
  if (chance(0.2)) names(x) <- NULL
  if (chance(0.2)) class(x) <- pick(list("fuzzobj", "fuzzlist", c("fuzzobj", "list")))
  x
}

atomicArgument <- function() {
  n <- rowCount()
  pick(list(c(time = 1, item2d = 2), c(time = 1, item2d = 2, meta = 3),
            stats::setNames(numbers(2 * n), rep(c("time", "item2d"), n)),
            numbers(n), sample(texts, n, replace = TRUE), NULL,
            matrix(numbers(2L * n), ncol = 2L, dimnames = list(NULL, c("time", "item2d"))),
            factor(letters), structure(1:3, class = "fuzzobj"),
            structure(c(time = 1, item2d = 2), class = "data.frame"),
            structure(c(time = 1, item2d = 2), class = c("fuzzobj", "data.frame"))))
}

environmentArgument <- function() {
  e <- new.env()
  e$time <- numbers(3L)
  e$item2d <- if (chance(0.5)) c("a", "b", "c") else pick(list(code(), list(code())))
  e
}

observationArgument <- function() {
  switch(sample.int(6L, 1L, prob = c(45, 15, 12, 12, 8, 8)),
    frameLike(), properFrame(), plainList(), atomicArgument(),
    environmentArgument(), strangeObject())
}

scalar <- function() {
  switch(sample.int(3L, 1L, prob = c(70, 15, 15)),
    pick(list(0, -0, 1, 2, 10, 0.1, 0.2, 0.25, 1e-30, 1e30, -1, NaN, NA_real_, Inf, -Inf,
              1e37, 1e39, 2^24, 3.7, stats::runif(1L, 0, 100), stats::runif(1L))),
    pick(list(TRUE, NA, 10L, NA_integer_, as.raw(2), 1 + 0i, 1 + 1i, "1", factor("a"),
              as.Date("2020-01-02"))),
    pick(list(NULL, numeric(), c(1, 2), 1:3, list(1), function() 1, new.env(), code(),
              letters, matrix(1), NA_character_)))
}

# The number an `endTime` or `step` argument converts to, in single precision; NULL
# for arguments that do not convert.
singleValue <- function(x) {
  if (length(x) != 1L || !(typeof(x) %in% c("double", "integer", "logical", "complex", "raw"))) {
    return(NULL)
  }
  x <- unclass(x)
  x <- if (is.complex(x)) Re(x) else if (is.raw(x)) as.double(as.integer(x)) else as.double(x)
  toSingle(x)
}

# Rounds to single precision through writeBin(), which stores a C float; magnitudes past
# the single range go to an infinity without relying on the C cast for them.
toSingle <- function(x) {
  x <- as.double(x)
  out <- readBin(writeBin(x, raw(), size = 4L), "double", n = length(x), size = 4L)
  beyond <- !is.na(x) & abs(x) >= 0x1.ffffffp+127
  out[beyond] <- sign(x[beyond]) * Inf
  out
}

# A handful of grids go to the largest sizes that still end, or never end.
largeGrids <- list(list(2^24, 1), list(2^24 + 1, 1), list(2^24 + 2, 1), list(1e30, 1e-30),
                   list(Inf, 1), list(16384, 1e-3))

drawCall <- function() {
  obs <- observationArgument()
  endTime <- scalar()
  step <- scalar()
  e <- singleValue(endTime)
  s <- singleValue(step)
  if (!is.null(e) && !is.null(s) && isTRUE(is.finite(e) && e > 0 && s > 0 && e / s > 1e5)) {
    step <- e / pick(list(1, 10, 100, 1000, 1e4))
  }
  if (chance(0.001)) {
    large <- pick(largeGrids)
    endTime <- large[[1L]]
    step <- large[[2L]]
  }
  list(obs = obs, endTime = endTime, step = step, maskFrames = chance(0.02))
}

## Methods the calls may dispatch to ------------------------------------------------

defineMethods <- function(env = globalenv()) {
  methods <- list(
    as.character.fuzztext = function(x, ...) as.character(unclass(x)),
    as.character.fuzzshort = function(x, ...) as.character(unclass(x))[-1L],
    as.character.fuzznumeric = function(x, ...) seq_along(x),
    as.character.fuzzfail = function(x, ...) stop("fuzzfail has no text"),
    as.character.fuzzwarn = function(x, ...) {
      warning("fuzzwarn texts")
      as.character(unclass(x))
    },
    as.list.fuzzobj = function(x, ...) {
      switch(length(x) %% 4L + 1L,
             list(time = 1, item2d = "a"), stop("fuzzobj has no list"), unclass(x),
             list(time = 1, item2d = quote(cat("FUZZ-TRACE\n"))))
    },
    as.data.frame.fuzzobj = function(x, ...) {
      switch(length(x) %% 4L + 1L,
             data.frame(time = c(0.5, 2), item2d = c("p", "q")), 42,
             structure(c(time = 1, item2d = 2), class = "data.frame"),
             stop("fuzzobj has no frame"))
    },
    fuzzMark = function() traces$evaluated <- traces$evaluated + 1L)
  list2env(methods, env)
  # Reading this variable is a trace too; where code is evaluated, assignments may land
  # in a function's frame, but calling fuzzMark() or reading fuzzSecret counts anywhere.
  makeActiveBinding("fuzzSecret", function() {
    traces$evaluated <- traces$evaluated + 1L
    "secret"
  }, env)
}

traces <- new.env()
traces$evaluated <- 0L

# Set for a few calls: as.data.frame masked in the global environment, so that the
# result frame is made by evaluating it.
maskedAsDataFrame <- function(x, ...) base::as.data.frame(x, ...)

## Checks ---------------------------------------------------------------------------

# A copy that shares nothing with x but its environments and external pointers, which
# compare by identity anyway.
deepCopy <- function(x) {
  shared <- list()
  keep <- function(ref) {
    shared[[length(shared) + 1L]] <<- ref
    as.character(length(shared))
  }
  bytes <- serialize(x, NULL, refhook = keep)
  unserialize(bytes, refhook = function(id) shared[[as.integer(id)]])
}

# What is wrong with a frame returned for (obs, endTime, step), or NULL.
frameProblem <- function(res, obs, endTime, step) {
  if (!is.data.frame(res) || !is.list(res)) return("result is not a data frame")
  cols <- names(res)
  if (!(identical(cols, c("time", "val")) || identical(cols, c("time", "val", "meta")))) {
    return(paste("result columns:", paste(cols, collapse = " ")))
  }
  if (typeof(res$time) != "double" || !is.null(attributes(res$time))) return("time is not plain double")
  for (col in cols[-1L]) {
    if (!is.character(res[[col]]) || !is.null(attributes(res[[col]]))) return(paste(col, "is not plain character"))
    if (anyNA(res[[col]])) return(paste(col, "holds NA"))
  }
  n <- length(res$time)
  if (nrow(res) != n || any(lengths(res) != n)) return("columns of unequal length")
  if (is.data.frame(obs) && is.list(obs) && !is.null(names(obs)) &&
      !identical("meta" %in% names(obs), "meta" %in% cols)) {
    return("meta column does not follow the input")
  }
  gridProblem(res$time, singleValue(endTime), singleValue(step)) %||%
    winnerProblem(res, obs)
}

`%||%` <- function(a, b) if (is.null(a)) b else a

# The grid: starts at 0, each start the previous plus `step` in single precision, and
# one more slot exactly while the unrounded sum stays within `endTime`.
gridProblem <- function(time, e, s) {
  n <- length(time)
  if (is.null(e) || is.null(s)) return("a frame for arguments that do not convert")
  if (n == 0L) return(if (isTRUE(e >= 0)) "no slots for endTime >= 0")
  if (!(e >= 0)) return("slots for a negative or missing endTime")
  if (time[1L] != 0) return("first slot does not start at 0")
  if (!identical(toSingle(time), time)) return("a start that is not single precision")
  if (n > 1L) {
    before <- time[-n]
    if (any(time[-1L] != toSingle(before + s))) return("a start is not the previous plus step")
    if (any(!(before + s <= e))) return("a slot past endTime")
  }
  last <- time[n]
  if (isTRUE(last + s <= e) && last != e) return("the grid stops early")
  NULL
}

# For data frames with plain columns: each slot shows the row with the largest time
# among those in it, the earliest row on ties; empty slots and missing texts read "NA".
winnerProblem <- function(res, obs) {
  if (!is.data.frame(obs) || !is.list(obs) || is.null(names(obs))) return(NULL)
  time <- obs[[match("time", names(obs))]]
  if (!(typeof(time) %in% c("double", "integer", "logical"))) return(NULL)
  time <- as.double(unclass(time))
  starts <- res$time
  inside <- which(!is.na(time) & time >= 0 & time < toSingle(1e37))
  slot <- findInterval(time[inside], starts)
  order <- order(slot, -time[inside], inside)
  firsts <- !duplicated(slot[order])
  winner <- rep(NA_integer_, length(starts))
  winner[slot[order][firsts]] <- inside[order][firsts]
  for (col in intersect(c("item2d", "meta"), names(obs))) {
    values <- obs[[match(col, names(obs))]]
    if (!is.atomic(values) || is.null(values)) return(NULL)
    # A character column is read as it is, whatever its class; others through as.character.
    text <- if (is.character(values)) values else suppressWarnings(as.character(values))
    expected <- text[winner]
    expected[is.na(expected)] <- "NA"
    got <- res[[if (col == "item2d") "val" else "meta"]]
    if (!identical(got, expected)) {
      slot <- which(got != expected)[1L]
      return(sprintf("%s of slot %d is \"%s\", not \"%s\"", col, slot, got[slot], expected[slot]))
    }
  }
  NULL
}

## Running calls --------------------------------------------------------------------

callSeed <- function(seed, i) as.integer((seed * 100003 + i) %% .Machine$integer.max)

# Makes call i and returns "frame", "error" or a problem description.
fuzzCall <- function(seed, i, show = FALSE) {
  set.seed(callSeed(seed, i))
  args <- drawCall()
  if (show) utils::str(args[c("obs", "endTime", "step")], max.level = 3L, vec.len = 4L)
  before <- lapply(args[c("obs", "endTime", "step")], deepCopy)
  globals <- sort(ls(globalenv(), all.names = TRUE))
  evaluated <- traces$evaluated
  if (args$maskFrames) assign("as.data.frame", maskedAsDataFrame, envir = globalenv())
  messages <- 0L
  printed <- utils::capture.output(
    res <- withCallingHandlers(
      tryCatch(reallocateTime(args$obs, args$endTime, args$step), error = function(e) e),
      warning = function(w) invokeRestart("muffleWarning"),
      message = function(m) {
        messages <<- messages + 1L
        invokeRestart("muffleMessage")
      }))
  if (args$maskFrames) rm("as.data.frame", envir = globalenv())
  if (show) print(res)
  problem <- if (length(printed) || messages > 0L) {
    paste("the call printed:", paste(printed, collapse = " | "))
  } else if (!identical(sort(ls(globalenv(), all.names = TRUE)), globals)) {
    "the call assigned in the global environment"
  } else if (traces$evaluated != evaluated) {
    "the call evaluated code it was given"
  } else if (!identical(args$obs, before$obs)) {
    "the observation argument changed"
  } else if (!identical(args$endTime, before$endTime) || !identical(args$step, before$step)) {
    "endTime or step changed"
  } else if (inherits(res, "error")) {
    msg <- conditionMessage(res)
    if (!is.character(msg) || length(msg) != 1L || is.na(msg) || !nzchar(msg)) "an error without a message"
  } else {
    frameProblem(res, args$obs, args$endTime, args$step)
  }
  if (!is.null(problem)) return(problem)
  if (inherits(res, "error")) "error" else "frame"
}

runBatch <- function(seed, from, to, progress = NULL) {
  defineMethods()
  counts <- c(calls = 0L, frames = 0L, errors = 0L, problems = 0L)
  for (i in seq.int(from, to)) {
    # The call about to be made and the counts so far, for the parent should this die.
    if (!is.null(progress)) writeLines(paste(i, paste(counts, collapse = " ")), progress)
    outcome <- fuzzCall(seed, i)
    counts["calls"] <- counts["calls"] + 1L
    if (outcome == "frame") {
      counts["frames"] <- counts["frames"] + 1L
    } else if (outcome == "error") {
      counts["errors"] <- counts["errors"] + 1L
    } else {
      counts["problems"] <- counts["problems"] + 1L
      message(sprintf("call %d: %s (replay: Rscript tools/fuzz.R --show %d %d)",
                      i, outcome, seed, i))
    }
  }
  counts
}

# Runs calls 1..calls in child processes of perChild calls each. A child that dies
# leaves the index of its last call and its counts before it in its progress file; that
# call is counted as a crash and the next child carries on after it.
runAll <- function(seed, calls, perChild) {
  script <- normalizePath(sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE)[1L]))
  rscript <- file.path(R.home("bin"), "Rscript")
  progress <- tempfile("fuzz-progress")
  totals <- c(calls = 0L, frames = 0L, errors = 0L, problems = 0L, crashes = 0L)
  next_ <- 1L
  while (next_ <= calls) {
    last <- min(calls, next_ + perChild - 1L)
    unlink(progress)
    out <- suppressWarnings(system2("timeout", c("900", rscript, shQuote(script), "--batch",
                                                 seed, next_, last, shQuote(progress)),
                                    stdout = TRUE, stderr = ""))
    line <- grep("^counts ", out, value = TRUE)
    if (length(line) == 1L && is.null(attr(out, "status"))) {
      counts <- as.integer(strsplit(line, " ")[[1L]][-1L])
      totals[1:4] <- totals[1:4] + counts
      next_ <- last + 1L
    } else {
      left <- if (file.exists(progress)) as.integer(strsplit(readLines(progress)[1L], " ")[[1L]])
      reached <- if (length(left) == 5L && !anyNA(left)) left[1L] else next_
      if (length(left) == 5L && !anyNA(left)) totals[1:4] <- totals[1:4] + left[2:5]
      totals["calls"] <- totals["calls"] + 1L
      totals["crashes"] <- totals["crashes"] + 1L
      message(sprintf("call %d crashed the child (status %s; replay: Rscript tools/fuzz.R --show %d %d)",
                      reached, attr(out, "status") %||% "?", seed, reached))
      next_ <- reached + 1L
    }
  }
  totals
}

## Entry ----------------------------------------------------------------------------

args <- commandArgs(trailingOnly = TRUE)
if (length(args) && args[1L] == "--batch") {
  seed <- as.integer(args[2L])
  counts <- runBatch(seed, as.integer(args[3L]), as.integer(args[4L]),
                     progress = if (length(args) >= 5L) args[5L])
  cat("counts", counts, "\n")
} else if (length(args) && args[1L] == "--show") {
  defineMethods()
  outcome <- fuzzCall(as.integer(args[2L]), as.integer(args[3L]), show = TRUE)
  cat("outcome:", outcome, "\n")
} else {
  seed <- if (length(args) >= 1L) as.integer(args[1L]) else 1L
  calls <- if (length(args) >= 2L) as.integer(args[2L]) else 5000L
  perChild <- if (length(args) >= 3L) as.integer(args[3L]) else 1000L
  started <- Sys.time()
  totals <- runAll(seed, calls, perChild)
  cat(sprintf("fuzz: seed %d, %d calls, %d frames, %d errors, %d crashes, %d failed checks (%.0f s)\n",
              seed, totals["calls"], totals["frames"], totals["errors"], totals["crashes"],
              totals["problems"], as.numeric(difftime(Sys.time(), started, units = "secs"))))
  if (totals["crashes"] > 0L || totals["problems"] > 0L) quit(status = 1L)
}
