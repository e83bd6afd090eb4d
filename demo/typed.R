library(plovra)

# A morning's log of three sensors, one row per reading, in the order they arrived: a
# temperature (double), a humidity (integer), a status (factor), a note (text) and the
# time of the sensor's last service (POSIXct). Three readings lack a temperature.
set.seed(7)
start <- as.POSIXct("2026-03-02 06:00:00", tz = "Europe/Berlin")
n <- 24
log <- data.frame(
  sensor   = sample(c("north", "south", "roof"), n, replace = TRUE),
  stamp    = start + sort(runif(n, 0, 2 * 3600)),
  temp     = round(rnorm(n, 8, 2), 2),
  humidity = sample(70:95, n, replace = TRUE),
  status   = factor(sample(c("ok", "check", "fault"), n, TRUE, c(0.8, 0.15, 0.05)),
                    levels = c("ok", "check", "fault")),
  note     = sample(c("", "door open", "wiped"), n, TRUE, c(0.85, 0.1, 0.05)),
  serviced = as.POSIXct("2026-02-20 10:00", tz = "Europe/Berlin") +
    sample(0:5, n, replace = TRUE) * 86400
)
log$temp[c(3, 10, 20)] <- NA
log <- log[sample(n), ]
str(log)

# One call: every column but the time and the series is a value column, and each comes
# back under its own name, in its own type and class. The grid starts at midnight of the
# first reading's day, in the stamps' zone, and ends with the slot of the latest reading.
# An empty slot holds a missing value of each column's type.
typed <- regrid(log, "15 min", by = "sensor", time = "stamp")
typed[typed$sensor == "south" & typed$stamp >= start, ]
classes <- vapply(typed, function(column) class(column)[1L], "")
classes

# Count from 06:00 instead, on a grid of seven quarters of an hour, and leave out the
# readings after its last slot rather than putting them into it: south's 07:30 slot
# keeps its reading of 07:37, not that of 07:55.
morning <- regrid(log, "15 min", endTime = as.difftime(90, units = "mins"), by = "sensor",
                  time = "stamp", origin = start, late = "drop")
morning[morning$sensor == "south", ]

# With na.rm = TRUE each column takes its own last value that is not missing in a slot:
# south's 06:45 slot ends with a reading without a temperature, and takes the
# temperature of the reading before it and the humidity of the last.
# fill = "last" carries each column's last value over empty slots, here at most a quarter
# of an hour; a longer gap stays missing.
filled <- regrid(log, "15 min", endTime = as.difftime(105, units = "mins"), by = "sensor",
                 time = "stamp", values = c("temp", "humidity", "status"), origin = start,
                 na.rm = TRUE, fill = "last", maxgap = "15 min")
filled[filled$sensor == "south", ]

# The slots and the readings kept are those of reallocateTime(), the routine beneath,
# whose result is text: the same temperatures, written out.
texts <- reallocateTime(log, endTime = start + 105 * 60, step = "15 min", by = "sensor",
                        time = "stamp", value = "temp", meta = "status", origin = start)
asText <- as.character(regrid(log, "15 min", endTime = start + 105 * 60, by = "sensor",
                              time = "stamp", origin = start)$temp)
asText[is.na(asText)] <- "NA"
sameAsRoutine <- identical(asText, texts$val)
sameAsRoutine
