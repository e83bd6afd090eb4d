# The val and meta columns: the winners' texts, and "NA" in every other slot.

test_that("empty slots and missing values hold the text \"NA\", never a missing value", {
  got <- reallocateTime(obs_frame(c(0, 2), c(NA, "b"), meta = c("m", NA)), 2, 1)
  expect_identical(got$val, c("NA", "NA", "b"))
  expect_identical(got$meta, c("m", "NA", "NA"))
  expect_false(anyNA(got))
})

test_that("values and meta become text through as.character, missing ones as \"NA\"", {
  cases <- list(
    list(column = c("x", NA), texts = c("x", "NA")),
    list(column = c(1.5, NA), texts = c("1.5", "NA")),
    list(column = c(0.1 + 0.2, 1e-20), texts = c("0.3", "1e-20")),
    list(column = c(7L, NA), texts = c("7", "NA")),
    list(column = c(TRUE, NA), texts = c("TRUE", "NA")),
    list(column = c(1 + 2i, NA), texts = c("1+2i", "NA")),
    list(column = as.raw(c(10, 255)), texts = c("0a", "ff")),
    list(column = factor(c("lo", NA, "hi"))[c(1, 3)], texts = c("lo", "hi")),
    list(column = factor(c("2", "1")), texts = c("2", "1")),
    list(column = .Date(c(1, NA)), texts = c("1970-01-02", "NA")))
  for (k in cases) {
    obs <- frame_of(time = c(0, 1), item2d = k$column, meta = k$column)
    got <- reallocateTime(obs, 1, 1)
    expect_identical(got$val, k$texts, info = class(k$column)[1])
    expect_identical(got$meta, k$texts, info = class(k$column)[1])
  }
})

test_that("an as.character defined by the user takes part; text columns are used as they are", {
  local_global(as.character = function(x, ...) paste0("<", base::as.character(x, ...), ">"))
  got <- reallocateTime(frame_of(time = c(0, 1), item2d = c(TRUE, FALSE), meta = c("x", "y")),
                        1, 1)
  expect_identical(got$val, c("<TRUE>", "<FALSE>"))
  expect_identical(got$meta, c("x", "y"))
})

test_that("texts keep their bytes and their encoding mark", {
  latin1 <- "caf\xe9"
  Encoding(latin1) <- "latin1"
  bytes <- "caf\xe9"
  Encoding(bytes) <- "bytes"
  cases <- list(
    list(text = latin1, mark = "latin1"),
    list(text = "caf\u00e9", mark = "UTF-8"),
    list(text = bytes, mark = "bytes"),
    list(text = "cafe", mark = "unknown"),
    list(text = factor(latin1), mark = "latin1"))
  for (k in cases) {
    text <- as.character(k$text)
    got <- reallocateTime(frame_of(time = 1, item2d = k$text, meta = k$text), 1, 1)
    for (column in c("val", "meta")) {
      info <- paste(k$mark, column)
      expect_identical(Encoding(got[[column]]), c("unknown", k$mark), info = info)
      expect_identical(charToRaw(got[[column]][2]), charToRaw(text), info = info)
    }
  }
})
