runDemo <- function(name) {
  file <- system.file("demo", paste0(name, ".R"), package = "plovra")
  expect_true(nzchar(file), label = paste("demo", name, "is installed"))
  env <- new.env(parent = globalenv())
  capture.output(sys.source(file, envir = env))
  env
}

test_that("the demos run and show what they say", {
  regrid <- runDemo("regrid")
  expect_identical(regrid$reading, c(11.2, NA, 12.8, 13.1))

  many <- runDemo("manyseries")
  expect_identical(nrow(many$regridded), 3L * 5L)
  # Two workers, each loading the plovra under test (perhaps through another path to
  # it), give the one-process result.
  expect_identical(many$workerPlovra, rep(utils::packageDescription("plovra")$Built, 2))
  expect_identical(many$inParallel, many$regridded)
  expect_true(all(vapply(many$parts, nrow, 1L) > 0))
  expect_type(many$wide$val.north, "double")

  datetime <- runDemo("datetime")
  expect_identical(datetime$grid$time, datetime$start + 60 * 0:10)
  expect_identical(datetime$grid$val[c(1, 3, 7, 11)], c("busy", "idle", "busy", "off"))
  expect_identical(unique(datetime$bySensor$time), datetime$start + 900 * 0:4)
  expect_identical(format(datetime$days$time, "%H:%M %Z"),
                   c("00:00 CET", "00:00 CET", "01:00 CEST"))
  expect_match(datetime$epochError, "stops advancing")
})

test_that("the partitions demo's workers give the one-process result", {
  previous <- options(plovra.demo.workers = 2L, plovra.demo.rows = 5000)
  on.exit(options(previous))
  partitions <- runDemo("partitions")
  expect_identical(partitions$inParallel, partitions$oneProcess)
  expect_identical(nrow(partitions$oneProcess), 10L * 7L * 1440L)
  # Each partition read by a worker of its own, which loaded the plovra under test.
  expect_identical(vapply(partitions$parts, `[[`, "", "file"), basename(partitions$files))
  expect_length(unique(vapply(partitions$parts, `[[`, 1L, "worker")), 2L)
  expect_identical(unique(vapply(partitions$parts, `[[`, "", "plovra")),
                   find.package("plovra"))
  # The late readings decide each sensor's last slot.
  late <- partitions$parts[[8]]$result
  last <- partitions$oneProcess[partitions$oneProcess$time == partitions$lastSlot, ]
  expect_identical(last$val, late$val)
  expect_false(identical(last$val, partitions$parts[[7]]$result$val[
    partitions$parts[[7]]$result$time == partitions$lastSlot]))
  if (requireNamespace("future.apply", quietly = TRUE)) {
    expect_identical(partitions$throughFuture, partitions$oneProcess)
  }
  expect_false(dir.exists(partitions$dir))
})
