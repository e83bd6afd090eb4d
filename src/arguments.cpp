#include "arguments.h"
#include "host.h"

#include <cmath>
#include <vector>

namespace {

// Round to the nearest single-precision value, ties to even, with magnitudes past the
// single-precision range going to an infinity of the same sign. The explicit overflow
// test keeps the cast defined in C++ terms.
float toSingle(double x) {
    const double overflow = 0x1.ffffffp+127;  // FLT_MAX plus half an ulp rounds up
    if (std::fabs(x) >= overflow) {
        return std::signbit(x) ? -HUGE_VALF : HUGE_VALF;
    }
    return static_cast<float>(x);
}

}  // namespace

float singlePrecision(SEXP x) {
    R_xlen_t extent = Rf_xlength(x);
    if (extent != 1) {
        throw Rcpp::not_compatible("Expecting a single value: [extent=%i].", extent);
    }
    switch (TYPEOF(x)) {
    case REALSXP:
        return toSingle(REAL_ELT(x, 0));
    case LGLSXP:
    case INTSXP:
    case CPLXSXP:
    case RAWSXP: {
        Rcpp::Shield<SEXP> coerced(coerceProtected(x, REALSXP));
        return toSingle(REAL_ELT(coerced, 0));
    }
    default:
        throw Rcpp::not_compatible("Not compatible with requested type: [type=%s; target=%s].",
                                   Rf_type2char(TYPEOF(x)), Rf_type2char(REALSXP));
    }
}

namespace {

// Objects that R evaluates instead of taking as a value when they sit in a call.
bool isCode(SEXP x) {
    switch (TYPEOF(x)) {
    case SYMSXP:
    case LANGSXP:
    case EXPRSXP:
    case PROMSXP:
    case BCODESXP:
    case DOTSXP:
        return true;
    default:
        return false;
    }
}

// Base R's as.data.frame hands a list to do.call, which evaluates the symbols and
// calls among its elements, and a list element goes through as.data.frame in turn;
// so a list with code at any depth never reaches it. The walk keeps its own stack
// rather than recursing, whatever the nesting.
bool holdsCode(SEXP x) {
    std::vector<SEXP> lists{x};
    while (!lists.empty()) {
        SEXP list = lists.back();
        lists.pop_back();
        auto visit = [&](SEXP element) {
            if (TYPEOF(element) == VECSXP || TYPEOF(element) == LISTSXP) lists.push_back(element);
            return isCode(element);
        };
        if (TYPEOF(list) == VECSXP) {
            for (R_xlen_t i = 0; i < XLENGTH(list); ++i) {
                if (visit(VECTOR_ELT(list, i))) return true;
            }
        } else if (TYPEOF(list) == LISTSXP) {
            for (SEXP cell = list; cell != R_NilValue; cell = CDR(cell)) {
                if (visit(CAR(cell))) return true;
            }
        }
    }
    return false;
}

}  // namespace

Rcpp::DataFrame observationFrame(SEXP x) {
    if (isFrame(x)) {
        return frameHandle(x);
    }
    Rcpp::RObject listed(x);
    if (TYPEOF(x) != VECSXP) {
        if (isCode(x)) {
            throw Rcpp::not_compatible("Could not convert using R function: %s.", "as.list");
        }
        listed = convertUsing(x, "as.list");
    }
    if (isCode(listed) || holdsCode(listed)) {
        throw Rcpp::not_compatible("Could not convert using R function: %s.", "as.data.frame");
    }
    Rcpp::RObject frame(convertUsing(listed, "as.data.frame"));
    return frameHandle(frame);
}
