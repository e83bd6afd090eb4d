#ifndef PLOVRA_H
#define PLOVRA_H

#include <Rcpp.h>

#include <type_traits>

// The re-gridding routine: observation frame, end time and step in, result frame out.
// The result is held as a list: Rcpp's data frame handle would hand a frame of an S4
// class, as a user's as.data.frame may return, to as.data.frame again on every copy.
Rcpp::List reallocateTime_(Rcpp::DataFrame obs, float endTime, float step);

// Evaluates fun(x) in the global environment, as Rcpp's own conversions do; a host
// error there is reported as "Could not convert using R function: <fun>.".
SEXP convertUsing(SEXP x, const char* fun);

// Rf_coerceVector under R's unwind protection: a warning turned into an error (for
// instance by options(warn = 2)) unwinds the C++ frames before it reaches the user.
SEXP coerceProtected(SEXP x, SEXPTYPE type);

// Whether R counts x as a data frame: its class attribute says so, or it is of an S4
// class that contains "data.frame".
bool isFrame(SEXP x);

// Refuses an object that is not a data frame held in a list.
void requireFrame(SEXP x);

// The data frame handle for an object that must already be a data frame held in a list.
Rcpp::DataFrame frameHandle(SEXP x);

// Symbols and the text "NA" that every call needs, made once when the package loads.
struct Constants {
    SEXP asCharacter;
    SEXP asDataFrame;
    SEXP asDataFrameList;
    SEXP methodsTable;  // base's table of registered S3 methods
    // Strings, kept from the collector.
    SEXP naText;
    SEXP timeText;
    SEXP valText;
    SEXP metaText;
    SEXP dataFrameText;
};
extern Constants constants;
void makeConstants();

// fn() under R's unwind protection: an R error or interrupt inside it unwinds the C++
// frames, as an Rcpp exception, before it reaches the user. fn returns a SEXP.
template <class Fn>
SEXP unwindProtected(Fn&& fn) {
    using Callable = std::remove_reference_t<Fn>;
    return Rcpp::unwindProtect([](void* data) { return (*static_cast<Callable*>(data))(); },
                               static_cast<void*>(&fn));
}

// True when a call of `symbol` from the global environment runs base R's own function:
// looked up as R looks it up there, through the search path.
bool isBaseFunction(SEXP symbol);

#endif
