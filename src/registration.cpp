#include "plovra.h"

#include <R_ext/Parse.h>
#include <R_ext/Rdynload.h>
#include <cmath>
#include <cstring>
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

// The R function calls on the stack when the routine fails, innermost last, as
// sys.calls(), sys.frames(), sys.parents() and sys.function() give them; frames count
// from 1, and 0 is the top level; and this package's namespace as loaded, with the
// objects bound in it (lazy-loaded ones are loaded here, once). Read through a function
// of base R's namespace run at a top level of its own, so that nothing the user defines
// takes part, and an error there (memory running out, the C stack limit) only leaves
// the call unknown.
class Stack {
public:
    bool read() {
        static SEXP reader = R_NilValue;
        if (reader == R_NilValue) {
            ParseStatus status;
            SEXP text = PROTECT(Rf_mkString(
                "function() {\n"
                "  calls <- sys.calls(); frames <- sys.frames(); parents <- sys.parents()\n"
                "  n <- length(parents) - 1L\n"
                "  ns <- .getNamespace(\"plovra\")\n"
                "  list(as.list(calls)[seq_len(n)], as.list(frames)[seq_len(n)],\n"
                "       parents[seq_len(n)], lapply(seq_len(n), sys.function),\n"
                "       ns, as.list(ns, all.names = TRUE))\n"
                "}"));
            SEXP parsed = PROTECT(R_ParseVector(text, -1, &status, R_NilValue));
            int failed = 1;
            SEXP made = status == PARSE_OK
                            ? R_tryEvalSilent(VECTOR_ELT(parsed, 0), R_BaseNamespace, &failed)
                            : R_NilValue;
            if (!failed) {
                R_PreserveObject(made);
                reader = made;
            }
            UNPROTECT(2);
            if (reader == R_NilValue) return false;
        }
        SEXP call = PROTECT(Rf_lang1(reader));
        int failed = 1;
        SEXP stack = R_tryEvalSilent(call, R_BaseEnv, &failed);
        UNPROTECT(1);
        if (failed) return false;
        stack_ = stack;
        count_ = Rf_length(VECTOR_ELT(stack, 2));
        return true;
    }
    SEXP object() const { return stack_; }
    int count() const { return count_; }
    SEXP call(int frame) const { return VECTOR_ELT(VECTOR_ELT(stack_, 0), frame - 1); }
    SEXP env(int frame) const { return VECTOR_ELT(VECTOR_ELT(stack_, 1), frame - 1); }
    int parent(int frame) const { return INTEGER(VECTOR_ELT(stack_, 2))[frame - 1]; }
    SEXP function(int frame) const { return VECTOR_ELT(VECTOR_ELT(stack_, 3), frame - 1); }
    SEXP ourNamespace() const { return VECTOR_ELT(stack_, 4); }
    SEXP ourObjects() const { return VECTOR_ELT(stack_, 5); }
    // A frame of a closure call, as against the frame eval() makes for its environment.
    bool isCall(int frame) const { return TYPEOF(function(frame)) == CLOSXP; }
    // The frame of the closure call, below `below`, whose environment env is; 0 if none.
    int callWithEnv(SEXP env, int below) const {
        for (int frame = below - 1; frame >= 1; --frame) {
            if (isCall(frame) && this->env(frame) == env) return frame;
        }
        return 0;
    }

private:
    SEXP stack_ = R_NilValue;
    int count_ = 0;
};

bool isTopLevel(SEXP env) {
    return env == R_GlobalEnv || env == R_BaseEnv || env == R_EmptyEnv ||
           R_IsNamespaceEnv(env) || R_IsPackageEnv(env);
}

// This package's namespace, or a copy of it (testthat runs test files in an environment
// below one).
bool isOurNamespace(SEXP env) {
    SEXP nameAndVersion = R_NamespaceEnvSpec(env);
    return TYPEOF(nameAndVersion) == STRSXP && XLENGTH(nameAndVersion) > 0 &&
           std::strcmp(CHAR(STRING_ELT(nameAndVersion, 0)), "plovra") == 0;
}

// Functions of another package, base R among them: eval(), local(), source(), tryCatch(),
// lapply(), and the test and report tools. Functions that the user defines (in the
// global environment, in a test file, in a local()) are not.
bool isForeign(SEXP function) {
    for (SEXP env = CLOENV(function); env != R_EmptyEnv; env = ENCLOS(env)) {
        if (env == R_GlobalEnv) return false;
        if (R_IsNamespaceEnv(env)) return !isOurNamespace(env);
    }
    return false;
}

// The code a frame runs is its function's, unless the frame is forcing one of its
// arguments (tryCatch(expr), a user's wrapper): then it is the argument's code, which
// runs where the argument was written. That environment, or R_NilValue. A default
// argument runs in the frame itself and changes nothing.
SEXP forcedArgumentEnv(SEXP function, SEXP env) {
    auto forcedElsewhere = [env](SEXP value) {
        return TYPEOF(value) == PROMSXP && PRSEEN(value) == 1 && PRENV(value) != env &&
               TYPEOF(PRENV(value)) == ENVSXP;
    };
    for (SEXP formal = FORMALS(function); formal != R_NilValue; formal = CDR(formal)) {
        SEXP value = Rf_findVarInFrame3(env, TAG(formal), FALSE);
        if (TYPEOF(value) == DOTSXP) {
            for (SEXP dot = value; dot != R_NilValue; dot = CDR(dot)) {
                if (forcedElsewhere(CAR(dot))) return PRENV(CAR(dot));
            }
        } else if (forcedElsewhere(value)) {
            return PRENV(value);
        }
    }
    return R_NilValue;
}

// One of the functions the package defines: bound in its namespace, whose environment
// it is. A function that is only given the namespace as its environment is not, nor one
// defined in testthat's copy of the namespace.
bool isDefinedByUs(SEXP function, const Stack& stack) {
    if (CLOENV(function) != stack.ourNamespace()) return false;
    // sys.function() gives a copy of the function, and testthat's copy of the namespace
    // loads its own: the two are compared as identical() does.
    SEXP objects = stack.ourObjects();
    for (R_xlen_t i = 0; i < XLENGTH(objects); ++i) {
        SEXP object = VECTOR_ELT(objects, i);
        if (TYPEOF(object) == CLOSXP && R_compute_identical(object, function, 0)) return true;
    }
    return false;
}

// A function of this package: one it defines, or one made inside a call of one.
bool isOurs(SEXP function, const Stack& stack) {
    for (int depth = 0; depth <= stack.count(); ++depth) {
        if (isDefinedByUs(function, stack)) return true;
        int maker = stack.callWithEnv(CLOENV(function), stack.count() + 1);
        if (maker == 0) return false;
        function = stack.function(maker);
    }
    return false;
}

// The call a failure is reported under: the call of the host function whose code ran the
// routine's .Call, or NULL for code at the top level. R keeps no frame for the .Call
// itself, so the rule works down from the innermost frame:
// - a frame of eval() (and so of local(), source(), knitr, testthat) runs code in its
//   environment: that is code of the function whose call made that environment, or of
//   one that encloses it; an environment of no call is the top level;
// - a frame forcing an argument runs the argument's code, which belongs where the
//   argument was written: tryCatch(.Call(...)) at the top level is code of the top level;
// - a frame of another package's function (withCallingHandlers(), lapply(), rlang's and
//   testthat's evaluation) is never the caller: the frame it was called from is looked
//   at instead;
// - a frame of this package's functions is one unit with the frames of this package's
//   functions that called it: reallocateTime() reaches the .Call through internal
//   functions of the namespace (called plainly, not through lapply() of anonymous
//   functions), and the call reported is the outermost of that run, the user's
//   reallocateTime(...). The run follows who called whom (sys.parents()), so a
//   reallocateTime() call in an argument of another stays a call of its own.
// Frame numbers only go down, so the walk ends.
SEXP callerCall() {
    Stack stack;
    if (!stack.read()) return R_NilValue;
    PROTECT(stack.object());
    int frame = stack.count();
    while (frame > 0) {
        SEXP runsIn = R_NilValue;  // where the frame's current code runs, if not in it
        if (!stack.isCall(frame)) {
            runsIn = stack.env(frame);
        } else if (!isOurs(stack.function(frame), stack)) {
            runsIn = forcedArgumentEnv(stack.function(frame), stack.env(frame));
        }
        if (runsIn != R_NilValue) {
            int below = frame;
            frame = 0;
            for (SEXP env = runsIn; !isTopLevel(env); env = ENCLOS(env)) {
                frame = stack.callWithEnv(env, below);
                if (frame != 0) break;
            }
        } else if (isForeign(stack.function(frame))) {
            int parent = stack.parent(frame);
            frame = parent < frame ? parent : 0;  // its own number: called from no frame
        } else {
            break;
        }
    }
    SEXP call = R_NilValue;
    if (frame > 0) {
        if (isOurs(stack.function(frame), stack)) {
            for (int parent = stack.parent(frame);
                 parent > 0 && parent < frame && stack.isCall(parent) &&
                 isOurs(stack.function(parent), stack);
                 parent = stack.parent(frame)) {
                frame = parent;
            }
        }
        call = stack.call(frame);
    }
    UNPROTECT(1);
    return call;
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
