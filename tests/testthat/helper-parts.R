# Random readings stored in parts, for the tests of winningReadings() and regridParts():
# several series, times drawn from few values so that many are exactly equal, value
# columns of several classes, and the grid each kind of time column is read on.

partStart <- as.POSIXct("2026-03-01", tz = "Europe/Berlin")

randomReadings <- function(n, time) {
  times <- switch(time,
    POSIXct = partStart + sample(c(-3600, seq(0, 10 * 86400, by = 1800), NA), n, TRUE),
    Date = as.Date("2026-01-25") + sample(c(-3, 0:120, NA), n, TRUE),
    number = sample(c(-1, seq(0, 20, by = 0.25), NA), n, TRUE))
  sometimes <- function(x) replace(x, runif(n) < 0.2, NA)
  obs <- data.frame(
    sensor = sample(c("north", "south", "roof", NA), n, TRUE),
    stamp = times,
    temp = sometimes(round(rnorm(n, 20, 5), 2)),
    battery = sometimes(sample(80:99, n, TRUE)),
    status = factor(sometimes(sample(c("ok", "check", "fault"), n, TRUE)),
                    levels = c("ok", "check", "fault")),
    note = sometimes(sample(c("", "moved", "cleaned"), n, TRUE)),
    ok = sometimes(runif(n) < 0.8),
    serviced = sometimes(as.Date("2026-02-01") + sample(0:30, n, TRUE)),
    stringsAsFactors = FALSE)
  # A series whose readings are all before the origin or without a time: none of them
  # lands, and it is a series of empty slots all the same.
  before <- switch(time, POSIXct = partStart - 3600, Date = as.Date("2026-01-22"), number = -1)
  offGrid <- which(is.na(times) | times == before)
  obs$sensor[offGrid[runif(length(offGrid)) < 0.7]] <- "attic"
  if (requireNamespace("bit64", quietly = TRUE)) {
    obs$serial <- bit64::as.integer64(sometimes(sample(1e6, n, TRUE))) * 1000000L
  }
  obs
}

# A grid for the time column, with the other options of one call drawn at random.
randomOptions <- function(time) {
  grid <- switch(time,
    POSIXct = list(step = sample(list("1 hour", "6 hours", 5400, "1 day", "1 week",
                                      "1 month"), 1L)[[1L]],
                   origin = partStart, endTime = partStart + 9 * 86400),
    Date = list(step = sample(list("1 day", "1 week", "1 month", 3), 1L)[[1L]],
                origin = as.Date("2026-01-25"), endTime = as.Date("2026-01-25") + 100),
    number = list(step = sample(c(0.25, 1, 3, 0.1), 1L), origin = 0, endTime = 15))
  naRm <- runif(1) < 0.5
  c(grid, list(by = if (runif(1) < 0.8) "sensor", time = "stamp", na.rm = naRm,
               late = sample(c("drop", "last"), 1L)))
}

# What only the re-grid of the union takes: fill and maxgap, stamp, count.
randomFinish <- function(naRm) {
  fill <- sample(c("none", "last"), 1L)
  c(list(fill = fill),
    if (fill == "last") list(maxgap = sample(c(Inf, 0, 2), 1L)),
    if (!naRm && runif(1) < 0.5) list(stamp = "shown"))
}

# The rows split at random into 1 to `most` parts (some may be empty), each part's rows
# in random order.
randomParts <- function(obs, most = 7L) {
  count <- sample(most, 1L)
  order <- sample(nrow(obs))
  part <- sample(count, nrow(obs), TRUE)[order]
  unname(split(obs[order, , drop = FALSE], factor(part, levels = seq_len(count))))
}

inKind <- function(obs, kind, by) {
  switch(kind,
    data.frame = obs,
    tibble = tibble::as_tibble(obs),
    data.table = data.table::as.data.table(obs),
    grouped_df = dplyr::group_by(tibble::as_tibble(obs), sensor))
}

# Frames of one kind bound in order, as their own packages bind them.
bindKind <- function(frames) {
  if (inherits(frames[[1L]], "tbl_df")) return(dplyr::bind_rows(frames))
  do.call(rbind, frames)
}

partKinds <- function() {
  kinds <- "data.frame"
  if (requireNamespace("tibble", quietly = TRUE) && requireNamespace("dplyr", quietly = TRUE)) {
    kinds <- c(kinds, "tibble", "grouped_df")
  }
  if (requireNamespace("data.table", quietly = TRUE)) kinds <- c(kinds, "data.table")
  kinds
}

# Random readings of a random time class, split into parts of a random kind, and the
# options of the grid; `info` says which.
randomCase <- function(kinds) {
  time <- sample(c("POSIXct", "Date", "number"), 1L)
  obs <- randomReadings(sample(c(0, 5, 40, 120), 1L, prob = c(1, 2, 5, 5)), time)
  options <- randomOptions(time)
  kind <- sample(if (identical(options$by, "sensor")) kinds else setdiff(kinds, "grouped_df"), 1L)
  parts <- lapply(randomParts(obs), inKind, kind)
  list(parts = parts, options = options,
       info = paste(kind, time, deparse(options[c("step", "by", "na.rm", "late")]),
                    length(parts), "parts"))
}

# A call's result and whether it warned, warnings muffled.
withWarned <- function(expr) {
  warned <- 0L
  value <- withCallingHandlers(expr, warning = function(w) {
    warned <<- warned + 1L
    invokeRestart("muffleWarning")
  })
  list(value = value, warned = warned)
}
