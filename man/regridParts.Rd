\name{regridParts}
\alias{regridParts}
\title{Re-grid readings stored in parts, each part where it is read, on any future plan}
\description{
Re-grids data stored in parts (a file per day, per device batch or per arrival hour)
as one \code{\link{regrid}} call on all their rows would, without loading them into
one process. Each part goes to a worker of the \code{future} plan in effect, which
reads it, takes its \code{\link{winningReadings}} on the grid, and sends back only
those (and its counts, when \code{count} is asked for); this session binds them in the
parts' order and re-grids their union, \code{fill} and the rest applied once, at the
end. Parts may overlap in time: readings of one slot in several parts.
}
\usage{
regridParts(parts, step, ..., read = NULL)
}
\arguments{
\item{parts}{A list of parts: frames of one kind (data frames, tibbles, data.tables,
  grouped frames, tsibbles, xts or zoo series), or, with \code{read}, what \code{read}
  reads each from, such as file names (a character vector will do).}
\item{step}{The distance between slot starts, as in \code{\link{regrid}}.}
\item{...}{\code{\link{regrid}}'s other arguments, by name: \code{endTime} and
  \code{origin}, which must be given, \code{by}, \code{time}, \code{values},
  \code{na.rm}, \code{late}, \code{fill}, \code{maxgap}, \code{stamp} and
  \code{count}.}
\item{read}{\code{NULL}, for parts that are frames, or the function that reads one
  part, called on the worker with the element of \code{parts}: \code{readRDS},
  \code{nanoparquet::read_parquet}, or a function of your own.}
}
\details{
The parts are mapped with \code{future.apply::future_lapply()}, one future to each of
the plan's n workers with every n-th part (parts in time order take the longer the
later they end), on whatever plan is set:
\code{future::plan(future::multisession, workers = 4)} for sessions on this machine,
\code{plan(cluster, workers = c("host1", "host2"))} for other machines, or a scheduler
through future.batchtools; without a plan the parts are read one after the other in
this session. A frame part is sent to its worker; a part that \code{read} reads is
sent as its name, and only the worker reads it. \code{read} goes to the workers as
well: a package's function, or a function whose variables future finds and sends
along with it.

Every part is read on the same grid, so the grid must not depend on a part's readings:
\code{origin}, \code{endTime} and \code{step} fix it (a calendar step too); a missing
one is an error that says so. The result is \code{regrid()} of all the parts' rows
bound in the parts' order: a slot keeps the latest reading, and among equal times the
first row, that is, the earlier part's. \code{count}, the number of readings of each
slot, is counted in each part where it is read and added up, as the winning readings
alone cannot give it (see \code{\link{winningReadings}}). This session holds no more
than the winning readings: at most one row per slot of each series of each part (one
per value column with \code{na.rm = TRUE}), and the result.

The parts' winning readings are bound as their kind binds: a tibble, grouped frame or
tsibble through \code{dplyr::bind_rows()}, a zoo by its index, any other kind through
its \code{rbind()} (an xts by its index, equal times in the parts' order). A part that
fails reading or re-gridding stops the call with its error, its message led by the
part's number (and its name, for a part given by name).

Parquet files keep their columns' types and a time zone with their date-times:
\code{read = nanoparquet::read_parquet} gives them back as stored (its date-times in
UTC), and so does \code{read = function(file) as.data.frame(arrow::read_parquet(file))}
where arrow is installed.

Progress is reported through progressr, one step a part, and shown only where you ask
for it, as progressr does: \code{progressr::handlers(global = TRUE)} once, or the call
inside \code{progressr::with_progress()}, with the handler of your choice.

\subsection{Libraries of the workers}{
  Every worker needs plovra (and the packages \code{read} uses) in a library it
  loads: a worker without it fails with \sQuote{there is no package called
  \sQuote{plovra}}. A \code{multisession} worker is given this session's
  \code{.libPaths()}, so a plovra installed in a library of your own is found once that
  library is on the path here: \code{.libPaths(c("/path/to/plovra/.lib",
  .libPaths()))}. Workers on other hosts need plovra installed there, or on storage
  they share, named with future's \code{rscript_libs}:
  \code{plan(cluster, workers = c("host1", "host2"), rscript_libs = c("/shared/R/library", "*"), gc = FALSE)}.
  \code{gc = FALSE}, as \code{multisession} has it, spares the time future's
  collection of a worker's garbage after each future takes here: it sends the worker a
  function made beside the value just received, value and all.
}

The routine keeps the random number state as Rcpp routines do, which seeds a session
that had none; no random number is drawn, and future's check for them is off.
}
\value{
The result of \code{\link{regrid}} on all the parts' rows, bound in the parts' order:
the kind of frame the parts are, its columns in their own types and classes.
}
\seealso{\code{\link{winningReadings}}, the step each worker takes;
\code{\link{regrid}}; \code{demo("partitions", package = "plovra")}, a week of logs in
overlapping Parquet or RDS parts.}
\examples{
start <- as.POSIXct("2026-03-02 08:00:00", tz = "UTC")
early <- data.frame(sensor = c("a", "b", "a"), time = start + c(20, 45, 70),
                    temp = c(20.5, 18.1, 20.9))
# Late arrivals, some of them for the same minutes as the early batch.
late <- data.frame(sensor = c("a", "b", "b"), time = start + c(50, 30, 110),
                   temp = c(21.0, 18.4, 18.2))
if (requireNamespace("future.apply", quietly = TRUE) &&
    requireNamespace("progressr", quietly = TRUE)) {
  # future::plan(future::multisession, workers = 2) would read the parts on 2 workers.
  print(regridParts(list(early, late), "1 min", endTime = start + 120, by = "sensor",
                    origin = start, count = "readings"))
  # Parts in files, each read by the worker it goes to.
  files <- c(tempfile(fileext = ".rds"), tempfile(fileext = ".rds"))
  saveRDS(early, files[1])
  saveRDS(late, files[2])
  print(regridParts(files, "1 min", endTime = start + 120, by = "sensor", origin = start,
                    fill = "last", read = readRDS))
  unlink(files)
}
}
