stopFor <- function(call, ...) stop(simpleError(sprintf(...), call))

# An argument or column the routine cannot take: an error of the class the routine gives
# for it, with the same fields, in words that name what was given.
refuse <- function(call, ...) {
  stop(structure(list(message = sprintf(...), call = call, cppstack = NULL),
                 class = c("Rcpp::not_compatible", "C++Error", "error", "condition")))
}

isName <- function(x) is.character(x) && length(x) == 1L

isNumberType <- function(x) {
  switch(typeof(x), double = , integer = , logical = , complex = , raw = TRUE, FALSE)
}

# endTime or step as the routine can read it: an integer64 as its numbers, through bit64;
# a factor is refused, as its codes are not what it shows.
numberArgument <- function(x, name, call) {
  if (inherits(x, "integer64")) return(integer64Numbers(x, sprintf("`%s`", name), call))
  if (is.factor(x)) refuseFactor(name, call)
  x
}

refuseFactor <- function(name, call) {
  refuse(call, paste(
    "`%s` is a factor, whose codes are not %s; convert it first, for instance with",
    "as.numeric(as.character(x))%s."), name, if (name == "step") "steps" else "times",
    if (name == "step") "" else " or as.POSIXct(as.character(x))")
}

# An integer64 as doubles, through bit64's own method; `what` names the argument or
# column in the error when bit64 is not installed.
integer64Numbers <- function(x, what, call) {
  needBit64(what, call)
  as.double(x)
}

# bit64's namespace registers the methods an integer64 is read through (as.double(),
# as.character(), `[`): it is loaded before any of them is needed.
needBit64 <- function(what, call) {
  if (!requireNamespace("bit64", quietly = TRUE)) {
    stopFor(call, "%s is an integer64, which needs the bit64 package: install it first.",
            what)
  }
}

routineTypeMessage <- function(x) {
  sprintf("Not compatible with requested type: [type=%s; target=double].", typeof(x))
}

# endTime and step must each be one value the routine can read as a number; a step may
# also be a text such as "5 min", read on the time column's axis.
checkNumber <- function(x, name, call) {
  what <- if (name == "step") {
    "one number, a difftime or a text such as \"5 min\""
  } else {
    "one number or date-time"
  }
  if (length(x) != 1L) {
    refuse(call, "`%s` must be %s, not %s: Expecting a single value: [extent=%d].", name,
           what, describe(x), length(x))
  }
  if (name == "step" && is.character(x)) return(durationIn(x, "secs", name, call))
  if (!isNumberType(x) && !inherits(x, "POSIXlt")) {
    refuse(call, "`%s` must be %s, not %s: %s", name, what, describe(x),
           routineTypeMessage(x))
  }
}

# The names that `by`, `time`, `value` and `meta` give must be columns of a data frame.
# An explicitly given `meta` must be a column too; the default "meta" is optional.
checkNames <- function(obs, by, time, value, meta, metaGiven, origin, call, grouped) {
  if (!is.data.frame(obs)) {
    if (is.null(by) && identical(time, "time") && identical(value, "item2d") &&
        identical(meta, "meta")) {
      stopFor(call, paste("`obs` must be a data frame when `origin` is given, `step` is",
                          "a text or a difftime, or `endTime` is a difftime, not %s."),
              describe(obs))
    }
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
  if (metaGiven && !is.null(meta) && !meta %in% present) {
    stopFor(call, "`meta` column `%s` is not in `obs`; `meta = NULL` means no meta column.",
            meta)
  }
  if (!length(by)) return(invisible())
  unnamed <- which(is.na(by) | !nzchar(by))
  if (length(unnamed)) {
    stopFor(call, "`by` element %d is %s, which names no column.", unnamed[1L],
            if (is.na(by[unnamed[1L]])) "NA" else "an empty name")
  }
  absent <- by[!by %in% present]
  if (length(absent)) stopFor(call, "`by` column `%s` is not in `obs`.", absent[1L])
  twice <- anyDuplicated(by)
  if (twice) stopFor(call, "`by` names column `%s` twice.", by[twice])
  hasMeta <- !is.null(meta) && meta %in% present
  taken <- by[by %in% c("time", "val", if (hasMeta) "meta")]
  # The columns of a grouped frame play `by`; the user named them as its groups.
  what <- if (grouped) "Group column" else "`by` column"
  if (length(taken)) {
    stopFor(call, "%s `%s` has the name of a result column; rename it first.", what,
            taken[1L])
  }
  for (name in by) {
    if (!is.atomic(.subset2(obs, name))) {
      stopFor(call, "%s `%s` must be an atomic vector, not %s.", what, name,
              describe(.subset2(obs, name)))
    }
  }
}

describe <- function(x) {
  if (is.null(x)) return("NULL")
  what <- if (is.object(x)) paste(class(x), collapse = "/") else typeof(x)
  sprintf("%s %s of length %d", article(what), what, length(x))
}

# "an" before a vowel sound: a word that starts with a vowel not read as "you" or "wun"
# (an integer, an AsIs, a unit), or capitals read letter by letter whose first letter's
# name starts with one (an S4, a POSIXct).
article <- function(word) {
  vowel <- if (grepl("^[A-Z][A-Z0-9]", word)) {
    grepl("^[AEFHILMNORSX]", word)
  } else {
    grepl("^[aeiou]", word, ignore.case = TRUE) &&
      !grepl("^(uni|use|usu|uti|eu|one)", word, ignore.case = TRUE)
  }
  if (vowel) "an" else "a"
}

# Far from 0 the single-precision grid rounds each start to a coarser spacing, so slots
# grow wider or narrower than `step`. Fewer than 2^19 slots, or an endTime within 2^20
# steps, cannot differ by more than 1/16 of a step: only larger grids are looked at, from
# endTime and step alone.
manySlots <- 524288L

# The result, after a warning when its many slots stray far from `step`; a grid of fewer
# slots cannot stray so far.
warnIfManyUneven <- function(result, endTime, step, unit, call) {
  if (is.list(result) && length(.subset2(result, "time")) >= manySlots) {
    warnIfUneven(result, endTime, step, unit, call)
  }
  result
}

warnIfUneven <- function(result, endTime, step, unit, call) {
  step <- routineNumber(step)
  widths <- slotWidths(toSingle(routineNumber(endTime)), toSingle(step))
  if (is.null(widths) || (widths[1L] >= 0.9 * step && widths[2L] <= 1.1 * step)) {
    return(invisible())
  }
  shown <- formatC(c(widths, step, routineNumber(endTime)), digits = 4, format = "g")
  warning(simpleWarning(sprintf(paste(
    "Slots are %s to %s%s wide, not `step` = %s: the grid is single precision, coarse",
    "this far from 0 (`endTime` = %s). Count time from a nearer `origin`, or take a",
    "coarser `step`."), trimws(shown[1L]), trimws(shown[2L]),
    if (is.null(unit)) "" else paste0(" ", unit), trimws(shown[3L]), trimws(shown[4L])),
    call))
}

routineNumber <- function(x) {
  if (is.complex(x)) Re(x) else as.double(unclass(x))
}

toSingle <- function(x) readBin(writeBin(x, raw(), size = 4L), "double", size = 4L)

# The narrowest and widest slot of the grid (the last slot, open-ended, aside). Within a
# binade [2^e, 2^(e+1)) every start is a multiple of the spacing there and each exact
# sum is rounded to one: a width depends only on whether the start is an even or an odd
# multiple (ties go to the even one), so from the third start in a binade on the widths
# repeat in pairs, and the walk jumps over whole pairs to the binade's last few starts.
slotWidths <- function(endTime, step) {
  if (!(endTime >= 0 && step > 0 && is.finite(endTime)) || endTime <= step * 2^20) {
    return(NULL)
  }
  start <- 0
  narrowest <- Inf
  widest <- -Inf
  run <- 0
  last <- NA
  previous <- NA
  for (walk in seq_len(10000L)) {
    sum <- start + step
    if (!(endTime >= sum)) return(c(narrowest, widest))
    following <- toSingle(sum)
    width <- following - start
    if (width <= 0) return(NULL)
    narrowest <- min(narrowest, width)
    widest <- max(widest, width)
    binade <- if (start > 0) floor(log2(start)) else -Inf
    top <- 2^(binade + 1)
    run <- if (sum < top && identical(binade, last)) run + 1 else 0
    last <- binade
    start <- following
    if (run >= 3) {
      pair <- previous + width
      pairs <- floor((min(top, endTime) - start - step) / pair) - 1
      if (pairs >= 1) start <- start + pairs * pair
    }
    previous <- width
  }
  NULL
}
