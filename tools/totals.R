# Prints the test totals of an R CMD check run as one line: "tests: N passed, N failed".
dir <- commandArgs(trailingOnly = TRUE)[1]
out <- list.files(file.path(dir, "tests"), pattern = "^testthat\\.Rout(\\.fail)?$", full.names = TRUE)
lines <- if (length(out)) readLines(out[1], warn = FALSE) else character()
summary <- tail(grep("\\[ FAIL [0-9]+ \\| WARN [0-9]+ \\| SKIP [0-9]+ \\| PASS [0-9]+ \\]", lines, value = TRUE), 1)
count <- function(label) {
  if (!length(summary)) return(NA_integer_)
  as.integer(sub(paste0(".*", label, " ([0-9]+).*"), "\\1", summary))
}
cat(sprintf("tests: %s passed, %s failed\n", count("PASS"), count("FAIL")))
