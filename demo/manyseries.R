# Many series in one long frame: one row per reading, a column naming the series.
set.seed(1)
readings <- data.frame(
  sensor = rep(c("north", "south", "east"), times = c(6, 4, 5)),
  time   = round(runif(15, 0, 5), 2),
  item2d = round(rnorm(15, 20, 2), 1)
)
head(readings)

# reallocateTime works on one series at a time: split by series, re-grid each piece on
# the same grid, then bind the pieces back into one long frame.
regridSeries <- function(series, endTime = 4, step = 1) {
  grid <- reallocateTime(series, endTime, step)
  data.frame(sensor = series$sensor[1], grid)
}
bySensor <- split(readings, readings$sensor)
regridded <- do.call(rbind, lapply(bySensor, regridSeries))
rownames(regridded) <- NULL
regridded

# One wide table, a column per sensor, with the "NA" texts read as missing values.
wide <- reshape(regridded, idvar = "time", timevar = "sensor", direction = "wide")
wide[-1] <- lapply(wide[-1], type.convert, as.is = TRUE)
wide

# The same with parallel::mclapply, which forks worker processes (on Windows it runs
# with one core only). Each series is re-gridded on its own, so the result is the same.
cores <- if (.Platform$OS.type == "windows") 1L else 2L
inParallel <- do.call(rbind, parallel::mclapply(bySensor, regridSeries, mc.cores = cores))
rownames(inParallel) <- NULL
identical(inParallel, regridded)

# Scaling out. The routine holds no state between calls and needs nothing but the rows
# of one series, so any engine that maps a function over groups spreads the work:
# parallel (mclapply, parLapply on a cluster), future (future.apply::future_lapply, over
# cores or machines), or Spark through sparklyr::spark_apply(..., group_by = "sensor")
# with a function that calls reallocateTime on each group. plovra brings no engine of
# its own; keep the grid (endTime, step) the same for every series so that the results
# line up row by row.
