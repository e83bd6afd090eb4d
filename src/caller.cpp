#include "caller.h"

#include <R_ext/Parse.h>
#include <cstring>

namespace {

// The R function calls on the stack when the routine fails, innermost last, as
// sys.calls(), sys.frames(), sys.parents() and sys.function() give them; frames count
// from 1, and 0 is the top level; and this package's namespace as loaded, with the
// names bound in it. Read through a function of base R's namespace run at a top level of
// its own, so that nothing the user defines takes part, and an error there (memory
// running out, the C stack limit) only leaves the call unknown.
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
                "       ns, names(ns), NULL)\n"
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
    SEXP ourNames() const { return VECTOR_ELT(stack_, 5); }
    // Every object bound in the namespace, lazy-loaded ones loaded here, once: in the
    // same way as the stack, so that a failure only leaves the call unknown. R_NilValue
    // if that failed.
    SEXP ourObjects() {
        if (!objectsRead_) {
            objectsRead_ = true;
            SEXP allNames = PROTECT(Rf_ScalarLogical(TRUE));
            SEXP call = PROTECT(Rf_lang3(Rf_install("as.list"), ourNamespace(), allNames));
            SET_TAG(CDDR(call), Rf_install("all.names"));
            int failed = 1;
            SEXP objects = R_tryEvalSilent(call, R_BaseNamespace, &failed);
            UNPROTECT(2);
            if (failed) {
                lost_ = true;
            } else {
                SET_VECTOR_ELT(stack_, 6, objects);
            }
        }
        return VECTOR_ELT(stack_, 6);
    }
    // Whether reading the objects failed, which leaves the call unknown.
    bool lost() const { return lost_; }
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
    bool objectsRead_ = false;
    bool lost_ = false;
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
bool isDefinedByUs(SEXP function, Stack& stack) {
    if (CLOENV(function) != stack.ourNamespace()) return false;
    // sys.function() gives a copy of the function, and testthat's copy of the namespace
    // loads its own: the two are compared as identical() does. The function running is
    // most often the value of a binding already forced, so those are tried first:
    // forcing the rest loads every function of the package, slow under gctorture.
    auto matches = [function](SEXP object) {
        return TYPEOF(object) == CLOSXP && R_compute_identical(object, function, 0);
    };
    SEXP ns = stack.ourNamespace();
    SEXP names = stack.ourNames();
    for (R_xlen_t i = 0; i < XLENGTH(names); ++i) {
        SEXP name = Rf_installChar(STRING_ELT(names, i));
        if (R_BindingIsActive(name, ns)) continue;
        SEXP object = Rf_findVarInFrame3(ns, name, TRUE);
        if (TYPEOF(object) == PROMSXP) object = PRVALUE(object);
        if (matches(object)) return true;
    }
    // testthat's copy holds promises of its own, which leave ours unforced.
    SEXP objects = stack.ourObjects();
    if (objects == R_NilValue) return false;
    for (R_xlen_t i = 0; i < XLENGTH(objects); ++i) {
        if (matches(VECTOR_ELT(objects, i))) return true;
    }
    return false;
}

// A function of this package: one it defines, or one made inside a call of one.
bool isOurs(SEXP function, Stack& stack) {
    for (int depth = 0; depth <= stack.count(); ++depth) {
        if (isDefinedByUs(function, stack)) return true;
        int maker = stack.callWithEnv(CLOENV(function), stack.count() + 1);
        if (maker == 0) return false;
        function = stack.function(maker);
    }
    return false;
}

}  // namespace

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
    if (stack.lost()) call = R_NilValue;
    UNPROTECT(1);
    return call;
}
