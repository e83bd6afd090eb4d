skip_if_not_installed("future.apply")
skip_if_not_installed("progressr")

test_that("regridParts() of any split gives one call's result, counts added up", {
  set.seed(32)
  kinds <- partKinds()
  for (case in 1:40) {
    drawn <- randomCase(kinds)
    parts <- drawn$parts
    options <- c(drawn$options, randomFinish(drawn$options$na.rm), list(count = "readings"))
    info <- paste(case, drawn$info)
    expected <- withWarned(do.call(regrid, c(list(bindKind(parts)), options)))
    got <- withWarned(do.call(regridParts, c(list(parts), options)))
    expect_identical(got$value, expected$value, info = info)
    expect_identical(got$warned, expected$warned, info = info)
  }
})

test_that("parts split in time give one call's result, their counts on the whole grid", {
  set.seed(38)
  for (case in 1:30) {
    time <- sample(c("POSIXct", "Date", "number"), 1L)
    obs <- randomReadings(sample(c(40, 120), 1L), time)
    options <- c(randomOptions(time), list(count = "readings"))
    # Runs of the rows in time order that overlap a little: each part after the first
    # starts late on the grid. Readings without a time go with the last.
    count <- sample(2:5, 1L)
    inOrder <- obs[order(obs$stamp), , drop = FALSE]
    spread <- seq_len(nrow(obs)) * count / nrow(obs) + runif(nrow(obs), -0.4, 0.4)
    parts <- unname(split(inOrder, factor(pmin(pmax(ceiling(spread), 1), count),
                                          levels = seq_len(count))))
    info <- paste(case, time, deparse(options[c("step", "by", "na.rm", "late")]), count)
    expected <- withWarned(do.call(regrid, c(list(do.call(rbind, parts)), options)))
    got <- withWarned(do.call(regridParts, c(list(parts), options)))
    expect_identical(got$value, expected$value, info = info)
    expect_identical(got$warned, expected$warned, info = info)
  }
})

test_that("parts in files are read by `read`, RDS or Parquet, types and zones as stored", {
  set.seed(33)
  dir <- tempfile("parts")
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE), add = TRUE)
  obs <- randomReadings(300, "POSIXct")
  obs$serial <- NULL
  parts <- randomParts(obs, 5L)
  options <- list(step = "6 hours", endTime = partStart + 9 * 86400, by = "sensor",
                  time = "stamp", origin = partStart, late = "last", count = "readings",
                  fill = "last")
  files <- file.path(dir, sprintf("part-%d.rds", seq_along(parts)))
  for (k in seq_along(parts)) saveRDS(parts[[k]], files[k])
  expect_identical(do.call(regridParts, c(list(files), options, list(read = readRDS))),
                   do.call(regrid, c(list(do.call(rbind, parts)), options)))
  skip_if_not_installed("nanoparquet")
  files <- file.path(dir, sprintf("part-%d.parquet", seq_along(parts)))
  for (k in seq_along(parts)) nanoparquet::write_parquet(parts[[k]], files[k])
  stored <- lapply(files, nanoparquet::read_parquet)
  got <- do.call(regridParts, c(list(files), options, list(read = nanoparquet::read_parquet)))
  expect_identical(got, do.call(regrid, c(list(do.call(rbind, stored)), options)))
  # The stamps come back in the zone the files hold them in.
  expect_identical(attr(got$stamp, "tzone"), attr(stored[[1L]]$stamp, "tzone"))
  expect_identical(lapply(got, class)[names(stored[[1L]])], lapply(stored[[1L]], class))
})

test_that("the parts' winning readings are bound as rbind() binds data frames", {
  day <- as.Date("2026-03-02")
  a <- data.frame(f = factor(c("x", "y"), levels = c("y", "x")), d = day + 0:1,
                  t = as.POSIXct("2026-03-02", tz = "UTC") + 0:1, n = c(1.5, NA),
                  s = c("a", NA), stringsAsFactors = FALSE)
  b <- data.frame(f = factor(c("z", "x"), levels = c("z", "x", "w")), d = day + 5:6,
                  t = as.POSIXct("2026-03-03", tz = "UTC") + 0:1, n = c(2, 3),
                  s = c("b", "c"), stringsAsFactors = FALSE)
  inZone <- b
  inZone$t <- as.POSIXct("2026-03-03", tz = "Asia/Tokyo") + 0:1
  classed <- function(x) {
    x$n <- structure(x$n, class = "reading")
    x
  }
  cases <- list(
    levels = list(a, b),
    zones = list(a, inZone),
    classed = list(classed(a), classed(b)),
    order = list(a, b[rev(names(b))]),
    ordered = rep(list(transform(a, f = factor(f, ordered = TRUE))), 2L),
    three = list(a, b, a[0, ]),
    alike = list(a, a, a[0, ]),
    `empty first, of other levels` = list(b[0, ], a, a),
    `empty last, of other levels` = list(a, b[0, ]),
    `all empty` = list(b[0, ], a[0, ]))
  for (name in names(cases)) {
    expect_identical(plovra:::bindReadings(cases[[name]]), do.call(rbind, cases[[name]]),
                     info = name)
  }
})

test_that("texts come back from a part as they were, in their own encoding", {
  utf8 <- enc2utf8("caf\u00e9")
  latin1 <- iconv(utf8, "UTF-8", "latin1")
  obs <- data.frame(time = rep(c(0.5, 1.5, 2.5), 4L), sensor = rep(c("a", "b"), each = 6L),
                    note = rep(c(utf8, latin1, "ok", NA), 3L), level = rep(c("x", "y"), 6L))
  parts <- list(obs[1:8, ], obs[9:12, ])
  got <- regridParts(parts, 1, endTime = 3, origin = 0, by = "sensor")
  expected <- regrid(obs, 1, endTime = 3, origin = 0, by = "sensor")
  expect_identical(got, expected)
  expect_identical(Encoding(got$note), Encoding(expected$note))
  expect_true("latin1" %in% Encoding(got$note))
})

test_that("progress is one step a part, through progressr, and silent by default", {
  obs <- data.frame(time = c(0.5, 1.5, 1.7, 2.2), v = 1:4)
  parts <- list(obs[1:2, ], obs[3:4, ], obs[0, ])
  expect_silent(regridParts(parts, 1, endTime = 3, origin = 0))
  types <- character()
  previous <- options(progressr.enable = TRUE)
  on.exit(options(previous), add = TRUE)
  withCallingHandlers(regridParts(parts, 1, endTime = 3, origin = 0), progression = function(p) {
    types <<- c(types, p$type)
  })
  expect_identical(types, c("initiate", rep("update", 3), "finish"))
})

test_that("regridParts() refuses what it cannot map, naming the argument or the part", {
  obs <- data.frame(time = c(0.5, 1.5), v = 1:2)
  cases <- list(
    list(quote(regridParts(obs, 1, endTime = 3, origin = 0)),
         "`parts` must be a list.*list\\(obs\\)"),
    list(quote(regridParts(list(), 1, endTime = 3, origin = 0)), "one or more frames"),
    list(quote(regridParts(list(obs, "b.rds"), 1, endTime = 3, origin = 0)),
         "element 2 is a character .*give `read`"),
    list(quote(regridParts(list(obs), 1, endTime = 3, origin = 0, read = "readRDS")),
         "`read` must be a function"),
    list(quote(regridParts(list(obs), 1, endTime = 3, origin = 0, fil = "last")),
         "`fil` is not one of them"),
    list(quote(regridParts(list(obs), 1, 3, origin = 0)), "argument 1, unnamed"),
    list(quote(regridParts(list(obs), 1, endTime = 3, endTime = 4, origin = 0)),
         "`endTime` is given twice"),
    list(quote(regridParts(list(obs), 1, endTime = 3)), "`origin` must be given"),
    list(quote(regridParts(list(obs), 1, origin = 0)), "`endTime` must be given"),
    list(quote(regridParts(list(obs, obs[-1L]), 1, endTime = 3, origin = 0, time = "t")),
         "Part 1: `time` column `t` is not in `obs`"),
    list(quote(regridParts(list(obs), 1, endTime = 3, origin = 0, na.rm = TRUE,
                           stamp = "at")), "`stamp` is for one reading per slot"))
  for (case in cases) {
    err <- expect_error(eval(case[[1L]]), case[[2L]])
    expect_identical(conditionCall(err), case[[1L]])
  }
  dir <- tempfile("parts")
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE), add = TRUE)
  files <- file.path(dir, c("a.rds", "b.rds"))
  saveRDS(obs, files[1L])
  saveRDS(obs["v"], files[2L])
  expect_error(regridParts(files, 1, endTime = 3, origin = 0, read = readRDS),
               "Part 2 \\(.*b[.]rds\\): `time` column `time` is not in `obs`")
  expect_error(suppressWarnings(regridParts(c(files[1L], file.path(dir, "none.rds")), 1,
                                            endTime = 3, origin = 0, read = readRDS)),
               "Part 2 \\(.*none[.]rds\\): cannot open")
  expect_error(plovra:::needPackage("plovra.no.such.package", NULL),
               "needs the package plovra.no.such.package: install it")
})

test_that("a multisession plan of 2 workers, the library given by .libPaths() only", {
  skip_on_os("windows")
  skip_if(!nzchar(Sys.which("env")), "no env command to start R without R_LIBS")
  dir <- tempfile("parts")
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE), add = TRUE)
  set.seed(34)
  obs <- randomReadings(200, "POSIXct")
  parts <- randomParts(obs, 4L)
  files <- file.path(dir, sprintf("part-%d.rds", seq_along(parts)))
  for (k in seq_along(parts)) saveRDS(parts[[k]], files[k])
  options <- list(step = "1 day", endTime = partStart + 9 * 86400, by = "sensor",
                  time = "stamp", origin = partStart, na.rm = TRUE, count = "readings")
  script <- file.path(dir, "run.R")
  saved <- file.path(dir, "got.rds")
  writeLines(c(
    libPathsLine(),
    "future::plan(future::multisession, workers = 2)",
    "session <- Sys.getpid()",
    # A part read in the session would not be a worker's.
    "readPart <- function(file) {",
    "  if (Sys.getpid() == session) stop('read in the session')",
    "  readRDS(file)",
    "}",
    sprintf("options <- %s", paste(deparse(options), collapse = "")),
    sprintf("got <- do.call(plovra::regridParts, c(list(%s), options, list(read = readPart)))",
            paste(deparse(files), collapse = "")),
    # A package's function is sent without a search for its globals.
    sprintf("stored <- do.call(plovra::regridParts, c(list(%s), options, list(read = readRDS)))",
            paste(deparse(files), collapse = "")),
    sprintf("saveRDS(list(got = got, stored = stored, workers = future::nbrOfWorkers()), %s)",
            deparse(saved))),
    script)
  out <- inSessionOfLibPaths(script)
  expect_true(file.exists(saved), info = paste(utils::tail(out, 5), collapse = "\n"))
  result <- readRDS(saved)
  expect_identical(result$workers, 2L)
  expected <- do.call(regrid, c(list(do.call(rbind, parts)), options))
  expect_identical(result$got, expected)
  expect_identical(result$stored, expected)
})

test_that("tsibble parts, which bind_rows() puts in order of key and index, count as one call", {
  skip_if_not_installed("tsibble")
  start <- as.POSIXct("2026-03-02", tz = "UTC")
  parts <- list(
    tsibble::tsibble(sensor = c("b", "a"), stamp = start + c(10, 20), v = 1:2,
                     key = sensor, index = stamp),
    tsibble::tsibble(sensor = c("a", "b", "b"), stamp = start + c(30, 40, 70), v = 3:5,
                     key = sensor, index = stamp))
  options <- list(step = "1 min", endTime = start + 60, origin = start, count = "n",
                  stamp = "at")
  expected <- do.call(regrid, c(list(dplyr::bind_rows(parts)), options))
  expect_identical(do.call(regridParts, c(list(parts), options)), expected)
  expect_identical(expected$n, c(2L, 0L, 2L, 1L))
})

test_that("parts whose time columns are in other zones are refused where the grid differs", {
  start <- as.POSIXct("2026-03-28", tz = "UTC")
  inZone <- function(x, zone) `attr<-`(x, "tzone", zone)
  # Days of Berlin start at 23:00 UTC after its clocks change: 23:30 is another day there.
  parts <- list(data.frame(stamp = start + 2.4 * 86400, v = 1L),
                data.frame(stamp = inZone(start + c(2.98, 3.9) * 86400, "Europe/Berlin"),
                           v = 2:3))
  err <- expect_error(regridParts(parts, "1 day", endTime = start + 4 * 86400, origin = start,
                                  time = "stamp"),
                      "Part 2 .* zone \"Europe/Berlin\", the union's in \"UTC\"")
  expect_match(conditionMessage(err), "attr(x$stamp, \"tzone\") <- \"UTC\"", fixed = TRUE)
  # A step of fixed length lays out the same instants in every zone.
  options <- list(step = "6 hours", endTime = start + 4 * 86400, origin = start, time = "stamp")
  expect_identical(do.call(regridParts, c(list(parts), options)),
                   do.call(regrid, c(list(do.call(rbind, parts)), options)))
})

test_that("regridParts() warns as one call does, once, with the range of all the parts' times", {
  start <- as.POSIXct("2026-03-01", tz = "UTC")
  early <- data.frame(s = c("a", "b"), t = start + c(5000, 9000), v = 1:2)
  late <- data.frame(s = c("a", "a"), t = start + c(6000, 7000), v = 3:4)
  timeless <- data.frame(s = "b", t = start[NA], v = 5L)
  cases <- list(
    `readings past the end` = list(parts = list(early, late), endTime = start + 300),
    `one part without times` = list(parts = list(timeless, early), endTime = start + 300),
    `no times at all` = list(parts = list(timeless, timeless[0, ]), endTime = start + 300),
    `readings before the origin` = list(parts = list(late, early), endTime = start + 1e5,
                                        origin = start + 9500),
    `a logical time column` = list(parts = list(data.frame(s = "a", t = TRUE, v = 1L),
                                                data.frame(s = "b", t = c(FALSE, NA), v = 2:3)),
                                   endTime = 3, origin = 0))
  warningsOf <- function(expr) {
    messages <- character()
    withCallingHandlers(expr, warning = function(w) {
      messages <<- c(messages, conditionMessage(w))
      invokeRestart("muffleWarning")
    })
    messages
  }
  for (name in names(cases)) {
    case <- cases[[name]]
    options <- list(step = 60, endTime = case$endTime, by = "s", time = "t",
                    origin = if (is.null(case$origin)) start else case$origin)
    expected <- warningsOf(do.call(regrid, c(list(do.call(rbind, case$parts)), options)))
    expect_length(expected, 1L)
    expect_identical(warningsOf(do.call(regridParts, c(list(case$parts), options))), expected,
                     info = name)
  }
})
