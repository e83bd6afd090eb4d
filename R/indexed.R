# An xts or zoo series is one series: its index is the time, every column a value. It is
# read as a frame of the index and the columns, and the result goes back as the same
# class, indexed by the slot starts. Both hold one storage type, so the values come back
# as that type. xts and zoo are looked up when the call runs, not dependencies.

indexedKind <- function(obs) {
  xts <- inherits(obs, "xts")
  list(kind = if (xts) "xts" else "zoo", names = colnames(obs), vector = is.null(dim(obs)),
       tzone = if (xts) xts::tzone(obs))
}

# The frame of an xts or zoo: the index under the name `time`, then the columns, under
# their own names (V1, V2... where they have none, "value" for a series without
# columns).
indexedParts <- function(obs, kind, by, time, call) {
  if (!is.null(by)) {
    stopFor(call, paste("`by` must be left out for %s, which holds one series (its index",
                        "the time, every column a value), not %s."),
            indexedName(kind), describe(by))
  }
  if (!isName(time) || is.na(time) || !nzchar(time)) {
    stopFor(call, "`time` must be a name for the index of `obs`, not %s.", describe(time))
  }
  core <- zoo::coredata(obs)
  columns <- if (kind$vector) {
    list(value = core)
  } else {
    names <- colnames(core)
    if (is.null(names)) names <- paste0("V", seq_len(ncol(core)))
    columns <- lapply(seq_len(ncol(core)), function(j) core[, j])
    names(columns) <- names
    columns
  }
  if (time %in% names(columns)) {
    stopFor(call, paste("`obs` has a column `%s`, the name its index takes as the time",
                        "column: give `time` another name."), time)
  }
  index <- list(zoo::index(obs))
  names(index) <- time
  list(obs = lightFrame(c(index, columns)), by = NULL, time = time)
}

# The routine's text result has no place in a matrix of one storage type, and a frame of
# it would not be the kind that came in: reallocateTime() leaves these to regrid().
refuseIndexed <- function(kind, call) {
  stopFor(call, paste("`obs` is %s, which reallocateTime() does not read: regrid() re-grids",
                      "it into %s of its own values, or give reallocateTime()",
                      "data.frame(time = zoo::index(obs), zoo::coredata(obs))."),
          indexedName(kind), indexedName(kind))
}

indexedName <- function(kind) if (kind$kind == "xts") "an xts" else "a zoo"

# The result as the class of `obs`: its values as one matrix (one vector for a series
# without columns), indexed by the slot starts, an xts in the time zone of `obs`.
asIndexed <- function(result, kind, time) {
  values <- .subset(result, setdiff(names(result), time))
  rows <- length(.subset2(result, time))
  core <- if (kind$vector && length(values) == 1L) {
    values[[1L]]
  } else {
    matrix(if (length(values)) unlist(values, use.names = FALSE) else numeric(),
           nrow = rows, ncol = length(values),
           dimnames = if (!is.null(kind$names)) list(NULL, names(values)))
  }
  starts <- .subset2(result, time)
  if (kind$kind == "xts") {
    xts::xts(core, order.by = starts, tzone = kind$tzone)
  } else {
    zoo::zoo(core, order.by = starts)
  }
}
