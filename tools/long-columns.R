# Long value columns that are not text, whose texts are made for the winning rows only:
# complex, logical and raw columns of 2e7 rows over 100 slots must give each slot the
# text of its winning row, and no read may stray past the texts made.
#   Rscript tools/long-columns.R

library(plovra)

rows <- 2e7
time <- seq(0, 99, length.out = rows)
winners <- as.integer(reallocateTime(data.frame(time = time, item2d = seq_len(rows)), 99, 1)$val)
columns <- list(complex = complex(real = seq_len(rows), imaginary = -1),
                logical = rep_len(c(TRUE, NA, FALSE), rows),
                raw = as.raw(seq_len(rows) %% 256L))
failed <- FALSE
for (type in names(columns)) {
  column <- columns[[type]]
  got <- reallocateTime(data.frame(time = time, item2d = column), 99, 1)$val
  expected <- as.character(column[winners])
  expected[is.na(expected)] <- "NA"
  ok <- identical(got, expected)
  failed <- failed || !ok
  cat(sprintf("long column %-8s %g rows over %d slots: %s\n", type, rows, length(got),
              if (ok) "ok" else "WRONG TEXTS"))
}
if (failed) quit(status = 1L)
