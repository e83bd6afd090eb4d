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
found <- vapply(wanted, requireNamespace, logical(1), quietly = TRUE)
missing <- wanted[!found]
if (!length(missing)) {
  cat(sprintf("deps: nothing to install (%s installed)\n", paste(wanted, collapse = ", ")))
} else {
  cat(sprintf("deps: installing %s into %s%s\n", paste(missing, collapse = ", "), lib,
              if (any(found)) sprintf(" (%s installed)", paste(wanted[found], collapse = ", ")) else ""))
  repos <- getOption("repos")
  if (is.null(repos) || identical(unname(repos["CRAN"]), "@CRAN@")) {
    repos <- c(CRAN = "https://cloud.r-project.org")
  }
  dir.create(lib, showWarnings = FALSE, recursive = TRUE)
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
