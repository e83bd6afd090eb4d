# Calls reallocateTime() under gctorture(), which collects garbage at every allocation,
# so that an object the routine forgets to protect is freed while still in use. Each
# call is made once without torture first; its outcome is kept only as serialized bytes
# and garbage is collected before the tortured call, so that strings cached by the first
# call cannot stand in for ones the tortured call fails to keep. The calls are written
# out one by one, and the byte-code compiler is off: compiling under torture is slow.
#   Rscript tools/gctorture.R

library(plovra)
invisible(compiler::enableJIT(0))
set.seed(20)

outcome <- function(call) {
  tryCatch(eval(call, globalenv()),
           error = function(e) list(class = class(e), message = conditionMessage(e)))
}

calls <- 0L
differences <- 0L

check <- function(call) {
  reference <- serialize(outcome(call), NULL)
  gc()
  gctorture(TRUE)
  got <- outcome(call)
  gctorture(FALSE)
  calls <<- calls + 1L
  if (!identical(got, unserialize(reference))) {
    differences <<- differences + 1L
    message("differs under gctorture: ", deparse(call))
  }
}

warningsAsErrors <- function(expr) {
  old <- options(warn = 2)
  on.exit(options(old))
  expr
}

# as.data.frame masked in the global environment, so the result frame is made by it.
maskedFrames <- function(expr) {
  assign("as.data.frame", function(x, ...) base::as.data.frame(x, ...), envir = globalenv())
  on.exit(rm("as.data.frame", envir = globalenv()))
  expr
}

n <- 300L
times <- c(runif(n - 6L, 0, 33), NA, NaN, -1, Inf, 1e37, 12.5)
words <- sample(c(letters, NA, "caf\u00e9"), n, replace = TRUE)
latin1 <- rep(c("caf\xe9", "na\xefve"), length.out = n)
Encoding(latin1) <- "latin1"

plain <- data.frame(time = times, item2d = words)
numbersAndMeta <- data.frame(time = times, item2d = runif(n) * 1e3, meta = rev(words))
factorsIntegerTime <- data.frame(time = sample(c(0:40, NA), n, replace = TRUE),
                                 item2d = factor(words), meta = factor(rev(words)))
complexTime <- data.frame(time = complex(real = times), item2d = latin1)
imaginaryTime <- data.frame(time = complex(real = times, imaginary = 1), item2d = words)
compactColumns <- data.frame(time = as.double(seq_len(n)), item2d = as.character(seq_len(n)))
compactIntegers <- data.frame(time = seq_len(n), item2d = seq_len(n))
asList <- list(time = times, item2d = words, meta = latin1)
asVector <- c(time = 1.5, item2d = 7)
shortItem <- structure(list(time = times, item2d = words[-1]), class = "data.frame",
                       row.names = c(NA, -n))
listMeta <- data.frame(time = times, item2d = words)
listMeta$meta <- as.list(words)
failingText <- data.frame(time = times, item2d = I(structure(seq_len(n), class = "noText")))
as.character.noText <- function(x, ...) stop("no text for this column")
as.list.noList <- function(x, ...) stop("no list for this object")
noList <- structure(seq_len(n), class = "noList")
notAList <- structure(c(time = 1, item2d = 2), class = "data.frame")
unequal <- list(time = times, item2d = words[1:3])
numberNames <- plain
names(numberNames) <- as.character(1:2)  # deferred texts, made as they are read

started <- Sys.time()

# Results, with and without meta, through each conversion.
check(quote(reallocateTime(plain, 33, 0.1)))
check(quote(reallocateTime(numbersAndMeta, 33, 0.25)))
check(quote(reallocateTime(factorsIntegerTime, 40, 1)))
check(quote(reallocateTime(complexTime, 33, 0.5)))
check(quote(reallocateTime(compactColumns, 300, 1)))
check(quote(reallocateTime(compactIntegers, 300, 0.5)))
check(quote(reallocateTime(asList, 33, 0.1)))
check(quote(reallocateTime(asVector, 3, 1)))
check(quote(maskedFrames(reallocateTime(numbersAndMeta, 33, 0.1))))

# Each way a call fails.
check(quote(reallocateTime(plain, c(1, 2), 0.1)))
check(quote(reallocateTime(plain, "33", 0.1)))
check(quote(reallocateTime(plain, 33, NULL)))
check(quote(reallocateTime(plain[c("time", "time")], 33, 0.1)))
check(quote(reallocateTime(numberNames, 33, 0.1)))
check(quote(reallocateTime(data.frame(time = words, item2d = words), 33, 0.1)))
check(quote(reallocateTime(listMeta, 33, 0.1)))
check(quote(reallocateTime(failingText, 33, 0.1)))
check(quote(reallocateTime(shortItem, 33, 0.1)))
check(quote(reallocateTime(plain, 2^24 + 2, 1)))
check(quote(reallocateTime(noList, 33, 0.1)))
check(quote(reallocateTime(unequal, 33, 0.1)))
check(quote(reallocateTime(notAList, 33, 0.1)))
check(quote(reallocateTime(list(time = times, item2d = quote(cat("evaluated"))), 33, 0.1)))
check(quote(warningsAsErrors(reallocateTime(plain, 33 + 1i, 0.1))))
check(quote(warningsAsErrors(reallocateTime(imaginaryTime, 33, 0.1))))

cat(sprintf("gctorture: %d calls, %d differ (%.0f s)\n", calls, differences,
            as.numeric(difftime(Sys.time(), started, units = "secs"))))
if (differences > 0L) quit(status = 1L)
