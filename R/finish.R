# The end of every call, in this order: the fill, the warning of uneven slots, the slot
# starts back in the time column's class, the kind of frame that came in. A typed result
# is gathered from its winning rows, filled on the way.
finishPlan <- function(regridded, plan) {
  if (isTRUE(plan$typed)) {
    result <- typedResult(regridded, plan)
    warnIfNoneLands(regridded, plan)
  } else {
    result <- regridded$frame
    if (plan$fill == "last") result <- carryForward(result, plan$maxgap, regridded$slots)
  }
  warnIfManyUneven(result, plan$endTime, plan$step, plan$axis$unit, plan$call)
  result <- timesBack(result, plan$axis, plan$names$time)
  asKind(result, plan)
}
