# The result with `fill = "last"`: within each series of `slots` slots (NULL: the whole
# result is one series), a slot whose `val` is "NA" takes `val` and `meta` of the nearest
# earlier slot of its series whose `val` is not "NA", when that slot lies at most
# `maxgap` slots before it.
#
# The nearest earlier value of each empty slot is a running maximum over the row
# numbers of the slots that hold one. The first slot of every series enters it too, so
# nothing is carried across series: an empty slot whose running maximum is an empty
# first slot has no earlier value in its series.
carryForward <- function(result, maxgap, slots) {
  val <- .subset2(result, "val")
  carried <- carrySources(val == "NA", maxgap, slots)
  if (is.null(carried)) return(result)
  val[carried$empty] <- val[carried$source]
  result <- withColumn(result, "val", val)
  meta <- .subset2(result, "meta")
  if (is.null(meta)) return(result)
  meta[carried$empty] <- meta[carried$source]
  withColumn(result, "meta", meta)
}

# Winning rows with `fill = "last"`: an empty slot (NA) takes the row carried to it.
carryRows <- function(winners, maxgap, slots) {
  carried <- carrySources(is.na(winners), maxgap, slots)
  if (!is.null(carried)) winners[carried$empty] <- winners[carried$source]
  winners
}

# The empty slots and, for each, the slot its value is carried from (itself where none
# is): NULL when nothing is carried.
carrySources <- function(isEmpty, maxgap, slots) {
  empty <- which(isEmpty)
  if (!length(empty) || maxgap < 1) return(NULL)
  if (is.null(slots)) slots <- length(isEmpty)
  holder <- seq_along(isEmpty)
  holder[empty] <- 0L
  starts <- seq.int(1L, length(isEmpty), by = slots)
  holder[starts] <- starts
  source <- cummax(holder)[empty]
  holder <- NULL
  stays <- isEmpty[source]
  isEmpty <- NULL
  if (maxgap < Inf) stays <- stays | empty - source > maxgap
  stays <- which(stays)
  source[stays] <- empty[stays]
  list(empty = empty, source = source)
}
