library(testthat)
library(plovra)

test_check("plovra")
