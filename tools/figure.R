# Draws man/figures/regrid.png: a small irregular series re-gridded with endTime 4.5 and
# step 1, showing an empty slot, two readings in one slot and a reading past endTime.
# Run with `make figure`; the slot values come from the installed package itself.
library(plovra)

out <- commandArgs(trailingOnly = TRUE)[1]
if (is.na(out)) out <- file.path("man", "figures", "regrid.png")
dir.create(dirname(out), showWarnings = FALSE, recursive = TRUE)

obs <- data.frame(
  time   = c(0.4, 1.25, 1.7, 3.5, 5.4),
  item2d = c(2, 4, 3, 5, 6)
)
endTime <- 4.5
step <- 1
grid <- reallocateTime(obs, endTime, step)
value <- type.convert(grid$val, as.is = TRUE)

xlim <- c(-0.1, 6)
ylim <- c(0, 7.6)
bound <- c(grid$time, xlim[2])  # the last slot runs on past endTime
slots <- nrow(grid)

png(out, width = 1400, height = 720, res = 150)
par(mar = c(4.2, 4.2, 3.2, 1), las = 1, xaxs = "i", yaxs = "i")
plot.new()
plot.window(xlim, ylim)

band <- c("#dbe6f3", "#f3f6fa")
for (i in seq_len(slots)) {
  rect(bound[i], ylim[1], bound[i + 1], ylim[2], col = band[(i - 1) %% 2 + 1], border = NA)
  text(bound[i] + 0.05, ylim[2] - 0.3, sprintf("slot %d", i), adj = 0, cex = 0.85,
       col = "grey30")
}

abline(v = endTime, lty = 2, col = "grey25")
text(endTime + 0.05, 0.35, "endTime", adj = 0, cex = 0.85, col = "grey25")

# Each slot's value: a bar across the slot, or the text "NA" for an empty one.
for (i in seq_len(slots)) {
  mid <- (bound[i] + bound[i + 1]) / 2
  if (is.na(value[i])) {
    text(mid, 3.5, "\"NA\"", cex = 1.6, font = 2, col = "#b2182b")
    text(mid, 2.9, "no reading", cex = 0.8, col = "#b2182b")
  } else {
    segments(bound[i], value[i], bound[i + 1], value[i], lwd = 4, col = "#2166ac")
    text(bound[i + 1] - 0.05, value[i] + 0.3, sprintf("val \"%s\"", grid$val[i]),
         adj = 1, cex = 0.85, col = "#2166ac")
  }
}

# The readings: filled when they are their slot's value, open when a later one wins.
kept <- vapply(seq_len(nrow(obs)), function(k) {
  slot <- max(which(grid$time <= obs$time[k]))
  identical(as.character(obs$item2d[k]), grid$val[slot])
}, logical(1))
points(obs$time, obs$item2d, pch = ifelse(kept, 19, 1), cex = 1.6, lwd = 2)
dropped <- which(!kept)
text(obs$time[dropped], obs$item2d[dropped] + 0.6, "earlier reading:\nthe later one wins",
     cex = 0.8)
late <- which(obs$time > endTime)
text(obs$time[late], obs$item2d[late] - 0.55, "past endTime:\nlast slot",
     cex = 0.8)

axis(1, at = grid$time, labels = format(grid$time))
axis(2)
box()
title(xlab = "time (slot starts on the axis)", ylab = "reading")
title(main = sprintf("reallocateTime(obs, endTime = %g, step = %g)", endTime, step),
      font.main = 1, family = "mono")
legend(1.15, 6.95, bg = "white", cex = 0.8,
       legend = c("reading that wins its slot", "reading a later one outranks",
                  "value of the slot"),
       pch = c(19, 1, NA), lty = c(NA, NA, 1), lwd = c(2, 2, 4),
       col = c("black", "black", "#2166ac"))
invisible(dev.off())
cat("wrote", out, "\n")
