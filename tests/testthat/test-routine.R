test_that("a reading a hair before a slot start stays in its slot where series are placed together", {
  for (step in c(1, 60, 3600, 86400)) {
    starts <- step * 1:3
    obs <- data.frame(site = rep(c("a", "b"), each = 4),
                      time = c(0, starts, starts * (1 - 2^-52), 0), v = 1:8)
    got <- regrid(obs, step, by = "site", stamp = "seen", count = "n")
    alone <- lapply(c("a", "b"), function(site) {
      regrid(obs[obs$site == site, ], step, endTime = 3 * step, values = "v",
             stamp = "seen", count = "n")
    })
    info <- sprintf("step %g", step)
    expect_identical(got$v, c(alone[[1]]$v, alone[[2]]$v), info = info)
    expect_identical(got$seen, c(alone[[1]]$seen, alone[[2]]$seen), info = info)
    expect_identical(got$n, c(alone[[1]]$n, alone[[2]]$n), info = info)
    expect_identical(got$n[got$site == "b"], c(2L, 1L, 1L, 0L), info = info)
  }
})
