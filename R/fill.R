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
  isEmpty <- val == "NA"
  empty <- which(isEmpty)
  if (!length(empty) || maxgap < 1) return(result)
  if (is.null(slots)) slots <- length(val)
  holder <- seq_along(val)
  holder[empty] <- 0L
  starts <- seq.int(1L, length(val), by = slots)
  holder[starts] <- starts
  source <- cummax(holder)[empty]
  holder <- NULL
  stays <- isEmpty[source]
  isEmpty <- NULL
  if (maxgap < Inf) stays <- stays | empty - source > maxgap
  stays <- which(stays)
  source[stays] <- empty[stays]
  val[empty] <- val[source]
  result <- withColumn(result, "val", val)
  meta <- .subset2(result, "meta")
  if (is.null(meta)) return(result)
  meta[empty] <- meta[source]
  withColumn(result, "meta", meta)
}
