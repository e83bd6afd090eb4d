# Runs demo(name) in a fresh R process, as a user would, and returns the objects it made.
# The process has no R_LIBS or R_LIBS_USER: it finds the libraries of this session, the
# plovra under test among them, through .libPaths() alone, so that worker processes
# started by a demo find plovra only if the demo hands them those libraries. What the
# demo left in its temporary directory is `.leftInTempdir`.
demoInFreshSession <- function(name, options = list()) {
  skip_on_os("windows")
  skip_if(!nzchar(Sys.which("env")), "no env command to start R without R_LIBS")
  script <- tempfile(fileext = ".R")
  saved <- tempfile(fileext = ".rds")
  on.exit(unlink(c(script, saved)), add = TRUE)
  writeLines(c(
    libPathsLine(),
    sprintf("options(%s)", paste(deparse(options), collapse = "")),
    # parallel picks the port of its PSOCK clusters from the random numbers when it
    # loads. Loaded before a demo sets its seed, it gives suites that run at the same
    # time (make mutate, other builds) different ports.
    "loadNamespace('parallel')",
    sprintf("demo(%s, package = 'plovra', ask = FALSE, echo = FALSE)", deparse(name)),
    ".leftInTempdir <- list.files(tempdir())",
    sprintf("saveRDS(as.list(globalenv(), all.names = TRUE), %s)", deparse(saved))),
    script)
  out <- inSessionOfLibPaths(script)
  if (!file.exists(saved)) {
    stop("demo(\"", name, "\") failed in a fresh session:\n",
         paste(utils::tail(out, 5), collapse = "\n"), call. = FALSE)
  }
  readRDS(saved)
}

test_that("the demos run in a fresh session and show what they say", {
  regrid <- demoInFreshSession("regrid")
  expect_identical(regrid$typed$item2d, c(11.2, NA, 12.8, NA))
  expect_identical(regrid$typed$seen, c(0.9, NA, 2.6, NA))
  expect_identical(regrid$typed$n, c(3L, 0L, 1L, 0L))
  expect_identical(regrid$reading, c(11.2, NA, 12.8, 13.1))

  many <- demoInFreshSession("manyseries")
  expect_identical(nrow(many$regridded), 3L * 5L)
  # Two workers, each loading the plovra under test, give the one-process result.
  expect_identical(many$workerPlovra, rep(utils::packageDescription("plovra")$Built, 2))
  expect_identical(many$inParallel, many$regridded)
  expect_true(all(vapply(many$parts, nrow, 1L) > 0))
  expect_type(many$wide$val.north, "double")

  datetime <- demoInFreshSession("datetime")
  expect_identical(datetime$grid$time, datetime$start + 60 * 0:10)
  expect_identical(datetime$grid$val[c(1, 3, 7, 11)], c("busy", "idle", "busy", "off"))
  expect_identical(unique(datetime$bySensor$time), datetime$start + 900 * 0:4)
  expect_identical(format(datetime$days$time, "%H:%M %Z"),
                   c("00:00 CET", "00:00 CET", "00:00 CEST"))
  expect_identical(format(datetime$fixedDays$time, "%H:%M %Z"),
                   c("00:00 CET", "00:00 CET", "01:00 CEST"))
  expect_match(datetime$epochError, "stops advancing")

  typed <- demoInFreshSession("typed")
  expect_identical(typed$classes,
                   c(sensor = "character", stamp = "POSIXct", temp = "numeric",
                     humidity = "integer", status = "factor", note = "character",
                     serviced = "POSIXct"))
  expect_identical(levels(typed$typed$status), c("ok", "check", "fault"))
  expect_identical(format(range(typed$typed$stamp), "%H:%M %Z"), c("00:00 CET", "07:45 CET"))
  expect_identical(attr(typed$typed$serviced, "tzone"), "Europe/Berlin")
  south <- typed$morning[typed$morning$sensor == "south", ]
  expect_identical(south$stamp, typed$start + 900 * 0:6)
  expect_identical(south$temp[c(1, 4, 7)], c(6.8, NA, 8.36))
  filled <- typed$filled[typed$filled$sensor == "south", ]
  expect_identical(filled$temp, c(6.8, 6.8, NA, 8.62, 8.62, 9.3, 8.36, 7.2))
  expect_identical(filled$humidity[4:5], c(86L, 86L))
  expect_true(typed$sameAsRoutine)
})

test_that("the partitions demo's workers give the one-process result", {
  skip_if_not_installed("future.apply")
  skip_if_not_installed("progressr")
  partitions <- demoInFreshSession("partitions",
                                   list(plovra.demo.workers = 2L, plovra.demo.rows = 5000))
  expect_identical(partitions$inParallel, partitions$oneProcess)
  expect_identical(nrow(partitions$oneProcess), 10L * 7L * 1440L)
  # The workers loaded the plovra under test, through the libraries the session gave them.
  expect_identical(partitions$workerPlovra, find.package("plovra"))
  # The batches overlap in time: many slots hold readings of two of them.
  expect_gt(partitions$sharedSlots, 1000)
  expect_lt(nrow(partitions$shown), 5000)
  if (requireNamespace("nanoparquet", quietly = TRUE)) {
    expect_identical(partitions$store$kind, "parquet")
    expect_identical(attr(partitions$oneProcess$stamp, "tzone"), "UTC")
  }
  expect_false(basename(partitions$dir) %in% partitions$.leftInTempdir)
})
