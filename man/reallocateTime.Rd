\name{reallocateTime}
\alias{reallocateTime}
\title{Re-grid a long-format time series onto a regular single-precision grid}
\description{
Places the observations of one series, or of every series of a long frame, onto a
regular grid of time slots. Each slot
keeps the value (and meta text) of the last observation that falls into it; a slot
that no observation reaches holds the text \code{"NA"}.
}
\usage{
reallocateTime(obs, endTime, step, by = NULL, time = "time", value = "item2d",
               meta = "meta", origin = NULL, fill = c("none", "last"), maxgap = Inf)
}
\arguments{
\item{obs}{A data frame with a numeric column \code{time}, a value column
  \code{item2d} of any atomic type, and optionally a column \code{meta}. Other
  columns are ignored. An object that is not a data frame is turned into one with
  \code{as.list()} and \code{as.data.frame()}, so a named vector such as
  \code{c(time = 1, item2d = 2)} is a frame of one row; a matrix is read as
  \code{as.data.frame(obs)}. The \code{time} column holds numbers, \code{POSIXct} or
  \code{Date} date-times (a \code{POSIXlt} one is read as \code{POSIXct}), or calendar
  periods (tsibble's \code{yearmonth}, \code{yearquarter}, \code{yearweek}, zoo's
  \code{yearmon}, \code{yearqtr}; with \code{origin}, see \sQuote{Calendar periods});
  a factor, text or list \code{time} column is an error, and so is one of any other
  class (convert it first). A logical \code{time} column is read as 1 and 0, with a
  warning that names it, and a complex one as its real part. An integer64 \code{time}
  (bit64) is read as its numbers, as doubles; with \code{origin}, its distances from a whole
  \code{origin} are taken in integer64 first, so that nanosecond stamps near 1.7e18
  keep their offsets exact, and the result's \code{time} is integer64 too: the
  \code{origin} plus each slot start in whole units (rounded down). The grid starts at
  0, or at \code{origin}.}
\item{endTime}{A single number: the grid goes on while its next start does not pass
  \code{endTime}. Negative or missing gives an empty grid. With \code{origin}, a
  date-time \code{endTime} is a point in time, and a number or a \code{difftime} is a
  distance from \code{origin}; a \code{difftime} needs a unit of time, as a
  \code{difftime} \code{step} does. On a date-time \code{time} column a text such as
  \code{"2026-03-29 03:30"} is a date-time of the column's own time zone, read with
  \code{as.POSIXct(x, tz =)} (on a \code{Date} column a date, or a date-time of UTC,
  where its slots shorter than a day start; on a column of calendar
  periods a period of its class, such as \code{"2026 Jun"}), as in
  \code{\link{regrid}}; elsewhere a text is an error. A \code{"T"} before the time is
  read too (\code{"2026-03-29T03:30"}), and a text whose time R cannot read
  (\code{"2026-03-29 9pm"}) is an error, not its day's midnight. A lubridate Duration or Period is read as a
  \code{difftime} is, see \code{step}. An integer64 is read as its number; a factor or a
  logical (\code{TRUE}, \code{FALSE}) is an error, and \code{NA} is missing.}
\item{step}{A single positive number: the distance between slot starts. A \code{step}
  of \code{NA} or \code{NaN} gives one slot, at 0. On a date-time axis (a
  \code{POSIXct} or \code{Date} \code{time} column, or a date-time \code{origin}) it
  may also be a \code{difftime} or a text: an amount and a unit, with or without a
  space, in any case, the unit singular or plural (\code{"30 sec"}, \code{"30s"},
  \code{"15min"}, \code{"2 hrs"}, \code{"1d"}, \code{"3 months"}). The units are
  \code{"s"}, \code{"sec"}, \code{"second"}; \code{"min"}, \code{"minute"};
  \code{"h"}, \code{"hr"}, \code{"hour"}; \code{"d"}, \code{"day"}; \code{"w"},
  \code{"wk"}, \code{"week"}; \code{"month"}; \code{"q"}, \code{"qtr"},
  \code{"quarter"}; \code{"y"}, \code{"yr"}, \code{"year"}. A word alone is one step
  of its unit: \code{"hour"}, or \code{"hourly"}, \code{"daily"}, \code{"weekly"},
  \code{"monthly"}, \code{"quarterly"}, \code{"yearly"}. \code{"m"}, minutes to some
  and months to others, is an error that names both. A number is then in the axis'
  unit, seconds or days. A lubridate Duration is read as its seconds, a Period of seconds, minutes and
  hours as its length; a Period of days or longer, whose length depends on the
  calendar, is an error. An integer64 is read as its number; a factor or a logical (\code{TRUE},
  \code{FALSE}) is an error, and \code{NA} is missing.}
\item{by}{\code{NULL} (one series), or the names of one or more columns of \code{obs}
  that identify a series: each series is re-gridded on its own, on the same grid. For a
  dplyr grouped frame, \code{NULL} means its group columns: each group of rows is a
  series, in the order of \code{dplyr::group_data()}.
  Naming other columns than the groups there is an error (leave \code{by} out, or
  ungroup first). For a tsibble, \code{NULL} means its key (other columns there are an
  error), and \code{time} left out its index; another \code{time} column, not of the
  key, gives a tsibble indexed by its slot starts.}
\item{time, value, meta}{The names of the columns that play the parts of \code{time},
  \code{item2d} and \code{meta}. \code{meta = NULL} means no meta column; a
  \code{meta} that you give and that names no column is an error, while the default
  \code{"meta"} is used only when there is such a column. Without \code{by}, the columns are handed to the routine as they
  are, not copied.}
\item{origin}{\code{NULL}, or the point the grid starts at: a \code{POSIXct} (or
  \code{POSIXlt}) for a \code{POSIXct} \code{time} column, a \code{Date} for a
  \code{Date} one; for a number column, a number in the column's unit
  (\code{origin = 0} is the call without it), or a \code{POSIXct} or \code{Date}
  when the numbers are seconds or days since 1970; an integer64 is read as its number.
  A missing or infinite \code{origin}, or a factor, is an error. Times are then read as their
  distance from \code{origin}, and the result's \code{time} is \code{origin} plus the
  slot start, of the \code{time} column's class; see \sQuote{Date-times}.}
\item{fill}{\code{"none"} (the default): empty slots hold \code{"NA"}. \code{"last"}:
  an empty slot of a series takes \code{val} and \code{meta} of the nearest earlier slot
  of the same series that has a value, at most \code{maxgap} slots before it.}
\item{maxgap}{With \code{fill = "last"}, how far a value is carried: a whole number of
  slots, 0 or more (0 carries nothing), or \code{Inf} (no limit). On a grid with a unit
  of time (a date-time or difftime \code{time} column, or a date-time \code{origin}),
  also a \code{difftime}, a lubridate Duration or Period (as for \code{step}) or a
  text such as \code{"10 min"}: the whole slots of
  \code{step} that fit into that span. A finite \code{maxgap} without
  \code{fill = "last"} changes nothing and gives a warning that says so.}
}
\value{
A new data frame with one row per slot and the columns \code{time} (double: the
slot starts; with \code{origin}, \code{origin} plus the slot start, of the \code{time}
column's class), \code{val} (character) and, when \code{obs} has a \code{meta} column,
\code{meta} (character). \code{obs} itself is not modified.

With \code{by}, the slots of every series one after the other, with the \code{by}
columns first (their values and classes as in \code{obs}, one per slot row), then
\code{time}, \code{val} and \code{meta}.

The result is of the kind \code{obs} is: a tibble for a tibble, a data.table (ready
for \code{[} and \code{:=}, without the key and indices of \code{obs}: set them again
with \code{data.table::setkey()}) for a data.table, a grouped frame with the same groups for
a dplyr grouped frame, a tsibble with the same key, indexed by \code{time}, with the
grid's step as its interval (as in \code{\link{regrid}}, irregular where tsibble has no
interval for the grid), each rebuilt by its own package; any other input gives a
data frame. An xts or zoo is an error: its one storage type cannot hold the text
columns; \code{\link{regrid}} gives it back as its own class.
}
\details{
\subsection{The grid is single precision}{
  \code{endTime} and \code{step} are rounded to single precision (32-bit floating
  point, round to nearest) before anything else. The first slot starts at 0; each next
  start is the previous one plus \code{step}, rounded to single precision again, and a
  further slot is made while the exact, unrounded sum does not exceed \code{endTime}.
  Slot \eqn{i} covers the times from its own start up to, but not including, the next
  start.

  Most decimal steps are not exact in single precision. The single nearest to 0.1 is
  0.100000001490116119384765625, so a step of 0.1 gives the starts 0,
  0.100000001490116, 0.200000002980232, 0.300000011920929, \ldots; each start carries
  the rounding of the ones before it, so start \eqn{k} is not \eqn{k} times
  \code{step} (the eighth start is 0.700000047683716, where \code{7 * 0.1} is
  0.7000000000000001). The starts are returned as doubles holding these single values
  exactly; print them with \code{digits = 17} to see them.

  The same rounding sets the number of slots. With \code{endTime = 2} and
  \code{step = 0.1} the last start is 1.9000003337860107, and the next sum,
  2.0000003352761269, exceeds 2: the grid has 20 slots, not the 21 of
  \code{seq(0, 2, by = 0.1)}. With \code{endTime = 1, step = 0.25} every sum is exact
  and the grid has 5 slots, the last one starting at 1.

  Single precision has 24 bits of mantissa, so large times are coarse: between
  \eqn{2^{30}}{2^30} and \eqn{2^{31}}{2^31} (about 1.07e9 to 2.1e9, where seconds since
  1970 are now) neighbouring singles are 128 apart. Keep \code{time} small by
  counting it from a start of your own: give \code{origin}.

  The same coarseness makes slot widths uneven over long spans: each sum is rounded to
  the spacing of singles near it, which grows with the start. One day in tenths of a
  second (\code{endTime = 86400, step = 0.1}) gives 856,657 slots, not 864,000, with
  widths from 0.0977 to 0.1016 (every slot between 32768 and 65536 is 0.1015625 wide).
  When some slot of the grid differs from \code{step} by more than a tenth
  (\code{endTime = 1e9, step = 100} gives 9,182,640 slots, 96 to 128 wide), a warning,
  once per call, gives the range of widths and the way out: a nearer \code{origin} or
  a coarser \code{step}. The result is the same. The widths are worked out from
  \code{endTime} and \code{step} per binade of single precision, not from the result.

  A \code{step} of \code{NA} or \code{NaN} gives a grid of one slot, at 0.
}

\subsection{Date-times}{
  With \code{origin}, times are read as their distance from it: in seconds for a
  \code{POSIXct} \code{time} column, in days for a \code{Date} one, in the column's
  own unit for numbers (seconds or days when \code{origin} is a \code{POSIXct} or a
  \code{Date}). The subtraction is the only copy of the column made. A date-time
  \code{endTime} is converted the same way; a number or a \code{difftime} is a
  distance from \code{origin}. \code{step} is a number in the axis' unit, a
  \code{difftime}, or a text such as \code{"5 min"}; a text or \code{difftime}
  \code{step} on plain numbers without a date-time \code{origin} is an error, since
  no unit is known.

  Seconds, minutes and hours (a text, a \code{difftime}) are fixed lengths, and so
  is a \code{difftime} of days: \code{as.difftime(1, units = "days")} is 86400
  seconds, also across a change of daylight-saving time. A text step of days, weeks,
  months, quarters or years (\code{"1 day"}, \code{"2 weeks"}, \code{"1 month"},
  \code{"3 months"}, \code{"1 quarter"}, \code{"1 year"}) is a step of the calendar in
  the \code{time} column's zone: slot \emph{k} starts at \code{origin} advanced by
  \emph{k} steps on the local calendar. A local day is 23, 24 or 25 hours; a month
  keeps the origin's day of the month (the last day of a shorter month); a local time
  that a change of clock skips is the first instant after the gap, one that occurs
  twice its first occurrence; a day that a zone skips altogether is no slot. A daily
  grid from midnight in \code{"Europe/Berlin"} on 28 March 2026 starts at 00:00 CET,
  00:00 CET and 00:00 CEST; with a \code{difftime} of a day the third start is 01:00
  CEST. On a UTC column, and on a \code{Date} column, days and weeks have their fixed
  length, so a calendar step of days gives what a fixed one does. A \code{maxgap} such
  as \code{"2 days"} counts calendar slots. Without \code{origin} a date-time column is
  read as a count from 1970 (with its warning): a step of days or weeks is then its
  fixed length, and one of months, quarters or years is an error that asks for
  \code{origin}. The single-precision sums of the grid hold
  for fixed steps; a calendar grid's starts are calendar instants, exact. On a
  \code{Date} column, a step shorter than a day gives \code{POSIXct} slot starts in
  UTC. It is counted in days, in which a minute or an hour is not exact in single
  precision, and the starts drift: 29 days of \code{"1 min"} give 41,769 slots, not
  41,761, the last at 23:59:24. Where a start strays from \code{origin} plus \eqn{k}
  steps by more than a tenth of a step (\code{"1 min"} over a week), the warning of
  uneven slots says how far, in seconds, and asks for a \code{POSIXct} column, which
  counts seconds. The result's \code{time} is
  \code{origin} plus the slot start, as a \code{POSIXct} in the column's time zone, a
  \code{Date}, or a number; a \code{POSIXlt} column gives \code{POSIXct}, the class
  data frames hold. With \code{by}, every series is counted from the same
  \code{origin}.

  Without \code{origin}, a \code{time} column of class \code{Date}, \code{POSIXct},
  \code{POSIXlt} or \code{difftime} is read as the numbers it holds (days or seconds
  since 1970, or its units), with a warning, once per call, that names \code{origin};
  the result's \code{time} is then the plain slot starts. See
  \code{demo("datetime", package = "plovra")}.
}

\subsection{Calendar periods}{
  A \code{time} column of tsibble's \code{yearmonth}, \code{yearquarter} or
  \code{yearweek}, or of zoo's \code{yearmon} or \code{yearqtr}, is read as the
  calendar periods it holds, the same way as in \code{\link{regrid}}: each reading at
  the first day of its period, on a calendar grid of months, quarters or weeks, with
  the result's \code{time} in the column's class (a yearquarter keeps its fiscal year,
  a yearweek the day its weeks start on). \code{origin} is needed: a value of a period
  class or a \code{Date}, read as the column's period it lies in. \code{step} is a
  number of the column's own periods (\code{2} for a yearmonth column is two months),
  a text such as \code{"1 quarter"} or a lubridate Period of months, quarters or years
  (weeks for a yearweek); \code{endTime} is a value of a period class, a \code{Date},
  or a number of periods from \code{origin}. Without \code{origin}, and with a step of
  another kind (\code{"1 week"} for months, anything shorter), the call is an error
  that names the column and its class.
}

\subsection{What falls where}{
  A time falls into the slot whose start is the largest one not above it, compared in
  double precision against the single-precision starts: with \code{endTime = 2,
  step = 0.1}, a time of 1.9 lies in slot 19, because 1.9 is less than the start of
  slot 20, 1.9000003.

  \itemize{
    \item Times later than \code{endTime} fall into the last slot, however late (below
      1e37).
    \item Negative times and missing times (\code{NA}, \code{NaN}) are ignored. A time
      of \code{-0} counts as 0.
    \item Times of 1e37 and above (from 9.999999933815813e36, the single nearest to
      1e37, on), and \code{Inf}, are ignored.
    \item A negative or missing \code{endTime} gives a grid, and a result, of zero rows.
  }
}

\subsection{The winner of a slot}{
  Each slot shows the observation with the largest \code{time} among those that fall
  into it, compared exactly as doubles, whatever the order of the rows. Among rows with
  exactly equal times (0 and -0 are equal) the first row of \code{obs} wins. The
  \code{meta} text comes from the same row as the value.
}

\subsection{Values are text; "NA" is text}{
  \code{val} and \code{meta} are character columns. A character column comes through
  as it is: the result holds the same strings, with the same bytes and encoding mark.
  Any other atomic column is turned into text with \code{as.character()}: numbers as
  \code{as.character(11.2)} writes them, factors as their labels. A slot that no
  observation reaches, and a winning row whose value is missing, both hold the
  two-letter text \code{"NA"}, never a missing value, so \code{is.na(val)} is always
  \code{FALSE}. To read the values back as numbers, \code{type.convert(val, as.is =
  TRUE)} turns \code{"NA"} into \code{NA}; \code{as.numeric(val)} does too, but warns
  about coercion.

  The values are text because one column has to hold whatever \code{item2d} was
  together with the \code{"NA"} of empty slots. \code{as.character()} writes a double
  with up to 15 significant digits: enough to give back the decimal a reading was
  written with, not always every bit of the double (\code{as.character(0.1 + 0.2)} is
  \code{"0.3"}).
}

\subsection{Many series}{
  With \code{by}, every series (the rows that share their values in the \code{by}
  columns) is re-gridded on its own, on the same grid, as if it were the only rows of
  \code{obs}. The series come in the order that \code{order()} gives on the \code{by}
  columns (a classed column as its own \code{xtfrm()} method orders it, integer64 ids
  by their numbers, through bit64), and rows whose \code{by} value is missing form a
  series of their own, last; no row is dropped. In a double column \code{NaN} and
  \code{NA} are two such series, both last, which \code{order()} takes as equal: the
  later \code{by} columns order them, and where those are equal too, the one that comes
  first in \code{obs} comes first. The rows are put in order once, and each series is
  handed to the routine as a light frame of its own rows, taken from the input columns with their own \code{[}
  method. A value or meta column whose class has no \code{[} method of its own, which
  base \code{[} would strip of its class and its \code{as.character()} method, is
  turned into its texts once, as a call without \code{by} turns it; a \code{by} column
  of such a class keeps its class and attributes. An \code{obs} of zero rows gives a result of zero rows with the same columns.

  The whole result is made before the first series is re-gridded, so that one too large
  to hold fails at once, not after the work: more rows than a data frame can hold
  (\eqn{2^{31} - 1}{2^31 - 1}), more bytes than the machine's memory and swap or its
  control group's limit (read on Linux), or columns that R cannot allocate, are an error
  giving the series, the slots and the size, such as \code{The result would have 2,000
  series x 1,000,001 slots = 2,000,002,000 rows, about 37.3 GB: more than the 23.5 GB of
  memory this machine and its limits allow.} Memory that is there but taken by others is
  not foreseen: such a call may still run out of it.

  A name in \code{by}, \code{time} or \code{value} that is not a column of \code{obs}
  is an error naming the argument and the name, raised before any series is
  re-gridded: \code{`by` column `sensor` is not in `obs`.} An error the routine reports
  for a series keeps its message and class. The series are independent, so they can be
  spread over processes or machines:
  \code{demo("manyseries", package = "plovra")} does it over a PSOCK cluster.
}

\subsection{Filling empty slots}{
  With \code{fill = "last"}, each series is walked in slot order: a slot whose
  \code{val} is \code{"NA"} (no reading reached it, or its last reading had no value)
  takes \code{val} and \code{meta} of the nearest earlier slot of the same series whose
  \code{val} is not \code{"NA"}, when that slot lies at most \code{maxgap} slots
  before it; otherwise it stays as it is. Slots before a series' first value stay
  \code{"NA"}, and nothing is carried from one series into the next. A bounded
  \code{maxgap} shows where a sensor went quiet: with \code{step = "1 min"} and
  \code{maxgap = "10 min"}, a reading is carried over ten empty minutes and no further.
  A value column whose text is \code{"NA"} cannot be told from an empty slot, and is
  filled like one. So is a slot whose winning reading has a missing value: here it is
  the text \code{"NA"} and is filled, where \code{\link{regrid}} keeps it missing (see
  there). The fill runs over all series at once, after the re-grid.
}

\subsection{Errors}{
  Errors are R conditions whose first class names the kind of fault
  (\code{"Rcpp::not_compatible"}, \code{"Rcpp::index_out_of_bounds"} or
  \code{"Rcpp::exception"}), followed by \code{"C++Error"}, \code{"error"} and
  \code{"condition"}; their call is the \code{reallocateTime()} call as written, also
  inside \code{lapply()}, \code{tryCatch()} or \code{source()}. \code{endTime} is
  checked first, then \code{step}, then
  \code{obs}, then its columns, then the grid; a text \code{endTime} is read as a time
  of the \code{time} column once the columns are checked. The messages a user can meet:
  \describe{
    \item{\code{endTime} not of length one}{
      \code{`endTime` must be one number or date-time, not a double of length 2:
      Expecting a single value: [extent=2].}}
    \item{\code{endTime} not numeric}{
      \code{`endTime` must be one number or date-time, not a list of length 1: Not
      compatible with requested type: [type=list; target=double].}}
    \item{a text \code{endTime} that is not a date-time of the \code{time} column}{
      \code{`endTime` "tomorrow" is not a date-time that R can read: give one made with
      as.POSIXct(x, tz = "Europe/Berlin").}; on a number column \code{... not "600":
      give a number, made with as.numeric() for instance.}}
    \item{a \code{step} not of length one, not a number, a \code{difftime}, a
      lubridate Period or a text of the forms above}{
      \code{`step` must be one number, a difftime or a text such as "5 min", not
      "fortnightly". A text `step` is an amount and a unit ("30 sec" or "30s", ...), or one
      of "hourly", "daily", "weekly", "monthly", "quarterly" and "yearly".}: every error
      of what \code{step} is lists the forms that work, and so does one of a text
      \code{maxgap}.}
    \item{a \code{step} or \code{maxgap} of \code{"1m"}}{
      \code{`step` "1m" could be minutes or months: write "1 min" or "1 month".}}
    \item{a \code{time} column that is a factor, a text or a list}{
      \code{`time` column `stamp` is a factor, whose codes are not times; convert it
      first, ...}, or \code{... must be numeric, Date or POSIXct, not a character of
      length 3; ...}}
    \item{a text or \code{difftime} \code{step} with no unit of time known}{
      \code{`step` "5 min" needs a unit of time, and a number `time` column has none:
      ...}}
    \item{an \code{origin} or \code{endTime} of the wrong kind}{
      \code{`origin` must be a POSIXct for the POSIXct `time` column `stamp`, not a
      Date of length 1.}}
    \item{a \code{meta} you give that is not a column}{
      \code{`meta` column `stauts` is not in `obs`; `meta = NULL` means no meta
      column.}}
    \item{a missing \code{endTime} or \code{step}}{
      R's own \code{argument "step" is missing, with no default}.}
    \item{\code{obs} a symbol, a call or an expression, or \code{as.list()} fails on
      it}{
      \code{Could not convert using R function: as.list.}}
    \item{\code{obs} cannot be made a data frame (columns of unequal length, a function,
      a list that holds a symbol or a call)}{
      \code{Could not convert using R function: as.data.frame.}}
    \item{\code{obs} has the class \code{"data.frame"} but is not a list}{
      \code{Not compatible with requested type: [type=double; target=list].}}
    \item{no column \code{time}, or no column \code{item2d}}{
      \code{Index out of bounds: [index='item2d'].} Where \code{time} is left out and
      \code{obs} has date-time columns (\code{POSIXct}, \code{Date} or calendar
      periods), the error names them as what to give: \code{`time` column `time` is not
      in `obs`. Give `time`: `obs` has the date-time column `stamp` (`time = "stamp"`).},
      in either function.}
    \item{\code{item2d} or \code{meta} a list column}{
      \code{Not compatible with STRSXP: [type=list].}}
    \item{a malformed frame whose \code{item2d} or \code{meta} is shorter than
      \code{time}}{
      \code{Column `item2d` has 2 elements but `time` has 3.}}
    \item{a grid that would never end: a \code{step} of 0 or less, an infinite
      \code{endTime}, or a \code{step} too small to move the start any further in single
      precision before it reaches \code{endTime} (with \code{step = 1} the start stops
      at \eqn{2^{24}}{2^24} = 16777216)}{
      \code{`step` = 0 never takes the grid past `endTime` = 3: the slot start stops
      advancing at 0.}}
  }
  These conditions from the R function carry the class the routine gives for such
  input (\code{"Rcpp::not_compatible"} and the rest), the fields \code{message},
  \code{call} and \code{cppstack}, and, but for those of \code{step}, end with the
  routine's own words where it refuses the same input; a bare \code{.Call} of the routine keeps its own message.
  Names that are not columns are plain errors. Observations that cannot be placed
  (negative, missing or huge times) are skipped without a message or a warning.
}
}
\seealso{
\code{\link{plovra-package}};
\code{demo("regrid", package = "plovra")} for reading the result back as numbers,
\code{demo("manyseries", package = "plovra")} for many series in one frame,
\code{demo("datetime", package = "plovra")} for date-time input, and
\code{demo("partitions", package = "plovra")} for data stored in parts, re-gridded by
several worker processes.
}
\examples{
obs <- data.frame(
  time   = c(1.2, 0.1, 1.4, -0.5, NA, 7),
  item2d = c("b", "a", "c", "p", "r", "d")
)
# 1.2 and 1.4 share a slot (1.4 is later and wins), 0.5 is empty, 7 lands in the last
# slot, the negative and the missing time are ignored.
reallocateTime(obs, endTime = 2, step = 0.5)

# The starts of a 0.1 grid are single-precision numbers; 2 / 0.1 gives 20 slots.
grid <- reallocateTime(obs, endTime = 2, step = 0.1)
nrow(grid)
print(head(grid$time), digits = 17)

# Values are text; "NA" marks an empty slot and reads back as a missing value.
readings <- data.frame(time = c(0, 0.3, 2.5), item2d = c(1.5, 2.5, 4))
type.convert(reallocateTime(readings, endTime = 3, step = 1)$val, as.is = TRUE)

# Equal times: the first row wins.
reallocateTime(data.frame(time = c(0.5, 0.5), item2d = c("first", "second")),
               endTime = 0, step = 1)

# Many series in one frame, with columns named in your own way; a missing id is a series.
readings <- data.frame(
  sensor = c("b", "a", "b", "a", "b", NA),
  t      = c(0.4, 1.2, 1.9, 0.1, 2.6, 0.5),
  value  = c(5.1, 7.0, 5.3, 6.8, 5.9, 4.4)
)
reallocateTime(readings, endTime = 2, step = 1, by = "sensor", time = "t", value = "value")

# Date-times: the grid starts at origin, the step can be a text, and the result's time
# is a POSIXct in the column's time zone.
start <- as.POSIXct("2026-03-01 08:00", tz = "Europe/Berlin")
log <- data.frame(time = start + c(12, 47, 130, 150, 400, 2000),
                  item2d = c("idle", "busy", "busy", "idle", "busy", "off"))
reallocateTime(log, endTime = start + 600, step = "2 min", origin = start)
reallocateTime(log, endTime = 1800, step = as.difftime(15, units = "mins"), origin = start)

# Dates count in days.
days <- data.frame(time = as.Date("2026-03-01") + c(0, 2, 9), item2d = c(5, 7, 6))
reallocateTime(days, endTime = as.Date("2026-03-15"), step = "1 week",
               origin = as.Date("2026-03-01"))

# Checked where you wrote them: a meta that is not a column, a factor time column.
tryCatch(reallocateTime(obs, 2, 1, meta = "stauts"), error = conditionMessage)
tryCatch(reallocateTime(data.frame(time = factor("3"), item2d = 1), 2, 1),
         error = conditionMessage)

# Slots far from step: a warning with the range of widths.
tryCatch(reallocateTime(obs, endTime = 2.2e6, step = 1.12), warning = conditionMessage)

# Empty slots carried forward, here for at most two slots.
reallocateTime(readings, endTime = 5, step = 1, by = "sensor", time = "t",
               value = "value", fill = "last", maxgap = 2)

# A grid that never ends is an error.
tryCatch(reallocateTime(obs, endTime = 3, step = 0), error = conditionMessage)
}
