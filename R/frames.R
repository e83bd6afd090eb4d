# The result has the kind of frame that came in: a tibble, a data.table or a dplyr grouped
# frame is rebuilt by its own package, looked up when the call runs (none of them is a
# dependency). Any other input gives the routine's plain data frame.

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

quotedNames <- function(x) {
  if (!is.character(x) || !length(x)) return(describe(x))
  paste0("`", x, "`", collapse = ", ")
}

# `result` rebuilt as the kind of frame `obs` is.
frameLike <- function(result, obs) {
  if (!inherits(obs, c("tbl_df", "data.table"))) return(result)
  if (inherits(obs, "grouped_df") && requireNamespace("dplyr", quietly = TRUE)) {
    return(dplyr::grouped_df(asTibble(result), groupColumns(obs),
                             drop = dplyr::group_by_drop_default(obs)))
  }
  if (inherits(obs, "data.table") && requireNamespace("data.table", quietly = TRUE)) {
    # setDT() leaves room for new columns, so that `:=` works on the result at once.
    return(data.table::setDT(result))
  }
  if (inherits(obs, "tbl_df") && requireNamespace("tibble", quietly = TRUE)) {
    return(asTibble(result))
  }
  result
}

asTibble <- function(result) tibble::new_tibble(result, nrow = nrow(result))
