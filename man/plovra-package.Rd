\name{plovra-package}
\alias{plovra-package}
\alias{plovra}
\docType{package}
\title{plovra: re-grid long-format time series onto a single-precision grid}
\description{
plovra re-samples irregular time series onto a regular grid of time slots.
\code{\link{regrid}} gives each value column back under its own name, type and class,
on a grid over the data's own range; \code{\link{reallocateTime}}, the routine
beneath, gives one value and one meta column as text. For the routine, a series is a
long-format data frame with a
\code{time} column, a value column \code{item2d} and, optionally, a \code{meta}
column (other names are given with \code{time}, \code{value} and \code{meta}). The
grid starts at 0, or at \code{origin}, and advances by \code{step} in single precision
until \code{endTime}; each slot keeps the value of the last observation that falls into
it, observations later than \code{endTime} land in the last slot, and an empty slot
holds the text \code{"NA"} (or, with \code{fill = "last"}, the last value before it).
The result is a new frame with the columns \code{time}, \code{val} and, when the input
had one, \code{meta}.
}
\details{
The work is done in compiled code, in one pass over the rows of a series in their given
order and with scratch memory for the grid alone.

Many series go through one call: \code{by} names the columns that tell them apart, and
each series is re-gridded on the same grid, the result holding the \code{by} columns
first. Classed columns (factors, dates, integer64, a class of your own) are subset and
ordered through their own methods. A dplyr grouped frame is re-gridded per group. The
result is the kind of frame that came in: a tibble, a data.table or a grouped frame,
each rebuilt by its own package, otherwise a data frame. The series are independent, so
runs of them can also go to several processes or machines (\code{parallel},
\code{future}); plovra brings no engine of its own. Data stored in parts, which may
overlap in time, is re-gridded by \code{\link{regridParts}} on any \code{future}
plan, each part where it is read: only its \code{\link{winningReadings}} come back.

Date-times are read from an \code{origin}: with a \code{POSIXct} or \code{Date}
\code{time} column, \code{origin} a start of that class and \code{step} a text such
as \code{"1 min"}, the grid starts at \code{origin} and the result's \code{time} is of
the column's class. Without an \code{origin}, date-times are read as the numbers they
hold, far out on a single-precision grid, with a warning.

The demos show each of these uses:
\itemize{
  \item \code{demo("typed", package = "plovra")}: \code{regrid()} on a sensor log with
    value columns of five types, its defaults, \code{late}, \code{na.rm} and
    \code{fill};
  \item \code{demo("regrid", package = "plovra")}: one series, read back as numbers;
  \item \code{demo("manyseries", package = "plovra")}: many series of one frame in one
    call, and the same work over a \code{parallel} PSOCK cluster;
  \item \code{demo("datetime", package = "plovra")}: date-time readings from an
    origin, POSIXct in, POSIXct out;
  \item \code{demo("partitions", package = "plovra")}: a week of sensor logs stored
    in Parquet parts that overlap in time, re-gridded by four \code{future} workers
    with \code{\link{regridParts}}.
}
}
\seealso{
\code{\link{regrid}} for typed columns, \code{\link{reallocateTime}} for the grid, the rule that picks a slot's value, the
\code{"NA"} text and the errors; \code{\link{regridParts}} for data stored in parts.
}
\keyword{package}
\examples{
obs <- data.frame(time = c(0.4, 1.25, 1.7, 3.5, 5.4), item2d = c(2, 4, 3, 5, 6))
reallocateTime(obs, endTime = 4.5, step = 1)
}
