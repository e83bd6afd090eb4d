# Date-time readings: `time` must be seconds from an origin of your choosing, and the
# grid starts at that origin. Subtract a start time from the POSIXct column; say
# units = "secs", since a bare difference of date-times picks its own units (minutes,
# hours, days) to suit the size of the gap.
start <- as.POSIXct("2026-03-01 08:00:00", tz = "UTC")
log <- data.frame(
  stamp  = start + c(12, 47, 130, 150, 400, 2000),
  item2d = c("idle", "busy", "busy", "idle", "busy", "off")
)
log$time <- as.numeric(difftime(log$stamp, start, units = "secs"))
grid <- reallocateTime(log, endTime = 600, step = 60)

# Back to clock time: the slot starts are seconds after `start`.
data.frame(from = start + grid$time, state = grid$val)

# Why not epoch seconds? The grid is single precision, and a single has 24 bits of
# mantissa: near 1.7e9 seconds (the present, counted from 1970) neighbouring singles are
# 128 seconds apart.
epoch <- as.numeric(start)
2^(floor(log2(epoch)) - 23)

# Such a grid cannot advance by 60 seconds: the slot start stops moving long before
# endTime (and from 0 to now it would take some 30 million slots even if it did not).
# That is an error, not a silently wrong grid.
log$time <- as.numeric(log$stamp)
tryCatch(
  reallocateTime(log, endTime = epoch + 600, step = 60),
  error = function(e) conditionMessage(e)
)
