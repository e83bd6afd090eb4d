# How many readings fell into each slot, as the routine placed them: `times` as it read
# them, on its grid of `slots` starts k * `step` apart (the last slot open to the end),
# and the readings left out past the last slot of their series (`beyond`), which fell
# into that slot.
slotCounts <- function(times, step, slots, beyond = NULL) {
  last <- suppressWarnings(max(times, na.rm = TRUE))
  # A time from the sentinel on is no reading of the routine's; one past the last start
  # is in the last slot.
  if (last >= sentinel) times[which(times >= sentinel)] <- NaN
  # %/% corrects a division that rounds a time just below a start up to it: the starts
  # are whole multiples of the step, exact.
  slot <- times %/% step
  if (last >= slots * step) slot <- pmin(slot, slots - 1)
  # A time far below 0 would pass the integers tabulate() reads.
  if (suppressWarnings(min(times, na.rm = TRUE)) < 0) slot <- pmax(slot, -1)
  # Negative and missing slots are counted nowhere.
  counts <- tabulate(as.integer(slot) + 1L, slots)
  if (is.null(beyond)) return(counts)
  late <- tabulate(beyond$index, slots / beyond$slots)
  ends <- seq_along(late) * beyond$slots
  counts[ends] <- counts[ends] + late
  counts
}
