#ifndef PLOVRA_NUMTEXT_H
#define PLOVRA_NUMTEXT_H

#include <Rcpp.h>

#include <cstdint>
#include <string>
#include <vector>

// Texts of logical, integer and double values, byte for byte those that R's
// as.character() gives in this session, made without calling R for each value.
namespace numtext {

// What, besides the value, decides how R writes a double: options "scipen" and "OutDec".
struct Notation {
    int scipen = 0;
    std::string decimalMark = ".";
};

// Room for the longest text of a double, the full digits of a subnormal in fixed notation.
const int textCapacity = 512;

// Writes the text of x into out and returns its length; returns -1 for a missing value,
// and 0 where the value lies so close to a rounding tie of R's that R must be asked.
int writeDouble(double x, const Notation& notation, char* out);

int writeInteger(int x, char* out);

}  // namespace numtext

// The texts of the winning rows of a plain logical, integer or double column. Made here
// when the column's type is one of these and, for doubles, when the texts made here
// match R's on a fixed table of awkward values under the options of this call (checked
// once per combination of options); otherwise ready() is false and R must make them.
class NumberTexts {
public:
    NumberTexts(SEXP column, R_xlen_t slots);
    bool ready() const { return ready_; }

    void fetch(R_xlen_t row) const;
    // The text of one row: a string, or NA_STRING for a missing value. Makes strings and
    // may ask R for one: call it only where an R error can unwind (unwind protection).
    SEXP text(R_xlen_t row);

private:
    struct Entry {
        std::uint64_t key = 0;
        SEXP text = nullptr;
    };
    SEXP doubleText(double x);
    SEXP integerText(int x);
    SEXP logicalText(int x);

    int type_;
    bool ready_ = false;
    numtext::Notation notation_;
    SEXP column_ = R_NilValue;
    const void* data_ = nullptr;  // null for an ALTREP column read element by element
    std::size_t width_ = 0;
    // The texts made so far, by the value's bits: readings repeat, and a value met
    // again is neither written nor looked up among R's strings again.
    std::vector<Entry> recent_;
    int shift_ = 64;
    char buffer_[numtext::textCapacity];
};

#endif
