# One call of reallocateTime() interrupted by SIGINT, for tools/interrupt.sh. The call
# must stop soon after the signal (within a second unless the case says otherwise), the
# interrupt must reach R as an interrupt, and R must go on working: a further call gives
# its usual result.
#   Rscript tools/interrupt.R CASE
# The script sends itself the signal some way into the call. With SIGNAL_AT set (in
# seconds since the epoch) it sends none and expects one from outside at that time.

library(plovra)

case <- commandArgs(trailingOnly = TRUE)[1L]
if (is.na(case)) case <- ""

slowly <- function(x) {
  Sys.sleep(60)
  x
}
as.character.slowText <- function(x, ...) slowly(as.character(unclass(x)))
as.data.frame.slowFrame <- function(x, ...) slowly(data.frame(time = 1, item2d = "a"))
as.list.slowList <- function(x, ...) slowly(list(time = 1, item2d = "a"))
# A failing as.character method whose condition gives its message at once to stop(),
# which reads it first, and slowly to the routine, which reads it next.
as.character.failingText <- function(x, ...) {
  stop(structure(class = c("slowError", "error", "condition"),
                 list(message = "no text", call = NULL, read = list2env(list(times = 0)))))
}
registerS3method("conditionMessage", "slowError", function(c) {
  c$read$times <- c$read$times + 1
  if (c$read$times > 1) slowly("no text") else "no text"
})

empty <- data.frame(time = numeric(), item2d = character())
# Inputs, the call and the delay of the signal into it, per case. The native cases are
# the longest loops the routine runs: the largest grids that still end, 1e8 rows over
# the largest grid of 2^24 + 1 slots, and texts made for each of 2^24 winners. The call
# must stop within `bound` seconds of the signal, 1 unless given; with `share`, also
# within that share of what the call, first run without a signal, had left to do then.
setup <- switch(case,
  "as.character" = list(obs = structure(list(time = c(1, 2), item2d = structure(1:2, class = "slowText")),
                                        class = "data.frame", row.names = c(NA, -2L)),
                        endTime = 3, step = 1, delay = 0.5),
  "as.data.frame" = list(obs = structure(list(time = 1, item2d = "a"), class = "slowFrame"),
                         endTime = 3, step = 1, delay = 0.5),
  "as.list" = list(obs = structure(1, class = "slowList"), endTime = 3, step = 1, delay = 0.5),
  "condition message" = list(obs = structure(list(time = c(1, 2),
                                                  item2d = structure(1:2, class = "failingText")),
                                             class = "data.frame", row.names = c(NA, -2L)),
                             endTime = 3, step = 1, delay = 0.5),
  "grid 2^24" = list(obs = empty, endTime = 2^24, step = 1, delay = 0.1),
  "grid 1e-3" = list(obs = empty, endTime = 32768, step = 1e-3, delay = 0.2),
  # The rows in random order take the call some 4 to 10 s, with a look for the interrupt
  # every 0.2 to 0.5 s: the bound leaves room for a busy machine, and the share catches
  # a pass that looks only at its end on a fast one, where it would end within the bound.
  "1e8 rows" = list(obs = data.frame(time = stats::runif(1e8, 0, 2^24),
                                     item2d = rep_len(letters, 1e8)),
                    endTime = 2^24, step = 1, delay = 1.5, bound = 3, share = 0.5),
  # The loop over the texts looks for the interrupt every 65536 slots, but by then R
  # holds some 17 million fresh strings, and the collection its interrupt handling
  # starts takes up to a second of its own.
  "2^24 texts" = list(obs = data.frame(time = as.double(seq_len(2^24) - 1), item2d = seq_len(2^24)),
                      endTime = 2^24, step = 1, delay = 2, bound = 2),
  stop("unknown case: ", case))

`%||%` <- function(a, b) if (is.null(a)) b else a

small <- data.frame(time = c(0.5, 1.5), item2d = c("a", "b"))
expected <- data.frame(time = c(0, 1, 2), val = c("a", "b", "NA"))

whole <- if (!is.null(setup$share)) {
  system.time(reallocateTime(setup$obs, setup$endTime, setup$step))[["elapsed"]]
}

stamp <- tempfile("signal")
outside <- Sys.getenv("SIGNAL_AT")
started <- as.numeric(Sys.time())
if (!nzchar(outside)) {
  # The whole command goes to the background: R ignores SIGINT while system() waits.
  signaller <- sprintf("sleep %s; date +%%s.%%N > %s; kill -INT %d", setup$delay, stamp, Sys.getpid())
  system(sprintf("(%s) &", signaller))
}
outcome <- tryCatch({
  reallocateTime(setup$obs, setup$endTime, setup$step)
  "the call ended before the signal"
}, interrupt = function(i) "interrupted", error = function(e) conditionMessage(e))
stopped <- as.numeric(Sys.time())

signalled <- if (nzchar(outside)) as.numeric(outside) else {
  while (!file.exists(stamp) || !length(readLines(stamp, warn = FALSE))) Sys.sleep(0.01)
  as.numeric(readLines(stamp))
}
latency <- stopped - signalled
bound <- setup$bound %||% 1
if (!is.null(whole)) bound <- min(bound, setup$share * (whole - (signalled - started)))
further <- tryCatch(identical(reallocateTime(small, 2, 1), expected), error = function(e) FALSE)
ok <- outcome == "interrupted" && latency <= bound && further
cat(sprintf(paste("interrupt %-17s signal %5.2f s into the call, stopped %.3f s after it",
                  "(at most %.2f); %s; further call %s\n"),
            case, signalled - started, latency, bound, outcome, if (further) "ok" else "FAILED"))
if (!ok) quit(status = 1L)
