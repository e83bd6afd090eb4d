#include "caller.h"
#include "plovra.h"

#include <R_ext/Rdynload.h>
#include <cmath>
#include <optional>
#include <string>
#include <typeinfo>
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

// `endTime` and `step`: one element of a numeric-like type, as a single.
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

// The first argument as a data frame: a data frame as it is; anything else through
// as.list (unless it is a list already) and then as.data.frame on what as.list gave.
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

// What a failed call leaves for R once the C++ handlers are done. The handlers only copy
// the exception's kind, class, message and C++ stack trace here: R code run inside a
// handler could fail at the C stack limit, and its longjump, thrown on as a C++
// exception out of the handler, would end the process.
struct Failure {
    bool interrupted = false;
    SEXP jump = R_NilValue;              // the token of an R error or interrupt to resume
    const std::type_info* type = nullptr;  // none: an exception of no known kind
    std::string message;
    bool withCall = false;
    std::optional<Rcpp::exception> trace;  // an Rcpp exception's own, for its stack trace

    // A copy that cannot be made (memory running out) leaves an exception of no known kind.
    void note(const std::exception& failure, const Rcpp::exception* rcppFailure) noexcept {
        try {
            message = failure.what();
            if (rcppFailure) trace.emplace(*rcppFailure);
            withCall = rcppFailure ? rcppFailure->include_call() : RCPP_DEFAULT_INCLUDE_CALL;
            type = &typeid(failure);
        } catch (...) {
            type = nullptr;
            trace.reset();
        }
    }
};

// The condition Rcpp's own wrappers make of the exception (classes, the fields "message",
// "call" and "cppstack", the message), with the call that callerCall() finds.
SEXP conditionOf(const Failure& failure) {
    if (failure.type == nullptr) return string_to_try_error("c++ exception (unknown reason)");
    if (failure.trace) failure.trace->copy_stack_trace_to_r();
    std::string name = demangle(failure.type->name());
    Rcpp::Shelter<SEXP> shelter;
    SEXP call = failure.withCall ? shelter(callerCall()) : R_NilValue;
    SEXP cppstack = failure.withCall ? shelter(rcpp_get_stack_trace()) : R_NilValue;
    SEXP classes = shelter(get_exception_classes(name));
    SEXP condition = shelter(make_condition(failure.message, call, cppstack, classes));
    rcpp_set_stack_trace(R_NilValue);
    return condition;
}

enum class Ending { value, interrupt, jump, condition };

// Runs the routine and sets `out` to its result, or on failure to the jump to resume or
// the condition to signal. Every C++ object is gone when this returns, so that the
// caller may leave by a longjump.
Ending runRoutine(SEXP obsSEXP, SEXP endTimeSEXP, SEXP stepSEXP, SEXP& out) {
    Failure failure;
    try {
        Rcpp::RObject rcpp_result_gen;
        Rcpp::RNGScope rcpp_rngScope_gen;
        // C++ leaves the order in which function arguments are evaluated open, so the three
        // conversions run as separate statements, in the order users see their errors.
        float endTime = singlePrecision(endTimeSEXP);
        float step = singlePrecision(stepSEXP);
        Rcpp::DataFrame obs = observationFrame(obsSEXP);
        rcpp_result_gen = reallocateTime_(obs, endTime, step);
        out = rcpp_result_gen;
        return Ending::value;
    } catch (Rcpp::internal::InterruptedException&) {
        failure.interrupted = true;
    } catch (Rcpp::LongjumpException& longjump) {
        failure.jump = longjump.token;
    } catch (Rcpp::exception& caught) {
        failure.note(caught, &caught);
    } catch (std::exception& caught) {
        failure.note(caught, nullptr);
    } catch (...) {
    }
    if (failure.interrupted) return Ending::interrupt;
    if (failure.jump != R_NilValue) {
        out = failure.jump;
        return Ending::jump;
    }
    out = conditionOf(failure);
    return Ending::condition;
}

}  // namespace

// The routine's failures become R conditions as Rcpp's own wrappers make them, except for
// the call they carry, which is worked out here, only once something has failed. R code
// runs only after the C++ handlers are done, and the R code that finds the call runs
// where its errors are caught: when it fails (at the C stack limit, say) the call is
// NULL and the condition is signalled all the same. Where even stop() cannot run, the
// caller gets R's own error about the stack, as from any R code there.
extern "C" SEXP _plovra_reallocateTime_(SEXP obsSEXP, SEXP endTimeSEXP, SEXP stepSEXP) {
    SEXP out = R_NilValue;
    switch (runRoutine(obsSEXP, endTimeSEXP, stepSEXP, out)) {
    case Ending::value:
        return out;
    case Ending::interrupt:
        Rf_onintr();
        return R_NilValue;
    case Ending::jump:
        Rcpp::internal::resumeJump(out);
        return R_NilValue;
    case Ending::condition:
        break;
    }
    PROTECT(out);
    SEXP stop = PROTECT(Rf_lang2(Rf_install("stop"), out));
    Rf_eval(stop, R_GlobalEnv);
    UNPROTECT(2);
    return R_NilValue;
}

static const R_CallMethodDef callEntries[] = {
    {"_plovra_reallocateTime_", (DL_FUNC)&_plovra_reallocateTime_, 3},
    {NULL, NULL, 0}};

extern "C" void R_init_plovra(DllInfo* dll) {
    R_registerRoutines(dll, NULL, callEntries, NULL, NULL);
    R_useDynamicSymbols(dll, FALSE);
    makeConstants();
}
