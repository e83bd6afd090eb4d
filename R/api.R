regrid <- function(obs, step, endTime = NULL, by = NULL, time = "time", values = NULL,
                   origin = NULL, fill = c("none", "last"), maxgap = Inf, na.rm = FALSE,
                   late = c("drop", "last"), stamp = NULL, count = NULL) {
  step
  plan <- readCall(obs, endTime, step, by, time, !missing(time), fill, maxgap, sys.call(),
                   typed = TRUE)
  plan <- readTyped(plan, origin, values, na.rm, late, stamp, count)
  grid <- slotGrid(plan)
  regridded <- winners(plan, grid)
  finish(gather(regridded, plan, grid), plan, grid)
}

reallocateTime <- function(obs, endTime, step, by = NULL, time = "time", value = "item2d",
                           meta = "meta", origin = NULL, fill = c("none", "last"),
                           maxgap = Inf) {
  # Read here, endTime first, so that a missing one is R's own error with the user's call.
  endTime
  step
  if (missing(by) && missing(time) && missing(value) && missing(meta) && missing(origin) &&
      missing(fill) && missing(maxgap) && isPlainCall(obs, endTime, step)) {
    result <- callRoutine(obs, endTime, step)
    if (!is.list(result) || length(.subset2(result, "time")) < manySlots) return(result)
    return(warnIfManyUneven(result, endTime, step, NULL, sys.call()))
  }
  plan <- readCall(obs, endTime, step, by, time, !missing(time), fill, maxgap, sys.call(),
                   typed = FALSE)
  plan <- readText(plan, origin, value, meta, !missing(meta))
  grid <- slotGrid(plan)
  regridded <- winners(plan, grid)
  finish(gather(regridded, plan, grid), plan, grid)
}
