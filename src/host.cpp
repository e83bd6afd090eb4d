#include "host.h"

#include <string>

namespace {

// expr evaluated in env inside tryCatch(error = identity, interrupt = identity): the value,
// or the error or interrupt condition that ended the evaluation.
SEXP evalOrCondition(SEXP expr, SEXP env) {
    Rcpp::Shield<SEXP> call(Rcpp::unwindProtect([&] {
        SEXP identity = Rf_findFun(Rf_install("identity"), R_BaseNamespace);
        SEXP evalq = PROTECT(Rf_lang3(Rf_install("evalq"), expr, env));
        // Installing a tag's symbol may allocate, the first time in a session.
        SEXP tryCatch = PROTECT(Rf_lang4(Rf_install("tryCatch"), evalq, identity, identity));
        SET_TAG(CDDR(tryCatch), Rf_install("error"));
        SET_TAG(CDR(CDDR(tryCatch)), Rf_install("interrupt"));
        UNPROTECT(2);
        return tryCatch;
    }));
    return Rcpp::Rcpp_fast_eval(call, R_BaseEnv);
}

bool isInterrupt(SEXP x) {
    return Rf_inherits(x, "condition") && Rf_inherits(x, "interrupt");
}

// The message of an error condition, as conditionMessage() gives it. A message that is
// not text (a number, say) reads as R's as.character makes it; one that is missing, empty
// or fails to come says so, with the condition's class.
std::string messageOf(SEXP condition) {
    Rcpp::Shield<SEXP> call(Rcpp::unwindProtect(
        [&] { return Rf_lang2(Rf_install("conditionMessage"), condition); }));
    Rcpp::Shield<SEXP> message(evalOrCondition(call, R_BaseEnv));
    if (isInterrupt(message)) throw Rcpp::internal::InterruptedException();
    bool atomic = TYPEOF(message) == LGLSXP || TYPEOF(message) == INTSXP ||
                  TYPEOF(message) == REALSXP || TYPEOF(message) == CPLXSXP;
    if (!Rf_inherits(message, "condition") && Rf_xlength(message) > 0 &&
        (TYPEOF(message) == STRSXP || atomic)) {
        Rcpp::Shield<SEXP> text(coerceProtected(message, STRSXP));
        return CHAR(STRING_ELT(text, 0));
    }
    SEXP classes = Rf_getAttrib(condition, R_ClassSymbol);
    std::string name = TYPEOF(classes) == STRSXP && XLENGTH(classes) > 0
                           ? CHAR(STRING_ELT(classes, 0))
                           : "error";
    return name + " condition without a text message";
}

}  // namespace

SEXP evalCaught(SEXP call) {
    Rcpp::Shield<SEXP> result(evalOrCondition(call, R_GlobalEnv));
    if (Rf_inherits(result, "condition")) {
        if (Rf_inherits(result, "error")) throw Rcpp::eval_error(messageOf(result));
        if (Rf_inherits(result, "interrupt")) throw Rcpp::internal::InterruptedException();
    }
    return result;
}

SEXP convertUsing(SEXP x, const char* fun) {
    Rcpp::Shield<SEXP> call(Rcpp::unwindProtect([&] { return Rf_lang2(Rf_install(fun), x); }));
    Rcpp::Shield<SEXP> result(evalOrCondition(call, R_GlobalEnv));
    if (isInterrupt(result)) throw Rcpp::internal::InterruptedException();
    if (Rf_inherits(result, "condition") && Rf_inherits(result, "error")) {
        throw Rcpp::not_compatible("Could not convert using R function: %s.", fun);
    }
    return result;
}

SEXP coerceProtected(SEXP x, SEXPTYPE type) {
    return Rcpp::unwindProtect([&] { return Rf_coerceVector(x, type); });
}

bool isFrame(SEXP x) {
    if (Rf_inherits(x, "data.frame")) return true;
    if (!IS_S4_OBJECT(x)) return false;
    // The class attribute of an S4 object names its own class only; base R's inherits()
    // also looks at the classes it contains, as is.data.frame() does.
    Rcpp::Shield<SEXP> answer(Rcpp::unwindProtect([&] {
        SEXP inherits = Rf_findFun(Rf_install("inherits"), R_BaseNamespace);
        SEXP call = PROTECT(Rf_lang3(inherits, x, PROTECT(Rf_mkString("data.frame"))));
        SEXP result = Rf_eval(call, R_BaseEnv);
        UNPROTECT(2);
        return result;
    }));
    return TYPEOF(answer) == LGLSXP && XLENGTH(answer) == 1 && LOGICAL(answer)[0] == TRUE;
}

void requireFrame(SEXP x) {
    if (!isFrame(x)) {
        throw Rcpp::not_compatible("Could not convert using R function: %s.", "as.data.frame");
    }
    // The host reads an object with the class but not the storage of a data frame as a
    // list and fails with a longjmp over our frames; refuse it here instead.
    if (TYPEOF(x) != VECSXP) {
        throw Rcpp::not_compatible("Not compatible with requested type: [type=%s; target=%s].",
                                   Rf_type2char(TYPEOF(x)), Rf_type2char(VECSXP));
    }
}

Rcpp::DataFrame frameHandle(SEXP x) {
    requireFrame(x);
    if (Rf_inherits(x, "data.frame")) return Rcpp::DataFrame(x);
    // Rcpp's handle takes an object for a data frame only when its class attribute says
    // so, and hands anything else to as.data.frame on every copy. An S4 frame is read
    // through a shallow copy that says so: a new list of the same columns, not copied.
    return Rcpp::DataFrame(Rcpp::unwindProtect([&] {
        SEXP view = PROTECT(Rf_shallow_duplicate(x));
        UNSET_S4_OBJECT(view);
        Rf_setAttrib(view, R_ClassSymbol, PROTECT(Rf_mkString("data.frame")));
        UNPROTECT(2);
        return view;
    }));
}

Constants constants;

void makeConstants() {
    constants.asCharacter = Rf_install("as.character");
    constants.asDataFrame = Rf_install("as.data.frame");
    constants.asDataFrameList = Rf_install("as.data.frame.list");
    constants.methodsTable = Rf_install(".__S3MethodsTable__.");
    SEXP texts = Rf_allocVector(STRSXP, 5);
    R_PreserveObject(texts);
    const char* words[] = {"NA", "time", "val", "meta", "data.frame"};
    SEXP* kept[] = {&constants.naText, &constants.timeText, &constants.valText,
                    &constants.metaText, &constants.dataFrameText};
    for (int i = 0; i < 5; ++i) {
        SET_STRING_ELT(texts, i, Rf_mkChar(words[i]));
        *kept[i] = STRING_ELT(texts, i);
    }
}

namespace {

// The lookups can run R code (a promise to force, an active binding): call under unwind
// protection.
bool foundInBase(SEXP symbol) {
    return Rf_findFun(symbol, R_GlobalEnv) == Rf_findFun(symbol, R_BaseNamespace);
}

}  // namespace

bool isBaseFunction(SEXP symbol) {
    bool same = false;
    unwindProtected([&] {
        same = foundInBase(symbol);
        return R_NilValue;
    });
    return same;
}

bool baseBuildsFrames() {
    if (!foundInBase(constants.asDataFrame) || !foundInBase(constants.asDataFrameList)) {
        return false;
    }
    SEXP table = Rf_findVarInFrame(R_BaseNamespace, constants.methodsTable);
    if (TYPEOF(table) == PROMSXP) table = Rf_eval(table, R_BaseEnv);  // lazy-loaded
    if (TYPEOF(table) != ENVSXP) return true;
    SEXP registered = Rf_findVarInFrame(table, constants.asDataFrameList);
    if (TYPEOF(registered) == PROMSXP) registered = Rf_eval(registered, R_BaseEnv);
    return registered == R_UnboundValue ||
           registered == Rf_findFun(constants.asDataFrameList, R_BaseNamespace);
}

SEXP allocProtected(SEXPTYPE type, R_xlen_t length) {
    return Rcpp::unwindProtect([&] { return Rf_allocVector(type, length); });
}

SEXP expanded(SEXP column) {
    if (!ALTREP(column)) return column;
    Rcpp::unwindProtect([&] {
        switch (TYPEOF(column)) {
        case LGLSXP: (void)LOGICAL(column); break;
        case INTSXP: (void)INTEGER(column); break;
        case REALSXP: (void)REAL(column); break;
        case CPLXSXP: (void)COMPLEX(column); break;
        case RAWSXP: (void)RAW(column); break;
        default: break;
        }
        return R_NilValue;
    });
    return column;
}
