# The result has the kind of frame that came in: a tibble, a data.table, a dplyr grouped
# frame, a tsibble, an xts or a zoo is rebuilt by its own package, looked up when the call
# runs (none of them is a dependency). Any other input gives the routine's plain data
# frame.

# The kind of frame `obs` is, read once, with what rebuilding it needs.
frameKind <- function(obs) {
  if (!is.object(obs) || identical(oldClass(obs), "data.frame")) return(plainFrame)
  if (inherits(obs, "zoo") &&
      requireNamespace(if (inherits(obs, "xts")) "xts" else "zoo", quietly = TRUE)) {
    return(indexedKind(obs))
  }
  if (inherits(obs, "tbl_ts") && requireNamespace("tsibble", quietly = TRUE)) {
    return(tsibbleKind(obs))
  }
  if (!inherits(obs, c("tbl_df", "data.table"))) return(plainFrame)
  if (inherits(obs, "grouped_df") && requireNamespace("dplyr", quietly = TRUE)) {
    return(list(kind = "grouped_df", groups = groupColumns(obs),
                drop = dplyr::group_by_drop_default(obs)))
  }
  if (inherits(obs, "data.table") && requireNamespace("data.table", quietly = TRUE)) {
    return(list(kind = "data.table"))
  }
  if (inherits(obs, "tbl_df") && requireNamespace("tibble", quietly = TRUE)) {
    return(list(kind = "tibble"))
  }
  plainFrame
}

plainFrame <- list(kind = "data.frame")

# The frame of the call, read once endTime and step are numbers: `obs` as the plan reads
# it, its kind, and the columns that play `by` and `time` (see frameParts()). The routine
# reads a matrix through as.list, which drops its column names: it is read as a data
# frame.
readFrame <- function(plan) {
  obs <- plan$obs
  if (!is.object(obs) && is.matrix(obs) && is.atomic(obs)) obs <- as.data.frame(obs)
  plan$frame <- frameParts(obs, plan$by, plan$time, plan$timeGiven, plan$call,
                           indexed = plan$typed)
  plan$kind <- plan$frame$kind
  plan[c("obs", "by", "time", "timeGiven")] <- NULL
  plan
}

# `obs` as the plan reads it, its kind, and the columns that play `by` and `time`: a
# grouped frame's groups play `by`, a tsibble's key `by` and its index `time` (unless
# another is given), and an xts or zoo is read as a frame of its index and its columns,
# where `indexed` allows it. A time column of calendar periods is read as Dates (see
# periodParts()).
frameParts <- function(obs, by, time, timeGiven, call, indexed = TRUE) {
  kind <- frameKind(obs)
  parts <- switch(kind$kind,
         tsibble = tsibbleParts(obs, kind, by, time, timeGiven, call),
         xts = , zoo = if (indexed) indexedParts(obs, kind, by, time, call)
                       else refuseIndexed(kind, call),
         list(obs = obs, by = seriesColumns(obs, by, call), time = time))
  parts$kind <- kind
  parts$grouped <- inherits(obs, "grouped_df")
  parts$timeGiven <- timeGiven
  obs <- parts$obs
  time <- parts$time
  column <- if (is.list(obs) && is.character(time) && length(time) == 1L) .subset2(obs, time)
  if (inherits(column, names(periodUnits))) parts <- periodParts(parts, column, call)
  parts
}

# The result of `plan` rebuilt as the kind of frame read by frameKind().
asKind <- function(result, plan) {
  kind <- plan$kind
  time <- if (is.null(plan$names$time)) "time" else plan$names$time
  switch(kind$kind,
         tsibble = asTsibble(result, kind, time, plan$step, plan$axis, plan$call),
         xts = , zoo = asIndexed(result, kind, time),
         grouped_df = dplyr::grouped_df(asTibble(result), kind$groups, drop = kind$drop),
         # setDT() leaves room for new columns, so that `:=` works on the result at once.
         data.table = data.table::setDT(result),
         tibble = asTibble(result),
         result)
}

asTibble <- function(result) tibble::new_tibble(result, nrow = nrow(result))

# The columns that identify a series: `by`, or for a grouped frame its group columns.
seriesColumns <- function(obs, by, call) {
  if (!inherits(obs, "grouped_df")) return(by)
  groups <- groupColumns(obs)
  if (is.null(by)) return(groups)
  if (is.character(by) && length(by) == length(groups) && setequal(by, groups)) return(by)
  stopFor(call, paste("`by` names %s, but `obs` is grouped by %s: leave `by` out to",
                      "re-grid each group, or ungroup `obs` first."),
          quotedNames(by), quotedNames(groups))
}

groupColumns <- function(obs) setdiff(names(attr(obs, "groups")), ".rows")

# A grouped frame's series as its groups hold them: `.rows` are the rows of each group,
# in the order of group_data() (the C locale for texts, not order()'s collation). A group
# of no rows, which `.drop = FALSE` keeps for an unused factor level, is no series.
groupSeries <- function(obs) {
  rows <- attr(obs, "groups")$.rows
  size <- lengths(rows)
  rows <- rows[size > 0L]
  size <- size[size > 0L]
  list(rows = as.integer(unlist(rows, use.names = FALSE)),
       start = cumsum(size) - size + 1L, size = size)
}

# `obs` with `column` in place of its first column of that name.
withColumn <- function(obs, name, column) {
  kind <- oldClass(obs)
  oldClass(obs) <- NULL
  obs[[match(name, names(obs))]] <- column
  oldClass(obs) <- kind
  obs
}

# A data frame around the given columns, without the copies and checks of data.frame().
lightFrame <- function(columns) {
  attr(columns, "row.names") <- .set_row_names(length(columns[[1L]]))
  class(columns) <- "data.frame"
  columns
}
