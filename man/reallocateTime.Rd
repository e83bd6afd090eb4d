\name{reallocateTime}
\alias{reallocateTime}
\title{Re-grid a long-format time series onto a regular single-precision grid}
\description{
Places the observations of one series onto a regular grid of time slots. Each slot
keeps the value (and meta text) of the last observation that falls into it; a slot
that no observation reaches holds the text \code{"NA"}.
}
\usage{
reallocateTime(obs, endTime, step)
}
\arguments{
\item{obs}{A data frame with a numeric column \code{time}, a value column
  \code{item2d} of any atomic type, and optionally a column \code{meta}. Other
  columns are ignored. An object that is not a data frame is turned into one with
  \code{as.list()} and \code{as.data.frame()}.}
\item{endTime}{A single number: the grid goes on while its next start does not pass
  \code{endTime}. Negative or missing gives an empty grid.}
\item{step}{A single number: the distance between slot starts.}
}
\value{
A new data frame with one row per slot and the columns \code{time} (double: the
slot starts), \code{val} (character) and, when \code{obs} has a \code{meta} column,
\code{meta} (character).
}
\details{
\code{endTime} and \code{step} are rounded to single precision. Slot starts begin at 0;
each next start is the previous one plus \code{step}, rounded to single precision, and a
further slot is made while the exact sum does not exceed \code{endTime}. So a step of
0.1 gives the starts 0, 0.100000001490116, 0.200000002980232, \ldots (the single
nearest to 0.1 is slightly above it), and \code{endTime = 2, step = 0.1} gives 20
slots, not 21: the 21st sum is 2.0000003, past 2.

A time falls into the slot whose start is the largest one not above it, compared in
double precision. Times later than \code{endTime} fall into the last slot. Negative and
missing times, and times of 1e37 and above, are ignored. Within a slot the observation
with the largest time wins; among equal times, the first row.

Values are returned as text: a character column as it is (the same strings, with their
encoding), other columns through \code{as.character()}. Empty slots and missing values
both hold the text \code{"NA"}, which is not a missing value.

A grid that would never end (a \code{step} of 0 or less, an infinite \code{endTime}, or a
step too small to move the start any further in single precision) is an error.
}
\examples{
obs <- data.frame(
  time   = c(1.2, 0.1, 1.4, -0.5, NA, 7),
  item2d = c("b", "a", "c", "p", "r", "d")
)
reallocateTime(obs, endTime = 2, step = 0.5)

# The starts of a 0.1 grid are single-precision numbers
print(reallocateTime(obs, endTime = 0.3, step = 0.1)$time, digits = 17)
}
