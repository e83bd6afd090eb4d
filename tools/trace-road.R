# The road a call takes through R/: every function of the plovra namespace traced, and
# for each of two calls on a frame of three series with a Europe/Berlin POSIXct column,
# the functions it runs through, how often consecutive calls are in different files, and
# the file entered the most separate times.
#
#   Rscript tools/trace-road.R LIB [--sequence]
#   Rscript tools/trace-road.R SOURCE_DIR [--sequence]
#
# A function's file is read from its srcref, which an installed package keeps only when
# it was installed with its sources: R CMD INSTALL --with-keep.source -l SCRATCH_LIB .
# Given a package's source directory (one with a DESCRIPTION), the script installs it
# that way into a temporary library itself. The packages plovra uses are found in
# DEPS_LIB (default /work/main/.lib). --sequence prints each call's road, a line a
# stretch in one file.

depsLib <- Sys.getenv("DEPS_LIB", "/work/main/.lib")
Sys.setenv(TZ = "UTC")

# A library holding plovra with its sources kept: `path` itself, or a temporary one
# that the package source at `path` is installed into.
libraryOf <- function(path) {
  if (!file.exists(file.path(path, "DESCRIPTION"))) return(normalizePath(path))
  lib <- tempfile("trace-road-lib-")
  dir.create(lib)
  log <- file.path(lib, "install.log")
  status <- system2(file.path(R.home("bin"), "R"),
                    c("CMD", "INSTALL", "--with-keep.source", "--no-multiarch", "-l",
                      shQuote(lib), shQuote(normalizePath(path))),
                    stdout = log, stderr = log, env = paste0("R_LIBS=", depsLib))
  if (status != 0L) {
    writeLines(readLines(log))
    stop("installing ", path, " failed")
  }
  lib
}

# The file of each function of the namespace, from its srcref.
functionFiles <- function(ns) {
  names <- Filter(function(name) is.function(get(name, ns)), ls(ns, all.names = TRUE))
  files <- vapply(names, function(name) {
    file <- utils::getSrcFilename(get(name, ns))
    if (length(file)) basename(file) else ""
  }, "")
  if (!length(files) || !all(nzchar(files))) {
    cat("plovra's functions carry no srcref: install it with
",
        "  R CMD INSTALL --with-keep.source -l SCRATCH_LIB SOURCE_DIR
",
        "or give this script the source directory.
", sep = "")
    quit(status = 2L)
  }
  files
}

# Every function traced, `expr` evaluated once, the names of the functions it entered in
# order.
road <- function(expr, ns, names) {
  entered <- character()
  record <- function(name) entered[[length(entered) + 1L]] <<- name
  for (name in names) {
    suppressMessages(trace(name, tracer = as.call(list(record, name)), where = ns, print = FALSE))
  }
  on.exit(for (name in names) suppressMessages(untrace(name, where = ns)))
  eval(expr, parent.frame())
  entered
}

# Stretches of consecutive calls in one file.
stretches <- function(files) {
  runs <- rle(unname(files))
  list(files = runs$values, lengths = runs$lengths)
}

describeRoad <- function(label, entered, files, sequence) {
  where <- files[entered]
  runs <- stretches(where)
  entries <- sort(table(runs$files), decreasing = TRUE)
  cat(sprintf("\n%s\n", label))
  cat(sprintf("  %d distinct functions (%d calls), %d switches between files\n",
              length(unique(entered)), length(entered), length(runs$files) - 1L))
  cat(sprintf("  most separate entries of one file: %s, %d\n", names(entries)[1L], entries[[1L]]))
  cat(sprintf("  entries per file: %s\n",
              paste(sprintf("%s %d", names(entries), entries), collapse = ", ")))
  if (sequence) {
    at <- cumsum(c(1L, runs$lengths))
    for (k in seq_along(runs$files)) {
      inRun <- entered[at[k]:(at[k + 1L] - 1L)]
      cat(sprintf("    %-16s %s\n", runs$files[k], paste(unique(inRun), collapse = " ")))
    }
  }
}

main <- function(args) {
  sequence <- "--sequence" %in% args
  args <- setdiff(args, "--sequence")
  if (length(args) != 1L) {
    cat("usage: Rscript tools/trace-road.R LIB|SOURCE_DIR [--sequence]\n")
    quit(status = 2L)
  }
  lib <- libraryOf(args[1L])
  .libPaths(c(lib, depsLib, .libPaths()))
  suppressPackageStartupMessages(library(plovra))
  ns <- asNamespace("plovra")
  files <- functionFiles(ns)
  cat(sprintf("plovra from %s: %d functions in %d files\n", dirname(find.package("plovra")),
              length(files), length(unique(files))))

  set.seed(27)
  o <- as.POSIXct("2026-03-28", tz = "Europe/Berlin")
  endTime <- o + 3 * 86400
  df <- data.frame(id = rep(c("a", "b", "c"), each = 24),
                   ts = o + stats::runif(72, 0, 3 * 86400),
                   v = round(stats::rnorm(72, 20, 5), 2))
  calls <- list(
    quote(regrid(df, "1 day", by = "id", time = "ts", fill = "last")),
    quote(reallocateTime(df, endTime, "1 hour", by = "id", time = "ts", value = "v",
                         origin = o)))
  for (call in calls) {
    # Once untraced first, so that what runs only on a first call does not count.
    eval(call)
    describeRoad(deparse1(call), road(call, ns, names(files)), files, sequence)
  }
}

main(commandArgs(trailingOnly = TRUE))
