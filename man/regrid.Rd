\name{regrid}
\alias{regrid}
\title{Re-grid sensor readings into typed columns, over the data's own range}
\description{
Places the readings of one series, or of every series of a long frame, onto a regular
grid of time slots, as \code{\link{reallocateTime}} does, and gives back each value
column under its own name, in its own type and class. A slot keeps the reading of the
last observation that falls into it; an empty slot holds a missing value of the
column's type. No value goes through text: a double comes back identical.
}
\usage{
regrid(obs, step, endTime = NULL, by = NULL, time = "time", values = NULL,
       origin = NULL, fill = c("none", "last"), maxgap = Inf, na.rm = FALSE,
       late = c("drop", "last"), stamp = NULL, count = NULL)
}
\arguments{
\item{obs}{A data frame (a tibble, a data.table, a dplyr grouped frame or a tsibble) of
  readings, with a time column named by \code{time}; or an xts or zoo series, read as
  one series whose index is the time column and every column a value.}
\item{step}{The distance between slot starts, as in \code{\link{reallocateTime}}: a
  number in the time column's unit, a \code{difftime} or a text such as \code{"5 min"},
  \code{"15min"}, \code{"1 hr"}, \code{"1h"}, \code{"1d"} or \code{"hourly"}
  (\code{"1m"}, minutes or months, is an error).
  For a column of calendar periods, a number of its own periods, or a span of their
  kind (see \sQuote{Calendar periods}).}
\item{endTime}{\code{NULL} (the default): the grid ends with the slot of the latest
  reading of all series. Otherwise as in \code{\link{reallocateTime}}: a date-time, a
  text read as a date-time of the time column's zone (\code{"2026-03-29 03:30"}), or a
  distance from the origin.}
\item{by}{\code{NULL} (one series), or the names of the columns that identify a series.
  For a grouped frame, its group columns; for a tsibble, its key. Other columns there
  are an error, and so is any \code{by} for an xts or zoo.}
\item{time}{The name of the time column: numbers, \code{Date}, \code{POSIXct}
  (\code{POSIXlt} is read as \code{POSIXct}), \code{difftime}, integer64, or calendar
  periods: tsibble's \code{yearmonth}, \code{yearquarter} and \code{yearweek}, zoo's
  \code{yearmon} and \code{yearqtr}. A logical column is read as 1 and 0, with a
  warning that names it, and a complex one as its real part, as in
  \code{\link{reallocateTime}}; a column of any other class is an error. For a
  tsibble, its index unless another column is given, whose slot starts then index the
  result (a key column is an error); for an xts or zoo, the name its index
  is read under, \code{"time"} unless given (a column of that name is an error).}
\item{values}{\code{NULL} (the default): every column but \code{time} and the series
  columns. Otherwise the names of the value columns to re-grid.}
\item{origin}{\code{NULL} (the default): on a \code{POSIXct} or \code{Date} column,
  the start of the earliest reading's day in the column's time zone (midnight, or the
  first instant after it where a change of clock skips midnight); with a \code{step} of
  weeks, months, quarters or years (a text such as \code{"2 weeks"} or
  \code{"monthly"}, or a lubridate Period), the start of that reading's week, its
  Monday; of its month, the 1st; of its quarter, 1 January, April, July or October; or
  of its year, 1 January. A fixed step (\code{"24 hours"}, a \code{difftime} of 7 days)
  starts on the day. Where no reading has a time, the day is that of 1970-01-01 00:00
  UTC in the column's zone. On a column of periods, the earliest reading's period (or
  its quarter or year, for a step of quarters or years); on a \code{difftime} column, 0
  of its units; on an integer64 column, an integer64 0; on numbers, 0. Otherwise as in
  \code{\link{reallocateTime}}.}
\item{fill}{\code{"none"}, or \code{"last"}: a slot that no reading reached takes the
  values of the reading carried from the nearest earlier slot of its series, at most
  \code{maxgap} slots before it.}
\item{maxgap}{As in \code{\link{reallocateTime}}: a whole number of slots, \code{Inf},
  or on a date-time grid a span such as \code{"10 min"}. A value is carried to the
  slots at most \code{maxgap} slots after its own, so the first \code{maxgap} slots of a
  longer gap are filled and the rest stay empty, where \code{zoo::na.locf(maxgap =)}
  leaves a run of more than \code{maxgap} missing values unfilled altogether: with
  \code{maxgap = 2}, a value followed by five empty slots fills two of them here, none
  there.}
\item{na.rm}{\code{FALSE} (the default): one reading per slot gives every value column,
  its missing values included. \code{TRUE}: each column gets its own last non-missing
  value in the slot, and with \code{fill = "last"} carries its own last value.}
\item{late}{\code{"drop"} (the default): a reading at or past the end of the last slot
  (where a next slot would start) belongs to no slot and is left out. \code{"last"}:
  readings later than \code{endTime} land in the last slot, as in
  \code{\link{reallocateTime}}.}
\item{stamp}{\code{NULL} (the default), or the name of a column to add: the time of the
  reading each slot shows, in the time column's class and time zone (on a \code{Date}
  column with a \code{step} under a day, a date-time of UTC, as the slot starts are), carried with
  \code{fill} as the values are, so that the slot's start less its stamp is the age of
  the value (a missing time for an empty slot). With \code{na.rm = TRUE} each value
  column may come from a different reading, and \code{stamp} is an error. An xts or zoo
  holds one storage type: the stamp is there the number the index holds (seconds since
  1970 of a POSIXct index, days of a Date one), and integer values become doubles beside
  it.}
\item{count}{\code{NULL} (the default), or the name of a column to add: the number of
  readings that fell into the slot (late readings into the last slot with
  \code{late = "last"}), 0 for an empty slot, also where \code{fill} gives it values.}
}
\details{
Slot k starts at \code{origin} + k \eqn{\times} \code{step} exactly, computed in
double precision, over any span (at most 2^24 slots a series): an hourly grid stays on
the hour for decades, a step of 0.1 has its starts at k * 0.1. A slot holds the readings
from the start the time column shows to the next, so that readings at those starts,
such as \code{seq(origin, by = 0.1, length.out = n)}, fill one slot each, also where
adding \code{origin} rounds a start. On a calendar step the
slots start at the calendar's instants, as in \code{\link{reallocateTime}}. The grid
ends with the last slot that starts at or before \code{endTime}. The reading kept in
each slot is the last in time (the first row among equal times); negative and missing
times are ignored, and so are readings before \code{origin}. Where single precision
holds every slot start, as for a step of whole seconds over a few years, the grid and
the readings are those of \code{\link{reallocateTime}} on the same arguments (with
\code{late = "last"}); elsewhere \code{\link{reallocateTime}}'s single-precision
starts stray from k \eqn{\times} \code{step}, and warns when they stray far, where
\code{regrid()} does not. When no reading lands on the grid, a warning gives the
readings' time range and the grid's.

What differs is what comes back: each value column is taken at the slots' winning rows
through its own \code{[}, so that nothing goes through text, and without \code{endTime}
and \code{origin} the grid covers the data's own range. With \code{fill = "last"} the
two differ over a slot whose winning reading has a missing value: its value is missing
here and stays so, as the slot has a reading, where \code{\link{reallocateTime}} writes
it as the text \code{"NA"}, which it cannot tell from an empty slot, and fills it. With
\code{na.rm = TRUE} each column carries its own last value that is not missing instead.
See the README's section on \code{regrid()} and \code{demo("typed", package =
"plovra")}, a sensor log with value columns of five types.

\subsection{Calendar periods}{
  A \code{time} column of tsibble's \code{yearmonth}, \code{yearquarter} or
  \code{yearweek}, or of zoo's \code{yearmon} or \code{yearqtr}, holds calendar
  periods: each reading is read at the first day of its period, the grid is a calendar
  grid of months, quarters or weeks, and the slot starts come back in the column's
  class (a yearquarter with its fiscal year, a yearweek with the day its weeks start
  on). All readings of a period have its time, so where several fall into one slot of
  one period, the first row wins. \code{step} is a number of the column's own periods
  (\code{2} for a yearmonth column is two months, for a yearweek column two weeks), a
  text such as \code{"3 months"}, \code{"1 quarter"}, \code{"1 year"} or
  \code{"2 weeks"}, or a lubridate Period of one of these units; a step of months,
  quarters or years for monthly and quarterly periods, of weeks (or whole weeks of days,
  or a \code{difftime} of whole weeks) for weekly ones, and a whole number of the
  column's periods. \code{origin} is a value of a period class or a \code{Date}, read
  as the column's period it lies in; \code{endTime} is such a value, a text the class
  reads (\code{"2026 Mar"}), or a number of the column's periods from the origin. A
  tsibble indexed by periods comes back with the step as its interval in the index's
  own unit (\code{"1 year"} on a yearmonth index is \code{12M}). An xts or zoo
  indexed by \code{yearmon} or \code{yearqtr} keeps that index class.
  \code{\link{reallocateTime}} reads them the same way, given \code{origin}.
}
}
\value{
A frame of the kind \code{obs} is, one row per slot of each series: the \code{by}
columns, the time column under its own name and class (the slot starts; those of an
integer column are doubles, the routine's starts, as a \code{step} of 0.5 needs), and
each value
column under its own name, type and class (double, integer, logical, character, factor
with its levels, \code{Date}, \code{POSIXct} with its zone, \code{difftime} with its
units, integer64, or any class whose own \code{[} keeps it). \code{obs} is not modified.

Each kind is rebuilt by its own package: a tibble, a data.table, a grouped frame with
the same groups, a tsibble with the same key, indexed by the slot starts of its index
or of the \code{time} given (its index then a value column like any other), with the
grid's step as its interval (a date-time step in hours, minutes and seconds), an xts or zoo indexed by the
slot starts, with its column names and, for an xts, its time zone. An xts or zoo holds
one storage type, so its values come back as that type. What a kind keeps beside its
rows is not carried over: a data.table comes back without the key and indices of
\code{obs} (its rows are in series and slot order; set a key again with
\code{data.table::setkey()}), and an xts without the attributes of
\code{xts::xtsAttributes(obs)}.

A tsibble looks for gaps by stepping from the first slot start by fixed lengths; a
grid it cannot step so has no interval, and the tsibble is irregular (interval
\code{!}): a calendar step of months, quarters or years on a \code{Date} or
\code{POSIXct} index; a calendar day or week on a \code{POSIXct} index in a time zone
that changes its clock, whether or not the grid crosses a change, so that one step
gives one interval (in a zone that keeps one offset, such as UTC, a day is
\code{24h}); and slot starts that are not whole steps apart, as the single-precision
starts of a step such as 0.1 are not. So \code{tsibble::has_gaps()} is \code{FALSE}
on every result, and
\code{tsibble::fill_gaps()} gives it back as it is. A \code{time} column whose slot
starts a tsibble cannot be indexed by, an integer64 one, is an error that says so and
names \code{tibble::as_tibble(obs)}, to re-grid a tibble instead.
}
\seealso{\code{\link{reallocateTime}}, the routine's text result.}
\examples{
start <- as.POSIXct("2026-03-02 08:00:00", tz = "UTC")
readings <- data.frame(
  sensor  = c("a", "b", "a", "b", "a"),
  time    = start + c(20, 45, 70, 95, 230),
  temp    = c(20.5, 18.1, NA, 18.4, 21.0),
  battery = c(98L, 91L, 97L, 91L, 97L),
  status  = factor(c("ok", "ok", "checked", "ok", "ok"))
)
# Every column but time and sensor, each in its own type; empty slots are missing.
regrid(readings, "1 min", by = "sensor", origin = start)

# Each column's own last value that is not missing, carried over empty slots.
regrid(readings, "1 min", by = "sensor", origin = start, na.rm = TRUE, fill = "last")

# Two slots from the origin: the reading at 08:03:50 is later than endTime and lands in
# the last slot, unless late readings are dropped.
regrid(readings, "1 min", endTime = start + 60, by = "sensor", values = "temp",
       origin = start)
regrid(readings, "1 min", endTime = start + 60, by = "sensor", values = "temp",
       origin = start, late = "drop")

# Without by and origin: one series on numbers, from 0 to the latest reading's slot.
regrid(data.frame(time = c(0.4, 1.25, 1.7, 3.5), level = c(2, 4, 3, 5)), step = 1)

# The same slots and readings as reallocateTime(), whose values are text.
reallocateTime(readings, endTime = start + 180, step = "1 min", by = "sensor",
               value = "temp", meta = "status", origin = start)
}
