// What any routine of this shape pays per call: an Rcpp entry that takes the frame and
// the slot starts, allocates a result frame of the routine's shape (the starts, then
// "NA" texts for `val` and, when the input has one, `meta`) and returns it. It reads no
// rows.
#include <Rcpp.h>

#include <cstring>

namespace {

bool hasColumn(SEXP frame, const char* name) {
    SEXP names = Rf_getAttrib(frame, R_NamesSymbol);
    for (R_xlen_t i = 0; i < Rf_xlength(names); ++i) {
        if (std::strcmp(CHAR(STRING_ELT(names, i)), name) == 0) return true;
    }
    return false;
}

SEXP naTexts(R_xlen_t slots) {
    SEXP texts = PROTECT(Rf_allocVector(STRSXP, slots));
    SEXP na = Rf_mkChar("NA");
    for (R_xlen_t i = 0; i < slots; ++i) SET_STRING_ELT(texts, i, na);
    UNPROTECT(1);
    return texts;
}

}  // namespace

// [[Rcpp::export]]
SEXP emptyGridFrame(SEXP obs, SEXP starts) {
    R_xlen_t slots = Rf_xlength(starts);
    int columns = hasColumn(obs, "meta") ? 3 : 2;
    Rcpp::Shield<SEXP> frame(Rf_allocVector(VECSXP, columns));
    SEXP time = Rf_allocVector(REALSXP, slots);
    SET_VECTOR_ELT(frame, 0, time);
    if (slots > 0) std::memcpy(REAL(time), REAL(starts), slots * sizeof(double));
    SET_VECTOR_ELT(frame, 1, naTexts(slots));
    if (columns == 3) SET_VECTOR_ELT(frame, 2, naTexts(slots));

    Rcpp::Shield<SEXP> names(Rf_allocVector(STRSXP, columns));
    const char* labels[] = {"time", "val", "meta"};
    for (int i = 0; i < columns; ++i) SET_STRING_ELT(names, i, Rf_mkChar(labels[i]));
    Rf_setAttrib(frame, R_NamesSymbol, names);
    Rcpp::Shield<SEXP> rowNames(Rf_allocVector(INTSXP, 2));
    INTEGER(rowNames)[0] = NA_INTEGER;
    INTEGER(rowNames)[1] = -static_cast<int>(slots);
    Rf_setAttrib(frame, R_RowNamesSymbol, rowNames);
    Rf_setAttrib(frame, R_ClassSymbol, Rf_mkString("data.frame"));
    return frame;
}
