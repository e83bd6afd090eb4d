# Runs the testthat suite against the installed package; exit status 1 on any failure.
#   Rscript tools/run-tests.R [tests/testthat]
dir <- commandArgs(trailingOnly = TRUE)[1]
if (is.na(dir)) dir <- "tests/testthat"
results <- as.data.frame(testthat::test_dir(dir, package = "plovra", load_package = "installed",
                                            reporter = "summary", stop_on_failure = FALSE))
failed <- sum(results$failed) + sum(results$error)
cat(sprintf("testthat: %d passed, %d failed\n", sum(results$passed), failed))
if (failed > 0) quit(status = 1)
