# Speed and memory of reallocateTime() beside what R users write today: base R, and
# data.table. Run through `make bench`; one R process, every contender checked against
# the routine's result before it is timed.

suppressPackageStartupMessages({
  library(plovra)
  library(data.table)
})

set.seed(20261101)
runs <- 7L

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

# The texts of the winning rows, a missing one as the text "NA", placed in slot order.
slotTexts <- function(column, grid, slots, rows) {
  texts <- as.character(column[rows])
  texts[is.na(texts)] <- "NA"
  out <- rep("NA", grid$slots)
  out[slots] <- texts
  out
}

# The result frame of the contenders, built the cheapest way R offers.
gridFrame <- function(obs, grid, slots, rows) {
  columns <- list(time = grid$starts, val = slotTexts(obs[["item2d"]], grid, slots, rows))
  if ("meta" %in% names(obs)) {
    columns$meta <- slotTexts(obs[["meta"]], grid, slots, rows)
  }
  structure(columns, row.names = .set_row_names(grid$slots), class = "data.frame")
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

contenders <- list(routine = routine, `base R` = baseR, data.table = dataTable,
                   floor = floorRead)

seconds <- function() as.numeric(Sys.time())

# Medians over interleaved runs (A B C A B C ...), each run after a full collection.
medianSeconds <- function(fns, runs) {
  times <- matrix(NA_real_, runs, length(fns), dimnames = list(NULL, names(fns)))
  for (r in seq_len(runs)) {
    for (name in names(fns)) {
      fn <- fns[[name]]
      gc(FALSE)
      start <- seconds()
      fn()
      times[r, name] <- seconds() - start
    }
  }
  apply(times, 2, median)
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

checkIdentical <- function(obs, grid, names) {
  expected <- routine(obs, grid)
  same <- vapply(names, function(name) identical(contenders[[name]](obs, grid), expected),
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

formatSeconds <- function(s) {
  ifelse(s >= 1, sprintf("%.2f s", s),
         ifelse(s >= 1e-3, sprintf("%.1f ms", s * 1e3), sprintf("%.1f us", s * 1e6)))
}

results <- list()
verdict <- function(ok) if (ok) "met" else "MISSED"

# Measures the routine's extra peak memory first, on a heap the timings have not yet
# warmed; then times the contenders (and any extra timings) on one workload, prints the
# medians and ratios, and keeps the numbers for the summary.
runWorkload <- function(id, label, obs, grid, calls = 1L, extra = list()) {
  cat(sprintf("\n%s: %s; grid of %d slots\n", id, label, grid$slots))
  peak <- extraPeakMb(function() routine(obs, grid))
  checkIdentical(obs, grid, c("base R", "data.table"))
  fns <- lapply(contenders, function(fn) function() for (i in seq_len(calls)) fn(obs, grid))
  fns <- c(fns, extra)
  perCall <- medianSeconds(fns, runs) / calls
  cat(sprintf("  median of %d interleaved runs%s:\n", runs,
              if (calls > 1) sprintf(", per call over %d calls", calls) else ""))
  for (name in names(perCall)) {
    cat(sprintf("    %-26s %10s   %s\n", name, formatSeconds(perCall[[name]]),
                if (name == "routine") "" else
                  sprintf("%.2fx the routine", perCall[[name]] / perCall[["routine"]])))
  }
  cat(sprintf("  extra peak memory of one routine call (its result included): %.1f MB\n", peak))
  results[[id]] <<- list(label = label, slots = grid$slots, seconds = perCall, peakMb = peak)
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

grid <- makeGrid(1e4, 0.1)

sortedFrame <- wordFrame(sort(runif(1e7, 0, 1e4)))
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

smallGrid <- makeGrid(10, 0.1)
runWorkload("W4", "a 100-row frame, times on [0, 10), called 2000 times",
            wordFrame(runif(100, 0, 10)), smallGrid, calls = 2000L)

wideGrid <- makeGrid(1e6, 0.1)
allocateColumns <- function() {
  list(time = numeric(wideGrid$slots), val = character(wideGrid$slots),
       meta = character(wideGrid$slots))
}
runWorkload("W5", "1e3 rows, times on [0, 1e6)", wordFrame(runif(1e3, 0, 1e6)), wideGrid,
            extra = list(`allocation` = allocateColumns))

# The targets, from this one run.
speedup <- function(id, name) results[[id]]$seconds[[name]] / results[[id]]$seconds[["routine"]]
slowdown <- function(id, name) 1 / speedup(id, name)
memoryLimit <- function(id) (32 * results[[id]]$slots) / 2^20 + 16

targets <- list(
  list("W1", "data.table / routine >= 15", speedup("W1", "data.table"), 15, `>=`),
  list("W1", "routine / floor <= 4", slowdown("W1", "floor"), 4, `<=`),
  list("W2", "data.table / routine >= 30", speedup("W2", "data.table"), 30, `>=`),
  list("W2", "routine / floor <= 4", slowdown("W2", "floor"), 4, `<=`),
  list("W3", "data.table / routine >= 5", speedup("W3", "data.table"), 5, `>=`),
  list("W4", "routine per call <= 15 us", results$W4$seconds[["routine"]] * 1e6, 15, `<=`),
  list("W5", "routine / allocation <= 2", slowdown("W5", "allocation"), 2, `<=`),
  list("W1", sprintf("extra peak <= %.1f MB", memoryLimit("W1")), results$W1$peakMb,
       memoryLimit("W1"), `<=`),
  list("W2", sprintf("extra peak <= %.1f MB", memoryLimit("W2")), results$W2$peakMb,
       memoryLimit("W2"), `<=`),
  list("W2", "extra peak, 1e6 rows vs 1e7 rows: no growth (<= 1 MB apart)",
       abs(peakAll - peakFewer), 1, `<=`))

cat("\nTargets\n")
for (t in targets) {
  cat(sprintf("  %-3s %-58s %9.2f  %s\n", t[[1]], t[[2]], t[[3]], verdict(t[[5]](t[[3]], t[[4]]))))
}

cat("\nSummary (median per call; ratios are contender / routine)\n\n")
cat("| Workload | slots | routine | base R | data.table | floor | extra peak memory |\n")
cat("|---|---:|---:|---:|---:|---:|---:|\n")
for (id in names(results)) {
  r <- results[[id]]
  ratio <- function(name) sprintf("%s (%.1fx)", formatSeconds(r$seconds[[name]]),
                                  r$seconds[[name]] / r$seconds[["routine"]])
  cat(sprintf("| %s: %s | %d | %s | %s | %s | %s | %.1f MB |\n", id, r$label, r$slots,
              formatSeconds(r$seconds[["routine"]]), ratio("base R"), ratio("data.table"),
              ratio("floor"), r$peakMb))
}
cat(sprintf("\nW3, R's as.character() of the winners' numbers alone: %s (%.0f%% of the routine)\n",
            formatSeconds(results$W3$seconds[["as.character of the winners"]]),
            100 * speedup("W3", "as.character of the winners")))
cat(sprintf("W5, allocating the result's columns alone: %s (%.2fx the routine)\n",
            formatSeconds(results$W5$seconds[["allocation"]]), speedup("W5", "allocation")))
cat(sprintf("W2 less W1, the same rows in random instead of time order: %s\n",
            formatSeconds(results$W2$seconds[["routine"]] - results$W1$seconds[["routine"]])))
