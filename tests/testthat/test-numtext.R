# The texts of logical, integer and double values, which the routine makes itself, are
# as.character()'s to the byte under every notation R offers.

# The routine's texts of x, one value per slot, in item2d and in meta.
slot_texts <- function(x) {
  n <- length(x)
  got <- reallocateTime(data.frame(time = seq_len(n) - 1, item2d = x, meta = rev(x)), n - 1, 1)
  list(val = got$val, meta = rev(got$meta))
}

# Runs code under options, which are put back afterwards.
with_options <- function(options, code) {
  old <- suppressWarnings(options(options))
  on.exit(options(old))
  code
}

random_bits <- function(n) {
  readBin(as.raw(sample.int(256L, 8L * n, replace = TRUE) - 1L), "double", n = n, size = 8)
}

powers <- 10^(-323:308)
awkward <- c(
  0, -0, 0.1 + 0.2, 1 / 3, -2 / 3, 1e5, 123456, 1e-4, 1e-5, 1e15, 1e16, 1e15 + 0.5,
  1234567890123456, 2^53 + c(0, 1, 2), -(2^53 + 2), 2^63, 2^64, 123456789012345678,
  .Machine$double.xmax, -.Machine$double.xmax, .Machine$double.xmin, 2^-1074, -2^-1074,
  9.999999999999999e22, 99999999999999.984, 9999999999999998, 0.1080539756114305,
  7.5368762897118943e-11, -1.197055454440905e39, 6.842441953253005e-301,
  -4.171434055816395e-296, 2.669508370006295e-311, 2^-22, 1234567890123455,
  powers, -powers, powers * (1 + 2^-52), powers * (1 - 2^-53), 5 * powers[-632],
  NA, NaN, Inf, -Inf)

test_that("double texts are as.character's under every scipen and decimal mark", {
  set.seed(41)
  n <- 2000
  values <- c(
    awkward,
    random_bits(n),
    rnorm(n) * 10^sample(-30:30, n, replace = TRUE),
    round(runif(n), sample(0:15, n, replace = TRUE)),
    round(runif(n, 0, 1000), 2),
    as.double(sample(-1e9:1e9, n)),
    # sixteen digits: the fifteenth rounds on a tie or near one
    as.numeric(sprintf("%.15e", runif(n) * 10^sample(-40:40, n, replace = TRUE))))
  for (scipen in c(-10, 0, 3, 100)) {
    for (mark in c(".", ",")) {
      with_options(list(scipen = scipen, OutDec = mark), {
        expected <- as.character(values)
        got <- slot_texts(values)
      })
      expected[is.na(expected)] <- "NA"
      info <- sprintf("scipen %d, OutDec \"%s\"", scipen, mark)
      expect_identical(got$val, expected, info = info)
      expect_identical(got$meta, expected, info = info)
    }
  }
})

test_that("integer and logical texts are as.character's, missing ones \"NA\"", {
  cases <- list(
    c(0L, 1L, -1L, 10L, -100000L, 123456789L, .Machine$integer.max,
      -.Machine$integer.max, NA),
    sample(-1e6:1e6, 500),
    c(TRUE, FALSE, NA, TRUE))
  for (values in cases) {
    expected <- as.character(values)
    expected[is.na(expected)] <- "NA"
    got <- slot_texts(values)
    expect_identical(got$val, expected, info = typeof(values))
    expect_identical(got$meta, expected, info = typeof(values))
  }
})

test_that("a compact sequence is read for its winners only, with the texts of its values", {
  # Sequences R keeps unexpanded; their copies with + 0 are expanded.
  cases <- list(1:2000, seq_len(2000) + 5L, seq(0.5, 1999.5))
  for (values in cases) {
    expected <- as.character(values)
    times <- seq_along(values) - 1
    got <- reallocateTime(data.frame(time = times, item2d = values), 1999, 1)
    expect_identical(got$val, expected, info = typeof(values))
    expect_identical(got, reallocateTime(data.frame(time = times, item2d = values + 0L), 1999, 1))
  }
})

test_that("values met again get the same texts", {
  set.seed(42)
  readings <- round(rnorm(50, 20, 5), 2)
  cases <- list(
    sample(readings, 5000, replace = TRUE),
    rep(readings, each = 100),
    sample(c(1:20, NA), 5000, replace = TRUE),
    sample(c(0, -0, NA, NaN, 1e300, 2^-1074), 5000, replace = TRUE))
  for (values in cases) {
    expected <- as.character(values)
    expected[is.na(expected)] <- "NA"
    expect_identical(slot_texts(values)$val, expected, info = typeof(values))
  }
})

test_that("options R warns about or that lie outside the usual give as.character's texts", {
  values <- c(123456, 1e5, 0.5, NA)
  cases <- list(
    list(scipen = 1e10),
    list(scipen = -1e10),
    list(scipen = NA),
    list(scipen = 3.7),
    list(scipen = "3"),
    list(scipen = TRUE),
    list(OutDec = "\u00b7"),
    list(OutDec = ""),
    list(OutDec = NA_character_),
    list(OutDec = strrep(",", 600)))
  for (k in cases) {
    with_options(k, {
      expected <- suppressWarnings(as.character(values))
      got <- suppressWarnings(slot_texts(values)$val)
    })
    expected[is.na(expected)] <- "NA"
    expect_identical(got, expected, info = paste(names(k), k[[1]]))
  }
})

# R writes doubles through the C library, whose decimal mark follows LC_NUMERIC. R warns
# against setting it, but the texts are still as.character()'s, also after calls made
# under the usual mark, and again once the locale is back.
test_that("double texts follow LC_NUMERIC set to a locale with a comma decimal mark", {
  values <- c(1.5, 0.1 + 0.2, -2.5e-20, 123456.789, 1e22, 1 / 3, 100, NA)
  texts <- function() {
    expected <- as.character(values)
    expected[is.na(expected)] <- "NA"
    got <- slot_texts(values)
    expect_identical(got$val, expected, info = Sys.getlocale("LC_NUMERIC"))
    expect_identical(got$meta, expected, info = Sys.getlocale("LC_NUMERIC"))
  }
  texts()
  old <- Sys.getlocale("LC_NUMERIC")
  on.exit(suppressWarnings(Sys.setlocale("LC_NUMERIC", old)), add = TRUE)
  candidates <- c("de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8", "fr_FR",
                  "nl_NL.UTF-8", "es_ES.UTF-8", "it_IT.UTF-8", "ru_RU.UTF-8", "German", "French")
  comma <- Find(function(locale) {
    nzchar(suppressWarnings(Sys.setlocale("LC_NUMERIC", locale))) && as.character(1.5) == "1,5"
  }, candidates)
  skip_if(is.null(comma), "no locale with a comma decimal mark is installed")
  for (mark in c(".", ",")) with_options(list(OutDec = mark), texts())
  suppressWarnings(Sys.setlocale("LC_NUMERIC", old))
  texts()
})

# The number of calls of base as.character while code runs. Every text the routine
# leaves to R comes from such a call: for the winners of a column, for one value, or for
# the check of the session's notation.
as_character_calls <- function(code) {
  calls <- 0
  count <- function() calls <<- calls + 1
  suppressMessages(trace("as.character", as.call(list(count)), print = FALSE, where = baseenv()))
  on.exit(suppressMessages(untrace("as.character", where = baseenv())))
  code
  calls
}

test_that("the routine writes numbers itself under every notation, as R does, asking R for none", {
  # Where long double runs at double precision (valgrind emulates it so), R writes other
  # texts than on the machine itself, and the routine rightly leaves every text to R.
  skip_if(!isTRUE(.Machine$longdouble.digits >= 64), "long double at double precision")
  # Digits on a rounding tie that R may break either way: R writes these itself.
  ties <- c(0.1080539756114305, 6.842441953253005e-301)
  columns <- list(double = setdiff(awkward, ties),
                  integer = c(0L, -7L, NA, .Machine$integer.max), logical = c(TRUE, NA, FALSE))
  notations <- list(list(), list(OutDec = ","), list(OutDec = "\u00b7"), list(scipen = -10),
                    list(scipen = -4), list(scipen = -3), list(scipen = 15),
                    list(scipen = 100), list(scipen = 3L), list(scipen = NULL))
  for (k in notations) {
    for (type in names(columns)) {
      info <- paste(type, names(k), k)
      with_options(k, {
        slot_texts(columns[[type]])  # the first call checks the writer under this notation
        calls <- as_character_calls(got <- slot_texts(columns[[type]]))
        expected <- as.character(columns[[type]])
      })
      expected[is.na(expected)] <- "NA"
      expect_identical(got$val, expected, info = info)
      expect_identical(calls, 0, info = info)
    }
  }
  # What the routine leaves to R is counted: values on a tie one by one, a complex
  # column's winners, and doubles under a scipen beyond the writer's range.
  expect_identical(as_character_calls(slot_texts(c(ties, 1.5))), 4)
  expect_identical(as_character_calls(slot_texts(c(1i, 2))), 2)
  with_options(list(scipen = 1e7), {
    expect_identical(as_character_calls(slot_texts(c(1.5, 2))), 2)
  })
})

test_that("notation edges get R's texts: the choice of notation, padding and rounding up", {
  # Where long double runs at double precision (valgrind emulates it so), R writes other
  # texts than on the machine itself, and the routine rightly leaves every text to R.
  skip_if(!isTRUE(.Machine$longdouble.digits >= 64), "long double at double precision")
  hundred <- paste0("1000000000000000015902891109759918046836080856394528138978132755774",
                    "7838772170381060813469985856815104")
  cases <- list(
    list(x = 9.9999999999999955e39, scipen = 0, text = "1e+40"),
    list(x = 9.9999999999999955e39, scipen = 95,
         text = "9999999999999995468082749968486968066048"),
    list(x = 1e100, scipen = 95, text = hundred),
    list(x = 1e100, scipen = 80, text = "1e+100"),
    list(x = 1e100, scipen = 81, text = "1e+100"),
    list(x = 1e100, scipen = 93, text = "1e+100"),
    list(x = 9.9999999999999995e22, scipen = 0, text = "1e+23"),
    list(x = 9.9999999999999995e22, scipen = 95, text = " 99999999999999991611392"),
    list(x = 1e5, scipen = 0, text = "1e+05"),
    list(x = 1e5, scipen = 1, text = "100000"),
    list(x = -1e5, scipen = 1, text = "-100000"),
    list(x = 1e5, scipen = 3L, text = "100000"),
    list(x = 1e-4, scipen = 0, text = "1e-04"),
    list(x = 1e-5, scipen = 2, text = "0.00001"),
    list(x = 1.2e-4, scipen = 0, text = "0.00012"),
    list(x = 1.2e-4, scipen = -4, text = "1.2e-04"),
    list(x = 1.2e-4, scipen = 0, mark = ",", text = "0,00012"),
    list(x = 0.1234567890123456, scipen = -4, text = "1.23456789012346e-01"),
    list(x = 123456789012345.6, scipen = 0, text = "123456789012346"),
    list(x = 1.5e-100, scipen = 0, mark = ",", text = "1,5e-100"),
    list(x = 2^-1074, scipen = 0, text = "4.94065645841247e-324"))
  for (k in cases) {
    mark <- if (is.null(k$mark)) "." else k$mark
    info <- sprintf("%.17g, scipen %s, OutDec \"%s\"", k$x, k$scipen, mark)
    with_options(list(scipen = k$scipen, OutDec = mark), {
      expect_identical(as.character(k$x), k$text, info = info)
      expect_identical(slot_texts(k$x)$val, k$text, info = info)
    })
  }
})
