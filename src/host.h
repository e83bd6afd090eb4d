#ifndef PLOVRA_HOST_H
#define PLOVRA_HOST_H

#include <Rcpp.h>

#include <type_traits>

// What the routine asks of R: R code evaluated on its behalf (conversions through R
// functions, checks of which functions are in effect), allocations and first reads under
// unwind protection, interrupt checks in long loops, and the constants of every call.

// Evaluates fun(x) in the global environment, as Rcpp's own conversions do; a host
// error there is reported as "Could not convert using R function: <fun>.".
SEXP convertUsing(SEXP x, const char* fun);

// call evaluated in the global environment, as Rcpp_eval does it: an error there becomes
// an eval_error with the condition's message, an interrupt Rcpp's interrupt exception.
SEXP evalCaught(SEXP call);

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

// True when as.data.frame on a plain list would run base R's own generic and method:
// then a frame built here is exactly the one as.data.frame would return. The lookups can
// run R code: call under unwind protection.
bool baseBuildsFrames();

SEXP allocProtected(SEXPTYPE type, R_xlen_t length);

// Rcpp's vector handles read a column through its data pointer, and the first such read
// of an ALTREP column (a compact sequence, say) expands it into ordinary memory: an
// allocation that can fail. That first read is made here, under unwind protection.
SEXP expanded(SEXP column);

// Long loops look for a user interrupt this often, never on every iteration.
const R_xlen_t interruptEvery = R_xlen_t(1) << 22;

// Calls visit(begin, end) over [0, count) in chunks, looking for an interrupt between them.
template <class Visit>
void inChunks(R_xlen_t count, Visit visit) {
    for (R_xlen_t begin = 0; begin < count; begin += interruptEvery) {
        if (begin > 0) Rcpp::checkUserInterrupt();
        visit(begin, count - begin > interruptEvery ? begin + interruptEvery : count);
    }
}

#endif
