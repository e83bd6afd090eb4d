library(plovra)

# One irregular series: two readings in the first slot, none in the second, and one
# reading past endTime.
obs <- data.frame(
  time   = c(0.2, 0.7, 0.9, 2.6, 9.0),
  item2d = c(10.5, 11.0, 11.2, 12.8, 13.1),
  meta   = c("ok", "ok", "checked", "ok", "late")
)

# regrid() gives each column back in its own type, an empty slot missing; `seen` is the
# time of the reading a slot shows, `n` how many fell into it. The reading past endTime
# belongs to no slot, unless late = "last" puts it into the last one.
typed <- regrid(obs, step = 1, endTime = 3, stamp = "seen", count = "n")
print(typed)
print(regrid(obs, step = 1, endTime = 3, late = "last"))

# reallocateTime(), the routine beneath, gives the values as text, and the late reading
# in the last slot.
grid <- reallocateTime(obs, endTime = 3, step = 1)
print(grid)

# Values come back as text, whatever type item2d had. type.convert reads the text "NA"
# of an empty slot as a missing value and picks the type back.
type.convert(grid$val, as.is = TRUE)

# as.numeric does the same once the "NA" texts are made missing (as.numeric("NA") gives
# NA too, but with a coercion warning).
reading <- as.numeric(replace(grid$val, grid$val == "NA", NA))
data.frame(time = grid$time, reading = reading)

# A step of 0.1 is not exact in single precision: the starts drift upwards, and
# endTime 0.5 gets 5 slots, not 6: the next exact sum, 0.50000000745, passes 0.5
# (although it rounds to 0.5).
print(reallocateTime(obs, endTime = 0.5, step = 0.1)$time, digits = 17)
