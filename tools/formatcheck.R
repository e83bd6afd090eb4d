# Compares the texts the routine makes of double values with as.character()'s, on many
# values from families that stress the rules: random bit patterns, scaled normals,
# decimal-looking numbers, prices, whole numbers, sixteen-digit decimals whose last
# digit is a 5 (the fifteenth digit then rounds on a tie or very near one), tiny and
# subnormal values, neighbours of powers of ten. Each batch runs under one notation
# (scipen and OutDec); the routine sees the batch as a frame with one winner per slot.
# Reports the differences of the routine's texts, and of the formatter's own where it
# does not leave the value to R (there must be none), and how many values it left to
# R; exits with status 1 on any difference.
#
#   Rscript tools/formatcheck.R [seed [values [workers]]]

library(plovra)

args <- commandArgs(TRUE)
seed <- if (length(args) >= 1) as.integer(args[1]) else 1L
total <- if (length(args) >= 2) as.numeric(args[2]) else 1e6
workers <- if (length(args) >= 3) as.integer(args[3]) else
  max(1L, min(8L, parallel::detectCores() %/% 2L))
batchSize <- 1e6

# The formatter compiled on its own, to compare its texts with R's whatever the routine
# chose (a failed check of the session makes the routine use R's texts), and to count
# the values it leaves to R: those come back as "" here.
harness <- tempfile(fileext = ".cpp")
writeLines(c(
  "// [[Rcpp::plugins(cpp17)]]",
  sprintf("#include \"%s\"", normalizePath("src/numtext.cpp")),
  "// [[Rcpp::export]]",
  "Rcpp::CharacterVector formatted(Rcpp::NumericVector x, int scipen, std::string mark) {",
  "  numtext::Notation notation;",
  "  notation.scipen = scipen;",
  "  notation.decimalMark = mark;",
  "  char text[numtext::textCapacity];",
  "  Rcpp::CharacterVector out(x.size());",
  "  for (R_xlen_t i = 0; i < x.size(); ++i) {",
  "    int length = numtext::writeDouble(x[i], notation, text);",
  "    out[i] = length < 0 ? NA_STRING : Rf_mkCharLenCE(text, length, CE_NATIVE);",
  "  }",
  "  return out;",
  "}"), harness)
Rcpp::sourceCpp(harness, env = environment())

notations <- list(list(scipen = 0L, OutDec = "."), list(scipen = 0L, OutDec = ","),
                  list(scipen = -10L, OutDec = "."), list(scipen = 3L, OutDec = "."),
                  list(scipen = 100L, OutDec = "."), list(scipen = 15L, OutDec = ","))

randomBits <- function(n) {
  readBin(as.raw(sample.int(256L, 8L * n, replace = TRUE) - 1L), "double", n = n, size = 8)
}

# Sixteen significant digits, the last a 5, at any decimal exponent.
nearTies <- function(n) {
  digits <- sprintf("%.14e", runif(n, 1, 10))
  mantissa <- sub("e.*", "5", digits)
  as.numeric(sprintf("%se%d", mantissa, sample(-320:305, n, replace = TRUE)))
}

families <- list(
  `random bits` = randomBits,
  `scaled normals` = function(n) rnorm(n) * 10^sample(-40:40, n, replace = TRUE),
  `decimal-looking` = function(n) round(runif(n, -1, 1), sample(0:15, n, replace = TRUE)),
  prices = function(n) round(runif(n, 0, 1e4), sample(0:2, n, replace = TRUE)),
  `whole numbers` = function(n) {
    round(runif(n, -1, 1) * 10^sample(0:22, n, replace = TRUE))
  },
  `near ties` = nearTies,
  `tiny and subnormal` = function(n) runif(n) * 2^sample(-1074:-900, n, replace = TRUE),
  `powers of ten and neighbours` = function(n) {
    10^sample(-323:308, n, replace = TRUE) * (1 + sample(-8:8, n, replace = TRUE) * 2^-53)
  })

# The routine's texts for a vector: one slot per value.
routineTexts <- function(x) {
  n <- length(x)
  reallocateTime(data.frame(time = seq_len(n) - 1, item2d = x), n - 1, 1)$val
}

checkBatch <- function(batch) {
  set.seed(seed * 100003 + batch)
  notation <- notations[[(batch - 1L) %% length(notations) + 1L]]
  n <- min(batchSize, total - (batch - 1) * batchSize)
  family <- sample(names(families), n, replace = TRUE)
  x <- numeric(n)
  for (name in names(families)) {
    at <- which(family == name)
    x[at] <- families[[name]](length(at))
  }
  old <- options(notation)
  on.exit(options(old))
  expected <- as.character(x)
  expected[is.na(expected)] <- "NA"
  got <- routineTexts(x)
  own <- formatted(x, notation$scipen, notation$OutDec)
  own[is.na(own)] <- "NA"
  left <- own == ""
  differ <- which(got != expected | (!left & own != expected))
  byFamily <- function(rows) table(factor(family[rows], names(families)))
  list(values = byFamily(seq_len(n)), differ = byFamily(differ), left = byFamily(left),
       examples = head(sprintf("%a (scipen %d, OutDec \"%s\"): R \"%s\", routine \"%s\"%s",
                               x[differ], notation$scipen, notation$OutDec, expected[differ],
                               got[differ], ifelse(left[differ], "",
                                                   sprintf(", formatter \"%s\"", own[differ]))),
                       5))
}

started <- Sys.time()
batches <- seq_len(ceiling(total / batchSize))
results <- parallel::mclapply(batches, checkBatch, mc.cores = workers,
                              mc.preschedule = FALSE)
failed <- vapply(results, inherits, logical(1), "try-error")
if (any(failed)) {
  cat("batches that failed to run:", which(failed), "\n")
  print(results[failed][[1]])
  quit(status = 1)
}
sumOf <- function(field) Reduce(`+`, lapply(results, `[[`, field))
values <- sumOf("values")
differ <- sumOf("differ")
left <- sumOf("left")
cat(sprintf("formatcheck: seed %d, %.0f values in %d batches, %d workers, %.0f s\n", seed,
            sum(values), length(batches), workers,
            as.numeric(difftime(Sys.time(), started, units = "secs"))))
cat(sprintf("  %-30s %12s %11s %12s\n", "family", "values", "differences", "left to R"))
for (name in names(families)) {
  cat(sprintf("  %-30s %12.0f %11.0f %12.0f\n", name, values[[name]], differ[[name]],
              left[[name]]))
}
cat(sprintf("  %-30s %12.0f %11.0f %12.0f\n", "all", sum(values), sum(differ), sum(left)))
examples <- unlist(lapply(results, `[[`, "examples"))
if (length(examples)) {
  cat("first differences:\n", paste0("  ", head(examples, 20), "\n"), sep = "")
  quit(status = 1)
}
