# Checks of failure messages by what they tell: the argument or column, what was given,
# what to do.

# The message of condition `e`, or the message text `e`, holds each of `parts` as fixed
# text.
expect_mentions <- function(e, parts, info = NULL) {
  if (!is.character(e)) {
    expect_s3_class(e, "condition")
    e <- conditionMessage(e)
  }
  for (part in parts) expect_match(e, part, fixed = TRUE, info = info)
}

# Each call, its failure's class and message, for a snapshot of the routine's own words.
# The calls are run in `env`; a call that does not fail says so.
show_failures <- function(calls, env = parent.frame()) {
  for (call in calls) {
    e <- failure(eval(call, env))
    outcome <- if (is.null(e)) "no failure" else {
      sprintf("<%s> %s", class(e)[1], conditionMessage(e))
    }
    cat(deparse1(call), "\n  ", outcome, "\n", sep = "")
  }
}
