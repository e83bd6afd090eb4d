#' @export
reallocateTime <- function(obs, endTime, step) {
  .Call(`_plovra_reallocateTime_`, obs, endTime, step)
}
