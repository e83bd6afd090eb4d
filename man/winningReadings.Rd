\name{winningReadings}
\alias{winningReadings}
\title{The readings that show in the slots of a fixed grid}
\description{
Gives the rows of \code{obs} that \code{\link{regrid}} shows in some slot of a fixed
grid: the winner of each slot of each series, and with \code{na.rm = TRUE} each value
column's own winner too. They are whole rows, every column of \code{obs}, in row order,
taken through the frame's own \code{[}. This is the reduce step of data stored in
parts: \code{regrid()} of the winning readings of every part, bound in the parts'
order, is the \code{regrid()} of all the rows at once. \code{\link{regridParts}} does
that over any \code{future} plan.
}
\usage{
winningReadings(obs, step, endTime, by = NULL, time = "time", values = NULL, origin,
                na.rm = FALSE, late = c("drop", "last"))
}
\arguments{
\item{obs}{The readings of one part, as in \code{\link{regrid}}: a data frame (a tibble,
  a data.table, a dplyr grouped frame or a tsibble), or an xts or zoo series.}
\item{step}{The distance between slot starts, as in \code{\link{regrid}}: a number, a
  \code{difftime}, or a text such as \code{"5 min"} or \code{"1 month"}.}
\item{endTime}{The grid's end, as in \code{\link{regrid}}: it must be given.}
\item{by}{\code{NULL} (one series), or the names of the columns that identify a series.}
\item{time}{The name of the time column.}
\item{values}{\code{NULL} (every column but \code{time} and \code{by}), or the names of
  the value columns whose winners \code{na.rm = TRUE} looks for.}
\item{origin}{The start of the grid, as in \code{\link{regrid}}: it must be given.}
\item{na.rm}{\code{FALSE}: the reading each slot shows. \code{TRUE}: also, for each
  value column, the last reading of the slot whose value is not missing.}
\item{late}{\code{"drop"} or \code{"last"}, as in \code{\link{regrid}}.}
}
\details{
Each part is read on its own, so the grid must not depend on a part's readings:
\code{origin}, \code{endTime} and \code{step} fix it (a calendar step too), and a
missing \code{origin} or \code{endTime} is an error that says so. Give the same
\code{step}, \code{endTime}, \code{by}, \code{time}, \code{values}, \code{origin},
\code{na.rm} and \code{late} to every part and to the \code{regrid()} of their union;
\code{fill}, \code{maxgap} and \code{stamp} are the union's alone, applied once.
A calendar step, or a text \code{endTime}, is laid out in the zone of the time
column: give every part's date-times one zone, as the union has the first part's
(\code{\link{regridParts}} refuses parts read on another grid).

A slot keeps the latest reading, the first row among equal times; so among the parts'
readings, bound in the parts' order, a tie goes to the earlier part, as to the earlier
row. A series none of whose readings lands on the grid (all before \code{origin},
missing, or dropped as late) keeps its first row, so that the union still has that
series, its slots empty; such a row shows in no slot. So does the first row of a series
whose id is \code{NA} or \code{NaN} in a column of doubles: \code{order()} finds the
two equal, and their series come in the order of the rows they start at.

What the union cannot give is \code{regrid()}'s \code{count}, the number of readings
that fell into a slot: the other readings of the slot are not among the winning ones.
\code{\link{regridParts}} counts each part's readings where the part is read and adds
them up.
}
\value{
The rows of \code{obs} that show in some slot, as \code{obs[rows, , drop = FALSE]}: the
kind of frame \code{obs} is, with every column and its class, in row order (a
data.table ready for \code{:=}). \code{obs} is not modified.
}
\seealso{\code{\link{regridParts}}, which maps this over parts; \code{\link{regrid}}.}
\examples{
start <- as.POSIXct("2026-03-02 08:00:00", tz = "UTC")
day1 <- data.frame(sensor = c("a", "b", "a"), time = start + c(20, 45, 70),
                   temp = c(20.5, 18.1, 20.9))
day2 <- data.frame(sensor = c("a", "b", "b"), time = start + c(50, 30, 110),
                   temp = c(21.0, 18.4, 18.2))
shown <- lapply(list(day1, day2), winningReadings, step = "1 min",
                endTime = start + 60, by = "sensor", origin = start)
shown
identical(regrid(do.call(rbind, shown), "1 min", start + 60, by = "sensor", origin = start),
          regrid(rbind(day1, day2), "1 min", start + 60, by = "sensor", origin = start))
}
