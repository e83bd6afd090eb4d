# The size of a result too large to make, in the message that refuses it.

test_that("sizes read in the largest unit they reach, petabytes beyond", {
  cases <- list(
    list(bytes = 0, text = "0 bytes"),
    list(bytes = 1023, text = "1023 bytes"),
    list(bytes = 1024, text = "1.0 kB"),
    list(bytes = 1.5 * 2^20, text = "1.5 MB"),
    list(bytes = 41 * 2^30, text = "41.0 GB"),
    list(bytes = 2^50, text = "1.0 PB"),
    list(bytes = 2^60, text = "1024.0 PB"),
    list(bytes = 3 * 2^70, text = "3145728.0 PB"))
  for (k in cases) expect_identical(plovra:::sizeText(k$bytes), k$text, info = k$text)
})
