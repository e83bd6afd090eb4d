\name{plovra-package}
\alias{plovra-package}
\alias{plovra}
\docType{package}
\title{plovra: re-grid long-format time series onto a single-precision grid}
\description{
plovra re-samples an irregular time series onto a regular grid of time slots with one
function, \code{\link{reallocateTime}}. The series is a long-format data frame with a
numeric \code{time} column, a value column \code{item2d} and, optionally, a
\code{meta} column. The grid starts at 0 and advances by \code{step} in single
precision until \code{endTime}; each slot keeps the value of the last observation
that falls into it, observations later than \code{endTime} land in the last slot, and
an empty slot holds the text \code{"NA"}. The result is a new data frame with the
columns \code{time}, \code{val} and, when the input had one, \code{meta}.
}
\details{
The work is done in compiled code, in one pass over the rows in their given order and
with scratch memory for the grid alone. The function keeps no state
between calls and re-grids one series at a time: for many series, split the frame by
series and map \code{reallocateTime} over the pieces, with \code{lapply} or with any
engine that spreads work over cores or machines (\code{parallel}, \code{future},
Spark through \code{sparklyr::spark_apply}). plovra brings no engine of its own.

Times are seconds (or any unit) from an origin of your choosing. Date-times counted
from 1970 are too large for a single-precision grid; subtract a start time first.

The demos show each of these uses:
\itemize{
  \item \code{demo("regrid", package = "plovra")}: one series, read back as numbers;
  \item \code{demo("manyseries", package = "plovra")}: many series in one frame, in
    turn and with \code{parallel::mclapply};
  \item \code{demo("datetime", package = "plovra")}: date-time input, and why epoch
    seconds do not work.
}
}
\seealso{
\code{\link{reallocateTime}} for the grid, the rule that picks a slot's value, the
\code{"NA"} text and the errors.
}
\keyword{package}
\examples{
obs <- data.frame(time = c(0.4, 1.25, 1.7, 3.5, 5.4), item2d = c(2, 4, 3, 5, 6))
reallocateTime(obs, endTime = 4.5, step = 1)
}
