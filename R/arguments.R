isName <- function(x) is.character(x) && length(x) == 1L

# The arguments of a typed result after endTime and step, in the order their errors are
# reported: the columns of `time` and `by`, the value columns, na.rm, late and the
# columns the result adds.
typedArguments <- function(plan, values, naRm, late, stamp, count) {
  call <- plan$call
  frame <- plan$frame
  obs <- frame$obs
  by <- frame$by
  time <- frame$time
  checkColumns(obs, by, time, call, "`obs` must be a data frame, not %s.", frame$timeGiven)
  checkBy(obs, by, time, call, frame$grouped)
  names <- valueNames(obs, values, time, by, call)
  if (!is.logical(naRm) || length(naRm) != 1L || is.na(naRm)) {
    stopFor(call, "`na.rm` must be TRUE or FALSE, not %s.", shown(naRm))
  }
  # An integer64's missing values are told by bit64's is.na(), which a frame read from a
  # file has not loaded.
  for (name in if (naRm) names[vapply(.subset(obs, names), inherits, NA, "integer64")]) {
    needBit64(sprintf("`values` column `%s`", name), call)
  }
  plan$late <- oneOf(late, c("drop", "last"), "late", call)
  plan$naRm <- naRm
  plan$stamp <- addedColumn(stamp, "stamp", c(time, by, names), call)
  plan$count <- addedColumn(count, "count", c(time, by, names, plan$stamp), call)
  if (naRm && !is.null(plan$stamp)) {
    stopFor(call, paste("`stamp` is for one reading per slot: with `na.rm = TRUE` each value",
                        "column may come from a different reading. Leave out `stamp`, or",
                        "give `na.rm = FALSE`."))
  }
  plan$values <- .subset(obs, names)
  plan
}

# The columns that `time` and `by` name, in a data frame; `notFrame` says what `obs` must
# be otherwise. A `time` left out names the column `time`: where there is none, the
# frame's date-time columns are what to give.
checkColumns <- function(obs, by, time, call, notFrame, timeGiven) {
  if (!is.data.frame(obs)) stopFor(call, notFrame, describe(obs))
  if (!isName(time)) stopFor(call, "`time` must be a column name, not %s.", describe(time))
  if (!time %in% names(obs)) {
    stopFor(call, "`time` column `%s` is not in `obs`.%s%s", time, nearName(time, names(obs)),
            if (timeGiven) "" else timeColumnsHint(obs, by))
  }
  if (!is.null(by) && !is.character(by)) {
    stopFor(call, "`by` must be column names, not %s.", describe(by))
  }
}

# " Give `time`: ..." naming the date-time columns of `obs` other than those of `by`, or
# nothing when it has none.
timeColumnsHint <- function(obs, by) {
  names <- setdiff(names(obs), c(by, NA, ""))
  timed <- vapply(names, function(name) {
    inherits(.subset2(obs, name), c("POSIXct", "POSIXlt", "Date", names(periodUnits)))
  }, NA)
  found <- names[timed]
  if (!length(found)) return("")
  sprintf(" Give `time`: `obs` has the date-time column%s %s%s.",
          if (length(found) > 1L) "s" else "", quotedNames(found),
          if (length(found) == 1L) sprintf(" (`time = \"%s\"`)", found) else "")
}

# The value and meta columns of a text result: `value` must be a column, and so must an
# explicitly given `meta`; the default "meta" is optional. TRUE when there is a meta
# column to read.
checkTextColumns <- function(obs, by, time, value, meta, metaGiven, call, frame) {
  notFrame <- if (is.null(by) && identical(time, "time") && identical(value, "item2d") &&
                  identical(meta, "meta")) {
    paste("`obs` must be a data frame when `origin` is given, `step` is a text or a",
          "difftime, or `endTime` is a difftime, not %s.")
  } else {
    "`obs` must be a data frame when `by`, `time`, `value` or `meta` name its columns, not %s."
  }
  checkColumns(obs, by, time, call, notFrame, frame$timeGiven)
  if (!isName(value)) {
    stopFor(call, "`value` must be a column name, not %s.", describe(value))
  }
  if (!is.null(meta) && !isName(meta)) {
    stopFor(call, "`meta` must be a column name or NULL, not %s.", describe(meta))
  }
  found <- match(c(value, meta), names(obs), 0L) > 0L
  if (!found[1L]) stopFor(call, "`value` column `%s` is not in `obs`.", value)
  hasMeta <- !is.null(meta) && found[2L]
  if (metaGiven && !is.null(meta) && !hasMeta) {
    stopFor(call, "`meta` column `%s` is not in `obs`; `meta = NULL` means no meta column.",
            meta)
  }
  checkBy(obs, by, c("time", "val", if (hasMeta) "meta"), call, frame$grouped)
  hasMeta
}

# `by` names distinct columns of `obs`, none with the name of a result column `taken`,
# each an atomic vector.
checkBy <- function(obs, by, taken, call, grouped) {
  if (!length(by)) return(invisible())
  refuseUnnamed(by, "by", call)
  absent <- match(by, names(obs), 0L) == 0L
  if (any(absent)) stopFor(call, "`by` column `%s` is not in `obs`.", by[absent][1L])
  twice <- if (length(by) > 1L) anyDuplicated(by) else 0L
  if (twice) stopFor(call, "`by` names column `%s` twice.", by[twice])
  clash <- match(by, taken, 0L) > 0L
  # The columns of a grouped frame play `by`; the user named them as its groups.
  what <- if (grouped) "Group column" else "`by` column"
  if (any(clash)) {
    stopFor(call, "%s `%s` has the name of a result column; rename it first.", what,
            by[clash][1L])
  }
  for (name in by) {
    if (!is.atomic(.subset2(obs, name))) {
      stopFor(call, "%s `%s` must be an atomic vector, not %s.", what, name,
              describe(.subset2(obs, name)))
    }
  }
}

# Each of the names that argument `name` gives must name a column: NA and "" name none.
refuseUnnamed <- function(names, name, call) {
  unnamed <- is.na(names) | !nzchar(names)
  if (!any(unnamed)) return(invisible())
  first <- match(TRUE, unnamed)
  stopFor(call, "`%s` element %d is %s, which names no column.", name, first,
          if (is.na(names[first])) "NA" else "an empty name")
}

# One of `choices` as match.arg() reads it (the default vector means its first, a unique
# prefix is taken), with an error that names the argument.
oneOf <- function(x, choices, name, call) {
  if (is.character(x) && length(x) == 1L && !is.na(x)) {
    chosen <- pmatch(x, choices)
    if (!is.na(chosen)) return(choices[chosen])
  } else if (identical(x, choices)) {
    return(choices[1L])
  }
  stopFor(call, "`%s` must be %s, not %s.", name,
          paste0("\"", choices, "\"", collapse = " or "), shown(x))
}

# The columns of a typed result's values: `values`, or every column but the time column
# and the series' own.
valueNames <- function(obs, values, time, by, call) {
  present <- names(obs)
  # A column is taken by its name: one without a name, or a second of the same name,
  # would be left out of the result without a word.
  used <- if (is.null(values)) seq_along(present) else which(present %in% c(time, by, values))
  unnamed <- used[is.na(present[used]) | !nzchar(present[used])]
  if (length(unnamed)) {
    stopFor(call, "`obs` column %d has no name: name it, or leave it out of `obs`.",
            unnamed[1L])
  }
  twice <- used[duplicated(present[used])]
  if (length(twice)) {
    stopFor(call, "`obs` has two columns named `%s`: rename one first.", present[twice[1L]])
  }
  if (is.null(values)) return(setdiff(present, c(time, by)))
  if (!is.character(values)) {
    stopFor(call, "`values` must be column names, not %s.", describe(values))
  }
  refuseUnnamed(values, "values", call)
  absent <- values[!values %in% names(obs)]
  if (length(absent)) {
    stopFor(call, "`values` column `%s` is not in `obs`.%s", absent[1L],
            nearName(absent[1L], setdiff(names(obs), c(time, by))))
  }
  twice <- anyDuplicated(values)
  if (twice) stopFor(call, "`values` names column `%s` twice.", values[twice])
  clash <- values[values %in% c(time, by)]
  if (length(clash)) {
    stopFor(call, "`values` column `%s` is %s: leave it out of `values`.", clash[1L],
            if (clash[1L] == time) "the `time` column" else "a series column of `by`")
  }
  values
}

# " Did you mean `x`?" for a name one or two edits from a column's, or nothing.
nearName <- function(name, present) {
  if (!length(present)) return("")
  distance <- adist(name, present, ignore.case = TRUE)[1L, ]
  best <- which.min(distance)
  if (distance[best] <= 2) sprintf(" Did you mean `%s`?", present[best]) else ""
}

# The name of a column the result adds (`stamp`, `count`): NULL for none, or one name
# that no other column of the result has.
addedColumn <- function(x, name, taken, call) {
  if (is.null(x)) return(NULL)
  if (!isName(x) || is.na(x) || !nzchar(x)) {
    stopFor(call, "`%s` must be a column name for the result, or NULL, not %s.", name, shown(x))
  }
  if (x %in% taken) {
    stopFor(call, "`%s` = \"%s\" is the name of another column of the result: give another.",
            name, x)
  }
  x
}
