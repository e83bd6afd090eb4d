# Speed and memory of reallocateTime() beside what R users write today: base R, and
# data.table. Run through `make bench`; one R process, every contender checked against
# the routine's result before it is timed.

suppressPackageStartupMessages({
  library(plovra)
  library(data.table)
})

set.seed(20261101)
runs <- 7L

benchDir <- local({
  file <- sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE))
  if (length(file) == 1L) dirname(file) else "bench"
})

# The upper bound of the last slot: 1e37 rounded to single precision.
endMarker <- 9.999999933815813e36

# The slot starts, as the routine accumulates them in single precision, read off its
# result for an empty frame; the contenders get them for free.
makeGrid <- function(endTime, step) {
  empty <- data.frame(time = numeric(), item2d = character())
  starts <- reallocateTime(empty, endTime, step)$time
  list(endTime = endTime, step = step, starts = starts, bounds = c(starts, endMarker),
       slots = length(starts))
}

# The texts of the winning rows, a missing one as the text "NA", placed at `cells` of a
# column of `size` texts.
slotTexts <- function(column, size, cells, rows) {
  texts <- as.character(column[rows])
  texts[is.na(texts)] <- "NA"
  out <- rep("NA", size)
  out[cells] <- texts
  out
}

# The result frame of the contenders, built the cheapest way R offers.
resultFrame <- function(obs, columns, size, cells, rows) {
  columns$val <- slotTexts(obs[["item2d"]], size, cells, rows)
  if ("meta" %in% names(obs)) {
    columns$meta <- slotTexts(obs[["meta"]], size, cells, rows)
  }
  structure(columns, row.names = .set_row_names(size), class = "data.frame")
}

gridFrame <- function(obs, grid, slots, rows) {
  resultFrame(obs, list(time = grid$starts), grid$slots, slots, rows)
}

routine <- function(obs, grid) reallocateTime(obs, grid$endTime, grid$step)

# findInterval gives 0 below the first start, slots + 1 at or above the end marker and
# NA for a missing time: none of them takes a slot.
baseR <- function(obs, grid) {
  time <- obs[["time"]]
  slot <- findInterval(time, grid$bounds)
  rows <- which(slot >= 1L & slot <= grid$slots)
  rows <- rows[order(slot[rows], -time[rows], rows)]
  rows <- rows[!duplicated(slot[rows])]
  gridFrame(obs, grid, slot[rows], rows)
}

# How many of the sorted `times` lie below each of `x`. From R 4.3 on, findInterval() can
# be told that they are sorted and complete instead of checking it again.
countBelow <- if ("checkSorted" %in% names(formals(findInterval))) {
  function(x, times) {
    findInterval(x, times, left.open = TRUE, checkSorted = FALSE, checkNA = FALSE)
  }
} else {
  function(x, times) findInterval(x, times, left.open = TRUE)
}

# The rows sorted by time once (radix sorts are stable, so equal times keep their row
# order; missing times are dropped), then one search per slot bound instead of one per
# row: `below` counts the rows under each bound, so a slot holds rows when the count
# grows across it, and its last row has the latest time. Where the row before holds that
# time too, a second search finds the first row with it.
sortPath <- function(obs, grid) {
  time <- obs[["time"]]
  rows <- NULL
  if (!isFALSE(is.unsorted(time))) {
    rows <- if (anyNA(time)) {
      order(time, na.last = NA, method = "radix")
    } else {
      order(time, method = "radix")
    }
    time <- time[rows]
  }
  below <- countBelow(grid$bounds, time)
  slots <- which(diff(below) > 0L)
  first <- below[slots + 1L]
  tied <- which(first > 1L & time[first - (first > 1L)] == time[first])
  if (length(tied)) first[tied] <- countBelow(time[first[tied]], time) + 1L
  gridFrame(obs, grid, slots, if (is.null(rows)) first else rows[first])
}

dataTable <- function(obs, grid) {
  time <- obs[["time"]]
  DT <- data.table(slot = findInterval(time, grid$bounds), time = time, row = seq_along(time))
  DT <- DT[slot >= 1L & slot <= grid$slots]
  setorder(DT, slot, -time, row)
  DT <- unique(DT, by = "slot")
  gridFrame(obs, grid, DT$slot, DT$row)
}

# One read of the time column: no routine can do less.
floorRead <- function(obs, grid) max(obs[["time"]])

contenders <- list(routine = routine, `base R` = baseR, `sort path` = sortPath,
                   data.table = dataTable, floor = floorRead)
rivals <- c("base R", "sort path", "data.table")

# Many series in one call: the frame holds a series id `sensor`, and the result has every
# slot of every series, the series in order() of their ids.
seriesRoutine <- function(obs, grid) {
  reallocateTime(obs, grid$endTime, grid$step, by = "sensor")
}

# What users write by hand today: a frame per series, the routine on each, the id put
# back, the pieces bound.
splitIdiom <- function(obs, grid) {
  pieces <- split(obs, obs$sensor)
  out <- lapply(pieces, function(piece) cbind(sensor = piece$sensor[1L], routine(piece, grid)))
  frame <- do.call(rbind, out)
  rownames(frame) <- NULL
  frame
}

seriesFrame <- function(obs, grid, series, cells, rows) {
  columns <- list(sensor = rep(series, each = grid$slots),
                  time = rep(grid$starts, length(series)))
  resultFrame(obs, columns, length(series) * grid$slots, cells, rows)
}

# A cell numbers the slots of all series one after the other; one order() by cell, latest
# time first, stable on rows, puts each cell's winner first.
baseRSeries <- function(obs, grid) {
  time <- obs[["time"]]
  sensor <- obs[["sensor"]]
  series <- sort(unique(sensor), na.last = TRUE)
  slot <- findInterval(time, grid$bounds)
  rows <- which(slot >= 1L & slot <= grid$slots)
  cells <- (match(sensor[rows], series) - 1L) * grid$slots + slot[rows]
  sorted <- order(cells, -time[rows], method = "radix")
  rows <- rows[sorted]
  cells <- cells[sorted]
  winners <- !duplicated(cells)
  seriesFrame(obs, grid, series, cells[winners], rows[winners])
}

# The winners per (sensor, slot) by a sort and unique(). They are placed by their cell
# number, which is faster than a join on a CJ() of series and slots that gives the same.
dataTableSeries <- function(obs, grid) {
  time <- obs[["time"]]
  sensor <- obs[["sensor"]]
  series <- sort(unique(sensor), na.last = TRUE)
  DT <- data.table(sensor = sensor, slot = findInterval(time, grid$bounds), time = time,
                   row = seq_along(time))
  DT <- DT[slot >= 1L & slot <= grid$slots]
  setorder(DT, sensor, slot, -time, row)
  DT <- unique(DT, by = c("sensor", "slot"))
  cells <- (match(DT$sensor, series) - 1L) * grid$slots + DT$slot
  seriesFrame(obs, grid, series, cells, DT$row)
}

# The same winners with the slot as floor(time / step): exact when every slot start is a
# whole multiple of a step that single precision holds, as on a week in minutes (checked
# identical to the routine's result before it is timed, as every contender is).
dataTableFloorSeries <- function(obs, grid) {
  time <- obs[["time"]]
  sensor <- obs[["sensor"]]
  series <- sort(unique(sensor), na.last = TRUE)
  DT <- data.table(sensor = sensor, slot = floor(time / grid$step) + 1, time = time,
                   row = seq_along(time))
  DT <- DT[slot >= 1]
  DT[slot > grid$slots, slot := grid$slots]
  setorder(DT, sensor, slot, -time, row)
  DT <- unique(DT, by = c("sensor", "slot"))
  cells <- (match(DT$sensor, series) - 1L) * grid$slots + as.integer(DT$slot)
  seriesFrame(obs, grid, series, cells, DT$row)
}

seconds <- function() as.numeric(Sys.time())

# Medians over interleaved runs (A B C A B C ...), each run after a full collection. A
# function whose first run takes more than a second runs `slowRuns` times only.
slowRuns <- 3L
medianSeconds <- function(fns, runs) {
  times <- matrix(NA_real_, runs, length(fns), dimnames = list(NULL, names(fns)))
  for (r in seq_len(runs)) {
    for (name in names(fns)) {
      if (r > slowRuns && times[1L, name] > 1) next
      fn <- fns[[name]]
      gc(FALSE)
      start <- seconds()
      fn()
      times[r, name] <- seconds() - start
    }
  }
  apply(times, 2, median, na.rm = TRUE)
}

statusKb <- function(field) {
  line <- grep(paste0("^", field, ":"), readLines("/proc/self/status"), value = TRUE)
  as.numeric(gsub("[^0-9]", "", line))
}

# Growth of the peak resident set over the call: the peak is reset to the current
# resident set by writing 5 to /proc/self/clear_refs, after a full collection. Memory
# that R or the C library already holds and hands out again does not show, so `make
# bench` runs R with a fixed mmap threshold: every large block is then fresh memory.
extraPeakMb <- function(fn) {
  gc(FALSE)
  writeLines("5", "/proc/self/clear_refs")
  before <- statusKb("VmRSS")
  result <- fn()
  peak <- statusKb("VmHWM")
  force(result)
  (peak - before) / 1024
}

checkIdentical <- function(obs, grid, fns) {
  expected <- fns$routine(obs, grid)
  names <- setdiff(names(fns), c("routine", "floor"))
  same <- vapply(names, function(name) identical(fns[[name]](obs, grid), expected),
                 logical(1))
  cat("  identical to the routine's frame:",
      paste(sprintf("%s %s", names, ifelse(same, "yes", "NO")), collapse = ", "), "\n")
  if (!all(same)) stop("a contender does not reproduce the routine's result")
}

words <- sprintf("w%03d", 0:999)

wordFrame <- function(time) {
  data.frame(time = time, item2d = sample(words, length(time), TRUE),
             meta = sample(words, length(time), TRUE))
}

# Readings as a sensor gives them: two decimals, many values met again.
sensorValues <- function(n) round(rnorm(n, 20, 5), 2)

formatSeconds <- function(s) {
  ifelse(s >= 1, sprintf("%.2f s", s),
         ifelse(s >= 1e-3, sprintf("%.1f ms", s * 1e3), sprintf("%.1f us", s * 1e6)))
}

results <- list()
verdict <- function(ok) if (ok) "met" else "MISSED"

# Data stored in parts (W9, W14) is mapped by regridParts() through future.apply and read
# with nanoparquet.
partsMappable <- function() {
  "regridParts" %in% getNamespaceExports("plovra") &&
    all(vapply(c("future.apply", "progressr", "nanoparquet"), requireNamespace, NA,
               quietly = TRUE))
}

# A multisession plan of `workers`, each with plovra and nanoparquet loaded; the seconds
# that took. multisession of one worker is this session itself: one worker is a cluster
# of one, given this session's libraries and no garbage collection after each future, as
# multisession has them (that collection sends the worker a function made beside the
# value it just sent, value and all).
startWorkers <- function(workers) {
  began <- seconds()
  if (workers == 1L) {
    future::plan(future::cluster, workers = 1L, rscript_libs = .libPaths(), gc = FALSE)
  } else {
    future::plan(future::multisession, workers = workers)
  }
  invisible(future.apply::future_lapply(seq_len(workers), function(i) {
    loadNamespace("plovra")
    loadNamespace("nanoparquet")
    NULL
  }, future.seed = NULL))
  seconds() - began
}

machineLoad <- function() {
  sprintf("%d CPUs, load average %s", parallel::detectCores(),
          paste(strsplit(readLines("/proc/loadavg"), " ")[[1]][1:3], collapse = " "))
}

# Measures the routine's extra peak memory first, on a heap the timings have not yet
# warmed; then times the contenders (and any extra timings) on one workload, prints the
# medians, the ratios and the best contender, and keeps the numbers for the summary.
runWorkload <- function(id, label, obs, grid, calls = 1L, extra = list(), fns = contenders,
                        best = rivals, slots = grid$slots) {
  cat(sprintf("\n%s: %s; %d result rows\n", id, label, slots))
  peak <- extraPeakMb(function() fns$routine(obs, grid))
  checkIdentical(obs, grid, fns)
  timed <- lapply(fns, function(fn) function() for (i in seq_len(calls)) fn(obs, grid))
  timed <- c(timed, extra)
  perCall <- medianSeconds(timed, runs) / calls
  cat(sprintf("  median of %d interleaved runs (%d for what takes over a second)%s:\n", runs,
              slowRuns, if (calls > 1) sprintf(", per call over %d calls", calls) else ""))
  for (name in names(perCall)) {
    cat(sprintf("    %-28s %10s   %s\n", name, formatSeconds(perCall[[name]]),
                if (name == "routine") "" else
                  sprintf("%.2fx the routine", perCall[[name]] / perCall[["routine"]])))
  }
  bestName <- best[which.min(perCall[best])]
  cat(sprintf("  best contender: %s, %.2fx the routine\n", bestName,
              perCall[[bestName]] / perCall[["routine"]]))
  cat(sprintf("  extra peak memory of one routine call (its result included): %.1f MB\n", peak))
  results[[id]] <<- list(label = label, slots = slots, seconds = perCall, peakMb = peak,
                         best = bestName)
  invisible(perCall)
}

cat("reallocateTime() beside base R and data.table\n")
cat(sprintf("R %s, data.table %s with %d threads, %s, %d CPUs, %s\n",
            getRversion(), packageVersion("data.table"), getDTthreads(),
            sub("^model name\\s*:\\s*", "",
                grep("^model name", readLines("/proc/cpuinfo"), value = TRUE)[1]),
            parallel::detectCores(), format(Sys.Date())))
cat("Extra peak memory: growth of VmHWM over VmRSS across one call, after a full gc() and",
    "resetting the peak with `echo 5 > /proc/self/clear_refs`",
    if (nzchar(Sys.getenv("MALLOC_MMAP_THRESHOLD_"))) {
      sprintf("(glibc mmap threshold fixed at %s bytes).\n", Sys.getenv("MALLOC_MMAP_THRESHOLD_"))
    } else {
      "(MALLOC_MMAP_THRESHOLD_ unset: memory reused from earlier blocks does not show).\n"
    })
cat("Sorted times are multiplied by 1 first, so that they carry no mark of being sorted,",
    "as a column read from a file does not.\n")

grid <- makeGrid(1e4, 0.1)

sortedFrame <- wordFrame(sort(runif(1e7, 0, 1e4)) * 1)
runWorkload("W1", "1e7 rows, sorted times, item2d and meta from 1000 words",
            sortedFrame, grid)

shuffledFrame <- sortedFrame[sample(nrow(sortedFrame)), ]
rownames(shuffledFrame) <- NULL
rm(sortedFrame)
runWorkload("W2", "the same rows in random order", shuffledFrame, grid)

# Nothing in the routine's scratch grows with the rows: the same grid with a tenth of them.
fewerRows <- shuffledFrame[seq_len(1e6), ]
peakFewer <- extraPeakMb(function() routine(fewerRows, grid))
peakAll <- results$W2$peakMb
cat(sprintf("  extra peak memory with the first 1e6 of these rows: %.1f MB (1e7 rows: %.1f MB)\n",
            peakFewer, peakAll))
rm(shuffledFrame, fewerRows)

# Every contender turns the winners' numbers into text with R's as.character(), which
# takes about a microsecond a number; that conversion alone is timed beside them.
numericFrame <- data.frame(time = runif(1e6, 0, 1e4), item2d = rnorm(1e6))
winnerValues <- local({
  slot <- findInterval(numericFrame$time, grid$bounds)
  rows <- order(slot, -numericFrame$time)
  numericFrame$item2d[rows[!duplicated(slot[rows])]]
})
asText <- function(values) {
  texts <- as.character(values)
  texts[1L] <- texts[1L]  # makes every string now, as the contenders' use of them does
  texts
}
runWorkload("W3", "1e6 rows, random order, numeric item2d", numericFrame, grid,
            extra = list(`as.character of the winners` = function() asText(winnerValues)))
rm(numericFrame)

# The floor of a small call: an Rcpp entry that only allocates and returns a frame of
# the routine's shape.
Rcpp::sourceCpp(file.path(benchDir, "floor.cpp"))
frameFloor <- function(obs, grid) emptyGridFrame(obs, grid$starts)

smallGrid <- makeGrid(10, 0.1)
smallTimes <- runif(100, 0, 10)
smallText <- wordFrame(smallTimes)
smallNumeric <- data.frame(time = smallTimes, item2d = sensorValues(100),
                           meta = smallText$meta)
stopifnot(identical(attributes(frameFloor(smallText, smallGrid)),
                    attributes(routine(smallText, smallGrid))))
floorCalls <- function(obs) {
  list(`Rcpp frame floor` = function() for (i in seq_len(2000L)) frameFloor(obs, smallGrid))
}
runWorkload("W4", "a 100-row frame, times on [0, 10), called 2000 times",
            smallText, smallGrid, calls = 2000L, extra = floorCalls(smallText))
runWorkload("W4n", "the same with numeric item2d (sensor readings, 2 decimals)",
            smallNumeric, smallGrid, calls = 2000L, extra = floorCalls(smallNumeric))

wideGrid <- makeGrid(1e6, 0.1)
allocateColumns <- function() {
  list(time = numeric(wideGrid$slots), val = character(wideGrid$slots),
       meta = character(wideGrid$slots))
}
runWorkload("W5", "1e3 rows, times on [0, 1e6)", wordFrame(runif(1e3, 0, 1e6)), wideGrid,
            extra = list(`allocation` = allocateColumns))

sensorGrid <- makeGrid(1e6, 1)
sensorFrame <- data.frame(time = sort(runif(1e7, 0, 1e6)) * 1, item2d = sensorValues(1e7))
runWorkload("W7", "1e7 rows, sorted times, numeric item2d (sensor readings, 2 decimals)",
            sensorFrame, sensorGrid)
sensorFrame$item2d <- rnorm(1e7)
runWorkload("W7d", "the same times, item2d distinct random doubles", sensorFrame, sensorGrid)
rm(sensorFrame)

# A week of a sensor log as it is written: POSIXct stamps in random row order, readings
# with two decimals, a status text. The routine's call gets the stamps as seconds from the
# week's start, made beforehand; the date-time call gives the stamps and that start as
# `origin` and lets reallocateTime() count. The two calls' extra peaks are measured in
# turn, three times each, and the least of each kept: when R collects garbage inside a
# call moves a single reading by tens of MB.
if ("by" %in% names(formals(reallocateTime))) {
  weekStart <- as.POSIXct("2026-12-14 00:00:00", tz = "UTC")
  stamps <- weekStart + runif(1e7, 0, 7 * 86400)
  statuses <- sample(c("ok", "warn", "fail", "service"), 1e7, TRUE, c(0.9, 0.05, 0.03, 0.02))
  weekObs <- data.frame(sensor = sample(sprintf("sensor%02d", 1:10), 1e7, TRUE),
                        time = as.numeric(stamps) - as.numeric(weekStart),
                        item2d = sensorValues(1e7), meta = statuses)
  weekGrid <- makeGrid(7 * 86400, 60)
  extra <- list()
  dateTimeCheck <- NULL
  if ("origin" %in% names(formals(reallocateTime))) {
    stampObs <- weekObs
    stampObs$time <- stamps
    dateTimeCall <- function() {
      reallocateTime(stampObs, weekStart + 7 * 86400, "1 min", by = "sensor", origin = weekStart)
    }
    numericCall <- function() seriesRoutine(weekObs, weekGrid)
    peaks <- replicate(3L, c(numeric = extraPeakMb(numericCall),
                             dateTime = extraPeakMb(dateTimeCall)))
    numeric <- numericCall()
    stamped <- dateTimeCall()
    dateTimeCheck <- identical(as.numeric(stamped$time), as.numeric(weekStart) + numeric$time) &&
      identical(unclass(stamped)[-2L], unclass(numeric)[-2L])
    if (!dateTimeCheck) stop("the date-time call does not reproduce the numeric call")
    rm(numeric, stamped)
    extra <- list(`date-time call (origin, "1 min")` = dateTimeCall)
  }
  runWorkload("W8", paste("1e7 rows, 10 sensors, a week of stamps in random order,",
                          "readings with 2 decimals and a status text, by = \"sensor\""),
              weekObs, weekGrid,
              fns = list(routine = seriesRoutine, data.table = dataTableSeries,
                         `data.table, floor(time / step)` = dataTableFloorSeries),
              best = c("data.table", "data.table, floor(time / step)"),
              slots = 10L * weekGrid$slots, extra = extra)
  if (!is.null(dateTimeCheck)) {
    results$W8$pairedPeakMb <- apply(peaks, 1, min)
    cat("  the date-time call's result is the numeric call's, its times origin + slot start: yes\n")
    cat(sprintf(paste("  extra peak memory, least of 3 taken in turn: numeric call %.1f MB,",
                      "date-time call %.1f MB\n"),
                results$W8$pairedPeakMb[["numeric"]], results$W8$pairedPeakMb[["dateTime"]]))
    rm(stampObs)
  }
  rm(weekObs, stamps, statuses)
}

# Last, as the memory the split/lapply/rbind idiom leaves behind is handed out again to
# later calls, whose extra peak then no longer shows.
seriesGrid <- makeGrid(10, 0.1)
if ("by" %in% names(formals(reallocateTime))) {
  sensors <- sort(sample.int(1e6L, 1e4L))
  seriesObs <- wordFrame(runif(1e6, 0, 10))
  seriesObs$sensor <- sample(rep(sensors, each = 100L))
  runWorkload("W6", "1e6 rows, 1e4 series of 100 rows in random row order, by = \"sensor\"",
              seriesObs, seriesGrid,
              fns = list(routine = seriesRoutine, `split/lapply/rbind` = splitIdiom,
                         `base R` = baseRSeries, data.table = dataTableSeries),
              best = c("split/lapply/rbind", "base R", "data.table"),
              slots = 1e4L * seriesGrid$slots)
  rm(seriesObs)
} else {
  cat("\nW6: skipped, reallocateTime() has no `by` argument in this build\n")
}

# The targets, from this one run.
speedup <- function(id, name) results[[id]]$seconds[[name]] / results[[id]]$seconds[["routine"]]
slowdown <- function(id, name) 1 / speedup(id, name)
bestSpeedup <- function(id) speedup(id, results[[id]]$best)
memoryLimit <- function(id) (32 * results[[id]]$slots) / 2^20 + 16

targets <- list(
  list("W1", "data.table / routine >= 15", speedup("W1", "data.table"), 15, `>=`),
  list("W1", "routine / floor <= 4", slowdown("W1", "floor"), 4, `<=`),
  list("W2", "data.table / routine >= 30", speedup("W2", "data.table"), 30, `>=`),
  list("W2", "routine / floor <= 4", slowdown("W2", "floor"), 4, `<=`),
  list("W3", "data.table / routine >= 5", speedup("W3", "data.table"), 5, `>=`),
  list("W3", "best contender / routine >= 5", bestSpeedup("W3"), 5, `>=`),
  list("W4", "routine per call <= 15 us", results$W4$seconds[["routine"]] * 1e6, 15, `<=`),
  list("W4n", "numeric / text per call (W4n / W4) <= 2.5",
       results$W4n$seconds[["routine"]] / results$W4$seconds[["routine"]], 2.5, `<=`),
  list("W5", "routine / allocation <= 2", slowdown("W5", "allocation"), 2, `<=`),
  list("W7", "best contender / routine >= 5", bestSpeedup("W7"), 5, `>=`),
  list("W1", sprintf("extra peak <= %.1f MB", memoryLimit("W1")), results$W1$peakMb,
       memoryLimit("W1"), `<=`),
  list("W2", sprintf("extra peak <= %.1f MB", memoryLimit("W2")), results$W2$peakMb,
       memoryLimit("W2"), `<=`),
  list("W2", "extra peak, 1e6 rows vs 1e7 rows: no growth (<= 1 MB apart)",
       abs(peakAll - peakFewer), 1, `<=`))
if (!is.null(results$W6)) {
  targets <- c(targets, list(
    list("W6", "split/lapply/rbind / routine >= 10", speedup("W6", "split/lapply/rbind"),
         10, `>=`),
    list("W6", "data.table / routine >= 2", speedup("W6", "data.table"), 2, `>=`)))
}

if (!is.null(results$W8)) {
  targets <- c(targets, list(
    list("W8", "data.table / routine >= 3", bestSpeedup("W8"), 3, `>=`)))
  dateTime <- results$W8$seconds["date-time call (origin, \"1 min\")"]
  if (!is.na(dateTime)) {
    timeColumnMb <- 8 * 1e7 / 2^20
    targets <- c(targets, list(
      list("W8", "date-time call / numeric call <= 1.15",
           dateTime / results$W8$seconds[["routine"]], 1.15, `<=`),
      list("W8", sprintf("date-time extra peak - numeric <= %.1f MB (the time column)",
                         timeColumnMb),
           diff(results$W8$pairedPeakMb), timeColumnMb, `<=`)))
  }
}

cat("\nTargets\n")
for (t in targets) {
  cat(sprintf("  %-3s %-58s %9.2f  %s\n", t[[1]], t[[2]], t[[3]], verdict(t[[5]](t[[3]], t[[4]]))))
}

cat("\nSummary (median per call; ratios are contender / routine)\n\n")
cat("| Workload | result rows | routine | base R | sort path | data.table | best contender | floor | extra peak memory |\n")
cat("|---|---:|---:|---:|---:|---:|---|---:|---:|\n")
for (id in sort(names(results))) {
  r <- results[[id]]
  ratio <- function(name) {
    if (!name %in% names(r$seconds)) return("—")
    sprintf("%s (%.1fx)", formatSeconds(r$seconds[[name]]),
            r$seconds[[name]] / r$seconds[["routine"]])
  }
  cat(sprintf("| %s: %s | %d | %s | %s | %s | %s | %s %.1fx | %s | %.1f MB |\n", id, r$label,
              r$slots, formatSeconds(r$seconds[["routine"]]), ratio("base R"),
              ratio("sort path"), ratio("data.table"), r$best,
              r$seconds[[r$best]] / r$seconds[["routine"]], ratio("floor"), r$peakMb))
}
cat(sprintf("\nW3, R's as.character() of the winners' numbers alone: %s (%.2fx the routine)\n",
            formatSeconds(results$W3$seconds[["as.character of the winners"]]),
            speedup("W3", "as.character of the winners")))
for (id in c("W4", "W4n")) {
  cat(sprintf("%s, the Rcpp entry that only returns a frame of that shape: %s; the routine is %.1fx that floor\n",
              id, formatSeconds(results[[id]]$seconds[["Rcpp frame floor"]]),
              slowdown(id, "Rcpp frame floor")))
}
cat(sprintf("W5, allocating the result's columns alone: %s (%.2fx the routine)\n",
            formatSeconds(results$W5$seconds[["allocation"]]), speedup("W5", "allocation")))
if (!is.null(results$W6)) {
  cat(sprintf("W6, the split/lapply/rbind idiom: %s (%.1fx the routine)\n",
              formatSeconds(results$W6$seconds[["split/lapply/rbind"]]),
              speedup("W6", "split/lapply/rbind")))
}
if (!is.null(results$W8$pairedPeakMb)) {
  cat(sprintf("W8, the date-time call: %s (%.2fx the numeric call), extra peak %.1f MB (numeric call %.1f MB)\n",
              formatSeconds(dateTime), dateTime / results$W8$seconds[["routine"]],
              results$W8$pairedPeakMb[["dateTime"]], results$W8$pairedPeakMb[["numeric"]]))
}
cat(sprintf("W2 less W1, the same rows in random instead of time order: %s\n",
            formatSeconds(results$W2$seconds[["routine"]] - results$W1$seconds[["routine"]])))

# Filling empty slots (W6f) and data stored in parts (W9), after the summary above.
fillTargets <- list()

# W6f: the W6 frame with fill = "last". The contender fills the routine's unfilled result
# with data.table's rolling join, the last slot with a value carried forward.
fillRoutine <- function(obs, grid) {
  reallocateTime(obs, grid$endTime, grid$step, by = "sensor", fill = "last")
}
rollingFill <- function(obs, grid) {
  slots <- seriesRoutine(obs, grid)
  DT <- as.data.table(slots)
  held <- DT[val != "NA"]
  rolled <- held[DT, on = c("sensor", "time"), roll = TRUE, .(x.val, x.meta)]
  carried <- !is.na(rolled$x.val)
  slots$val[carried] <- rolled$x.val[carried]
  slots$meta[carried] <- rolled$x.meta[carried]
  slots
}
if ("fill" %in% names(formals(reallocateTime))) {
  set.seed(20261221)
  fillObs <- wordFrame(runif(1e6, 0, 10))
  fillObs$sensor <- sample(rep(sort(sample.int(1e6L, 1e4L)), each = 100L))
  cat("\nW6f: the W6 frame (1e6 rows, 1e4 series) with fill = \"last\"\n")
  expected <- fillRoutine(fillObs, seriesGrid)
  same <- identical(rollingFill(fillObs, seriesGrid), expected)
  cat(sprintf("  identical to the routine's frame: data.table rolling join %s\n",
              if (same) "yes" else "NO"))
  if (!same) stop("a contender does not reproduce the routine's result")
  cat(sprintf("  empty slots before the fill: %.1f%%, after: %.1f%%\n",
              100 * mean(seriesRoutine(fillObs, seriesGrid)$val == "NA"),
              100 * mean(expected$val == "NA")))
  rm(expected)
  fillSeconds <- medianSeconds(list(
    `fill = "last"` = function() fillRoutine(fillObs, seriesGrid),
    `without fill` = function() seriesRoutine(fillObs, seriesGrid),
    `data.table rolling join` = function() rollingFill(fillObs, seriesGrid)), runs)
  for (name in names(fillSeconds)) {
    cat(sprintf("    %-28s %10s   %.2fx without fill\n", name, formatSeconds(fillSeconds[[name]]),
                fillSeconds[[name]] / fillSeconds[["without fill"]]))
  }
  rm(fillObs)
  fillTargets <- c(fillTargets, list(
    list("W6f", "fill = \"last\" / without fill <= 1.10",
         fillSeconds[["fill = \"last\""]] / fillSeconds[["without fill"]], 1.10, `<=`)))
} else {
  cat("\nW6f: skipped, reallocateTime() has no `fill` argument in this build\n")
}

# W9: the partitions demo's week, 8 batches on disk that overlap in time (7 of 1e6 rows,
# one of late readings), reading included: regridParts() on 4 multisession workers beside
# one process that reads every file and makes one regrid() call. The workers are started,
# with plovra and the reader loaded, before the timings (their start-up is shown apart).
partitionsDemo <- system.file("demo", "partitions.R", package = "plovra")
if (nzchar(partitionsDemo) && partsMappable()) {
  cat("\nW9: the partitions demo's week, 8 batches of 1e6 rows on disk, reading included\n")
  partitions <- new.env(parent = globalenv())
  local({
    previous <- options(plovra.demo.workers = 4L, plovra.demo.rows = 1e6)
    on.exit(options(previous))
    invisible(capture.output(sys.source(partitionsDemo, envir = partitions)))
  })
  if (!identical(partitions$inParallel, partitions$oneProcess)) stop("the demo's results differ")
  files <- partitions$writeParts(partitions$dir, 1e6)
  # A function travels to a worker with its environment, here the demo's with its
  # results; in the demo itself that is the global environment, which does not travel.
  read <- partitions$store$read
  if (identical(environment(read), partitions)) environment(read) <- globalenv()
  lastSlot <- partitions$lastSlot
  weekStart <- partitions$weekStart
  oneCall <- function() {
    regrid(do.call(rbind, lapply(files, read)), "1 min", endTime = lastSlot, by = "sensor",
           time = "stamp", origin = weekStart, count = "readings")
  }
  onWorkers <- function() {
    regridParts(files, "1 min", endTime = lastSlot, by = "sensor", time = "stamp",
                origin = weekStart, count = "readings", read = read)
  }
  startup <- startWorkers(4L)
  expected <- oneCall()
  same <- identical(onWorkers(), expected)
  cat("  identical to the one call's frame: 4 workers", if (same) "yes" else "NO", "\n")
  if (!same) stop("regridParts() does not reproduce the one call's result")
  rm(expected)
  partitionSeconds <- medianSeconds(list(`one process, one call` = oneCall,
                                         `4 workers` = onWorkers), slowRuns)
  future::plan(future::sequential)
  unlink(partitions$dir, recursive = TRUE)
  for (name in names(partitionSeconds)) {
    cat(sprintf("    %-28s %10s   %.2fx 4 workers\n", name, formatSeconds(partitionSeconds[[name]]),
                partitionSeconds[[name]] / partitionSeconds[["4 workers"]]))
  }
  cat(sprintf("  starting the 4 workers and loading plovra on them: %s; %s\n",
              formatSeconds(startup), machineLoad()))
  fillTargets <- c(fillTargets, list(
    list("W9", "one process / 4 workers >= 2.5",
         partitionSeconds[["one process, one call"]] / partitionSeconds[["4 workers"]], 2.5, `>=`)))
} else {
  cat("\nW9: skipped, this build has no partitions demo or no regridParts(), or future.apply,",
      "progressr or nanoparquet is not installed\n")
}

cat("\nTargets (fill, partitions)\n")
for (t in fillTargets) {
  cat(sprintf("  %-3s %-58s %9.2f  %s\n", t[[1]], t[[2]], t[[3]], verdict(t[[5]](t[[3]], t[[4]]))))
}

# Typed results. W10: regrid() beside the routine's texts on W2's rows (1e7 times in
# random order) with numeric values, the same grid; regrid()'s values written as text are
# checked to be the routine's texts. W11: a week of 100 sensors in minutes with five value
# columns of different types, regrid() beside data.table, each contender checked
# identical() to regrid()'s frame first. The contenders place the readings on regrid()'s
# own slot starts, the single-precision grid, by findInterval() (or floor(), checked),
# keep each slot's latest reading (the first row on ties), and take every value column at
# those rows over the full grid of sensors and slots.
typedTargets <- list()
if ("regrid" %in% getNamespaceExports("plovra")) {
  set.seed(20261222)
  cat("\nW10: W2's rows (1e7 times in random order) with numeric item2d, regrid() beside the",
      "routine's texts\n")
  typedObs <- data.frame(time = runif(1e7, 0, 1e4), item2d = sensorValues(1e7))
  # A step single precision holds, whose slots are the routine's own.
  typedGrid <- makeGrid(1e4, 0.125)
  typedCall <- function() regrid(typedObs, 0.125, endTime = 1e4, values = "item2d",
                                 late = "last")
  textCall <- function() routine(typedObs, typedGrid)
  exactCall <- function() regrid(typedObs, 0.1, endTime = 1e4, values = "item2d",
                                 late = "last")
  typedPeak <- extraPeakMb(typedCall)
  textPeak <- extraPeakMb(textCall)
  typed <- typedCall()
  texts <- textCall()
  written <- as.character(typed$item2d)
  written[is.na(written)] <- "NA"
  same <- identical(typed$time, texts$time) && identical(written, texts$val) &&
    is.double(typed$item2d)
  cat(sprintf("  regrid()'s doubles written as text are the routine's texts: %s\n",
              if (same) "yes" else "NO"))
  if (!same) stop("regrid() does not reproduce the routine's result")
  rm(typed, texts, written)
  w10Seconds <- medianSeconds(list(`regrid(), typed` = typedCall,
                                   `reallocateTime(), texts` = textCall,
                                   `regrid(), step 0.1, k * 0.1 exactly` = exactCall), runs)
  for (name in names(w10Seconds)) {
    cat(sprintf("    %-28s %10s   %.2fx the routine's texts\n", name,
                formatSeconds(w10Seconds[[name]]),
                w10Seconds[[name]] / w10Seconds[["reallocateTime(), texts"]]))
  }
  cat(sprintf("  extra peak memory: regrid() %.1f MB, reallocateTime() %.1f MB\n", typedPeak,
              textPeak))
  rm(typedObs)
  typedTargets <- c(typedTargets, list(
    list("W10", "regrid() typed / reallocateTime() texts <= 1.3",
         w10Seconds[["regrid(), typed"]] / w10Seconds[["reallocateTime(), texts"]], 1.3, `<=`)))

  cat("\nW11: 1e7 rows, 100 sensors, a week of POSIXct stamps in random order, step \"1 min\",",
      "five value columns: double, integer, factor, character, POSIXct\n")
  w11Start <- as.POSIXct("2026-12-14 00:00:00", tz = "UTC")
  weekLog <- data.frame(
    sensor = sample(sprintf("sensor%03d", 1:100), 1e7, TRUE),
    stamp = w11Start + runif(1e7, 0, 7 * 86400),
    temp = sensorValues(1e7),
    humidity = sample(0:100, 1e7, TRUE),
    status = factor(sample(c("ok", "warn", "fail", "service"), 1e7, TRUE,
                           c(0.9, 0.05, 0.03, 0.02))),
    note = sample(words, 1e7, TRUE),
    serviced = w11Start - sample(0:30, 1e7, TRUE) * 86400)
  valueColumns <- c("temp", "humidity", "status", "note", "serviced")
  typedWeek <- function(...) regrid(weekLog, "1 min", by = "sensor", time = "stamp", ...)
  weekPeak <- extraPeakMb(typedWeek)
  expected <- typedWeek()
  resultMb <- sum(vapply(expected, function(column) as.double(object.size(column)), 0)) / 2^20
  inputColumnMb <- 8 * 1e7 / 2^20
  # regrid()'s own grid, read off its result: the origin is midnight of the first day.
  stopifnot(identical(expected$stamp[1L], w11Start))
  weekGrid <- list(origin = as.numeric(w11Start), series = sort(unique(weekLog$sensor)))
  weekGrid$slots <- nrow(expected) / length(weekGrid$series)
  weekGrid$starts <- as.numeric(expected$stamp[seq_len(weekGrid$slots)]) - weekGrid$origin

  # The typed frame at the winning rows `at`, one per slot of every sensor (NA: none).
  typedFrameAt <- function(obs, g, at) {
    out <- list(sensor = rep(g$series, each = g$slots),
                stamp = .POSIXct(rep.int(g$starts, length(g$series)) + g$origin, "UTC"))
    for (name in valueColumns) out[[name]] <- obs[[name]][at]
    structure(out, row.names = .set_row_names(length(at)), class = "data.frame")
  }
  # Each reading's slot on regrid()'s starts; a reading past the last start is in the last.
  slotTable <- function(obs, g, floorSlots = FALSE) {
    offset <- as.numeric(obs$stamp) - g$origin
    slot <- if (floorSlots) {
      pmin(as.integer(floor(offset / 60)) + 1L, g$slots)
    } else {
      findInterval(offset, g$starts)
    }
    DT <- data.table(sensor = obs$sensor, slot = slot, time = offset, row = seq_along(offset))
    DT[slot >= 1L]
  }
  onFullGrid <- function(DT, g) {
    DT[CJ(sensor = g$series, slot = seq_len(g$slots)), on = c("sensor", "slot"), x.row]
  }
  sortUnique <- function(obs, g, floorSlots = FALSE) {
    DT <- slotTable(obs, g, floorSlots)
    setorder(DT, sensor, slot, -time, row)
    typedFrameAt(obs, g, onFullGrid(unique(DT, by = c("sensor", "slot")), g))
  }
  lastOfGroup <- function(obs, g) {
    DT <- slotTable(obs, g)
    setorder(DT, sensor, slot, time, -row)
    typedFrameAt(obs, g, onFullGrid(DT[, .(row = last(row)), keyby = .(sensor, slot)], g))
  }
  # One sort by time, latest first, and each (sensor, slot) cell's first row, placed by
  # its cell number.
  latestFirst <- function(obs, g) {
    DT <- slotTable(obs, g)
    DT[, cell := (match(sensor, g$series) - 1L) * g$slots + slot]
    setorder(DT, -time, row)
    DT <- DT[!duplicated(cell)]
    at <- rep(NA_integer_, length(g$series) * g$slots)
    at[DT$cell] <- DT$row
    typedFrameAt(obs, g, at)
  }
  weekFns <- list(
    `regrid()` = function(obs, g) typedWeek(),
    `data.table, setorder + unique + CJ join` = sortUnique,
    `data.table, the same with floor(offset / 60)` = function(obs, g) sortUnique(obs, g, TRUE),
    `data.table, last() by group + CJ join` = lastOfGroup,
    `data.table, latest first + !duplicated` = latestFirst)
  weekRivals <- names(weekFns)[-1L]
  same <- vapply(weekRivals,
                 function(name) identical(weekFns[[name]](weekLog, weekGrid), expected), NA)
  cat("  identical to regrid()'s frame:",
      paste(sprintf("%s %s", weekRivals, ifelse(same, "yes", "NO")), collapse = ", "), "\n")
  if (!all(same)) stop("a contender does not reproduce regrid()'s result")
  filled <- typedWeek(fill = "last")
  cat(sprintf("  empty slots: %.1f%% without fill, %.1f%% with fill = \"last\"\n",
              100 * mean(is.na(expected$humidity)), 100 * mean(is.na(filled$humidity))))
  rm(expected, filled)
  timedWeek <- lapply(weekFns, function(fn) function() fn(weekLog, weekGrid))
  timedWeek <- c(timedWeek, list(
    `regrid(), one value column` = function() typedWeek(values = "temp"),
    `regrid(), fill = "last"` = function() typedWeek(fill = "last"),
    `regrid(), stamp and count (W13)` = function() typedWeek(stamp = "seen", count = "n")))
  weekSeconds <- medianSeconds(timedWeek, runs)
  for (name in names(weekSeconds)) {
    cat(sprintf("    %-44s %10s   %s\n", name, formatSeconds(weekSeconds[[name]]),
                if (name == "regrid()") "" else
                  sprintf("%.2fx regrid()", weekSeconds[[name]] / weekSeconds[["regrid()"]])))
  }
  bestWeek <- weekRivals[which.min(weekSeconds[weekRivals])]
  cat(sprintf("  best contender: %s, %.2fx regrid()\n", bestWeek,
              weekSeconds[[bestWeek]] / weekSeconds[["regrid()"]]))
  inputMb <- sum(vapply(weekLog, function(column) as.double(object.size(column)), 0)) / 2^20
  cat(sprintf(paste("  extra peak memory of regrid(): %.1f MB, of which the result %.1f MB;",
                    "the input %.1f MB, one 8-byte column of it %.1f MB\n"),
              weekPeak, resultMb, inputMb, inputColumnMb))
  rm(weekLog)
  typedTargets <- c(typedTargets, list(
    list("W11", "best data.table / regrid() >= 3",
         weekSeconds[[bestWeek]] / weekSeconds[["regrid()"]], 3, `>=`),
    list("W11", "five value columns / one value column <= 1.5",
         weekSeconds[["regrid()"]] / weekSeconds[["regrid(), one value column"]], 1.5, `<=`),
    list("W11", "fill = \"last\" / without fill <= 1.2",
         weekSeconds[["regrid(), fill = \"last\""]] / weekSeconds[["regrid()"]], 1.2, `<=`),
    list("W13", "stamp and count / without them <= 1.3",
         weekSeconds[["regrid(), stamp and count (W13)"]] / weekSeconds[["regrid()"]], 1.3, `<=`),
    list("W11", sprintf("extra peak beyond the result < %.1f MB (an input column)", inputColumnMb),
         weekPeak - resultMb, inputColumnMb, `<`)))
} else {
  cat("\nW10, W11: skipped, this build has no regrid()\n")
}

# W12: calendar steps. W8's frame, 1e7 readings of 10 sensors, over a year in
# Europe/Berlin, whose clocks change twice: a daily and a monthly grid of the local
# calendar beside the same call with a fixed step that gives the same number of slots.
if ("regrid" %in% getNamespaceExports("plovra")) {
  set.seed(20261223)
  cat("\nW12: 1e7 rows, 10 sensors, a year of stamps in Europe/Berlin in random order,",
      "calendar steps beside fixed steps of as many slots\n")
  yearStart <- as.POSIXct("2026-01-01", tz = "Europe/Berlin")
  yearEnd <- as.POSIXct("2026-12-31", tz = "Europe/Berlin")
  yearObs <- data.frame(sensor = sample(sprintf("s%02d", 1:10), 1e7, TRUE),
                        time = yearStart + runif(1e7, 0, 365 * 86400),
                        item2d = sensorValues(1e7))
  span <- as.double(yearEnd) - as.double(yearStart)
  calendarCall <- function(step) {
    function() reallocateTime(yearObs, yearEnd, step, by = "sensor", origin = yearStart)
  }
  fixedCall <- function(slots) {
    function() reallocateTime(yearObs, span, span / (slots - 1), by = "sensor",
                              origin = yearStart)
  }
  yearCalls <- list(`"1 day"` = calendarCall("1 day"),
                    `fixed, as many slots` = fixedCall(365),
                    `"1 month"` = calendarCall("1 month"),
                    `fixed, 12 slots` = fixedCall(12))
  slotCounts <- vapply(yearCalls, function(call) nrow(call()) / 10, 0)
  cat(sprintf("  slots per sensor: %s\n", paste(names(slotCounts), slotCounts, sep = " ",
                                                 collapse = ", ")))
  yearSeconds <- medianSeconds(yearCalls, 3L)
  for (name in names(yearSeconds)) {
    cat(sprintf("    %-28s %10s\n", name, formatSeconds(yearSeconds[[name]])))
  }
  rm(yearObs)
  typedTargets <- c(typedTargets, list(
    list("W12", "\"1 day\" / fixed step of as many slots <= 1.3",
         yearSeconds[["\"1 day\""]] / yearSeconds[["fixed, as many slots"]], 1.3, `<=`),
    list("W12", "\"1 month\" / fixed step of as many slots <= 1.3",
         yearSeconds[["\"1 month\""]] / yearSeconds[["fixed, 12 slots"]], 1.3, `<=`)))
}

# W15: many tiny series, 1e5 sensors of 10 readings each, beside the data.table idiom:
# each reading's slot by findInterval() on the grid's starts, the rows sorted by sensor,
# slot and latest time, the first of each cell, placed on the full grid of cells.
set.seed(20270103)
cat("\nW15: 1e6 rows, 1e5 sensors of 10 readings on [0, 10), step 1, endTime 9\n")
tinyObs <- data.frame(sensor = sample(rep(seq_len(1e5), each = 10)), time = runif(1e6, 0, 10),
                      item2d = sensorValues(1e6))
tinyGrid <- makeGrid(9, 1)
tinyIdiom <- function(texts) {
  DT <- data.table(sensor = tinyObs$sensor, slot = findInterval(tinyObs$time, tinyGrid$bounds),
                   time = tinyObs$time, row = seq_len(nrow(tinyObs)))
  DT <- DT[slot >= 1L & slot <= tinyGrid$slots]
  setorder(DT, sensor, slot, -time, row)
  DT <- DT[!duplicated(DT, by = c("sensor", "slot"))]
  at <- rep(NA_integer_, 1e5 * tinyGrid$slots)
  at[(DT$sensor - 1L) * tinyGrid$slots + DT$slot] <- DT$row
  out <- list(sensor = rep(seq_len(1e5), each = tinyGrid$slots),
              time = rep.int(tinyGrid$starts, 1e5))
  if (texts) {
    val <- as.character(tinyObs$item2d[at])
    val[is.na(val)] <- "NA"
    out$val <- val
  } else {
    out$item2d <- tinyObs$item2d[at]
  }
  structure(out, row.names = .set_row_names(length(at)), class = "data.frame")
}
tinyCalls <- list(
  `reallocateTime(by =)` = function() reallocateTime(tinyObs, 9, 1, by = "sensor"),
  `data.table, texts` = function() tinyIdiom(TRUE),
  `regrid(by =)` = function() regrid(tinyObs, 1, endTime = 9, by = "sensor", late = "last"),
  `data.table, typed` = function() tinyIdiom(FALSE))
same <- c(texts = identical(tinyCalls[[1]](), tinyCalls[[2]]()),
          typed = identical(tinyCalls[[3]](), tinyCalls[[4]]()))
cat("  identical to the idiom:", paste(names(same), ifelse(same, "yes", "NO"), collapse = ", "),
    "\n")
if (!all(same)) stop("the idiom does not reproduce the result")
tinySeconds <- medianSeconds(tinyCalls, runs)
for (name in names(tinySeconds)) {
  cat(sprintf("    %-28s %10s\n", name, formatSeconds(tinySeconds[[name]])))
}
rm(tinyObs)
typedTargets <- c(typedTargets, list(
  list("W15", "data.table texts / reallocateTime(by =) >= 2",
       tinySeconds[["data.table, texts"]] / tinySeconds[["reallocateTime(by =)"]], 2, `>=`),
  list("W15", "regrid(by =) / data.table typed <= 1.5",
       tinySeconds[["regrid(by =)"]] / tinySeconds[["data.table, typed"]], 1.5, `<=`)))

cat("\nTargets (typed results)\n")
for (t in typedTargets) {
  cat(sprintf("  %-3s %-58s %9.2f  %s\n", t[[1]], t[[2]], t[[3]], verdict(t[[5]](t[[3]], t[[4]]))))
}

# W14: data stored in parts. 16 Parquet parts of 2.5e6 readings (PLOVRA_BENCH_W14_ROWS),
# written once into a temporary directory: 100 sensors over a week, part k two sixteenths
# of the week long from (k - 1) sixteenths on, so that it overlaps the next by half.
# regridParts() on multisession plans of 1, 2, 4 and 8 workers, each started (plovra and
# nanoparquet loaded) before its run, beside reading every part into this process and one
# regrid() call. Each form runs once, checked identical() to the one call. Parallel
# efficiency at n workers is the time on 1 worker over n times the time on n. The
# session's peak is VmHWM's growth over the call in this process; the workers' memory is
# their own.
partsRows <- as.numeric(Sys.getenv("PLOVRA_BENCH_W14_ROWS", "2.5e6"))
if (partsMappable()) {
  set.seed(20261230)
  cat(sprintf(paste("\nW14: 16 Parquet parts of %s rows, 100 sensors over a week, each",
                    "overlapping the next by half; regridParts() on 1 to 8 workers beside one",
                    "process\n"), format(partsRows, big.mark = ",", scientific = FALSE)))
  partsDir <- tempfile("plovra-parts-")
  dir.create(partsDir)
  partsStart <- as.POSIXct("2026-03-02", tz = "UTC")
  week <- 7 * 86400
  partFiles <- file.path(partsDir, sprintf("part-%02d.parquet", 1:16))
  began <- seconds()
  for (k in seq_along(partFiles)) {
    nanoparquet::write_parquet(data.frame(
      sensor = sample(sprintf("s%03d", 1:100), partsRows, TRUE),
      stamp = partsStart + (k - 1) * week / 16 + floor(runif(partsRows, 0, week / 8)),
      reading = sensorValues(partsRows),
      status = sample(c("ok", "ok", "ok", "checked", "drift"), partsRows, TRUE)), partFiles[k])
  }
  cat(sprintf("  written in %s, %.0f MB on disk\n", formatSeconds(seconds() - began),
              sum(file.size(partFiles)) / 2^20))
  partsEnd <- partsStart + week - 60
  timedPeak <- function(fn) {
    gc(FALSE)
    writeLines("5", "/proc/self/clear_refs")
    before <- statusKb("VmRSS")
    began <- seconds()
    result <- fn()
    list(result = result, seconds = seconds() - began,
         peakMb = (statusKb("VmHWM") - before) / 1024)
  }
  # The workers' runs come first: the one process's leaves R's heap grown, and a run
  # after it would collect its garbage later.
  mapped <- list()
  for (workers in c(1L, 2L, 4L, 8L)) {
    startup <- startWorkers(workers)
    run <- timedPeak(function() {
      regridParts(partFiles, "1 min", endTime = partsEnd, by = "sensor", time = "stamp",
                  origin = partsStart, count = "readings", read = nanoparquet::read_parquet)
    })
    future::plan(future::sequential)
    run$startup <- startup
    mapped[[as.character(workers)]] <- run
  }
  one <- timedPeak(function() {
    readings <- do.call(rbind, lapply(partFiles, nanoparquet::read_parquet))
    regrid(readings, "1 min", endTime = partsEnd, by = "sensor", time = "stamp",
           origin = partsStart, count = "readings")
  })
  cat(sprintf("    %-28s %10s   session's peak %8.1f MB\n", "one process, one call",
              formatSeconds(one$seconds), one$peakMb))
  for (run in names(mapped)) {
    workers <- as.integer(run)
    run <- mapped[[run]]
    if (!identical(run$result, one$result)) stop("regridParts() on ", workers, " workers differs")
    cat(sprintf(paste("    %-28s %10s   session's peak %8.1f MB (%.3fx one process's);",
                      "efficiency %.2f, %.2fx one process (start-up %s)\n"),
                sprintf("%d worker%s", workers, if (workers > 1) "s" else ""),
                formatSeconds(run$seconds), run$peakMb, run$peakMb / one$peakMb,
                mapped[["1"]]$seconds / (workers * run$seconds), one$seconds / run$seconds,
                formatSeconds(run$startup)))
  }
  cat(sprintf("  result %d rows, identical to the one call on every plan; %s\n",
              nrow(one$result), machineLoad()))
  unlink(partsDir, recursive = TRUE)
  worst <- max(vapply(mapped, `[[`, 0, "peakMb"))
  partsTargets <- list(
    list("W14", "parallel efficiency on 8 workers >= 0.7",
         mapped[["1"]]$seconds / (8 * mapped[["8"]]$seconds), 0.7, `>=`),
    list("W14", "session's largest peak / one process's <= 0.25", worst / one$peakMb, 0.25,
         `<=`))
  rm(one)
  cat("\nTargets (parts)\n")
  for (t in partsTargets) {
    cat(sprintf("  %-3s %-58s %9.2f  %s\n", t[[1]], t[[2]], t[[3]],
                verdict(t[[5]](t[[3]], t[[4]]))))
  }
} else {
  cat("\nW14: skipped, this build has no regridParts(), or future.apply, progressr or",
      "nanoparquet is not installed\n")
}
