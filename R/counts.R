# How many readings fell into each slot, as the routine placed them: `times` as it read
# them, on its grid of `slots` starts k * `step` apart (the last slot open to the end),
# and the readings left out past the last slot of their series (`beyond`), which fell
# into that slot.
slotCounts <- function(times, step, slots, beyond = NULL) {
  slot <- floor(times / step)
  # The division may round a time just below a start up to it.
  slot <- slot - (slot * step > times)
  slot[!(times >= 0 & times < unplaceable)] <- NA
  counts <- tabulate(pmin(slot, slots - 1) + 1, slots)
  if (is.null(beyond)) return(counts)
  late <- tabulate(beyond$index, slots / beyond$slots)
  last <- seq_along(late) * beyond$slots
  counts[last] <- counts[last] + late
  counts
}
