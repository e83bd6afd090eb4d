# Every call is read into a plan, re-gridded and finished; the plain call skips the plan.
# Both roads must give the same frame, warnings and all, on the same rows.

test_that("the plain call and the planned road give identical results", {
  frames <- list(
    text = obs_frame(c(0.4, 1.25, 1.7, 3.5, 5.4), c("2", "4", NA, "5", "6"),
                     meta = c("ok", "ok", "checked", NA, "late")),
    numbers = obs_frame(c(2.5, NA, -1, 0, 0, 9.99, 1e6), c(1/3, 2, NA, 4, 5, 6, 7)),
    integers = obs_frame(c(3, 1, 1, 2), c(10L, NA, 30L, 40L), meta = c(TRUE, FALSE, NA, TRUE)),
    empty = obs_frame(numeric(), character(), meta = character()),
    ties = obs_frame(rep(0.5, 4), c("a", "b", "c", "d")))
  grids <- list(c(4.5, 1), c(10, 0.1), c(0, 1), c(3, 0.7))
  for (name in names(frames)) {
    obs <- frames[[name]]
    renamed <- setNames(obs, c("t", "v", if (ncol(obs) == 3) "m"))
    withId <- cbind(id = rep("s", nrow(obs)), obs, stringsAsFactors = FALSE)
    for (grid in grids) {
      info <- sprintf("%s, endTime %g, step %g", name, grid[1], grid[2])
      plain <- reallocateTime(obs, grid[1], grid[2])
      roads <- list(
        given = reallocateTime(obs, grid[1], grid[2], fill = "none", maxgap = Inf),
        columns = reallocateTime(renamed, grid[1], grid[2], time = "t", value = "v",
                                 meta = if (ncol(obs) == 3) "m"),
        origin = reallocateTime(obs, grid[1], grid[2], origin = 0),
        series = reallocateTime(withId, grid[1], grid[2], by = "id")[-1L])
      if (!nrow(obs)) roads$series <- NULL
      for (road in names(roads)) {
        expect_identical(roads[[road]], plain, info = paste(info, road))
      }
    }
  }
})

test_that("a call with series, origin and fill matches the plain call per series", {
  stamp <- as.POSIXct("2026-03-02 08:00:00", tz = "Europe/Berlin")
  obs <- data.frame(sensor = c("b", "a", "b", "a", "b"),
                    time = stamp + c(30, 5, 200, 130, 250),
                    item2d = c(1.5, 2, 3, 4.25, 5), meta = c("x", "y", "z", "w", "v"))
  got <- reallocateTime(obs, stamp + 300, "1 min", by = "sensor", origin = stamp,
                        fill = "last", maxgap = 1)
  for (sensor in c("a", "b")) {
    rows <- obs[obs$sensor == sensor, -1L]
    rows$time <- as.double(rows$time - stamp, units = "secs")
    plain <- reallocateTime(rows, 300, 60, fill = "last", maxgap = 1)
    mine <- got[got$sensor == sensor, -1L]
    expect_identical(mine$time, stamp + plain$time, info = sensor)
    expect_identical(as.list(mine[c("val", "meta")]), as.list(plain[c("val", "meta")]),
                     info = sensor)
  }
})
