library(plovra)

# Data that outgrows one process is stored in parts: here a week of sensor logs in the
# batches they arrived in. A batch holds a day and a half of readings, so that it
# overlaps the next by half a day, and a last batch holds late readings from any time of
# the week: readings of one slot lie in two or three parts. regridParts() sends each file
# to a worker, which reads it and sends back only its winning readings; this session
# re-grids their union once. Under R CMD check the demo uses two workers and small parts.
underCheck <- nzchar(Sys.getenv("_R_CHECK_PACKAGE_NAME_"))
workers <- getOption("plovra.demo.workers", if (underCheck) 2L else 4L)
rows <- getOption("plovra.demo.rows", if (underCheck) 2e4 else 1e6)

weekStart <- as.POSIXct("2026-03-02 00:00:00", tz = "UTC")
day <- 86400
lastSlot <- weekStart + 7 * day - 60

# Parquet files through nanoparquet, or arrow where only arrow is installed; RDS files
# where neither is. Each reader gives the columns back in the types, and the date-times
# in the zone, the files hold.
store <- if (requireNamespace("nanoparquet", quietly = TRUE)) {
  list(kind = "parquet", write = nanoparquet::write_parquet, read = nanoparquet::read_parquet)
} else if (requireNamespace("arrow", quietly = TRUE)) {
  list(kind = "parquet", write = function(x, file) arrow::write_parquet(x, file),
       read = function(file) as.data.frame(arrow::read_parquet(file)))
} else {
  list(kind = "rds", write = function(x, file) saveRDS(x, file), read = readRDS)
}

# Ten sensors, a reading every few seconds from each, stamped to the second, in the order
# they arrived; a few readings are missing. Batch 1 begins half a day before the week,
# and those readings fall before the grid.
writeParts <- function(dir, rows) {
  set.seed(20260302)
  dir.create(dir, showWarnings = FALSE)
  sensors <- sprintf("s%02d", 1:10)
  starts <- c(weekStart + (0:6) * day - day / 2, weekStart)
  spans <- c(rep(1.5 * day, 7), 7 * day)
  sizes <- c(rep(rows, 7), rows %/% 4)
  files <- file.path(dir, sprintf("batch-%d.%s", 1:8, store$kind))
  for (k in seq_along(files)) {
    part <- data.frame(
      sensor = sample(sensors, sizes[k], replace = TRUE),
      stamp = starts[k] + floor(runif(sizes[k], 0, spans[k])),
      reading = round(rnorm(sizes[k], 20, 5), 2),
      status = sample(c("ok", "ok", "ok", "checked", "drift"), sizes[k], replace = TRUE))
    part$reading[sample(sizes[k], sizes[k] %/% 100)] <- NA
    store$write(part, files[k])
  }
  files
}

dir <- file.path(tempdir(), "plovra-partitions")
files <- writeParts(dir, rows)

# Sessions on this machine: they are given this session's library path, so they load the
# plovra this session has. plan(cluster, workers = c("host1", "host2")) puts the workers
# on other hosts, and future.batchtools on a scheduler; the call stays the same.
previous <- future::plan(future::multisession, workers = workers)
began <- Sys.time()
# A bar of the parts done, through progressr; without with_progress() or
# progressr::handlers(global = TRUE), regridParts() shows none.
inParallel <- progressr::with_progress(
  regridParts(files, "1 min", endTime = lastSlot, by = "sensor", time = "stamp",
              origin = weekStart, count = "readings", read = store$read),
  handlers = progressr::handler_txtprogressbar(), enable = TRUE)
parallelSeconds <- as.numeric(Sys.time() - began, units = "secs")
# Where the workers loaded plovra from.
workerPlovra <- unique(unlist(future.apply::future_lapply(
  seq_len(workers), function(i) find.package("plovra"), future.seed = NULL)))
future::plan(previous)

# What a worker sends back for one batch: its winning readings, whole rows.
firstBatch <- store$read(files[1])
shown <- winningReadings(firstBatch, "1 min", endTime = lastSlot, by = "sensor",
                         time = "stamp", origin = weekStart)
cat(sprintf("%s: %d readings, %d winning readings sent back\n", basename(files[1]),
            nrow(firstBatch), nrow(shown)))
rm(firstBatch)

# The same week in one process: every file read, one call.
began <- Sys.time()
batches <- lapply(files, store$read)
oneProcess <- regrid(do.call(rbind, batches), "1 min", endTime = lastSlot, by = "sensor",
                     time = "stamp", origin = weekStart, count = "readings")
oneSeconds <- as.numeric(Sys.time() - began, units = "secs")

# The slots that hold readings of more than one batch.
slotKeys <- function(batch) {
  minute <- floor(as.numeric(batch$stamp - weekStart, units = "secs") / 60)
  keep <- minute >= 0 & minute < 7 * 1440
  unique(match(batch$sensor[keep], sprintf("s%02d", 1:10)) * 1e5 + minute[keep])
}
sharedSlots <- sum(table(unlist(lapply(batches, slotKeys))) > 1)
rm(batches)

identical(inParallel, oneProcess)
cat(sprintf(paste("%d workers: %.2f s; one process: %.2f s (%d readings on the grid from %d",
                  "%s parts; %d slots hold readings of two parts or more)\n"),
            workers, parallelSeconds, oneSeconds, sum(oneProcess$readings), length(files),
            store$kind, sharedSlots))
head(oneProcess)
unlink(dir, recursive = TRUE)
