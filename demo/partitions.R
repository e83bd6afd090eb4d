library(plovra)

# Data that outgrows one process is stored in parts: here a week of sensor logs, one file
# per day and one of late readings, the ones that came in after the week had closed.
# Each worker reads its own files and re-grids them, so no data is shipped to it; only
# the results come back. Under R CMD check the demo uses two workers and small files.
underCheck <- nzchar(Sys.getenv("_R_CHECK_PACKAGE_NAME_"))
workers <- getOption("plovra.demo.workers", if (underCheck) 2L else 4L)
rows <- getOption("plovra.demo.rows", if (underCheck) 2e4 else 1e6)

weekStart <- as.POSIXct("2026-03-02 00:00:00", tz = "UTC")
day <- 86400
lastSlot <- weekStart + 7 * day - 60

# One reading every few seconds from each of ten sensors, in the order they arrived; a
# few readings are missing. The late readings are stamped after the week's end, so they
# all fall into the week's last slot.
writePartitions <- function(dir, rows) {
  set.seed(20260302)
  dir.create(dir, showWarnings = FALSE)
  sensors <- sprintf("s%02d", 1:10)
  starts <- c(weekStart + (0:6) * day, weekStart + 7 * day)
  spans <- c(rep(day, 7), 3600)
  files <- file.path(dir, c(sprintf("day-%d.rds", 1:7), "late.rds"))
  for (k in seq_along(files)) {
    part <- data.frame(
      sensor = sample(sensors, rows, replace = TRUE),
      stamp = starts[k] + runif(rows, 0, spans[k]),
      reading = round(rnorm(rows, 20, 5), 2),
      status = sample(c("ok", "ok", "ok", "checked", "drift"), rows, replace = TRUE))
    part$reading[sample(rows, rows %/% 100)] <- NA
    saveRDS(part, files[k])
  }
  files
}

# What a worker does with one partition: read it, re-grid it on its own day (the late
# readings on the last slot alone), and return the result. It calls plovra by name, so a
# worker that cannot load plovra says so: "there is no package called 'plovra'".
regridPartition <- function(task) {
  began <- Sys.time()
  readings <- readRDS(task$file)
  result <- plovra::reallocateTime(readings, endTime = task$endTime, step = "1 min",
                                   by = "sensor", time = "stamp", value = "reading",
                                   meta = "status", origin = task$origin)
  list(file = basename(task$file), rows = nrow(readings), result = result,
       seconds = as.numeric(Sys.time() - began, units = "secs"), worker = Sys.getpid(),
       plovra = find.package("plovra"))
}

dir <- file.path(tempdir(), "plovra-partitions")
files <- writePartitions(dir, rows)
origins <- c(weekStart + (0:6) * day, lastSlot)
ends <- c(weekStart + (1:7) * day - 60, lastSlot)
tasks <- lapply(seq_along(files), function(k) {
  list(file = files[k], origin = origins[k], endTime = ends[k])
})

# Puts the partitions' results together as one call on the whole week gives them: the
# days' slots in sensor order (every sensor reports every day here), then, for each
# sensor with late readings, its last slot from the late partition, whose readings are
# later than any of the seventh day's.
combine <- function(results) {
  days <- do.call(rbind, results[1:7])
  week <- days[order(days$sensor, days$time), ]
  rownames(week) <- NULL
  late <- results[[8]]
  last <- which(week$time == lastSlot)
  at <- last[match(late$sensor, week$sensor[last])]
  week$val[at] <- late$val
  week$meta[at] <- late$meta
  week
}

# A PSOCK cluster of R worker processes on this machine; given host names instead of a
# number, the same call starts them on other machines. The workers search the libraries
# of this session first, so they load the plovra this session has. The function sets
# each worker's own library path; `.libPaths` itself would arrive as a copy with an
# environment of its own and set the path of that copy alone.
cl <- parallel::makePSOCKcluster(workers)
invisible(parallel::clusterCall(cl, function(libs) .libPaths(c(libs, .libPaths())), .libPaths()))
began <- Sys.time()
parts <- vector("list", length(tasks))
for (round in split(seq_along(tasks), ceiling(seq_along(tasks) / workers))) {
  parts[round] <- parallel::clusterApply(cl, tasks[round], regridPartition)
  for (part in parts[round]) {
    cat(sprintf("%-9s %8d rows re-gridded in %.2f s by worker %d\n", part$file, part$rows,
                part$seconds, part$worker))
  }
}
inParallel <- combine(lapply(parts, `[[`, "result"))
parallelSeconds <- as.numeric(Sys.time() - began, units = "secs")
parallel::stopCluster(cl)

# The same week in one process: every file read, one call.
began <- Sys.time()
readings <- do.call(rbind, lapply(files, readRDS))
oneProcess <- reallocateTime(readings, endTime = lastSlot, step = "1 min", by = "sensor",
                             time = "stamp", value = "reading", meta = "status",
                             origin = weekStart)
oneSeconds <- as.numeric(Sys.time() - began, units = "secs")
rm(readings)

identical(inParallel, oneProcess)
cat(sprintf("%d workers: %.2f s; one process: %.2f s (%d rows in %d partitions)\n",
            workers, parallelSeconds, oneSeconds, rows * length(files), length(files)))
head(oneProcess)

# The same map through future.apply: one plan() line says where the workers are, here
# sessions on this machine (they get this session's libraries); plan(cluster, workers =
# c("host1", "host2")) puts them on other hosts, and future.batchtools on a scheduler.
if (requireNamespace("future.apply", quietly = TRUE)) {
  previous <- future::plan(future::multisession, workers = workers)
  # The routine keeps the random number state as Rcpp routines do, which makes a session
  # without one seed it; no random number is drawn, so future.apply's check is off.
  results <- future.apply::future_lapply(tasks, function(task) regridPartition(task)$result,
                                         future.seed = NULL)
  future::plan(previous)
  throughFuture <- combine(results)
  identical(throughFuture, oneProcess)
}
unlink(dir, recursive = TRUE)
