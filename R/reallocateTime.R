reallocateTime <- function(obs, endTime, step, by = NULL, time = "time", value = "item2d",
                           meta = "meta", origin = NULL, fill = c("none", "last"),
                           maxgap = Inf) {
  # Read here, endTime first, so that a missing one is R's own error with the user's call.
  endTime
  step
  # The plain call, made most and often in a loop: a plain data frame of plain columns,
  # plain numbers and every default. The routine reads all of it as it is.
  if (missing(by) && missing(time) && missing(value) && missing(meta) && missing(origin) &&
      missing(fill) && missing(maxgap) && identical(oldClass(obs), "data.frame") &&
      is.list(obs) && is.double(endTime) && !is.object(endTime) && length(endTime) == 1L &&
      is.double(step) && !is.object(step) && length(step) == 1L &&
      is.double(.subset2(obs, "time")) && !is.object(.subset2(obs, "time")) &&
      !is.object(.subset2(obs, "item2d")) && !is.object(.subset2(obs, "meta"))) {
    result <- regridOne(obs, endTime, step)
    if (!is.list(result) || length(.subset2(result, "time")) < manySlots) return(result)
    return(warnIfManyUneven(result, endTime, step, NULL, sys.call()))
  }
  plan <- planCall(obs, endTime, step, by, time, !missing(time), value, meta, !missing(meta),
                   origin, fill, maxgap, sys.call())
  regridded <- regridPlan(plan)
  finishPlan(regridded, plan)
}
