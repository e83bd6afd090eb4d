# The one place the routine is called. The series of a call go to it together: the
# slots of every series are laid end to end on one regular grid that single precision
# holds exactly, and each reading is written at its slot's place there plus its distance
# from the slot's start, so that one pass of the routine picks every series' winners.

callRoutine <- function(obs, endTime, step) {
  .Call(`_plovra_reallocateTime_`, obs, endTime, step)
}

# A number as the routine reads it: a complex number's real part, any class's numbers.
routineNumber <- function(x) {
  if (is.complex(x)) Re(x) else as.double(unclass(x))
}

toSingle <- function(x) readBin(writeBin(x, raw(), size = 4L), "double", size = 4L)

# From the single nearest to 1e37 up the routine places no time, in whatever slot.
sentinel <- toSingle(1e37)

# The routine's slot starts for `endTime` and `step`: the routine run on no rows of
# `columns`, which also checks that it can read columns of their types.
routineStarts <- function(columns, endTime, step) {
  none <- lapply(columns, function(column) column[0L])
  .subset2(callRoutine(lightFrame(none), endTime, step), "time")
}

# Where a slot after the grid's last would start, rounded as every start is.
nextStart <- function(starts, step) {
  toSingle(starts[length(starts)] + toSingle(routineNumber(step)))
}

# The winners of every series of `plan` on `grid`, series after series: for a text result
# the routine's texts of its value and meta columns (`val`, `meta`), for a typed one the
# winning row of each slot, once per set of rows (`masks`: NULL for every row, or the
# rows a value column holds a value at), with whether any reading of the first set lands.
seriesWinners <- function(plan, grid, masks = NULL) {
  series <- plan$series
  if (is.null(series)) series <- list(rows = NULL, start = 1L, size = plan$rows)
  count <- length(series$start)
  if (!count) return(noWinners(plan, masks))
  # A class whose own `[` keeps it makes the texts of each series' rows itself, and so
  # does an as.character() of the user's, of the columns that are not texts already.
  perSeries <- any(vapply(plan$texts, is.object, NA)) ||
    (!ownTexts() && any(!vapply(plan$texts, is.character, NA)))
  groups <- if (perSeries) as.list(seq_len(count))
            else seriesGroups(series$size, grid)
  if (plan$typed) plan$digits <- groupDigits(series$size, groups, grid$slots)
  groupsWinners(plan, grid, series, groups, masks)
}

# The positions the routine is given, made once for the group of most rows: the routine
# reads the first of them for a group of fewer.
groupDigits <- function(sizes, groups, slots) {
  rows <- vapply(groups, function(group) sum(as.double(sizes[group])), 0)
  longest <- which.max(rows)
  rowDigits(as.integer(rows[longest]), slots * length(groups[[longest]]))
}

# The winners of each group of series in turn, joined. What a large group of several made
# is let go before the next group and the result: left to the collector, the temporaries
# of many groups pile up to several times those of one. Collecting the youngest objects
# costs little.
groupsWinners <- function(plan, grid, series, groups, masks) {
  parts <- vector("list", length(groups))
  for (k in seq_along(groups)) {
    parts[[k]] <- groupWinners(plan, grid, series, groups[[k]], masks)
    if (length(groups) > 1L && sum(series$size[groups[[k]]]) >= rowsPerCall / 4) {
      gc(FALSE, full = FALSE)
    }
  }
  joined(parts)
}

# The winners of no series.
noWinners <- function(plan, masks) {
  slots <- if (plan$typed) rep(list(integer()), max(length(masks), 1L))
           else c(list(val = character()), if (!is.null(plan$texts$meta)) list(meta = character()))
  list(slots = slots, landed = FALSE, count = integer())
}

# Winners of groups of series, one after the other.
joined <- function(parts) {
  if (length(parts) == 1L) return(parts[[1L]])
  slots <- parts[[1L]]$slots
  for (k in seq_along(slots)) {
    slots[[k]] <- unlist(lapply(parts, function(part) part$slots[[k]]), use.names = FALSE)
  }
  list(slots = slots, landed = any(vapply(parts, `[[`, NA, "landed")),
       count = unlist(lapply(parts, `[[`, "count"), use.names = FALSE))
}

# Series go to the routine in groups of consecutive series: of about `rowsPerCall` rows,
# so that what is made for a call stays small and its slots near at hand, of fewer slots
# than 2^24, which the routine holds exactly, and whose places all lie below the
# sentinel, a slot of `grid` placed no wider than its power of 2 (NaN for a step of NaN,
# whose series go one at a time anyway).
seriesGroups <- function(sizes, grid) {
  count <- length(sizes)
  slots <- max(grid$slots, 1)
  most <- max(1, (2^24 - 1) %/% slots)
  width <- if (is.null(grid$calendar)) grid$width else grid$calendar$size
  below <- if (!is.null(width)) sentinel %/% (slots * width)
  if (isTRUE(below < most)) most <- max(1, below)
  if (count <= most && sum(as.double(sizes)) <= rowsPerCall) return(list(seq_len(count)))
  byRows <- (cumsum(as.double(sizes)) - 1) %/% rowsPerCall
  bySlots <- (seq_len(count) - 1L) %/% most
  group <- cumsum(c(TRUE, diff(byRows) != 0 | diff(bySlots) != 0))
  unname(split(seq_len(count), group))
}

rowsPerCall <- 2^20

# One group of series: placed on one grid and re-gridded in one call, their rows in the
# series' order. Where a place would not be exact, which could make two times of a slot
# equal, a typed result settles the ties of its winners, and a text result has each
# series go on its own.
groupWinners <- function(plan, grid, series, group, masks) {
  rows <- if (!is.null(series$rows)) seriesRows(series, group)
  times <- timesAt(plan, rows)
  if (!is.null(grid$calendar)) times <- calendarTimes(times, grid$calendar)
  if (length(group) == 1L && grid$direct) {
    bound <- grid$bound
    if (!is.null(bound)) {
      if (is.complex(times)) times <- as.double(times)
      # No time lies before the end of a slot of a step of NaN.
      times[which(times >= bound | is.na(bound))] <- NaN
    }
    return(routineWinners(plan, rows, times, grid$endTime, grid$step, grid$slots, masks))
  }
  if (is.object(times) || !is.double(times)) times <- as.double(unclass(times))
  placed <- placeTimes(times, series$size[group], grid, plan$typed)
  if (is.null(placed)) return(groupsWinners(plan, grid, series, as.list(group), masks))
  slots <- length(group) * grid$slots
  routineWinners(plan, rows, placed$times, (slots - 1) * placed$step, placed$step, slots,
                 masks, placed$beyond, placed$ties)
}

# The times of `rows` (NULL: every row) on the time axis: counted from the origin, or on
# a calendar the numbers the column holds, which the calendar's starts are given in.
# integer64 times through bit64, counted from the origin exactly.
timesAt <- function(plan, rows) {
  column <- plan$time
  axis <- plan$axis
  if (inherits(column, "integer64")) {
    taken <- if (is.null(rows)) column else column[rows]
    if (is.null(axis$calendar)) return(integer64Offsets(taken, axis, plan$call))
    return(integer64Numbers(taken, sprintf("`time` column `%s`", axis$name), plan$call))
  }
  if (is.raw(column)) column <- as.integer(column)
  if (!is.null(axis$calendar)) {
    return(if (is.null(rows)) as.double(unclass(column)) else as.double(.subset(column, rows)))
  }
  if (is.null(axis$origin)) return(if (is.null(rows)) column else .subset(column, rows))
  # The rows taken are a temporary the subtraction writes into: one copy, not two.
  if (!is.null(rows)) return(.subset(column, rows) - axis$origin)
  offsets <- unclass(column) - axis$origin
  attributes(offsets) <- NULL
  offsets
}

# The rows of the series of `group`, in the series' order.
seriesRows <- function(series, group) {
  size <- series$size[group]
  first <- series$start[group]
  if (length(group) == 1L) return(series$rows[seq.int(first, length.out = size)])
  # Series laid out one after the other in `rows` are a run of it.
  if (!identical(first, first[1L] + cumsum(size) - size)) {
    return(series$rows[sequence(size, first)])
  }
  if (length(group) == length(series$start)) return(series$rows)
  series$rows[seq.int(first[1L], length.out = sum(size))]
}

# The times of series of `sizes` times each, one series after the other, each series'
# `times` as the routine reads them alone, placed on one grid: slot j of series k (from
# 0) starts at (k * slots + j) * step, and a time lies as far from its slot's start as it
# does alone. Where the series' starts are multiples of the step, and those of the whole
# grid are too, that is its series' place added; otherwise each time's slot is looked up
# and the step is a power of 2 no shorter than any slot. A time before the first start takes
# no slot (NaN); one of the last slot as far past its start as the next slot would be
# takes none either: it is past `bound`, or it would reach the next series, and then it
# is kept in `beyond`. NULL where a sum is not exact and the result is text.
placeTimes <- function(times, sizes, grid, typed) {
  slots <- grid$slots
  count <- length(sizes)
  if (!slots) return(list(times = rep.int(NaN, length(times)), step = 1))
  onCalendar <- !is.null(grid$calendar)
  onGrid <- onCalendar || (!is.null(grid$multiple) && (count * slots - 1) * grid$multiple < 2^24)
  step <- if (onGrid) grid$routineStep else grid$width
  reach <- if (onGrid) slots * step else grid$starts[slots] + grid$lastWidth
  if (!is.finite(reach)) return(NULL)
  outside <- if (suppressWarnings(min(times, na.rm = TRUE) < 0 || max(times, na.rm = TRUE) >= reach)) {
    which(times < 0 | times >= reach)
  }
  distance <- times
  if (length(outside)) distance[outside] <- NaN
  # A sum that is not exact may make two times of a slot equal: a typed result then looks
  # at the winners' ties, a text result has each series placed on its own.
  if (onGrid) {
    exact <- exactByUnit(grid$unit, slots * step, count)
    bases <- seq.int(0, length.out = count) * (slots * step)
    # A base no sum check needs is a temporary the addition writes into: one vector, not two.
    base <- if (count == 1L) 0 else if (!exact) rep.int(bases, sizes)
    placed <- if (is.null(base)) rep.int(bases, sizes) + distance else base + distance
  } else {
    exact <- exactByUnit(grid$unit, step, count * slots, grid$starts)
    slot <- if (!is.null(grid$uniform)) uniformSlots(distance, grid$uniform, slots)
            else if (!is.null(grid$near)) nearSlots(distance, grid$starts, grid$near)
            else findInterval(distance, grid$starts)
    distance <- distance - grid$starts[slot]
    first <- if (count > 1L) rep.int(seq.int(0L, length.out = count) * slots, sizes)
    base <- if (is.null(first)) (slot - 1L) * step else (first + (slot - 1L)) * step
    placed <- base + distance
  }
  rounded <- if (!exact) roundedSums(placed, base, distance)
  exact <- exact || !length(rounded)
  if (!exact && !typed) return(NULL)
  ties <- NULL
  if (!exact) {
    placed <- keptInSlots(placed, base, distance, rounded, step, if (onGrid) slots)
    ties <- list(times = times, slot = if (!onGrid) slot + if (is.null(first)) 0L else first)
  }
  past <- outside[times[outside] >= reach]
  # Readings the routine would not place on its own stay out.
  if (!is.null(grid$bound) || !length(past)) {
    return(list(times = placed, step = step, ties = ties))
  }
  past <- past[times[past] < sentinel]
  list(times = placed, step = step, ties = ties, beyond = list(
    position = past, index = findInterval(past - 1L, c(0L, cumsum(sizes))),
    times = times[past], slots = slots))
}

# The slot of each time on starts k * `step` (from 1), as they are computed: the slot
# whose start is the last at or before it, the last slot for a time past it.
uniformSlots <- function(times, step, slots) {
  slot <- floor(times / step)
  # The quotient may round across a start: the few such slots are put right in place.
  below <- which(slot * step > times)
  slot[below] <- slot[below] - 1
  above <- which((slot + 1) * step <= times)
  slot[above] <- slot[above] + 1
  slot[which(slot > slots - 1)] <- slots - 1
  slot + 1
}

# Times whose sum `base` + `distance` was rounded (`rounded`, their positions) up to the
# start of the next slot, put back at the largest number below it, where untied() settles
# their ties by the times. A slot is `step` long from `base`, or where `slots` is given
# (times placed at their series' place), the slot of `distance` on starts k * `step`.
keptInSlots <- function(placed, base, distance, rounded, step, slots = NULL) {
  ends <- base[rounded] + if (is.null(slots)) step
                          else uniformSlots(distance[rounded], step, slots) * step
  over <- placed[rounded] >= ends
  placed[rounded[over]] <- ends[over] * (1 - 2^-53)
  placed
}

# Winners where times were placed inexactly, so that two times of a slot may have come
# to the same place: where a slot's winner shares its place with other times, the latest
# of them in the original times (`ties$times`) wins, the first among equal times. The
# slot of each place is `ties$slot` where placeTimes() looked it up.
untied <- function(winning, placed, ties, step) {
  slot <- if (is.null(ties$slot)) placed %/% step + 1 else ties$slot
  original <- ties$times
  tied <- which(placed == placed[winning][slot])
  if (length(tied) == sum(!is.na(winning))) return(winning)
  slot <- slot[tied]
  shared <- slot %in% slot[duplicated(slot)]
  tied <- tied[shared]
  slot <- slot[shared]
  first <- latestOf(tied, slot, original[tied])
  winning[slot[first]] <- tied[first]
  winning
}

# Of `positions`, the one of each group with the latest of `times`, the first among
# equal times: their indices.
latestOf <- function(positions, groups, times) {
  by <- order(groups, -times, positions)
  by[!duplicated(groups[by])]
}

# Whether every place is exact, as the unit of the times shows (timeUnit()): bases that
# are multiples of `width`, a multiple of the unit, distances of times less slot
# `starts` that are multiples too, and places below `count` widths, within `unit$below`,
# are sums of multiples of the unit below 2^53 units, which a double holds. FALSE where
# that does not show it.
exactByUnit <- function(unit, width, count, starts = NULL) {
  if (is.null(unit) || !(count * width <= unit$below)) return(FALSE)
  units <- c(width, starts) / unit$size
  all(units == floor(units))
}

# Where `placed` is not `base` + `distance` exactly: the difference is exact, and gives
# the distance back only if the sum was. Missing values may come back NA or NaN.
roundedSums <- function(placed, base, distance) which(placed - base != distance)

# Of the readings left out past the last slot of their series, each series' latest (the
# first row among equal times): later than every reading placed there, it wins that slot.
lateWinners <- function(beyond, kept = NULL) {
  if (is.null(beyond)) return(NULL)
  position <- beyond$position
  index <- beyond$index
  times <- beyond$times
  if (!is.null(kept)) {
    keep <- which(kept[position])
    position <- position[keep]
    index <- index[keep]
    times <- times[keep]
  }
  if (!length(position)) return(NULL)
  first <- latestOf(position, index, times)
  list(slot = index[first] * beyond$slots, position = position[first])
}

# The routine on the times of a group's rows: the texts of their value and meta columns,
# or for a typed result the row numbers, read back as the winning row of each slot.
routineWinners <- function(plan, rows, times, endTime, step, slots, masks, beyond = NULL,
                           ties = NULL) {
  if (!isTRUE(plan$typed)) {
    texts <- plan$texts
    if (!is.null(rows)) for (name in names(texts)) texts[[name]] <- texts[[name]][rows]
    result <- callRoutine(lightFrame(c(list(time = times), texts)), endTime, step)
    out <- list(val = slotsOf(result, "val", slots))
    if (!is.null(texts$meta)) out$meta <- slotsOf(result, "meta", slots)
    return(list(slots = withLateTexts(out, texts, lateWinners(beyond)), landed = TRUE))
  }
  # The routine is given each time's position; the rows are read off them.
  digits <- plan$digits
  if (is.null(masks)) masks <- list(NULL)
  winners <- vector("list", length(masks))
  for (k in seq_along(masks)) {
    kept <- if (is.null(rows) || is.null(masks[[k]])) masks[[k]] else masks[[k]][rows]
    shown <- times
    if (!is.null(kept)) shown[which(!kept)] <- NaN
    winning <- rowsWinning(shown, digits, endTime, step, slots)
    if (!is.null(ties)) winning <- untied(winning, shown, ties, step)
    late <- lateWinners(beyond, kept)
    if (!is.null(late)) winning[late$slot] <- late$position
    winners[[k]] <- if (is.null(rows)) winning else rows[winning]
  }
  list(slots = winners, landed = !all(is.na(winners[[1L]])),
       count = if (!is.null(plan$count)) slotCounts(times, step, slots, beyond))
}

# The positions 1 to `count` as the routine is given them. Where many rows and many slots
# would each make the text of a distinct number anew, as two numbers of 12 bits, whose few
# texts R keeps once; laid out by rep(), as positions in order are.
rowDigits <- function(count, slots) {
  digits <- if (count < 65536L || 32 * slots < count) {
    list(item2d = seq_len(count))
  } else {
    list(item2d = rep(seq.int(0L, (count - 1L) %/% 4096L), each = 4096L, length.out = count),
         meta = rep_len(0:4095, count))
  }
  # The routine writes numbers through the as.character() in effect: where that is the
  # user's, it is given base R's texts of them.
  if (!ownTexts()) digits <- lapply(digits, base::as.character)
  digits
}

# TRUE where base R's as.character() is the one the routine finds.
ownTexts <- function() {
  identical(get("as.character", envir = globalenv(), mode = "function"), base::as.character)
}

# Each slot's winning row, NA where none: the routine gives the texts of its two digits.
rowsWinning <- function(times, digits, endTime, step, slots) {
  result <- callRoutine(lightFrame(c(list(time = times), digits)), endTime, step)
  high <- slotsOf(result, "val", slots)
  if (is.null(digits$meta)) {
    high[which(high == "NA")] <- NA_character_
    return(as.integer(high))
  }
  # Looked up among the texts of 0 to 4095, an empty slot's "NA" among them nowhere; a
  # high digit past them, of a row past 2^24, is read as a number. The positions are in
  # order: the last has the highest digit.
  digitTexts <- as.character(0:4095)
  low <- slotsOf(result, "meta", slots)
  code <- match(high, digitTexts)
  highest <- digits$item2d[length(digits$item2d)]
  if (length(highest) && as.integer(highest) > 4095L) {
    far <- which(is.na(code))
    far <- far[high[far] != "NA"]
    code[far] <- as.integer(high[far]) + 1L
  }
  code * 4096L + match(low, digitTexts) - 4096L
}

# The first `slots` texts of a column of the routine's result.
slotsOf <- function(result, name, slots) {
  texts <- .subset2(result, name)
  if (length(texts) == slots) texts else texts[seq_len(slots)]
}

# The texts of the late winners put into their series' last slots: the routine makes
# them, from those rows alone.
withLateTexts <- function(out, texts, late) {
  if (is.null(late)) return(out)
  count <- length(late$position)
  rows <- texts
  for (name in names(rows)) rows[[name]] <- rows[[name]][late$position]
  result <- callRoutine(lightFrame(c(list(time = seq.int(0, length.out = count)), rows)),
                        count - 1, 1)
  out$val[late$slot] <- .subset2(result, "val")
  if (!is.null(out$meta)) out$meta[late$slot] <- .subset2(result, "meta")
  out
}

# The winners of a plan on its grid. The call the routine reads as it is given, and the
# text result of one series, are the routine's own result.
winners <- function(plan, grid) {
  if (isTRUE(plan$asGiven)) {
    return(list(frame = callRoutine(plan$obs, plan$endTime, plan$step)))
  }
  if (!plan$typed && is.null(plan$series)) {
    times <- timesAt(plan, NULL)
    if (!is.null(plan$axis$calendar)) times <- calendarTimes(times, plan$axis$calendar)
    frame <- lightFrame(c(list(time = times), plan$texts))
    return(list(frame = callRoutine(frame, plan$endTime, plan$step)))
  }
  masks <- if (plan$typed && plan$naRm) {
    c(list(NULL), lapply(plan$values, function(column) !is.na(column)))
  }
  seriesWinners(plan, grid, masks)
}
