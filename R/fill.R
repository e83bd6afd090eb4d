# The result with `fill = "last"`: within each series of `slots` slots (NULL: the whole
# result is one series), a slot whose `val` is "NA" takes `val` and `meta` of the nearest
# earlier slot of its series whose `val` is not "NA", when that slot lies at most
# `maxgap` slots before it.
carryForward <- function(result, maxgap, slots) {
  val <- .subset2(result, "val")
  from <- carriedFrom(val == "NA", maxgap, slots)
  if (is.null(from)) return(result)
  result <- withColumn(result, "val", val[from])
  meta <- .subset2(result, "meta")
  if (is.null(meta)) return(result)
  withColumn(result, "meta", meta[from])
}

# Winning rows with `fill = "last"`: an empty slot (NA) takes the row carried to it.
carryRows <- function(winners, maxgap, slots) {
  from <- carriedFrom(is.na(winners), maxgap, slots)
  if (is.null(from)) winners else winners[from]
}

# The slot each slot takes its value from: itself, or for an empty slot the one its
# value is carried from (itself where none is); NULL when nothing is carried. Taking
# every slot's value through it makes each carried column in one pass, where a copy of
# the column with the carried values written into it would take two.
#
# The nearest earlier value of each empty slot is a running maximum over the positions
# of the slots that hold one. The first slot of every series enters it too, so nothing
# is carried across series: an empty slot whose running maximum is an empty first slot
# has no earlier value in its series.
carriedFrom <- function(isEmpty, maxgap, slots) {
  empty <- which(isEmpty)
  if (!length(empty) || maxgap < 1) return(NULL)
  if (is.null(slots)) slots <- length(isEmpty)
  from <- seq_along(isEmpty)
  from[empty] <- 0L
  starts <- seq.int(1L, length(isEmpty), by = slots)
  from[starts] <- starts
  from <- cummax(from)
  source <- from[empty]
  stays <- isEmpty[source]
  if (maxgap < Inf) stays <- stays | empty - source > maxgap
  stays <- empty[stays]
  from[stays] <- stays
  from
}
