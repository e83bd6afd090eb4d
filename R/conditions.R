stopFor <- function(call, ...) stop(simpleError(sprintf(...), call))

# An argument or column the routine cannot take: an error of the class the routine gives
# for it, with the same fields, in words that name what was given.
refuse <- function(call, ...) routineError("Rcpp::not_compatible", call, ...)

routineError <- function(class, call, ...) {
  stop(structure(list(message = sprintf(...), call = call, cppstack = NULL),
                 class = c(class, "C++Error", "error", "condition")))
}

routineTypeMessage <- function(x) {
  sprintf("Not compatible with requested type: [type=%s; target=double].", typeof(x))
}

describe <- function(x) {
  if (is.null(x)) return("NULL")
  what <- if (is.object(x)) paste(class(x), collapse = "/") else typeof(x)
  sprintf("%s %s of length %d", article(what), what, length(x))
}

# "an" before a vowel sound: a word that starts with a vowel not read as "you" or "wun"
# (an integer, an AsIs, a unit), or capitals read letter by letter whose first letter's
# name starts with one (an S4, a POSIXct).
article <- function(word) {
  vowel <- if (grepl("^[A-Z][A-Z0-9]", word)) {
    grepl("^[AEFHILMNORSX]", word)
  } else {
    grepl("^[aeiou]", word, ignore.case = TRUE) &&
      !grepl("^(uni|use|usu|uti|eu|one)", word, ignore.case = TRUE)
  }
  if (vowel) "an" else "a"
}

shown <- function(x) {
  if (is.atomic(x) && !is.object(x) && length(x) == 1L) {
    return(if (is.character(x) && !is.na(x)) sprintf("\"%s\"", x) else format(x))
  }
  describe(x)
}

quotedNames <- function(x) {
  if (!is.character(x) || !length(x)) return(describe(x))
  paste0("`", x, "`", collapse = ", ")
}
