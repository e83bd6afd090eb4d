regrid <- function(obs, step, endTime = NULL, by = NULL, time = "time", values = NULL,
                   origin = NULL, fill = c("none", "last"), maxgap = Inf, na.rm = FALSE,
                   late = c("last", "drop")) {
  step
  plan <- planTyped(obs, endTime, step, by, time, !missing(time), values, origin, fill,
                    maxgap, na.rm, late, sys.call())
  regridded <- regridPlan(plan)
  finishPlan(regridded, plan)
}
