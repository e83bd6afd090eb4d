stopFor <- function(call, ...) stop(simpleError(sprintf(...), call))

isName <- function(x) is.character(x) && length(x) == 1L

# The names that `by`, `time`, `value` and `meta` give must be columns of a data frame.
checkNames <- function(obs, by, time, value, meta, call) {
  if (!is.data.frame(obs)) {
    stopFor(call, paste("`obs` must be a data frame when `by`, `time`, `value` or `meta`",
                        "name its columns, not %s."), describe(obs))
  }
  if (!isName(time)) stopFor(call, "`time` must be a column name, not %s.", describe(time))
  if (!isName(value)) {
    stopFor(call, "`value` must be a column name, not %s.", describe(value))
  }
  if (!is.null(meta) && !isName(meta)) {
    stopFor(call, "`meta` must be a column name or NULL, not %s.", describe(meta))
  }
  if (!is.null(by) && !is.character(by)) {
    stopFor(call, "`by` must be column names, not %s.", describe(by))
  }
  present <- names(obs)
  if (!time %in% present) stopFor(call, "`time` column `%s` is not in `obs`.", time)
  if (!value %in% present) stopFor(call, "`value` column `%s` is not in `obs`.", value)
  if (!length(by)) return(invisible())
  absent <- by[!by %in% present]
  if (length(absent)) stopFor(call, "`by` column `%s` is not in `obs`.", absent[1L])
  twice <- anyDuplicated(by)
  if (twice) stopFor(call, "`by` names column `%s` twice.", by[twice])
  taken <- by[by %in% c("time", "val", "meta")]
  if (length(taken)) {
    stopFor(call, "`by` column `%s` has the name of a result column; rename it first.",
            taken[1L])
  }
  for (name in by) {
    if (!is.atomic(.subset2(obs, name))) {
      stopFor(call, "`by` column `%s` must be an atomic vector, not %s.", name,
              describe(.subset2(obs, name)))
    }
  }
}

describe <- function(x) {
  if (is.null(x)) return("NULL")
  what <- if (is.object(x)) paste(class(x), collapse = "/") else typeof(x)
  sprintf("%s %s of length %d", if (grepl("^[aeiou]", what)) "an" else "a", what, length(x))
}
