# Mutation run: small faults put into the package's C++ sources one at a time, each
# built into its own library and run against the whole test suite. A mutant is killed
# when the suite fails or runs out of time (a hang), stillborn when it does not build,
# and survives when every test passes. Survivors are faults the tests do not see; some
# are equivalent (no observable change) and need a look by hand.
#
# The faults, found in every C or C++ file under src/: a comparison, arithmetic, logical
# or shift operator swapped for its neighbour; an integer constant or a true/false moved
# by one; the condition of an if or while negated; a statement deleted. The core logic
# comes first: faults on lines of tables of numbers, of messages and of hints to the
# compiler are drawn only once all others are taken. Kinds are drawn in turn, so a small
# run still has some of each.
#
#   Rscript tools/mutate.R [mutants [seed [jobs [pattern]]]]
#
# `pattern` is a regular expression on a mutant's description ("file:line kind: text"):
# only mutants that match are drawn, to check by hand that a test kills one fault.

args <- commandArgs(TRUE)
count <- if (length(args) >= 1) as.integer(args[1]) else 20L
seed <- if (length(args) >= 2) as.integer(args[2]) else 1L
jobs <- if (length(args) >= 3) as.integer(args[3]) else 6L
pattern <- if (length(args) >= 4 && nzchar(args[4])) args[4] else NULL
root <- normalizePath(".")
R <- file.path(R.home("bin"), "R")
Rscript <- file.path(R.home("bin"), "Rscript")

# A line with its string and character literals and comments blanked out, so that the
# faults land on code only. Block comments may span lines: `inComment` carries over.
maskLines <- function(lines) {
  inComment <- FALSE
  vapply(lines, function(line) {
    chars <- strsplit(line, "")[[1]]
    out <- chars
    i <- 1L
    n <- length(chars)
    while (i <= n) {
      c <- chars[i]
      nxt <- if (i < n) chars[i + 1L] else ""
      if (inComment) {
        out[i] <- " "
        if (c == "*" && nxt == "/") {
          out[i + 1L] <- " "
          i <- i + 1L
          inComment <<- FALSE
        }
      } else if (c == "/" && nxt == "/") {
        out[i:n] <- " "
        break
      } else if (c == "/" && nxt == "*") {
        out[i:(i + 1L)] <- " "
        i <- i + 1L
        inComment <<- TRUE
      } else if (c == "\"" || c == "'") {
        j <- i + 1L
        while (j <= n && chars[j] != c) j <- j + if (chars[j] == "\\") 2L else 1L
        out[i:min(j, n)] <- " "
        i <- j
      }
      i <- i + 1L
    }
    paste(out, collapse = "")
  }, character(1), USE.NAMES = FALSE)
}

swaps <- list(
  " < " = c(" <= ", " > "), " <= " = c(" < ", " > "), " > " = c(" >= ", " < "),
  " >= " = c(" > ", " < "), " == " = " != ", " != " = " == ",
  " + " = " - ", " - " = " + ", " * " = " / ", " / " = " * ", " % " = " / ",
  " && " = " || ", " || " = " && ", " >> " = " << ", " << " = " >> ",
  " & " = " | ", " | " = " & ", " += " = " -= ", " -= " = " += ", "++" = "--", "--" = "++")

# Integer constant moved by one: the last digit for long ones, so that no precision is lost.
moved <- function(token, by) {
  body <- sub("[uUlL]+$", "", token)
  suffix <- substring(token, nchar(body) + 1L)
  if (grepl("^0[xX]", body)) {
    last <- strtoi(substring(body, nchar(body)), 16L)
    digit <- sprintf("%x", (last + by) %% 16L)
    return(paste0(substring(body, 1L, nchar(body) - 1L), digit, suffix))
  }
  if (nchar(body) > 9) {
    last <- as.integer(substring(body, nchar(body)))
    return(paste0(substring(body, 1L, nchar(body) - 1L), (last + by) %% 10L, suffix))
  }
  value <- as.numeric(body) + by
  if (value < 0) return(NULL)
  paste0(format(value, scientific = FALSE), suffix)
}

# The matching closing parenthesis of the one at `open`, on the same line; NA if none.
closing <- function(masked, open) {
  chars <- strsplit(masked, "")[[1]]
  depth <- 0L
  for (k in seq(open, length(chars))) {
    if (chars[k] == "(") depth <- depth + 1L
    if (chars[k] == ")") {
      depth <- depth - 1L
      if (depth == 0L) return(k)
    }
  }
  NA_integer_
}

substituteAt <- function(line, at, length, text) {
  paste0(substring(line, 1L, at - 1L), text, substring(line, at + length))
}

# Lines where a fault matters least: tables of numbers, messages, compiler and
# processor hints.
isOuterLine <- function(line, masked) {
  numbers <- gregexpr("(?<![[:alnum:]_.])[0-9][[:alnum:].]*", masked, perl = TRUE)[[1]]
  sum(numbers > 0) >= 3 && grepl(",", masked) ||
    grepl("throw |Rcpp::stop|stop\\(|__builtin_|prefetch|static_assert", line)
}

isStatement <- function(masked, previous) {
  code <- trimws(masked)
  if (!grepl(";$", code) || grepl("[{}]", code)) return(FALSE)
  if (!grepl("[;{}:]$|^$", trimws(previous))) return(FALSE)  # not a continuation
  target <- "[A-Za-z_][[:alnum:]_:.>-]*(\\[[^]]*\\])?"
  action <- " *(=|\\+=|-=|\\*=|/=|\\+\\+|--|\\()"
  grepl(sprintf("^(if \\(.*\\) )?(%s%s|break;|continue;|\\+\\+|--)", target, action), code) &&
    !grepl("^(return|using|typedef|const |static |case |default)", code)
}

# Every fault of one file: one row per mutant, with the changed line.
sitesOf <- function(file) {
  lines <- readLines(file, warn = FALSE)
  masked <- maskLines(lines)
  sites <- list()
  add <- function(line, kind, changed, what) {
    sites[[length(sites) + 1L]] <<- data.frame(
      file = file, line = line, kind = kind, outer = isOuterLine(lines[line], masked[line]),
      text = changed, what = what, stringsAsFactors = FALSE)
  }
  for (i in seq_along(lines)) {
    m <- masked[i]
    if (grepl("^\\s*#", m) || !nzchar(trimws(m))) next
    for (op in names(swaps)) {
      at <- gregexpr(op, m, fixed = TRUE)[[1]]
      for (a in at[at > 0]) {
        # ">" of "->" and of a template, "<" of an include: spaces around rule them out
        if (op %in% c(" > ", " < ") && grepl("(<|>)$", substring(m, 1L, a - 1L))) next
        if (op %in% c("++", "--") && grepl("[+-]$", substring(m, 1L, a - 1L))) next
        for (to in swaps[[op]]) {
          add(i, "operator", substituteAt(lines[i], a, nchar(op), to),
              sprintf("'%s' -> '%s'", trimws(op), trimws(to)))
        }
      }
    }
    numbers <- gregexpr("(?<![[:alnum:]_.])(0[xX][0-9a-fA-F]+|[0-9]+)[uUlL]*(?![[:alnum:]_.])",
                        m, perl = TRUE)[[1]]
    for (k in seq_along(numbers)) {
      a <- numbers[k]
      if (a < 0) next
      token <- substring(m, a, a + attr(numbers, "match.length")[k] - 1L)
      if (grepl("[eEpP][-+]$", substring(m, 1L, a - 1L))) next  # an exponent
      for (by in c(-1L, 1L)) {
        to <- moved(token, by)
        if (!is.null(to)) {
          add(i, "constant", substituteAt(lines[i], a, nchar(token), to),
              sprintf("%s -> %s", token, to))
        }
      }
    }
    for (word in c("true", "false")) {
      at <- gregexpr(sprintf("\\b%s\\b", word), m, perl = TRUE)[[1]]
      for (a in at[at > 0]) {
        to <- if (word == "true") "false" else "true"
        add(i, "constant", substituteAt(lines[i], a, nchar(word), to),
            sprintf("%s -> %s", word, to))
      }
    }
    at <- gregexpr("\\b(if|while) \\(", m, perl = TRUE)[[1]]
    for (a in at[at > 0]) {
      open <- a + attr(at, "match.length")[match(a, at)] - 1L
      close <- closing(m, open)
      if (is.na(close)) next
      inner <- substring(lines[i], open + 1L, close - 1L)
      changed <- paste0(substring(lines[i], 1L, open), "!(", inner, ")",
                        substring(lines[i], close))
      add(i, "negation", changed, "condition negated")
    }
    if (isStatement(m, if (i > 1) masked[i - 1L] else "")) {
      add(i, "deletion", "", "statement deleted")
    }
  }
  do.call(rbind, sites)
}

# Draws the mutants: the core lines before the outer ones, the kinds in turn.
drawMutants <- function(sites, count) {
  sites <- sites[sample.int(nrow(sites)), ]
  drawn <- integer()
  for (outer in c(FALSE, TRUE)) {
    pools <- split(which(sites$outer == outer), sites$kind[sites$outer == outer])
    while (length(drawn) < count && any(lengths(pools) > 0)) {
      for (kind in names(pools)) {
        if (length(drawn) >= count || !length(pools[[kind]])) next
        drawn <- c(drawn, pools[[kind]][1])
        pools[[kind]] <- pools[[kind]][-1]
      }
    }
  }
  sites[drawn, ]
}

run <- function(command, args, env = character(), log) {
  status <- system2(command, args, stdout = log, stderr = log, env = env)
  if (is.null(status)) 0L else status
}

# The suite of the copy taken at the start, so that the tree may change meanwhile; it
# stops at the first failing expectation.
suiteArgs <- function(seconds) {
  tests <- file.path(work, "base", "pkg", "tests", "testthat")
  c("-k", "10", seconds, Rscript, "-e",
    shQuote(sprintf(paste("testthat::test_dir('%s', package = 'plovra',",
                          "load_package = 'installed', reporter = 'stop')"), tests)))
}

files <- sort(list.files("src", pattern = "\\.(c|cc|cpp|h|hpp)$", recursive = TRUE,
                         full.names = TRUE))
sites <- do.call(rbind, lapply(files, sitesOf))
sites$label <- sprintf("%s:%d %s: %s", sites$file, sites$line, sites$kind, sites$what)
if (!is.null(pattern)) sites <- sites[grepl(pattern, sites$label), ]
set.seed(seed)
mutants <- drawMutants(sites, count)
cat(sprintf("mutate: %d mutants of %d faults in %s (seed %d, %d at a time)\n",
            nrow(mutants), nrow(sites), paste(basename(files), collapse = ", "), seed, jobs))

work <- file.path(tempdir(), "mutate")
dir.create(file.path(work, "base", "lib"), recursive = TRUE)
dir.create(file.path(work, "base", "pkg"))
excluded <- c("./.git", "./.lib", "./.check", "*.o", "*.so", "*.tar.gz")
system(sprintf("tar -C %s %s -cf - . | tar -C %s -xf -", shQuote(root),
               paste0("--exclude=", shQuote(excluded), collapse = " "),
               shQuote(file.path(work, "base", "pkg"))))
installArgs <- function(dir) {
  c("CMD", "INSTALL", "--no-test-load", "--no-docs", "--no-html", "--no-byte-compile",
    "-l", shQuote(file.path(dir, "lib")), shQuote(file.path(dir, "pkg")))
}
libsOf <- function(dir) {
  paste0("R_LIBS=", paste(c(file.path(dir, "lib"), Sys.getenv("R_LIBS")), collapse = ":"))
}
base <- file.path(work, "base")
if (run(R, installArgs(base), log = file.path(base, "install.log")) != 0) {
  stop("the sources do not build without mutants: see ", file.path(base, "install.log"))
}
started <- Sys.time()
baseStatus <- run("timeout", suiteArgs(600), env = libsOf(base), log = file.path(base, "suite.log"))
suiteSeconds <- as.numeric(Sys.time() - started, units = "secs")
if (baseStatus != 0) {
  stop("the suite fails without mutants: see ", file.path(base, "suite.log"))
}
# Several suites at once run slower than one alone; a mutant taking far longer hangs.
limit <- ceiling(60 + 4 * suiteSeconds)
cat(sprintf("mutate: the suite takes %.0f s without mutants; %d s is a hang\n",
            suiteSeconds, limit))

# Builds and tests one mutant. The objects of the unmutated build are reused, except
# for the mutated file's own (and all of them when it is a header, which make does not
# track).
tryMutant <- function(k) {
  m <- mutants[k, ]
  dir <- file.path(work, sprintf("m%03d", k))
  dir.create(file.path(dir, "lib"), recursive = TRUE)
  system2("cp", c("-a", shQuote(file.path(base, "pkg")), shQuote(dir)))
  unlink(Sys.glob(file.path(dir, "pkg", "src", "*.so")))
  if (grepl("\\.(h|hpp)$", m$file)) unlink(Sys.glob(file.path(dir, "pkg", "src", "*.o")))
  target <- file.path(dir, "pkg", m$file)
  lines <- readLines(target, warn = FALSE)
  lines[m$line] <- m$text
  Sys.sleep(1)  # the mutated file must be newer than the objects
  writeLines(lines, target)
  outcome <- if (run(R, installArgs(dir), log = file.path(dir, "install.log")) != 0) {
    "stillborn"
  } else {
    began <- Sys.time()
    status <- run("timeout", suiteArgs(limit), env = libsOf(dir),
                  log = file.path(dir, "suite.log"))
    if (status %in% c(124, 137)) "killed (hang)" else if (status != 0) "killed" else "survived"
  }
  cat(sprintf("  %-13s %s\n", outcome, m$label))
  if (outcome != "survived") unlink(dir, recursive = TRUE)
  outcome
}

outcomes <- unlist(parallel::mclapply(seq_len(nrow(mutants)), tryMutant, mc.cores = jobs,
                                      mc.preschedule = FALSE))
elapsed <- as.numeric(Sys.time() - started, units = "mins")
killed <- startsWith(outcomes, "killed")
survived <- outcomes == "survived"
stillborn <- outcomes == "stillborn"
hangs <- sum(outcomes == "killed (hang)")
cat(sprintf(paste("\nmutate: %d mutants in %.1f min: %d killed (%d by a hang), %d survived,",
                  "%d stillborn\n"), length(outcomes), elapsed, sum(killed), hangs,
            sum(survived), sum(stillborn)))
for (file in files) {
  mine <- mutants$file == file & !stillborn
  if (any(mine)) cat(sprintf("  %s: %d of %d killed\n", file, sum(killed & mine), sum(mine)))
}
if (any(survived)) {
  cat("\nsurvivors:\n")
  for (k in which(survived)) {
    m <- mutants[k, ]
    original <- readLines(file.path(base, "pkg", m$file), warn = FALSE)[m$line]
    cat(sprintf("%s\n    - %s\n    + %s\n", m$label, trimws(original), trimws(m$text)))
  }
}
