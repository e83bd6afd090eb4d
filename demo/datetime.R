library(plovra)

# Date-time readings: give `origin` and the grid starts there. Times are read as seconds
# from it (days for a Date column), `endTime` may be a date-time too, `step` a number of
# seconds, a difftime or a text such as "1 min", and the result's time is `origin` plus
# the slot start, a POSIXct in the column's time zone.
start <- as.POSIXct("2026-03-01 08:00:00", tz = "Europe/Berlin")
log <- data.frame(
  time   = start + c(12, 47, 130, 150, 400, 2000),
  item2d = c("idle", "busy", "busy", "idle", "busy", "off")
)
grid <- reallocateTime(log, endTime = start + 600, step = "1 min", origin = start)
grid

# Several sensors in one frame, with readings and a status text: one call.
set.seed(1)
sensors <- data.frame(
  sensor = sample(c("a", "b", "c"), 40, replace = TRUE),
  stamp  = start + runif(40, 0, 3600),
  value  = round(rnorm(40, 20, 5), 2),
  status = sample(c("ok", "check"), 40, replace = TRUE)
)
bySensor <- reallocateTime(sensors, endTime = start + 3600, step = "15 min",
                           by = "sensor", time = "stamp", value = "value",
                           meta = "status", origin = start)
bySensor

# "1 day" is a day of the local calendar: in Berlin the clocks go forward on 29 March
# 2026, so that day is 23 hours long and every slot starts at midnight. A difftime of
# one day is a fixed 86400 seconds, and its third start is 01:00 CEST.
weekend <- as.POSIXct("2026-03-28", tz = "Europe/Berlin")
days <- reallocateTime(log, endTime = weekend + 2 * 86400, step = "1 day", origin = weekend)
format(days$time, "%Y-%m-%d %H:%M %Z")
fixedDays <- reallocateTime(log, endTime = weekend + 2 * 86400,
                            step = as.difftime(1, units = "days"), origin = weekend)
format(fixedDays$time, "%Y-%m-%d %H:%M %Z")

# Why an origin? Without one the times are read as seconds since 1970, with a warning. The
# grid is single precision, and a single has 24 bits of mantissa: near 1.7e9 seconds
# neighbouring singles are 128 seconds apart.
epoch <- as.numeric(start)
2^(floor(log2(epoch)) - 23)

# So a grid from 1970 cannot advance by 60 seconds out there: the slot start stops
# moving long before endTime. That is an error, not a silently wrong grid.
epochError <- tryCatch(
  suppressWarnings(reallocateTime(log, endTime = start + 600, step = 60)),
  error = conditionMessage
)
epochError
