# Makes one set of calls of regrid() and reallocateTime() with two installed builds of
# plovra, each in its own R process, and compares their outcomes with identical(): the
# value, or the error's class, message and call; the warnings' and messages' classes,
# texts and calls; and whether `obs` was left as it was.
#
#   Rscript tools/identical.R OLDLIB NEWLIB [N] [SEED]
#
# The calls (tools/identical-cases.R): N random frames (default 30000; about 2 minutes in
# all), the bench workloads at a hundredth of their rows, and bad arguments of every
# kind. Each process finds plovra in its library first, then the packages it uses in
# DEPS_LIB (default /work/main/.lib). Prints the first differing cases (MORE=20 for more)
# and a summary, and keeps the differing cases with both outcomes in an .rds file named
# there. Exit status 1 on any difference, 2 when a process fails.
# `--no-calls` leaves the calls of conditions out of the comparison.
#
#   Rscript tools/identical.R --run LIB CASES OUT   one build's outcomes (what each process runs)

scriptFile <- normalizePath(sub("^--file=", "", grep("^--file=", commandArgs(FALSE),
                                                     value = TRUE)[1L]))
depsLib <- Sys.getenv("DEPS_LIB", "/work/main/.lib")
# Without TZ, R asks timedatectl for the system's zone; both builds run in UTC.
Sys.setenv(TZ = "UTC")

## One build ----------------------------------------------------------------------------

asFrame <- function(columns) {
  rows <- if (length(columns)) length(columns[[1L]]) else 0L
  structure(columns, class = "data.frame", row.names = .set_row_names(rows))
}

# `obs` of the kind the case asks for, made by that kind's own package.
frameOfKind <- function(columns, shape) {
  frame <- asFrame(columns)
  switch(shape$kind,
         data.frame = frame,
         tibble = tibble::new_tibble(columns, nrow = nrow(frame)),
         data.table = data.table::as.data.table(frame),
         grouped_df = dplyr::grouped_df(tibble::new_tibble(columns, nrow = nrow(frame)), shape$by),
         tsibble = {
           keyed <- tsibble::build_tsibble(tibble::new_tibble(columns, nrow = nrow(frame)),
                                           key = !!shape$by, index = !!as.name(shape$time))
           if (is.null(shape$grouped)) keyed
           else dplyr::group_by(keyed, dplyr::across(dplyr::all_of(shape$grouped)))
         },
         xts = , zoo = {
           values <- as.matrix(asFrame(columns[setdiff(names(columns), shape$time)]))
           index <- columns[[shape$time]]
           if (shape$kind == "xts") xts::xts(values, order.by = index) else zoo::zoo(values, index)
         })
}

conditionRecord <- function(condition) {
  list(class = class(condition), message = conditionMessage(condition),
       call = conditionCall(condition))
}

# What a call gives: its value or its error, the warnings and messages it raised, and
# whether the frame it was handed is the same afterwards.
outcomeOf <- function(call, env) {
  signalled <- list()
  keep <- function(condition, restart) {
    signalled[[length(signalled) + 1L]] <<- conditionRecord(condition)
    invokeRestart(restart)
  }
  before <- if (!is.null(env$obs)) serialize(env$obs, NULL)
  began <- proc.time()[["elapsed"]]
  result <- withCallingHandlers(
    tryCatch(list(value = eval(call, env)), error = function(e) list(error = conditionRecord(e))),
    warning = function(w) keep(w, "muffleWarning"),
    message = function(m) keep(m, "muffleMessage"))
  result$seconds <- proc.time()[["elapsed"]] - began
  result$signalled <- signalled
  result$modified <- !is.null(before) && !identical(before, serialize(env$obs, NULL))
  result
}

# Each case's outcome with the build in `lib`, the index of the case under way written
# to OUT.progress, so that a crash can be placed.
runCases <- function(lib, casesFile, outFile) {
  .libPaths(c(lib, depsLib, .libPaths()))
  suppressPackageStartupMessages(library(plovra))
  options(xts_check_TZ = FALSE)
  found <- dirname(find.package("plovra"))
  if (normalizePath(found) != normalizePath(lib)) {
    stop(sprintf("plovra was found in %s, not in %s", found, lib))
  }
  cases <- readRDS(casesFile)
  progress <- file(paste0(outFile, ".progress"), "w")
  outcomes <- vector("list", length(cases))
  for (i in seq_along(cases)) {
    writeLines(as.character(i), progress)
    flush(progress)
    env <- new.env(parent = globalenv())
    data <- cases[[i]]$data
    if (!is.null(data$obs)) {
      data$obs <- tryCatch(suppressWarnings(frameOfKind(data$obs, cases[[i]]$kind)),
                           error = function(e) structure(list(), setup = conditionMessage(e)))
    }
    list2env(data, env)
    outcomes[[i]] <- if (!is.null(attr(data$obs, "setup"))) {
      list(setup = attr(data$obs, "setup"), seconds = 0)
    } else {
      outcomeOf(cases[[i]]$call, env)
    }
  }
  close(progress)
  built <- utils::packageDescription("plovra", lib.loc = lib)$Built
  saveRDS(list(outcomes = outcomes, library = found, built = built), outFile, compress = FALSE)
}

## Comparing ----------------------------------------------------------------------------

runBuild <- function(lib, casesFile, outFile) {
  libs <- paste(c(normalizePath(lib), depsLib), collapse = ":")
  status <- system2(file.path(R.home("bin"), "Rscript"),
                    c("--vanilla", shQuote(scriptFile), "--run", shQuote(normalizePath(lib)),
                      shQuote(casesFile), shQuote(outFile)),
                    env = paste0("R_LIBS=", libs))
  if (status != 0L) {
    progress <- paste0(outFile, ".progress")
    at <- if (file.exists(progress)) utils::tail(readLines(progress), 1L)
    cat(sprintf("The process with %s stopped (status %d) %s.\n", lib, status,
                if (length(at)) paste("at case", at) else "before the first case"))
    quit(status = 2L)
  }
  readRDS(outFile)
}

withoutCalls <- function(outcome) {
  if (!is.null(outcome$error)) outcome$error$call <- NULL
  outcome$signalled <- lapply(outcome$signalled, function(s) { s$call <- NULL; s })
  outcome
}

# Two outcomes as the comparison sees them: the time taken left out.
compared <- function(outcome, calls) {
  outcome$seconds <- NULL
  if (calls) outcome else withoutCalls(outcome)
}

showOutcome <- function(outcome) {
  lines <- if (!is.null(outcome$setup)) {
    paste("frame not made:", outcome$setup)
  } else if (!is.null(outcome$error)) {
    sprintf("error <%s>: %s%s", paste(outcome$error$class, collapse = "/"), outcome$error$message,
            showCall(outcome$error$call))
  } else {
    value <- outcome$value
    c(sprintf("value <%s>%s", paste(class(value), collapse = "/"),
              if (is.list(value)) sprintf(", %d rows, columns %s", NROW(value),
                                          paste(names(value), collapse = ", ")) else ""),
      utils::capture.output(utils::str(unclass(value), max.level = 1L, vec.len = 3L,
                                       give.attr = FALSE))[-1L])
  }
  for (s in outcome$signalled) {
    lines <- c(lines, sprintf("<%s> %s%s", paste(s$class, collapse = "/"), s$message,
                              showCall(s$call)))
  }
  if (isTRUE(outcome$modified)) lines <- c(lines, "obs was modified")
  lines
}

showCall <- function(call) {
  if (is.null(call)) "" else paste0(" [in ", substr(deparse1(call), 1L, 120L), "]")
}

showCase <- function(k, case, old, new, calls) {
  cat(sprintf("\n[%d] %s\n  %s\n", k, case$label, substr(deparse1(case$call), 1L, 400L)))
  obs <- case$data$obs
  if (!is.null(obs)) {
    cat(sprintf("  obs: %s of %d rows; %s\n", case$kind$kind, length(obs[[1L]]),
                paste(sprintf("%s <%s>", names(obs), vapply(obs, function(x) class(x)[1L], "")),
                      collapse = ", ")))
  }
  cat("  old:", showOutcome(old), sep = "\n    ")
  cat("  new:", showOutcome(new), sep = "\n    ")
  if (!is.null(old$value) && !is.null(new$value)) {
    cat("  all.equal:", utils::head(all.equal(old$value, new$value), 5L), sep = "\n    ")
  }
  if (!calls && identical(withoutCalls(old), withoutCalls(new))) cat("  (only the calls differ)\n")
}

summarise <- function(cases, old, new, same, onlyCalls) {
  groups <- vapply(cases, `[[`, "", "group")
  seconds <- function(outcomes) vapply(outcomes, function(o) o$seconds, 0)
  cat("\nSummary\n")
  cat(sprintf("  %-10s %6s %9s %7s %10s %10s\n", "group", "cases", "identical", "differ",
              "old secs", "new secs"))
  for (g in unique(groups)) {
    at <- groups == g
    cat(sprintf("  %-10s %6d %9d %7d %10.2f %10.2f\n", g, sum(at), sum(same[at]), sum(!same[at]),
                sum(seconds(old$outcomes)[at]), sum(seconds(new$outcomes)[at])))
  }
  outcomes <- old$outcomes
  kinds <- c(value = sum(vapply(outcomes, function(o) "value" %in% names(o), NA)),
             error = sum(vapply(outcomes, function(o) !is.null(o$error), NA)),
             `with a warning or message` = sum(lengths(lapply(outcomes, `[[`, "signalled")) > 0L),
             `frame not made` = sum(vapply(outcomes, function(o) !is.null(o$setup), NA)))
  cat(sprintf("  old outcomes: %s\n", paste(kinds, names(kinds), collapse = ", ")))
  if (any(onlyCalls)) cat(sprintf("  %d differ only in a condition's call\n", sum(onlyCalls)))
}

main <- function(args) {
  calls <- !"--no-calls" %in% args
  args <- setdiff(args, "--no-calls")
  if (length(args) < 2L) {
    cat("usage: Rscript tools/identical.R OLDLIB NEWLIB [N] [SEED] [--no-calls]\n")
    quit(status = 2L)
  }
  n <- if (length(args) >= 3L) as.integer(args[3L]) else 30000L
  seed <- if (length(args) >= 4L) as.integer(args[4L]) else 20270103L
  began <- proc.time()[["elapsed"]]
  .libPaths(c(depsLib, .libPaths()))
  sys.source(file.path(dirname(scriptFile), "identical-cases.R"), envir = environment())
  set.seed(seed)
  cases <- c(randomCases(n), benchCases(), errorCases())
  work <- tempfile("identical-")
  dir.create(work)
  casesFile <- file.path(work, "cases.rds")
  saveRDS(cases, casesFile, compress = FALSE)
  old <- runBuild(args[1L], casesFile, file.path(work, "old.rds"))
  new <- runBuild(args[2L], casesFile, file.path(work, "new.rds"))
  same <- mapply(function(a, b) identical(compared(a, calls), compared(b, calls)),
                 old$outcomes, new$outcomes)
  onlyCalls <- !same & mapply(function(a, b) identical(compared(a, FALSE), compared(b, FALSE)),
                              old$outcomes, new$outcomes)
  cat(sprintf("old: %s (built %s)\nnew: %s (built %s)\n%d cases, seed %d\n", old$library,
              old$built, new$library, new$built, length(cases), seed))
  differing <- which(!same)
  shown <- utils::head(differing, as.integer(Sys.getenv("MORE", "10")))
  for (k in shown) showCase(k, cases[[k]], old$outcomes[[k]], new$outcomes[[k]], calls)
  summarise(cases, old, new, same, onlyCalls)
  if (length(differing)) {
    kept <- tempfile("identical-differing-", tmpdir = Sys.getenv("TMPDIR", "/tmp"),
                     fileext = ".rds")
    saveRDS(list(cases = cases[differing], old = old$outcomes[differing],
                 new = new$outcomes[differing]), kept)
    cat(sprintf("  the %d differing cases, with both outcomes: readRDS(\"%s\")\n",
                length(differing), kept))
  }
  unlink(work, recursive = TRUE)
  cat(sprintf("  %.0f s in all\n", proc.time()[["elapsed"]] - began))
  quit(status = if (length(differing)) 1L else 0L)
}

args <- commandArgs(trailingOnly = TRUE)
if (length(args) && args[1L] == "--run") {
  runCases(args[2L], args[3L], args[4L])
} else {
  main(args)
}
