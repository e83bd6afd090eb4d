test_that("the winning readings are the whole rows that show in a slot, in row order", {
  obs <- data.frame(
    sensor = c("b", "a", "b", "a", "b", "c", "a"),
    time = c(0.5, 1.2, 0.9, 1.7, 2.4, 9, 1.7),
    temp = c(1.5, NA, 2.5, 3.5, 4.5, 5.5, 6.5),
    note = c("p", "q", "r", "s", "t", "u", "v"),
    stringsAsFactors = FALSE)
  rownames(obs) <- paste0("r", 1:7)
  got <- winningReadings(obs, 1, endTime = 2, by = "sensor", origin = 0)
  # a's 1.7 twice: the first row of the tie; c has no reading on the grid, so its first
  # row keeps it as a series with empty slots.
  expect_identical(got, obs[3:6, ])
  expect_identical(winningReadings(obs, 1, endTime = 2, by = "sensor", origin = 0,
                                   na.rm = TRUE), obs[3:6, ])
  # With late = "last", c's reading at 9 shows in the last slot.
  expect_identical(winningReadings(obs, 1, endTime = 2, by = "sensor", values = "temp",
                                   origin = 0, late = "last"), obs[3:6, ])
  # With na.rm, a's slot 1 shows its temp from the second reading at 1.7, and the rest
  # from the first.
  obs$temp[4] <- NA
  expect_identical(winningReadings(obs, 1, 2, by = "sensor", origin = 0)$note,
                   c("r", "s", "t", "u"))
  expect_identical(winningReadings(obs, 1, 2, by = "sensor", origin = 0, na.rm = TRUE)$note,
                   c("r", "s", "t", "u", "v"))
  expect_identical(winningReadings(obs[0, ], 1, 2, by = "sensor", origin = 0), obs[0, ])
})

test_that("the winning readings come back as the kind of frame that came in", {
  start <- as.POSIXct("2026-03-02 08:00", tz = "UTC")
  obs <- data.frame(sensor = c("a", "b", "a", "b"), stamp = start + c(10, 20, 50, 70),
                    level = c(1.5, 2.5, 3.5, 4.5), stringsAsFactors = FALSE)
  rows <- obs[c(2, 3, 4), ]
  one <- function(x, ...) winningReadings(x, "1 min", start + 60, time = "stamp",
                                          origin = start, ...)
  skip_if_not_installed("tibble")
  expect_identical(one(tibble::as_tibble(obs), by = "sensor"), tibble::as_tibble(rows))
  skip_if_not_installed("data.table")
  got <- one(data.table::as.data.table(obs), by = "sensor")
  expect_identical(as.data.frame(got), `rownames<-`(rows, NULL))
  expect_s3_class(got, "data.table")
  # Ready for `:=` in place, as a data.table of its own, in code that knows data.table.
  user <- new.env(parent = globalenv())
  user$got <- got
  expect_silent(evalq(got[, level2 := 2 * level], user))
  expect_identical(got$level2, 2 * rows$level)
  skip_if_not_installed("dplyr")
  grouped <- one(dplyr::group_by(tibble::as_tibble(obs), sensor))
  expect_identical(grouped, dplyr::group_by(tibble::as_tibble(rows), sensor))
  skip_if_not_installed("xts")
  series <- xts::xts(cbind(level = obs$level), order.by = obs$stamp)
  expect_identical(winningReadings(series, "1 min", start + 60, origin = start),
                   series[3:4])
})

test_that("a grid that depends on a part's own readings is refused, and says why", {
  obs <- data.frame(time = c(0.5, 1.5), v = 1:2)
  cases <- list(
    list(call = quote(winningReadings(obs, 1, endTime = 3)), absent = "`origin`", does = "starts"),
    list(call = quote(winningReadings(obs, 1, origin = 0)), absent = "`endTime`", does = "ends"),
    list(call = quote(winningReadings(obs, 1, NULL, origin = NULL)),
         absent = "`endTime` and `origin`", does = "starts and ends"))
  for (case in cases) {
    err <- expect_error(eval(case$call), "must be given")
    expect_match(conditionMessage(err), case$absent, fixed = TRUE)
    expect_match(conditionMessage(err), paste(case$does, "with a part's own readings"))
    expect_identical(conditionCall(err), case$call)
  }
  expect_error(winningReadings(obs, 1, 3, origin = 0, na.rm = NA), "`na.rm` must be TRUE")
  expect_error(winningReadings(obs, 1, 3, origin = 0, values = "w"), "`values` column `w`")
})

test_that("the winning readings of any split give one call's result", {
  set.seed(30)
  kinds <- partKinds()
  for (case in 1:60) {
    drawn <- randomCase(kinds)
    parts <- drawn$parts
    options <- drawn$options
    whole <- bindKind(parts)
    shown <- lapply(parts, function(part) do.call(winningReadings, c(list(part), options)))
    again <- c(options, randomFinish(options$na.rm))
    info <- paste(case, drawn$info, deparse(again[c("fill", "maxgap", "stamp")]))
    expected <- withWarned(do.call(regrid, c(list(whole), again)))
    got <- withWarned(do.call(regrid, c(list(bindKind(shown)), again)))
    expect_identical(got$value, expected$value, info = info)
    expect_identical(got$warned, expected$warned, info = info)
    expect_true(sum(vapply(shown, NROW, 1L)) <= NROW(whole), info = info)
  }
})

test_that("a part that starts late or ends early shows the rows it shows on the whole grid", {
  set.seed(36)
  for (case in 1:60) {
    time <- sample(c("POSIXct", "Date", "number"), 1L)
    options <- randomOptions(time)
    options$by <- "sensor"
    obs <- randomReadings(sample(c(5, 40, 120), 1L), time)
    origin <- options$origin
    end <- options$endTime
    span <- as.numeric(end) - as.numeric(origin)
    # The part's readings lie within a stretch of the grid, which may pass its end; one
    # more series' readings at the origin and at the end keep the grid whole.
    first <- if (runif(1) < 0.7) origin + runif(1) * span else origin
    last <- first + runif(1) * span
    obs <- obs[is.na(obs$stamp) | (obs$stamp >= first & obs$stamp <= last), , drop = FALSE]
    if (!nrow(obs)) next
    edges <- obs[c(1L, 1L), ]
    edges$sensor <- "zz"
    edges$stamp <- c(origin, end)
    shown <- do.call(winningReadings, c(list(obs), options))
    whole <- do.call(winningReadings, c(list(rbind(obs, edges)), options))
    whole <- whole[!whole$sensor %in% "zz", , drop = FALSE]
    rownames(shown) <- rownames(whole) <- NULL
    expect_identical(shown, whole,
                     info = paste(case, time, deparse(options[c("step", "na.rm", "late")])))
  }
})

test_that("a part's grid starts at its earliest reading's slot only where no time moves", {
  start <- as.POSIXct("2026-03-02", tz = "UTC")
  cases <- list(
    # Whole seconds, counted exactly from any start: the grid starts at slot 10.
    list(time = start + c(599, 600, 659, 660, 3599), step = 60, origin = start,
         end = start + 3599, shown = c(1L, 3L, 4L, 5L), skipped = 9L),
    list(time = c(2.2, 2.5, 2.75, 3), step = 0.25, origin = 0, end = 3.25,
         shown = 1:4, skipped = 8L),
    # Counted from slot 2's start, 0.1, the time 13 * 0.1 of slot 14 would lie below its
    # slot's start there and win slot 13 from 1.25: the grid stays whole.
    list(time = c(0.15, 1.25, 13 * 0.1, 1.35), step = 0.1, origin = 0, end = 2,
         shown = c(1L, 2L, 4L), skipped = 0L))
  for (case in cases) {
    obs <- data.frame(sensor = "a", time = case$time, level = seq_along(case$time))
    info <- deparse(case$step)
    expect_identical(winningReadings(obs, case$step, case$end, by = "sensor",
                                     origin = case$origin)$level, case$shown, info = info)
    call <- quote(winningReadings())
    plan <- plovra:::readCall(obs, case$end, case$step, "sensor", "time", FALSE, "none", Inf,
                              call, typed = TRUE)
    plan <- plovra:::readTyped(plan, case$origin, NULL, FALSE, "drop", NULL, NULL)
    stretch <- plovra:::stretchOf(plan, plovra:::slotGrid(plan))
    expect_identical(stretch$skipped, case$skipped, info = info)
  }
})

test_that("the winning readings of a tsibble or an xts, split in time, give one call's", {
  skip_if_not_installed("tsibble")
  set.seed(31)
  start <- as.POSIXct("2026-03-02", tz = "UTC")
  obs <- data.frame(sensor = rep(c("a", "b"), each = 60),
                    stamp = start + c(sample(86400, 60), sample(86400, 60)),
                    level = round(rnorm(120), 2), stringsAsFactors = FALSE)
  whole <- tsibble::as_tsibble(obs, key = sensor, index = stamp)
  parts <- split(whole, sample(3, 120, TRUE))
  options <- list(step = "2 hours", endTime = start + 86400, origin = start,
                  late = "last", na.rm = TRUE)
  shown <- lapply(parts, function(part) do.call(winningReadings, c(list(part), options)))
  expect_identical(do.call(regrid, c(list(dplyr::bind_rows(shown)), options)),
                   do.call(regrid, c(list(whole), options)))
  skip_if_not_installed("xts")
  # Equal times in two parts, the earlier part's first, as rbind() binds them.
  series <- xts::xts(cbind(level = obs$level), order.by = start + sample(c(0:40) * 900, 120, TRUE))
  parts <- lapply(split(seq_len(120), sample(4, 120, TRUE)), function(rows) series[rows])
  options$na.rm <- FALSE
  shown <- lapply(parts, function(part) do.call(winningReadings, c(list(part), options)))
  expect_identical(do.call(regrid, c(list(do.call(rbind, unname(shown))), options)),
                   do.call(regrid, c(list(do.call(rbind, unname(parts))), options)))
})

test_that("series of NA and NaN ids, equal to order(), keep the order of the rows they start at", {
  # NA's series starts first, at a reading that its later one beats in the slot.
  obs <- data.frame(id = c(NA, NaN, NA, 2), time = c(0.2, 0.7, 0.5, 5), v = 1:4)
  cases <- list(
    `one column` = list(by = "id", obs = obs),
    `two columns` = list(by = c("id", "kind"), obs = transform(obs, kind = "x")),
    `a Date column` = list(by = "id", obs = transform(obs, id = .Date(id))))
  for (name in names(cases)) {
    case <- cases[[name]]
    parts <- list(case$obs[1:3, ], case$obs[4L, ])
    options <- list(step = 1, endTime = 6, by = case$by, origin = 0)
    expected <- do.call(regrid, c(list(case$obs), options))
    shown <- lapply(parts, function(part) do.call(winningReadings, c(list(part), options)))
    expect_identical(do.call(regrid, c(list(do.call(rbind, shown)), options)), expected,
                     info = name)
  }
})
