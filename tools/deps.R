# Makes the packages named on the command line available: those found in the libraries
# R already searches (the user's and the site's) are used as they are; the others are
# installed from the configured CRAN repository into LIB, the repo's own library.
#   Rscript tools/deps.R LIB PACKAGE...
args <- commandArgs(trailingOnly = TRUE)
lib <- args[1]
wanted <- args[-1]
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
  install.packages(missing, lib = lib, repos = repos, quiet = TRUE)
  still <- missing[!vapply(missing, requireNamespace, logical(1), quietly = TRUE)]
  if (length(still)) stop("could not install: ", paste(still, collapse = ", "))
}
