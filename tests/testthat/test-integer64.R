# integer64 time columns: nanosecond stamps are counted from the origin in integer64, and
# read as their numbers also where bit64 is not loaded yet.

test_that("nanosecond stamps are read without bit64's warning of lost precision", {
  skip_if_not_installed("bit64")
  origin <- bit64::as.integer64("1767225600000000000")
  obs <- data.frame(id = c("a", "b", "a"), v = 1:3)
  obs$time <- origin + bit64::as.integer64(c(1, 5e9, 12e9))
  cases <- list(
    list(call = quote(regrid(obs, 5e9, origin = origin)), slots = 3),
    list(call = quote(regrid(obs, 5e9, origin = origin, by = "id")), slots = 3),
    list(call = quote(regrid(obs, 5e9, endTime = 1e10, origin = origin)), slots = 3),
    list(call = quote(regrid(obs, 5e9, origin = 1767225600000000000)), slots = 3),
    list(call = quote(regrid(obs, 1e18)), slots = 2),
    list(call = quote(reallocateTime(obs, 1e10, 5e9, origin = origin, value = "v")), slots = 3),
    list(call = quote(reallocateTime(obs, 1e10, 5e9, by = "id", origin = origin,
                                     value = "v")), slots = 3))
  for (k in cases) {
    info <- deparse1(k$call)
    expect_no_warning(got <- eval(k$call), message = "precision")
    expect_s3_class(got$time, "integer64")
    if (k$slots == 3) {
      expect_identical(unique(as.character(got$time)),
                       as.character(origin + bit64::as.integer64(c(0, 5e9, 1e10))), info = info)
    }
  }
})

test_that("an integer64 time column is read as its numbers where bit64 is not loaded yet", {
  skip_if_not_installed("bit64")
  file <- tempfile(fileext = ".rds")
  on.exit(unlink(file))
  obs <- data.frame(time = bit64::as.integer64(c(12, 1, NA, 5)), v = 1:4)
  saveRDS(obs, file)
  calls <- c("regrid(obs, 4)", "regrid(obs, 4, origin = obs$time[2L])",
             "regrid(obs, 4, endTime = 12)")
  for (call in calls) {
    got <- eval(str2lang(call))
    out <- in_fresh_session(c(
      sprintf("obs <- readRDS(%s)", deparse(file)),
      "library(plovra)",
      "writeLines(format(isNamespaceLoaded('bit64')))",
      sprintf("got <- %s", call),
      "writeLines(c(paste(got$time), paste(got$v)))"))
    expect_identical(attr(out, "status"), NULL, info = call)
    expect_identical(out, c("FALSE", paste(got$time), paste(got$v)), info = call)
  }
})

test_that("an integer64 value column's missing values are told where bit64 is not loaded yet", {
  skip_if_not_installed("bit64")
  file <- tempfile(fileext = ".rds")
  on.exit(unlink(file))
  obs <- data.frame(time = c(0.2, 0.5, 1.2, 1.4), serial = bit64::as.integer64(c(7, NA, 9, NA)))
  saveRDS(obs, file)
  out <- in_fresh_session(c(
    sprintf("obs <- readRDS(%s)", deparse(file)),
    "library(plovra)",
    "writeLines(format(isNamespaceLoaded('bit64')))",
    "writeLines(paste(regrid(obs, 1, endTime = 1, na.rm = TRUE)$serial))"))
  expect_identical(out, c("FALSE", "7", "9"))
})
