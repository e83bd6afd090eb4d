fillChoices <- c("none", "last")

# `fill` as match.arg() reads it (the default vector means "none", a unique prefix is
# taken), with an error that names the argument.
fillChoice <- function(fill, call) {
  if (identical(fill, fillChoices)) return("none")
  if (is.character(fill) && length(fill) == 1L && !is.na(fill)) {
    chosen <- pmatch(fill, fillChoices)
    if (!is.na(chosen)) return(fillChoices[chosen])
  }
  stopFor(call, "`fill` must be \"none\" or \"last\", not %s.", shown(fill))
}

# `maxgap` as a count of slots: a whole number >= 0, or Inf. A difftime or a text such as
# "10 min" is a span of time, read as the whole slots of `step` that fit into it; a step
# such as 0.1, not exact in binary, fits its own multiples.
maxgapSlots <- function(maxgap, axis, step, call) {
  if (is.character(maxgap) || inherits(maxgap, "difftime")) {
    span <- durationIn(maxgap, needUnit(axis, maxgap, "maxgap", call), "maxgap", call)
    if (!is.na(span) && span >= 0) {
      slots <- span / routineNumber(step)
      return(if (is.na(slots) || slots < 0) 0 else floor(slots * (1 + 4 * .Machine$double.eps)))
    }
  } else if (!is.object(maxgap) && (is.double(maxgap) || is.integer(maxgap)) &&
             length(maxgap) == 1L && !is.na(maxgap) && maxgap >= 0 &&
             (maxgap == Inf || maxgap == round(maxgap))) {
    return(as.double(maxgap))
  }
  stopFor(call, paste("`maxgap` must be a whole number of slots >= 0, Inf, or with a",
                      "date-time `origin` a span such as \"10 min\", not %s."), shown(maxgap))
}

# `maxgap` bounds only what fill = "last" carries: with "none" it changes nothing.
maxgapUnused <- function(fill, maxgap, call) {
  if (fill == "none" && maxgap < Inf) {
    warning(simpleWarning(paste(
      "`maxgap` is used only with `fill = \"last\"`: with `fill = \"none\"` no slot is",
      "filled, and `maxgap` is ignored."), call))
  }
}

shown <- function(x) {
  if (is.atomic(x) && !is.object(x) && length(x) == 1L) {
    return(if (is.character(x) && !is.na(x)) sprintf("\"%s\"", x) else format(x))
  }
  describe(x)
}

# The slots of each series in a result of many: each holds the slots of one grid, which
# starts at 0 and rises strictly, so the next 0 begins the next series. It is looked for
# in windows that double, which reads only the first series.
slotsPerSeries <- function(time) {
  rows <- length(time)
  seen <- 1L
  while (seen < rows) {
    upto <- min(rows, 2L * seen)
    again <- match(TRUE, time[(seen + 1L):upto] <= 0)
    if (!is.na(again)) return(seen + again - 1L)
    seen <- upto
  }
  rows
}

# The result with `fill = "last"`: within each series, a slot whose `val` is "NA" takes
# `val` and `meta` of the nearest earlier slot of its series whose `val` is not "NA", when
# that slot lies at most `maxgap` slots before it.
#
# The nearest earlier value of each empty slot is a running maximum over the row
# numbers of the slots that hold one. The first slot of every series enters it too, so
# nothing is carried across series: an empty slot whose running maximum is an empty
# first slot has no earlier value in its series.
carryForward <- function(result, maxgap, series) {
  val <- .subset2(result, "val")
  isEmpty <- val == "NA"
  empty <- which(isEmpty)
  if (!length(empty) || maxgap < 1) return(result)
  slots <- if (series) slotsPerSeries(.subset2(result, "time")) else length(val)
  holder <- seq_along(val)
  holder[empty] <- 0L
  starts <- seq.int(1L, length(val), by = slots)
  holder[starts] <- starts
  source <- cummax(holder)[empty]
  rm(holder)
  stays <- isEmpty[source]
  rm(isEmpty)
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
