# A small irregular series: two readings in one slot, an empty slot, a late reading.
obs <- data.frame(
  time   = c(0.2, 0.7, 0.9, 2.6, 9.0),
  item2d = c("10.5", "11.0", "11.2", "12.8", "13.1"),
  meta   = c("ok", "ok", "checked", "ok", "late")
)
grid <- reallocateTime(obs, endTime = 3, step = 1)
print(grid)

# The values come back as text; "NA" marks an empty slot and reads back as missing.
as.numeric(ifelse(grid$val == "NA", NA, grid$val))
