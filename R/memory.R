# The result of many series is made whole before any series is re-gridded: one too large
# for memory fails at once, not after the work.

# Rows and bytes of a result of `count` series: its columns, and the routine's texts or
# winning rows.
gridSize <- function(plan, count, slots) {
  if (!isTRUE(plan$typed)) {
    return(resultSize(count, slots, plan$ids, perRow = 16 + 8 * !is.null(plan$texts$meta)))
  }
  resultSize(count, slots, c(plan$ids, plan$values, list(time = numeric())),
             perRow = 4 * if (plan$naRm) length(plan$values) else 1)
}

# Rows and bytes of a result of `count` series of `slots` slots each, with one element of
# each of `columns` per row and `perRow` bytes more.
resultSize <- function(count, slots, columns, perRow = 0) {
  perRow <- perRow + sum(vapply(columns, bytesPerElement, 0))
  cells <- as.double(count) * slots
  list(count = count, slots = slots, cells = cells, bytes = cells * perRow)
}

# Where the system lets an allocation through that its memory cannot back, the size is
# first held against all the memory there is.
checkResultFits <- function(size, call) {
  if (size$cells > .Machine$integer.max) {
    refuseTooLarge(size, sprintf("more than the %s rows a data frame can hold",
                                 thousands(.Machine$integer.max)), call)
  }
  if (size$bytes > 2^30) {
    memory <- memoryBound()
    if (size$bytes > memory) {
      refuseTooLarge(size, sprintf("more than the %s of memory this machine and its limits allow",
                                   sizeText(memory)), call)
    }
  }
}

refuseTooLarge <- function(size, why, call) {
  stopFor(call, "The result would have %s series x %s slots = %s rows, about %s: %s.",
          thousands(size$count), thousands(size$slots), thousands(size$cells),
          sizeText(size$bytes), why)
}

# The most memory this process can have on Linux: the machine's memory and swap, or its
# control group's limit where that is lower; Inf where neither can be read.
memoryBound <- function() {
  bound <- Inf
  if (file.exists("/proc/meminfo")) {
    info <- grep("^(MemTotal|SwapTotal):", readLines("/proc/meminfo"), value = TRUE)
    kb <- suppressWarnings(as.double(sub("^[A-Za-z]+:\\s*([0-9]+) kB$", "\\1", info)))
    if (length(kb) == 2L && !anyNA(kb)) bound <- sum(kb) * 1024
  }
  for (file in c("/sys/fs/cgroup/memory.max", "/sys/fs/cgroup/memory/memory.limit_in_bytes")) {
    if (file.exists(file)) {
      limit <- suppressWarnings(as.double(readLines(file, n = 1L)))
      if (isTRUE(limit < bound)) bound <- limit
    }
  }
  bound
}

bytesPerElement <- function(column) {
  switch(typeof(column), raw = 1, logical = , integer = 4, complex = 16, 8)
}

thousands <- function(x) format(x, big.mark = ",", scientific = FALSE, trim = TRUE)

sizeText <- function(bytes) {
  units <- c("bytes", "kB", "MB", "GB", "TB", "PB")
  power <- max(0, min(length(units) - 1, floor(log(max(bytes, 1), 1024))))
  sprintf(if (power == 0) "%.0f %s" else "%.1f %s", bytes / 1024^power, units[power + 1])
}
