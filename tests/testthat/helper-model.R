# A slow, plain R version of reallocateTime(), written for clarity, and a few fixtures
# shared by the tests.

# Rounds doubles to single precision and back: writeBin() stores a C float, rounded to
# nearest with ties to even. Magnitudes past the single range go to an infinity, as they
# do in the routine, without relying on the C cast for them.
single <- function(x) {
  x <- as.double(x)
  out <- readBin(writeBin(x, raw(), size = 4), "double", n = length(x), size = 4)
  beyond <- !is.na(x) & abs(x) >= 0x1.ffffffp+127
  out[beyond] <- sign(x[beyond]) * Inf
  out[is.na(x)] <- NaN
  out
}

# Upper bound of the last slot.
sentinel <- single(1e37)

# Slot starts: each the previous start plus `step`, rounded to single; a further slot
# while the exact sum stays within `endTime`. Both operands are singles, so their double
# sum is exact. A start that stops advancing means the grid never ends.
model_grid <- function(endTime, step) {
  endTime <- single(endTime)
  step <- single(step)
  if (!isTRUE(endTime >= 0)) return(numeric())
  if (isTRUE(step <= 0)) stop("grid never ends")
  starts <- numeric()
  start <- 0
  repeat {
    starts <- c(starts, start)
    sum <- start + step
    if (!isTRUE(endTime >= sum)) return(starts)
    nxt <- single(sum)
    if (nxt == start) stop("grid never ends")
    start <- nxt
  }
}

model_texts <- function(column) {
  texts <- if (is.character(column)) column else as.character(column)
  texts[is.na(texts)] <- "NA"
  texts
}

# The routine in R: per slot, the row with the largest time, the first row on ties.
model_regrid <- function(obs, endTime, step) {
  starts <- model_grid(endTime, step)
  time <- as.double(unclass(obs[["time"]]))
  winner <- rep(NA_integer_, length(starts))
  for (row in seq_along(time)) {
    x <- time[row]
    if (is.na(x) || x < 0 || x >= sentinel || length(starts) == 0) next
    slot <- max(which(starts <= x))
    best <- winner[slot]
    if (is.na(best) || x > time[best]) winner[slot] <- row
  }
  pick <- function(column) {
    texts <- model_texts(column)[winner]
    texts[is.na(winner)] <- "NA"
    texts
  }
  out <- list(time = starts, val = pick(obs[["item2d"]]))
  if ("meta" %in% names(obs)) out$meta <- pick(obs[["meta"]])
  as.data.frame(out)
}

# The condition a call raises, or NULL when it succeeds.
failure <- function(expr) {
  tryCatch({
    expr
    NULL
  }, error = function(e) e)
}

obs_frame <- function(time = numeric(), item2d = rep("v", length(time)), ...) {
  data.frame(time = time, item2d = item2d, ..., stringsAsFactors = FALSE)
}

# A data frame built from its columns as given, without data.frame()'s checks and
# conversions: list columns, classed columns, short columns.
frame_of <- function(...) {
  columns <- list(...)
  rows <- if (length(columns)) length(columns[[1]]) else 0
  structure(columns, class = "data.frame", row.names = seq_len(rows))
}

# The val column for a grid of `slots` with `text` in slot `at` (none when NA).
slot_texts <- function(slots, at, text) {
  texts <- rep("NA", slots)
  texts[at[!is.na(at)]] <- text
  texts
}

# Defines objects in the global environment, where the routine evaluates its calls, and
# removes them again when the calling test ends.
local_global <- function(..., .frame = parent.frame()) {
  defs <- list(...)
  list2env(defs, globalenv())
  cleanup <- bquote(rm(list = .(names(defs)), envir = globalenv()))
  do.call(on.exit, list(cleanup, add = TRUE), envir = .frame)
  invisible()
}

# Ranks of integer64 values by their numbers, NA last, from their texts alone: the digits
# padded to one width sort as the numbers do, negatives the other way round.
rank_integer64 <- function(x) {
  text <- as.character(x)
  digits <- sub("^-", "", text)
  padded <- paste0(strrep("0", pmax(0, 19 - nchar(digits))), digits)
  rank <- match(padded, unique(padded[order(padded, method = "radix")]))
  ifelse(startsWith(text, "-"), -rank, rank)
}

# Many series the plain way: rows grouped by equal `by` values in order() order (NA last;
# integer64 ids by their numbers, as order() sorts them with bit64 attached), each group
# re-gridded through the routine on its own, the pieces bound with the group's `by` values
# in front.
model_series <- function(obs, endTime, step, by, time = "time", value = "item2d",
                         meta = "meta") {
  rows <- seq_len(length(obs[[time]]))
  piece <- function(take) {
    columns <- list(time = obs[[time]][take], item2d = obs[[value]][take])
    if (!is.null(meta) && meta %in% names(obs)) columns$meta <- obs[[meta]][take]
    reallocateTime(do.call(frame_of, columns), endTime, step)
  }
  ids <- lapply(by, function(name) obs[[name]])
  keys <- lapply(ids, function(id) if (inherits(id, "integer64")) rank_integer64(id) else id)
  sorted <- rows[do.call(order, keys)]
  # identical() takes any two NaNs for the same number: integer64 values are compared by
  # their bits.
  same <- function(a, b) {
    all(vapply(ids, function(id) {
      bits <- inherits(id, "integer64")
      identical(id[a], id[b], num.eq = !bits, single.NA = !bits)
    }, logical(1)))
  }
  # order() takes NaN and NA for equal: their rows may alternate, the groups they form not.
  groups <- list()
  for (row in sorted) {
    at <- Position(function(group) same(group[1], row), groups, nomatch = 0L)
    if (at) {
      groups[[at]] <- c(groups[[at]], row)
    } else {
      groups[[length(groups) + 1]] <- row
    }
  }
  bound <- lapply(groups, function(group) {
    slots <- piece(group)
    front <- lapply(ids, function(id) id[rep(group[1], nrow(slots))])
    c(setNames(front, by), slots)
  })
  if (!length(bound)) {
    slots <- piece(integer())
    bound <- list(c(setNames(lapply(ids, function(id) id[0]), by), slots[0, , drop = FALSE]))
  }
  columns <- lapply(names(bound[[1]]), function(name) {
    do.call(c, lapply(bound, `[[`, name))
  })
  do.call(frame_of, setNames(columns, names(bound[[1]])))
}

# Runs lines of R code in a fresh R session with this session's library path, stopped
# after `seconds`; the lines it printed, with the exit status in attribute "status"
# (124 when the time ran out).
in_fresh_session <- function(code, seconds = 60) {
  file <- tempfile(fileext = ".R")
  on.exit(unlink(file))
  writeLines(code, file)
  suppressWarnings(system2(
    file.path(R.home("bin"), "Rscript"), c("--vanilla", shQuote(file)),
    stdout = TRUE, stderr = TRUE, timeout = seconds,
    env = paste0("R_LIBS=", shQuote(paste(.libPaths(), collapse = ":")))))
}

# Runs an R script in a fresh R session without R_LIBS or R_LIBS_USER, so that it finds
# packages only through the libraries it puts on .libPaths() itself (libPathsLine()), as
# the worker processes it starts are then given them; the lines it printed.
inSessionOfLibPaths <- function(script) {
  rscript <- file.path(R.home("bin"), "Rscript")
  suppressWarnings(system2(
    "env", c("-u", "R_LIBS", "-u", "R_LIBS_USER", shQuote(rscript), "--vanilla", shQuote(script)),
    stdout = TRUE, stderr = TRUE))
}

libPathsLine <- function() {
  sprintf(".libPaths(c(%s, .libPaths()))", paste(deparse(.libPaths()), collapse = ""))
}

# The rows of each series of `by`, in the order the series come: rows grouped by equal
# `by` values, the groups in the order order() first meets them (NA last; integer64 ids by
# their numbers). One group of all rows without `by`.
series_rows <- function(obs, by) {
  rows <- seq_len(nrow(obs))
  if (!length(by)) return(list(rows))
  ids <- lapply(by, function(name) obs[[name]])
  keys <- lapply(ids, function(id) if (inherits(id, "integer64")) rank_integer64(id) else id)
  groups <- list()
  firsts <- integer()
  for (row in rows[do.call(order, keys)]) {
    same <- vapply(firsts, function(first) {
      all(vapply(ids, function(id) identical(id[first], id[row]), logical(1)))
    }, logical(1))
    if (any(same)) {
      at <- which(same)
      groups[[at]] <- c(groups[[at]], row)
    } else {
      groups[[length(groups) + 1]] <- row
      firsts <- c(firsts, row)
    }
  }
  groups
}

# The starts of regrid()'s grid of a fixed step, counted from `origin`: the time column
# shows start k as origin + k * step, for every k from 0 whose start is not above `end`.
model_start <- function(k, step, origin = 0) (origin + k * step) - origin

model_starts_to <- function(end, step, origin = 0) {
  starts <- numeric()
  k <- 0
  while (isTRUE(model_start(k, step, origin) <= end)) {
    starts <- c(starts, model_start(k, step, origin))
    k <- k + 1
  }
  starts
}

# The origin regrid() takes when none is given: midnight, in the column's zone, of the
# earliest time's day for a POSIXct column (1970-01-01 when it has no time), that day for
# a Date column, and 0 for any other.
model_origin <- function(column) {
  held <- as.double(unclass(column))
  finite <- held[is.finite(held)]
  earliest <- if (length(finite)) min(finite) else 0
  if (inherits(column, "POSIXct")) {
    zone <- attr(column, "tzone")
    if (is.null(zone)) zone <- ""
    as.POSIXct(format(.POSIXct(earliest, zone), "%Y-%m-%d"), tz = zone)
  } else if (inherits(column, "Date")) {
    .Date(floor(earliest))
  } else {
    0
  }
}

# regrid() in R: step, endTime and maxgap as numbers in the time column's unit, origin a
# number or a point of the column's class.
# Per series and slot, the winner is the row with the largest time among the rows whose
# time from the origin is >= 0 and below the sentinel, the first row on ties; with
# `na.rm`, among the rows where that column is not missing. Each column is read at its
# winners through its own `[`.
model_typed <- function(obs, step, endTime = NULL, by = NULL, time = "time", values = NULL,
                        origin = NULL, fill = "none", maxgap = Inf, na.rm = FALSE,
                        late = "last") {
  column <- obs[[time]]
  held <- as.double(unclass(column))
  if (is.null(origin)) origin <- model_origin(column)
  origin <- as.double(unclass(origin))
  times <- held - origin
  starts <- model_starts_to(if (is.null(endTime)) suppressWarnings(max(times[is.finite(times)]))
                            else endTime, step, origin)
  slots <- length(starts)
  bound <- if (late == "drop" && slots) model_start(slots, step, origin) else sentinel
  placed <- !is.na(times) & times >= 0 & times < sentinel & times < bound
  slot_of <- function(x) max(which(starts <= x))
  if (is.null(values)) values <- setdiff(names(obs), c(time, by))
  sets <- if (na.rm) values else "all"
  groups <- series_rows(obs, by)
  winners <- setNames(lapply(sets, function(set) integer()), sets)
  for (group in groups) {
    for (set in sets) {
      winner <- rep(NA_integer_, slots)
      for (row in group) {
        if (!placed[row] || !slots || (na.rm && is.na(obs[[set]][row]))) next
        slot <- slot_of(times[row])
        best <- winner[slot]
        if (is.na(best) || times[row] > times[best]) winner[slot] <- row
      }
      if (fill == "last") {
        reached <- winner
        for (slot in seq_len(slots)) {
          if (!is.na(reached[slot])) next
          earlier <- which(!is.na(reached[seq_len(slot - 1)]))
          if (length(earlier) && slot - max(earlier) <= maxgap) {
            winner[slot] <- reached[max(earlier)]
          }
        }
      }
      winners[[set]] <- c(winners[[set]], winner)
    }
  }
  firsts <- rep(vapply(groups, function(group) group[1], integer(1)), each = slots)
  out <- list()
  for (name in by) out[[name]] <- obs[[name]][firsts]
  grid <- rep(starts, length(groups)) + origin
  out[[time]] <- if (inherits(column, "POSIXct")) {
    .POSIXct(grid, attr(column, "tzone"))
  } else if (inherits(column, "Date")) {
    # Slots shorter than a day are date-times of UTC.
    if (isTRUE(step < 1)) .POSIXct(grid * 86400, "UTC") else .Date(grid)
  } else if (inherits(column, "difftime")) {
    .difftime(grid, units(column))
  } else {
    grid
  }
  for (name in values) out[[name]] <- obs[[name]][winners[[if (na.rm) name else "all"]]]
  structure(out, class = "data.frame", row.names = .set_row_names(length(grid)))
}
