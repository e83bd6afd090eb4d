# Calendar steps: days and weeks of the time column's own zone, months, quarters and
# years. Slot k starts at the origin advanced by k steps on the local calendar, so a
# local day is 23, 24 or 25 hours and a month keeps the origin's day of the month (the
# last day of a shorter month). The routine still sees a regular grid: each time is
# written as k * size + (its distance from its slot's start), where `size`, a power of 2
# at least as long as any slot, makes every slot start exact in single precision. Times
# keep their order within a slot, so the winner is the routine's own.

calendarUnits <- c("days", "weeks", "months", "quarters", "years")

# Where a typed result's grid on a date-time column starts when no `origin` is given: the
# start, in the column's zone, of the earliest reading's day, or of its week (from
# Monday), month, quarter or year for a step in those units, as a number on the axis. A
# column without a time has no slot; its origin, 1970-01-01, still gives the starts the
# column's class.
calendarOrigin <- function(earliest, step, zone, dateAxis) {
  if (!is.finite(earliest)) earliest <- 0
  day <- if (dateAxis) floor(earliest) else localDay(earliest, zone)$day
  unit <- if (is.list(step)) step$unit else "days"
  date <- civilDate(day)
  # 1970-01-01, day 0, was a Thursday.
  day <- switch(unit,
                weeks = day - (day + 3) %% 7,
                months = day - date$day + 1,
                quarters = addMonths(day - date$day + 1, -((date$month - 1) %% 3)),
                years = civilDays(date$year, 1, 1),
                day)
  as.double(if (dateAxis) day else localInstant(day * 86400, zone))
}

# Seconds east of UTC at instants `t` in `zone`.
offsetAt <- function(t, zone) {
  offset <- as.POSIXlt(.POSIXct(t, zone))$gmtoff
  if (is.null(offset)) offset <- rep(0, length(t))
  as.double(offset)
}

# The instants at which the local clock of `zone` shows `wall` (seconds since 1970 as if
# the local time were UTC): the first of two where a clock goes back, and where it skips
# forward over `wall`, the first instant after the gap.
localInstant <- function(wall, zone) {
  before <- offsetAt(wall - 86400, zone)
  after <- offsetAt(wall + 86400, zone)
  first <- wall - before
  second <- wall - after
  firstHolds <- offsetAt(first, zone) == before
  secondHolds <- offsetAt(second, zone) == after
  instant <- ifelse(firstHolds & secondHolds, pmin(first, second),
                    ifelse(firstHolds, first, second))
  gap <- which(!firstHolds & !secondHolds)
  if (length(gap)) {
    # The change of clock lies between the two readings of the wall time, on a whole
    # second: the first second with the later offset is found by halving.
    low <- floor(pmin(first[gap], second[gap]))
    high <- ceiling(pmax(first[gap], second[gap]))
    late <- after[gap]
    while (any(high - low > 1)) {
      middle <- floor((low + high) / 2)
      reached <- offsetAt(middle, zone) == late
      high <- ifelse(reached, middle, high)
      low <- ifelse(reached, low, middle)
    }
    instant[gap] <- high
  }
  instant
}

# The local day (days since 1970-01-01) and the seconds into it of instants `t`.
localDay <- function(t, zone) {
  wall <- t + offsetAt(t, zone)
  day <- floor(wall / 86400)
  list(day = day, seconds = wall - day * 86400)
}

# Local days `day` advanced by `months` calendar months, keeping the day of the month
# where the month has it and taking its last day where it has not.
addMonths <- function(day, months) {
  date <- civilDate(day)
  month <- date$year * 12 + date$month - 1 + months
  firsts <- civilDays(month %/% 12, month %% 12 + 1, 1)
  nexts <- civilDays((month + 1) %/% 12, (month + 1) %% 12 + 1, 1)
  firsts + pmin(date$day, nexts - firsts) - 1
}

# Whole days since 1970-01-01 of dates of the Gregorian calendar, and the dates of whole
# days, in plain arithmetic on its cycle of 400 years (146097 days): any year, where R's
# own conversions read only years 0 to 9999, and others slowly. Months count from 1.
civilDays <- function(year, month, day) {
  march <- month <= 2
  year <- year - march
  era <- year %/% 400
  inEra <- year - era * 400
  inYear <- (153 * (month - 3 + 12 * march) + 2) %/% 5 + day - 1
  era * 146097 + inEra * 365 + inEra %/% 4 - inEra %/% 100 + inYear - 719468
}

civilDate <- function(day) {
  day <- day + 719468
  era <- day %/% 146097
  inEra <- day - era * 146097
  years <- (inEra - inEra %/% 1460 + inEra %/% 36524 - inEra %/% 146096) %/% 365
  inYear <- inEra - (365 * years + years %/% 4 - years %/% 100)
  fromMarch <- (5 * inYear + 2) %/% 153
  month <- fromMarch + 3 - 12 * (fromMarch >= 10)
  list(year = years + era * 400 + (month <= 2), month = month,
       day = inYear - (153 * fromMarch + 2) %/% 5 + 1)
}

# The starts of slots 0 to `count` - 1 of a calendar grid from `origin` (a number on the
# axis: seconds, or days on a Date axis).
calendarStarts <- function(origin, step, count, axis) {
  k <- seq.int(0, length.out = count) * step$amount
  dateAxis <- axis$point == "Date"
  zone <- axis$zone
  from <- if (dateAxis) list(day = floor(origin), seconds = 0) else localDay(origin, zone)
  days <- switch(step$unit,
                 days = from$day + k,
                 weeks = from$day + 7 * k,
                 months = addMonths(rep(from$day, count), k),
                 quarters = addMonths(rep(from$day, count), 3 * k),
                 years = addMonths(rep(from$day, count), 12 * k))
  if (dateAxis) return(days)
  starts <- localInstant(days * 86400 + from$seconds, zone)
  # Slot 0 is the origin itself, also where its local time occurs twice and it is the
  # second of the two.
  starts[seq_len(min(count, 1L))] <- origin
  starts
}

# A length no calendar step exceeds in shortness, in the axis' unit: the count of starts
# first made from it passes `endTime` but for days a zone skips.
shortestStep <- function(step, axis) {
  days <- shortestDays(step)
  if (axis$point == "Date") days else days * 86400 - 3 * 3600
}

shortestDays <- function(step) {
  step$amount * switch(step$unit, days = 1, weeks = 7, months = 28, quarters = 89, years = 365)
}

# Days of about 2^31 years, as far as R's dates and date-times name years: no step of the
# calendar is longer.
calendarReach <- 2^31 * 365

# The starts of the calendar grid from `origin` that lie at or before `end`, and the one
# after them: where a next slot would start.
calendarGrid <- function(origin, end, step, axis, call) {
  if (!(step$amount > 0) || !is.finite(step$amount) || step$amount != round(step$amount)) {
    refuse(call, "`step` \"%s\" must be a whole number of %s, at least 1.", step$text,
           step$unit)
  }
  if (shortestDays(step) > calendarReach) {
    refuse(call, paste("`step` \"%s\" is longer than the calendar reaches (R's dates name the",
                       "years up to about 2^31): take a shorter `step`."), step$text)
  }
  if (!is.finite(end) || end < origin) {
    return(calendarStarts(origin, step, 1L, axis)[0L])
  }
  count <- floor((end - origin) / shortestStep(step, axis)) + 2
  repeat {
    if (count > 2^24) {
      refuse(call, paste("`step` \"%s\" gives more than 2^24 slots from %s to %s: take a",
                         "longer `step`, or a shorter span of `origin` and `endTime`."),
             step$text, onAxis(origin, axis, offset = FALSE), onAxis(end, axis, offset = FALSE))
    }
    # A day that a zone skips holds no time: it is no slot, and more starts than days
    # may be needed.
    starts <- unique(calendarStarts(origin, step, count, axis))
    if (anyNA(starts)) {
      refuse(call, paste("`step` \"%s\" cannot be laid out from `origin` to `endTime` on the",
                         "calendar of \"%s\": R's date-times name its local days only in the",
                         "years from about -2^31 to 2^31."), step$text, axis$zone)
    }
    if (starts[length(starts)] > end) break
    count <- 2 * count
  }
  starts[seq_len(sum(starts <= end) + 1L)]
}

# The calendar slot size, a power of 2 no shorter than any slot of `starts`.
slotSize <- function(starts) {
  widest <- if (length(starts) > 1L) max(diff(starts)) else 1
  2^ceiling(log2(max(widest, 1)))
}

# The times as the routine reads them on a calendar grid: the slot index times `size`
# plus the distance from the slot's start, that is the time plus a shift of its slot.
# Times before the first start stay negative. Slot starts lie a whole number of quarter
# hours (days on a Date axis) from the first, as changes of clock do: a time's slot is
# then read from a table of quarter hours, not searched for among the starts.
calendarTimes <- function(times, calendar) {
  range <- calendar$range
  if (is.null(range)) {
    range <- suppressWarnings(c(min(times, na.rm = TRUE), max(times, na.rm = TRUE)))
  }
  buckets <- bucketsOver(range, calendar)
  if (is.null(buckets)) {
    starts <- calendar$starts
    slot <- findInterval(times, starts)
    slot[which(slot == 0L)] <- 1L
    return((slot - 1) * calendar$size + (times - starts[slot]))
  }
  # A time that its division puts in the bucket after its own gets that slot's shift,
  # which places it just below that slot, in its own: the order of times holds.
  times + buckets$shift[(times - buckets$low) / buckets$width + 1]
}

# The table of quarter hours (days on a Date axis) over the times' `range`: where it
# starts, the width of a bucket and the shift of the slot each bucket lies in; NULL where
# a table does not serve. `calendar$range`, when known, holds all the times of the column,
# and every series of a call reads the same table: it is made for the first and kept in
# the calendar's `buckets`.
bucketsOver <- function(range, calendar) {
  kept <- calendar$buckets
  if (!is.null(kept) && identical(kept$range, range)) return(kept$table)
  starts <- calendar$starts
  width <- if (calendar$dateAxis) 1 else 900
  origin <- starts[1L]
  low <- origin + (floor((range[1L] - origin) / width) - 1) * width
  count <- floor((range[2L] - low) / width) + 2
  table <- NULL
  if (all(is.finite(c(low, count))) && count <= 2^26 &&
      !any((starts - origin) %% width != 0)) {
    slot <- findInterval(low + (seq_len(count) - 1) * width, starts)
    shift <- (slot - 1) * calendar$size - starts[pmax(slot, 1L)]
    shift[slot == 0L] <- -origin
    table <- list(low = low, width = width, shift = shift)
  }
  if (!is.null(kept)) {
    kept$range <- range
    kept$table <- table
  }
  table
}

# A plan whose step is a calendar step, made to run on a regular grid: the starts of its
# slots, up to `endTime` (or to the latest reading), its slot size, and `endTime` and
# `step` as the routine reads them. Days and weeks whose slots all have their fixed
# length (no change of clock on the way, or a Date axis) stay a fixed step.
planCalendar <- function(plan) {
  axis <- plan$axis
  step <- plan$step
  # A tsibble result's interval is read from the step as it was given.
  plan$axis$givenStep <- step
  origin <- if (is.null(axis$origin)) 0 else axis$origin
  end <- origin + if (!is.null(plan$latest)) plan$latest else routineNumber(plan$endTime)
  starts <- calendarGrid(origin, end, step, axis, plan$call)
  slots <- max(length(starts) - 1L, 0L)
  if (step$unit %in% c("days", "weeks")) {
    fixed <- step$fixed
    if (slots < 1L || all(diff(starts) == fixed)) {
      plan$step <- fixed
      # The calendar counted the slots against the exact end; the routine, which rounds
      # `endTime` to single precision, is given an end half a step past the last start.
      if (slots) plan$endTime <- (slots - 0.5) * fixed
      return(plan)
    }
  }
  size <- slotSize(starts)
  plan$axis$calendar <- list(starts = starts, size = size,
                             dateAxis = axis$point == "Date",
                             buckets = new.env(parent = emptyenv()))
  plan$endTime <- if (slots) (slots - 1) * size else -1
  plan$step <- size
  plan$latest <- NULL
  plan
}

# `maxgap` on a calendar grid, in slots: a span of the step's own kind of units (days and
# weeks, or months, quarters and years) counts whole steps; a fixed span such as
# "36 hours" counts the days or weeks it holds at their fixed length.
calendarGap <- function(maxgap, step, call) {
  months <- c(months = 1, quarters = 3, years = 12)
  days <- c(days = 1, weeks = 7)
  span <- if (inherits(maxgap, "Period") && !is.null(calendarPeriod(maxgap))) {
    calendarPeriod(maxgap)
  } else if (isTimeLength(maxgap)) {
    list(amount = durationIn(maxgap, "secs", "maxgap", call), unit = "secs")
  } else {
    readDuration(maxgap, "maxgap", call)
  }
  if (step$unit %in% names(months) && span$unit %in% names(months)) {
    return(floor(span$amount * months[[span$unit]] / (step$amount * months[[step$unit]])))
  }
  if (step$unit %in% names(days) && !span$unit %in% names(months)) {
    seconds <- if (span$unit %in% names(days)) span$amount * days[[span$unit]] * 86400
               else span$amount * secondsPer[[span$unit]]
    return(floor(seconds / (step$amount * days[[step$unit]] * 86400)))
  }
  stopFor(call, paste("`maxgap` %s cannot be counted in steps of \"%s\": give it in %s, or",
                      "as a whole number of slots."), shown(maxgap), step$text,
          if (step$unit %in% names(months)) "months, quarters or years" else "days or weeks")
}
