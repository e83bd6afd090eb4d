regridParts <- function(parts, step, ..., read = NULL) {
  step
  call <- sys.call()
  options <- partOptions(list(...), call)
  fixedGrid(options$endTime, options$origin, call)
  for (package in c("future.apply", "progressr")) needPackage(package, call)
  parts <- checkParts(parts, read, call)
  counts <- !is.null(options$count)
  tasks <- .mapply(function(part, number) list(part = part, number = number),
                   list(parts, seq_along(parts)), NULL)
  progress <- progressr::progressor(along = parts)
  # A future per worker, each with a run of the parts: a future for each part would wait,
  # once every worker is busy, for one to be free, polled at ever longer intervals. Of n
  # workers, a run is every n-th part: parts in time order cost the more the later they
  # end, each re-gridded up to its latest reading. The routine keeps the random number
  # state as Rcpp routines do, which seeds a session that had none; no random number is
  # drawn, so future's check for them is off. The call goes in `options`: future.apply
  # takes an argument named `call` for its own.
  runs <- function(count) order(rep_len(seq_len(min(count, future::nbrOfWorkers())), count))
  options$call <- call
  found <- future.apply::future_lapply(tasks, partReadings, step = step, options = options,
                                       read = read, counts = counts, progress = progress,
                                       future.seed = NULL, future.globals = searched(read),
                                       future.scheduling = structure(1, ordering = runs))
  regridUnion(found, step, options, call)
}

# Whether future looks for the globals the workers need. A function of a package finds
# what it uses in its namespace, which a worker loads; future's search would walk its
# whole body in this session (a tenth of a second for nanoparquet's read_parquet()). A
# function of the caller's own may use the caller's objects: those are looked for.
searched <- function(read) {
  if (is.null(read) || is.primitive(read)) return(FALSE)
  !isNamespace(topenv(environment(read)))
}

# What a worker does with one part: read it, take its winning readings (and its counts),
# and send back only those.
partReadings <- function(task, step, options, read, counts, progress) {
  shown <- withPart({
    obs <- if (is.null(read)) task$part else read(task$part)
    # The union is read as one call reads it, and warns as that call does (of a logical
    # time column, say): a part's own warnings would say it again for every part.
    shown <- suppressWarnings(
      partWinners(obs, step, options$endTime, options$by, options$time, options$timeGiven,
                  options$values, options$origin, options$na.rm, options$late, counts,
                  options$call))
    shown$readings <- readingsAt(obs, shown$rows, options$call)
    shown
  }, task, read)
  shown$rows <- NULL
  progress()
  shown
}

# An error of a part says which part it is.
withPart <- function(expr, task, read) {
  withCallingHandlers(expr, error = function(e) {
    e$message <- sprintf("Part %d%s: %s", task$number,
                         if (is.null(read) || !is.character(task$part)) ""
                         else sprintf(" (%s)", task$part[1L]),
                         conditionMessage(e))
    stop(e)
  })
}

# The union of the parts' winning readings, bound in the parts' order, re-gridded as
# regrid() does; each slot's count the sum of the parts' counts.
regridUnion <- function(found, step, options, call) {
  bound <- boundReadings(lapply(found, `[[`, "readings"), !is.null(options$count))
  readings <- bound$readings
  plan <- readCall(readings, options$endTime, step, options$by, options$time,
                   options$timeGiven, options$fill, options$maxgap, call, typed = TRUE)
  plan <- readTyped(plan, options$origin, options$values, options$na.rm, options$late,
                    options$stamp, options$count)
  sameGrid(found, plan, call)
  ranges <- lapply(found, `[[`, "range")
  if (!any(vapply(ranges, is.null, NA))) {
    plan$range <- c(min(vapply(ranges, `[`, 1, 1L)), max(vapply(ranges, `[`, 1, 2L)))
  }
  grid <- slotGrid(plan)
  count <- plan$count
  plan$count <- NULL
  regridded <- winners(plan, grid)
  if (!is.null(count)) {
    plan$count <- count
    regridded$count <- summedCounts(found, plan, grid$slots, bound$placed)
  }
  finish(gather(regridded, plan, grid), plan, grid)
}

# A part read on another grid than the union's gave the winners of that grid: a calendar
# step, or a text `endTime`, in the zone of its own time column, which the union does not
# have when the parts' zones differ.
sameGrid <- function(found, plan, call) {
  key <- gridKey(plan)
  for (k in seq_along(found)) {
    if (identical(found[[k]]$grid, key)) next
    zone <- function(z) if (length(z) && nzchar(z)) sprintf("\"%s\"", z) else "the session's"
    stopFor(call, paste("Part %d is read on another grid than the union of the parts:",
                        "its `time` column `%s` is in the zone %s, the union's in %s, and",
                        "a calendar step or a text `endTime` falls elsewhere in another",
                        "zone. Give every part's time column one zone, in `read` for",
                        "instance: attr(x$%s, \"tzone\") <- %s."),
            k, plan$axis$name, zone(found[[k]]$zone), zone(plan$axis$tzone), plan$axis$name,
            deparse(if (is.null(plan$axis$tzone)) "" else plan$axis$tzone))
  }
}

# Each part's counts added into the cells of the union's series: the part's k-th series
# is the union's series of its `first[k]`-th reading, at row `placed` of the union.
summedCounts <- function(found, plan, slots, placed) {
  series <- if (is.null(plan$series)) rep.int(1L, plan$rows)
            else seriesOfRows(plan$series, plan$rows)
  if (!is.null(placed)) series <- series[placed]
  total <- integer(seriesCount(plan) * slots)
  offset <- 0L
  for (part in found) {
    if (length(part$cells)) {
      within <- (part$cells - 1L) %/% slots
      placed <- series[offset + part$first[within + 1L]]
      cells <- (placed - 1L) * slots + (part$cells - 1L) %% slots + 1L
      total[cells] <- total[cells] + part$counts
    }
    offset <- offset + part$size
  }
  total
}

# The parts' readings bound, and with `placed` the row of the union each part's row
# became (NULL where the rows stay in the parts' order): bind_rows() puts a tsibble's rows
# in order of key and index, so each row is tagged with where it was.
boundReadings <- function(pieces, placed) {
  if (!placed || length(pieces) == 1L || !inherits(pieces[[1L]], "tbl_ts")) {
    return(list(readings = bindReadings(pieces)))
  }
  names <- unique(unlist(lapply(pieces, names)))
  tag <- make.unique(c(names, "row"))[length(names) + 1L]
  offsets <- cumsum(c(0L, vapply(pieces, NROW, 1L)))
  for (k in seq_along(pieces)) {
    pieces[[k]][[tag]] <- offsets[k] + seq_len(NROW(pieces[[k]]))
  }
  readings <- bindReadings(pieces)
  placed <- integer(NROW(readings))
  placed[readings[[tag]]] <- seq_len(NROW(readings))
  readings[[tag]] <- NULL
  list(readings = readings, placed = placed)
}

# The parts' readings as one frame of their kind, in the parts' order: a tibble, grouped
# frame or tsibble through dplyr, a zoo by its index (rbind() refuses equal times in two
# parts; order() keeps them in the parts' order), plain data frames column by column where
# c() keeps each column as rbind() would, anything else through its rbind().
bindReadings <- function(pieces) {
  if (length(pieces) == 1L) return(pieces[[1L]])
  first <- pieces[[1L]]
  if (inherits(first, "tbl_df") && requireNamespace("dplyr", quietly = TRUE)) {
    return(dplyr::bind_rows(pieces))
  }
  if (inherits(first, "zoo") && !inherits(first, "xts")) {
    index <- do.call(c, lapply(pieces, zoo::index))
    data <- do.call(rbind, lapply(pieces, function(piece) zoo::coredata(piece)))
    return(zoo::zoo(data, index))
  }
  if (is.data.frame(first) && !inherits(first, "data.table")) {
    bound <- boundColumns(pieces)
    if (!is.null(bound)) return(bound)
  }
  do.call(rbind, unname(pieces))
}

# Data frames of the same columns bound column by column, which costs a fraction of
# rbind()'s making of unique row names and `[<-` of each piece: NULL unless every column
# is plain, a factor, a Date or a POSIXct of one zone, whose c() gives what rbind() gives.
# rbind() leaves out the frames of no rows, their levels and types, where any has rows.
boundColumns <- function(pieces) {
  filled <- vapply(pieces, NROW, 1L) > 0L
  pieces <- if (any(filled)) pieces[filled] else pieces[1L]
  first <- pieces[[1L]]
  names <- names(first)
  if (anyDuplicated(names) || !all(vapply(pieces, function(piece) {
    is.data.frame(piece) && identical(names(piece), names)
  }, NA))) {
    return(NULL)
  }
  columns <- vector("list", length(names))
  for (k in seq_along(names)) {
    parts <- lapply(pieces, .subset2, k)
    if (!combinable(parts)) return(NULL)
    columns[[k]] <- joinedColumn(parts)
  }
  names(columns) <- names
  out <- lightFrame(columns)
  oldClass(out) <- oldClass(first)
  out
}

# Pieces of one column bound as c() binds them. Where every piece has the first's class,
# levels and zone, that is their data joined, with the first's attributes: c() of a
# date-time or factor would work out again what they share.
joinedColumn <- function(parts) {
  kept <- attributes(parts[[1L]])
  if (is.null(kept) ||
      !all(vapply(parts, function(part) identical(attributes(part), kept), NA))) {
    return(do.call(c, unname(parts)))
  }
  column <- unlist(lapply(parts, unclass), use.names = FALSE)
  attributes(column) <- kept
  column
}

combinable <- function(parts) {
  kinds <- vapply(parts, function(part) {
    kept <- setdiff(names(attributes(part)), c("class", "levels", "tzone"))
    if (length(kept) || is.list(part)) return("")
    if (!is.object(part)) return(typeof(part))
    class <- oldClass(part)
    if (identical(class, "factor") || identical(class, "Date")) return(class)
    if (identical(class, c("POSIXct", "POSIXt"))) {
      return(paste("POSIXct", paste(attr(part, "tzone"), collapse = "/")))
    }
    ""
  }, "")
  all(nzchar(kinds)) && all(kinds == kinds[1L])
}

# regrid()'s arguments, given by name in `...`, with its defaults for the others.
partOptions <- function(given, call) {
  known <- c("endTime", "by", "time", "values", "origin", "fill", "maxgap", "na.rm", "late",
             "stamp", "count")
  named <- names(given)
  if (is.null(named)) named <- rep("", length(given))
  odd <- which(!named %in% known)
  if (length(odd)) {
    stopFor(call, "`...` takes regrid()'s arguments by name (%s); %s is not one of them.",
            paste0("`", known, "`", collapse = ", "),
            if (nzchar(named[odd[1L]])) sprintf("`%s`", named[odd[1L]])
            else sprintf("argument %d, unnamed,", odd[1L]))
  }
  if (anyDuplicated(named)) {
    stopFor(call, "`%s` is given twice.", named[anyDuplicated(named)])
  }
  options <- list(endTime = NULL, by = NULL, time = "time", values = NULL, origin = NULL,
                  fill = c("none", "last"), maxgap = Inf, na.rm = FALSE,
                  late = c("drop", "last"), stamp = NULL, count = NULL)
  options[named] <- given
  options$timeGiven <- "time" %in% named
  options
}

# The parts as a list: frames, or with `read` what it reads each from (a file name).
checkParts <- function(parts, read, call) {
  if (!is.null(read) && !is.function(read)) {
    stopFor(call, "`read` must be a function that reads one part, or NULL, not %s.",
            describe(read))
  }
  if (is.character(parts) && !is.null(read)) parts <- as.list(parts)
  if (!is.list(parts) || is.data.frame(parts) || !length(parts)) {
    stopFor(call, paste("`parts` must be a list of one or more frames, or of files with",
                        "`read` the function that reads one, not %s.%s"), describe(parts),
            if (is.data.frame(parts)) " Give list(obs), or re-grid it with regrid()." else "")
  }
  if (is.null(read)) {
    texts <- which(vapply(parts, is.character, NA))
    if (length(texts)) {
      stopFor(call, paste("`parts` element %d is %s, not a frame: for parts in files, give",
                          "`read`, the function that reads one (such as readRDS)."),
              texts[1L], describe(parts[[texts[1L]]]))
    }
  }
  parts
}

needPackage <- function(package, call) {
  if (requireNamespace(package, quietly = TRUE)) return(invisible())
  stopFor(call, "regridParts() needs the package %s: install it with install.packages(\"%s\").",
          package, package)
}
