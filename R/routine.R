# A number as the routine reads it: a complex number's real part, any class's numbers.
routineNumber <- function(x) {
  if (is.complex(x)) Re(x) else as.double(unclass(x))
}

toSingle <- function(x) readBin(writeBin(x, raw(), size = 4L), "double", size = 4L)
