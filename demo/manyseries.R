library(plovra)

# Many series in one long frame: one row per reading, a column naming the series, and
# columns with names of their own for the time and the value.
set.seed(1)
readings <- data.frame(
  sensor = rep(c("north", "south", "east"), times = c(6, 4, 5)),
  t      = round(runif(15, 0, 5), 2),
  value  = round(rnorm(15, 20, 2), 1)
)
head(readings)

# One call re-grids every series on the same grid: `by` names the column that tells the
# series apart, `time` and `value` the columns that play time and item2d. The series
# come in sorted order, each with its slots in order.
regridded <- reallocateTime(readings, endTime = 4, step = 1, by = "sensor",
                            time = "t", value = "value")
regridded

# One wide table, a column per sensor, with the "NA" texts read as missing values.
wide <- reshape(regridded, idvar = "time", timevar = "sensor", direction = "wide")
wide[-1] <- lapply(wide[-1], type.convert, as.is = TRUE)
wide

# The series are independent, so they can be re-gridded in several processes. A PSOCK
# cluster starts R worker processes (here two on this machine; given host names, it
# starts them on other machines). Each worker gets whole series: the sensors, in sorted
# order, are cut into one run per worker, and the results are bound in that order.
cl <- parallel::makePSOCKcluster(2)
# The workers search the libraries of this session first and load plovra from there.
invisible(parallel::clusterCall(cl, function(libs) .libPaths(c(libs, .libPaths())), .libPaths()))
sensors <- sort(unique(readings$sensor), na.last = TRUE)
runs <- parallel::splitIndices(length(sensors), length(cl))
chunks <- lapply(runs, function(run) readings[readings$sensor %in% sensors[run], ])
parts <- parallel::parLapply(cl, chunks, plovra::reallocateTime, endTime = 4, step = 1,
                             by = "sensor", time = "t", value = "value")
# Which plovra each worker used: the build it loaded, stamped when it was installed.
workerPlovra <- unlist(parallel::clusterEvalQ(cl, utils::packageDescription("plovra")$Built))
parallel::stopCluster(cl)
inParallel <- do.call(rbind, parts)
rownames(inParallel) <- NULL
identical(inParallel, regridded)

# parallel::mclapply does the same with forked workers (not on Windows), and
# future.apply or sparklyr::spark_apply(..., group_by = "sensor") spread series over
# machines. Keep the grid (endTime, step) the same everywhere so that the results line
# up slot by slot.
