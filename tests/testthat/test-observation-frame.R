# How the first argument becomes the observation frame: a data frame as it is, a list
# through as.data.frame, anything else through as.list and then as.data.frame.

expected_one <- data.frame(time = c(0, 1), val = c("NA", "a"))

# Records which conversions run, by generic and class, into `seen` of the calling test.
local_conversion_log <- function(.frame = parent.frame()) {
  assign("seen", character(), envir = .frame)
  note <- function(what) assign("seen", c(get("seen", .frame), what), envir = .frame)
  local_global(
    as.list.myvec = function(x, ...) {
      note("as.list.myvec")
      structure(list(time = 1, item2d = "a"), class = "mylist")
    },
    as.data.frame.mylist = function(x, ...) {
      note("as.data.frame.mylist")
      as.data.frame(unclass(x))
    },
    as.list.myframe = function(x, ...) note("as.list.myframe"),
    as.data.frame.myframe = function(x, ...) note("as.data.frame.myframe"),
    .frame = .frame)
}

test_that("a data frame is used as it is, whatever the position of its class", {
  local_conversion_log()
  for (cls in list("data.frame", c("myframe", "data.frame"), c("data.frame", "myframe"))) {
    obs <- obs_frame(1, "a")
    class(obs) <- cls
    expect_identical(reallocateTime(obs, 1, 1), expected_one, info = toString(cls))
  }
  expect_identical(seen, character())
})

test_that("a list goes to as.data.frame alone", {
  local_conversion_log()
  obs <- structure(list(time = 1, item2d = "a"), class = "mylist")
  expect_identical(reallocateTime(obs, 1, 1), expected_one)
  expect_identical(seen, "as.data.frame.mylist")
  expect_identical(reallocateTime(list(time = 1, item2d = "a"), 1, 1), expected_one)
})

test_that("anything else goes to as.list, and what that returns to as.data.frame", {
  local_conversion_log()
  expect_identical(reallocateTime(structure(1, class = "myvec"), 1, 1), expected_one)
  expect_identical(seen, c("as.list.myvec", "as.data.frame.mylist"))
})

test_that("NULL goes through as.list and then as.data.frame", {
  seen <- character()
  local_global(
    as.list = function(x, ...) {
      seen <<- c(seen, "as.list")
      base::as.list(x, ...)
    },
    as.data.frame = function(x, ...) {
      seen <<- c(seen, "as.data.frame")
      base::as.data.frame(x, ...)
    })
  expect_error(reallocateTime(NULL, 1, 1), "[index='time']", fixed = TRUE,
               class = "Rcpp::index_out_of_bounds")
  expect_identical(seen, c("as.list", "as.data.frame"))
})

test_that("a named atomic vector is a one-row frame", {
  expect_identical(reallocateTime(c(time = 1, item2d = 2), 1, 1),
                   data.frame(time = c(0, 1), val = c("NA", "2")))
})

test_that("a failing conversion names the R function, not its message", {
  converted <- FALSE
  local_global(
    as.list.badlist = function(x, ...) stop("as.list says no"),
    as.list.baddf = function(x, ...) structure(list(), class = "baddf"),
    as.data.frame.badlist = function(x, ...) converted <<- TRUE,
    as.data.frame.baddf = function(x, ...) stop("as.data.frame says no"))
  cases <- list(list(obs = structure(1, class = "badlist"), fun = "as.list"),
                list(obs = structure(1, class = "baddf"), fun = "as.data.frame"))
  for (k in cases) {
    e <- failure(reallocateTime(k$obs, 1, 1))
    expect_mentions(e, k$fun, info = k$fun)
    expect_no_match(conditionMessage(e), "says no", info = k$fun)
  }
  expect_false(converted)
})

test_that("an as.data.frame that returns no data frame is an error, for the input and the result", {
  local_global(as.data.frame.asList = function(x, ...) list(time = 1, item2d = "a"),
               as.data.frame.asNumber = function(x, ...) 42,
               as.data.frame.asShapeless = function(x, ...) structure(42, class = "data.frame"))
  listed <- function(class) structure(list(time = 1, item2d = "a"), class = class)
  cases <- list(
    list(obs = listed("asList"), msg = "as.data.frame"),
    list(obs = listed("asNumber"), msg = "as.data.frame"),
    list(obs = listed("asShapeless"), msg = "[type=double; target=list]"))
  for (k in cases) {
    e <- failure(reallocateTime(k$obs, 1, 1))
    expect_s3_class(e, "Rcpp::not_compatible")
    expect_mentions(e, k$msg, info = class(k$obs))
  }
  local_global(as.data.frame = function(x, ...) unclass(base::as.data.frame(x, ...)))
  e <- failure(reallocateTime(obs_frame(1), 1, 1))
  expect_s3_class(e, "Rcpp::not_compatible")
  expect_mentions(e, "as.data.frame")
})

test_that("warnings from the conversions reach the caller and the call goes on", {
  local_global(as.list.noisy = function(x, ...) {
    warning("as.list grumbles")
    list(time = 1, item2d = "a")
  })
  expect_warning(got <- reallocateTime(structure(1, class = "noisy"), 1, 1), "grumbles")
  expect_identical(got, expected_one)
})

test_that("a data.frame class on something that is not a list is refused", {
  msg <- "[type=%s; target=list]"
  cases <- list(
    list(obs = structure(c(time = 1, item2d = 2), class = "data.frame"), type = "double"),
    list(obs = structure(c(time = 1L), class = c("x", "data.frame")), type = "integer"),
    list(obs = structure(c(time = "1"), class = "data.frame"), type = "character"))
  for (k in cases) {
    expect_error(reallocateTime(k$obs, 1, 1), sprintf(msg, k$type), fixed = TRUE)
  }
})

test_that("code as the first argument is refused and never evaluated", {
  ran <- 0
  read <- 0
  local_global(ran_it = function() ran <<- ran + 1, as.list.code = function(x, ...) {
    list(time = 1, item2d = quote(ran_it()))
  })
  makeActiveBinding("secret", function() {
    read <<- read + 1
    list(time = 1, item2d = "a")
  }, globalenv())
  on.exit(rm("secret", envir = globalenv()), add = TRUE)
  as_list <- "function: as.list"
  as_frame <- "function: as.data.frame"
  cases <- list(
    list(obs = quote(ran_it()), msg = as_list),
    list(obs = as.name("secret"), msg = as_list),
    list(obs = expression(ran_it()), msg = as_list),
    list(obs = list(time = 1, item2d = quote(ran_it())), msg = as_frame),
    list(obs = list(time = 1, item2d = as.name("secret")), msg = as_frame),
    list(obs = list(time = 1, item2d = list(quote(ran_it()))), msg = as_frame),
    list(obs = list(time = 1, item2d = list(list(as.name("secret")))), msg = as_frame),
    list(obs = list(time = 1, item2d = pairlist(quote(ran_it()))), msg = as_frame),
    list(obs = list(time = 1, item2d = "a", more = pairlist(1, as.name("secret"))),
         msg = as_frame),
    list(obs = structure(1, class = "code"), msg = as_frame))
  for (k in cases) {
    expect_error(reallocateTime(k$obs, 1, 1), k$msg, fixed = TRUE, info = deparse(k$obs))
  }
  expect_identical(c(ran, read), c(0, 0))
  printed <- capture.output(e <- failure(reallocateTime(quote(cat("hi")), 1, 1)))
  expect_identical(printed, character())
  expect_mentions(e, as_list)
})

test_that("an S4 object whose class contains data.frame is a frame, in and out; others are not", {
  methods::setClass("PlovraFrame", contains = "data.frame", where = globalenv())
  methods::setClass("PlovraSubFrame", contains = "PlovraFrame",
                    representation(note = "character"), where = globalenv())
  on.exit({
    methods::removeClass("PlovraSubFrame", where = globalenv())
    methods::removeClass("PlovraFrame", where = globalenv())
  }, add = TRUE)
  plain <- obs_frame(c(0.5, 1.5, 1.7), c("a", "b", "c"), meta = c("x", "y", "z"))
  inputs <- list(methods::new("PlovraFrame", plain),
                 methods::new("PlovraSubFrame", plain, note = "kept"))
  # Used as it is: as.data.frame is not run on it.
  local_global(as.data.frame.PlovraFrame = function(x, ...) {
    stop("an S4 frame went to as.data.frame")
  })
  for (obs in inputs) {
    before <- obs
    expect_identical(reallocateTime(obs, 2, 1), reallocateTime(plain, 2, 1), info = class(obs))
    expect_identical(obs, before, info = class(obs))
  }
  # An S4 object that is no list and no frame goes through its as.list method.
  methods::setClass("PlovraReadings", representation(t = "numeric", v = "character"),
                    where = globalenv())
  on.exit(methods::removeClass("PlovraReadings", where = globalenv()), add = TRUE)
  local_global(as.list.PlovraReadings = function(x, ...) list(time = x@t, item2d = x@v))
  readings <- methods::new("PlovraReadings", t = c(0.5, 1.5, 1.7), v = c("a", "b", "c"))
  expect_identical(reallocateTime(readings, 2, 1), reallocateTime(plain[1:2], 2, 1))
  local_global(as.data.frame = function(x, ...) {
    methods::new("PlovraFrame", base::as.data.frame(x, ...))
  })
  got <- reallocateTime(plain, 2, 1)
  expect_true(methods::is(got, "PlovraFrame"))
  expect_identical(got, methods::new("PlovraFrame", data.frame(time = c(0, 1, 2),
                                                                 val = c("a", "c", "NA"),
                                                                 meta = c("x", "z", "NA"))))
})
