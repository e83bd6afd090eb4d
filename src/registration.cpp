#include "arguments.h"
#include "caller.h"
#include "host.h"
#include "regrid.h"

#include <R_ext/Rdynload.h>
#include <optional>
#include <string>
#include <typeinfo>

namespace {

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

// Runs a routine, `body`, and sets `out` to its result, or on failure to the jump to
// resume or the condition to signal. Every C++ object is gone when this returns, so that
// the caller may leave by a longjump.
template <class Body>
Ending runRoutine(Body body, SEXP& out) {
    Failure failure;
    try {
        Rcpp::RObject rcpp_result_gen;
        Rcpp::RNGScope rcpp_rngScope_gen;
        rcpp_result_gen = body();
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

// The result of a routine that ended, or its failure signalled in R.
SEXP endRoutine(Ending ending, SEXP out) {
    switch (ending) {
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
    // base's stop(), as Rcpp's own wrappers call it: a stop() of the user's own could
    // return, and the failure would pass for a result.
    SEXP stop = PROTECT(Rf_lang2(Rf_install("stop"), out));
    Rf_eval(stop, R_BaseEnv);
    UNPROTECT(2);
    return R_NilValue;
}

// A routine run and ended. The body holds references alone, nothing to destroy when the
// ending leaves by a longjump.
template <class Body>
SEXP callRoutine(Body body) {
    SEXP out = R_NilValue;
    Ending ending = runRoutine(body, out);
    return endRoutine(ending, out);
}

}  // namespace

// The routine's failures become R conditions as Rcpp's own wrappers make them, except for
// the call they carry, which is worked out here, only once something has failed. R code
// runs only after the C++ handlers are done, and the R code that finds the call runs
// where its errors are caught: when it fails (at the C stack limit, say) the call is
// NULL and the condition is signalled all the same. Where even stop() cannot run, the
// caller gets R's own error about the stack, as from any R code there.
extern "C" SEXP _plovra_reallocateTime_(SEXP obsSEXP, SEXP endTimeSEXP, SEXP stepSEXP) {
    return callRoutine([&] {
        // C++ leaves the order in which function arguments are evaluated open, so the
        // three conversions run as separate statements, in the order users see their errors.
        float endTime = singlePrecision(endTimeSEXP);
        float step = singlePrecision(stepSEXP);
        Rcpp::DataFrame obs = observationFrame(obsSEXP);
        return Rcpp::RObject(reallocateTime_(obs, endTime, step));
    });
}

static const R_CallMethodDef callEntries[] = {
    {"_plovra_reallocateTime_", (DL_FUNC)&_plovra_reallocateTime_, 3},
    {NULL, NULL, 0}};

extern "C" void R_init_plovra(DllInfo* dll) {
    R_registerRoutines(dll, NULL, callEntries, NULL, NULL);
    R_useDynamicSymbols(dll, FALSE);
    makeConstants();
}
