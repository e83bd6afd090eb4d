# The date-time path of reallocateTime() against the same call on numeric seconds that
# the user worked out beforehand: 1e7 rows, 10 sensors, POSIXct stamps in random row
# order over one week, by = "sensor", step "1 min". Time as the median of interleaved
# runs, and the growth of the peak resident set over one call (as in bench.R).
#   MALLOC_MMAP_THRESHOLD_=65536 Rscript bench/datetime.R
library(plovra)
set.seed(8)
n <- 1e7
origin <- as.POSIXct("2026-03-02 00:00:00", tz = "Europe/Berlin")
week <- 7 * 86400
obs <- data.frame(
  sensor = sample(sprintf("s%02d", 1:10), n, replace = TRUE),
  time = origin + runif(n, 0, week),
  item2d = round(rnorm(n, 20, 5), 2),
  status = sample(c("ok", "warm", "check"), n, replace = TRUE))
seconds <- obs
seconds$time <- as.numeric(obs$time) - as.numeric(origin)

dateTimes <- function() {
  reallocateTime(obs, origin + week, "1 min", by = "sensor", meta = "status", origin = origin)
}
numbers <- function() reallocateTime(seconds, week, 60, by = "sensor", meta = "status")

a <- dateTimes()
b <- numbers()
stopifnot(identical(as.numeric(a$time) - as.numeric(origin), b$time),
          identical(a[c("sensor", "val", "meta")], b[c("sensor", "val", "meta")]),
          inherits(a$time, "POSIXct"), identical(attr(a$time, "tzone"), "Europe/Berlin"))
rm(a, b)

statusKb <- function(field) {
  line <- grep(paste0("^", field, ":"), readLines("/proc/self/status"), value = TRUE)
  as.numeric(gsub("[^0-9]", "", line))
}
extraPeakMb <- function(fn) {
  gc(FALSE)
  writeLines("5", "/proc/self/clear_refs")
  before <- statusKb("VmRSS")
  result <- fn()
  peak <- statusKb("VmHWM")
  force(result)
  (peak - before) / 1024
}

runs <- 7
times <- matrix(NA_real_, runs, 2, dimnames = list(NULL, c("date-times", "numbers")))
for (r in seq_len(runs)) {
  times[r, "numbers"] <- system.time(numbers(), gcFirst = TRUE)[["elapsed"]]
  times[r, "date-times"] <- system.time(dateTimes(), gcFirst = TRUE)[["elapsed"]]
}
medians <- apply(times, 2, median)
peaks <- c(`date-times` = extraPeakMb(dateTimes), numbers = extraPeakMb(numbers))
column <- n * 8 / 2^20
cat(sprintf("median of %d runs: date-times %.3f s, numbers %.3f s, ratio %.3f (target <= 1.15)\n",
            runs, medians[1], medians[2], medians[1] / medians[2]))
cat(sprintf(paste("extra peak memory: date-times %.1f MB, numbers %.1f MB, difference %.1f MB",
                  "= %.2f time columns of %.1f MB (target <= 1)\n"),
            peaks[1], peaks[2], peaks[1] - peaks[2], (peaks[1] - peaks[2]) / column, column))
