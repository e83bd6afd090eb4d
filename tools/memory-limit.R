# Calls whose grid or input cannot be allocated, in a process whose address space is
# limited (tools/memory-limit.sh runs this under ulimit -v). Each must end in an R error,
# again and again, without leaving memory behind; afterwards a call that fits must
# still work.
#   Rscript tools/memory-limit.R LIMIT_MB

library(plovra)
limit <- as.numeric(commandArgs(trailingOnly = TRUE)[1L]) * 2^20

small <- data.frame(time = c(0.5, 1.5), item2d = c("a", "b"))
expectedSmall <- reallocateTime(small, 2, 1)
# A grid of 2^20 slots and its columns take some 40 MB: it must fit after every case.
fits <- function() {
  got <- reallocateTime(data.frame(time = c(3, 2^20 - 1), item2d = c("p", "q")), 2^20, 1)
  nrow(got) == 2^20 + 1 && identical(reallocateTime(small, 2, 1), expectedSmall)
}

failures <- 0L
report <- function(...) {
  failures <<- failures + 1L
  message(...)
}

# Makes a failing call `times` times after a first one; every one must be an R error
# matching `pattern`, and R's own memory and the room for a further call must be as
# before. A failure that jumps over the routine leaves some cells behind each time.
exhaust <- function(label, call, pattern, times = 20L) {
  call <- substitute(call)
  env <- parent.frame()
  attempt <- function() tryCatch({
    eval(call, env)
    "no error"
  }, error = conditionMessage)
  messages <- attempt()
  gc()
  before <- gc()[, "used"]
  for (i in seq_len(times)) messages[i + 1L] <- attempt()
  grown <- gc()[, "used"] - before
  wrong <- !grepl(pattern, messages)
  if (any(wrong)) report(label, ": ", messages[wrong][1L])
  if (grown[["Ncells"]] > 100 || grown[["Vcells"]] > 1e5) {
    report(label, ": R's memory grew by ", grown[["Ncells"]], " cells and ",
           grown[["Vcells"]], " vector cells")
  }
  if (!tryCatch(fits(), error = function(e) FALSE)) report(label, ": a call that fits fails afterwards")
  cat(sprintf("%-44s %d errors: %s\n", label, sum(!wrong), messages[1L]))
}

if (!fits()) stop("the limit leaves no room for a grid of 2^20 slots")

cannotAllocate <- "cannot allocate|bad_alloc|Could not convert"

# The largest grid that ends: its columns and per-slot scratch do not fit.
exhaust("grid of 2^24 + 1 slots", reallocateTime(small, 2^24, 1), cannotAllocate)

# The same with the room taken up, so that the first vector of the grid already fails.
used <- as.numeric(sub("[^0-9]*([0-9]+).*", "\\1",
                       grep("^VmSize", readLines("/proc/self/status"), value = TRUE))) * 1024
ballast <- raw(max(0, limit - used - 64 * 2^20))
exhaust("grid of 2^24 + 1 slots, less room", reallocateTime(small, 2^24, 1), cannotAllocate)
rm(ballast)

# A compact integer sequence as time: its double conversion is compact as well and
# only reading it in place asks for the 8 GB. Each call has a frame of its own, with 8 MB
# of meta: a failure that jumps over the routine leaves the frame held, every time.
compactTime <- function() {
  structure(list(time = seq_len(1e9), item2d = "a", meta = numeric(1e6)), class = "data.frame",
            row.names = c(NA, -1L))
}
exhaust("compact time of 1e9 rows", reallocateTime(compactTime(), 10, 1), cannotAllocate)

# A compact integer value column is read at the winning rows only, element by element:
# under the limit its 4 GB are never asked for, call after call.
bigValues <- structure(list(time = c(1, 2, 3), item2d = seq_len(1e9)), class = "data.frame",
                       row.names = c(NA, -3L))
compactTexts <- vapply(1:5, function(i) {
  tryCatch(paste(reallocateTime(bigValues, 3, 1)$val, collapse = " "), error = conditionMessage)
}, "")
if (!all(compactTexts == "NA 1 2 3")) report("compact item2d of 1e9 values: ", compactTexts[1L])
cat(sprintf("%-44s read in place: %s\n", "compact item2d of 1e9 values", compactTexts[1L]))

# A deferred string column: reading one element makes room for all 1e8.
deferredTexts <- structure(list(time = c(1, 2, 3), item2d = as.character(seq_len(1e8))),
                           class = "data.frame", row.names = c(NA, -3L))
exhaust("deferred texts of 1e8 values", reallocateTime(deferredTexts, 2^22, 1), cannotAllocate)

# A list that as.data.frame cannot turn into a frame within the limit.
recycled <- list(time = seq_len(1e8), item2d = "a")
exhaust("list recycled to 1e8 rows", reallocateTime(recycled, 10, 1), cannotAllocate)

if (!fits()) report("a call that fits fails at the end")
cat(sprintf("memory limit: %d failures\n", failures))
if (failures > 0L) quit(status = 1L)
