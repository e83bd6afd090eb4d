# Makes the packages named on the command line available: those found in the libraries
# R already searches (the user's and the site's) are used as they are; the others are
# installed from the configured CRAN repository into LIB, the repo's own library.
#   Rscript tools/deps.R LIB PACKAGE...
# A PACKAGE of DESCRIPTION stands for every package the DESCRIPTION file's Imports,
# LinkingTo and Suggests fields name, so that the tests of every suggested package run.
args <- commandArgs(trailingOnly = TRUE)
lib <- args[1]
wanted <- args[-1]
if ("DESCRIPTION" %in% wanted) {
  fields <- read.dcf("DESCRIPTION", fields = c("Imports", "LinkingTo", "Suggests"))
  named <- unlist(strsplit(fields[!is.na(fields)], ","))
  named <- trimws(sub("\\(.*", "", named))
  wanted <- unique(c(setdiff(wanted, "DESCRIPTION"), named[nzchar(named)]))
}
found <- nzchar(vapply(wanted, function(package) {
  path <- find.package(package, quiet = TRUE)
  if (length(path)) path[[1L]] else ""
}, ""))
missing <- wanted[!found]
if (any(found)) cat(sprintf("deps: found %s\n", paste(wanted[found], collapse = ", ")))
if (!length(missing)) {
  cat("deps: nothing to install\n")
} else {
  repos <- getOption("repos")
  if (is.null(repos) || identical(unname(repos["CRAN"]), "@CRAN@")) {
    repos <- c(CRAN = "https://cloud.r-project.org")
  }
  dir.create(lib, showWarnings = FALSE, recursive = TRUE)
  # Each package that is installed, the packages the missing ones need among them, is
  # said first, one line each.
  needs <- tools::package_dependencies(missing, db = available.packages(repos = repos),
                                       recursive = TRUE,
                                       which = c("Depends", "Imports", "LinkingTo"))
  base <- rownames(installed.packages(priority = "base"))
  coming <- setdiff(unique(c(missing, unlist(needs, use.names = FALSE))), base)
  coming <- coming[!vapply(coming, function(package) {
    length(find.package(package, quiet = TRUE)) > 0L
  }, NA)]
  for (package in coming) cat(sprintf("deps: installing %s into %s\n", package, lib))
  install.packages(missing, lib = lib, repos = repos, quiet = TRUE,
                   Ncpus = max(1L, parallel::detectCores() - 1L, na.rm = TRUE))
  # Checked in a new R process: this one may hold older versions of their dependencies,
  # loaded by the first check, which would make a fresh install look broken.
  loads <- function(package) {
    code <- sprintf("quit(status = !requireNamespace('%s', quietly = TRUE))", package)
    system2(file.path(R.home("bin"), "Rscript"), c("--vanilla", "-e", shQuote(code)),
            env = paste0("R_LIBS=", shQuote(paste(.libPaths(), collapse = ":")))) == 0L
  }
  still <- missing[!vapply(missing, loads, logical(1))]
  if (length(still)) stop("could not install: ", paste(still, collapse = ", "))
}
