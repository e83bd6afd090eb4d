#include "numtext.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstring>

namespace numtext {

namespace {

// R writes a double with this many significant digits at most.
const int significantDigits = 15;
// The largest power of ten in R's table of powers.
const int exactPowers = 27;

// R's table holds double constants: from 1e23 on, they are not the exact powers.
const long double tenTo[exactPowers + 1] = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11, 1e12, 1e13,
    1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22, 1e23, 1e24, 1e25, 1e26, 1e27};

// R finds the significant digits in long double, which is not always exact: its
// rounding to 15 digits can differ from the correct one where the digits beyond lie
// near a tie. Farther from a tie than these margins (in units of the 15th digit), R's
// digits are the correctly rounded ones: scaled by an exact power of ten or by powl()
// the error is a few units of long double's last place; by one of the inexact double
// constants (1e23 to 1e27) it reaches a tenth of a unit.
// The margins hold for an 80-bit long double; where long double is no wider than
// double (as under valgrind) no digits are taken as correctly rounded.
bool extendedPrecision() {
    volatile long double one = 1;
    volatile long double tiny = 0x1p-60L;
    return one + tiny != one;
}
const bool wideLongDouble = extendedPrecision();
const long double closeMargin = 1e-3L;
const long double wideMargin = 0.25L;
// Nearer a tie than this, the formatter does not vouch even for its own copy of R's
// arithmetic, and leaves the value to R.
const long double tieMargin = 1e-9L;

// powl(10, k) for every k R may ask it for, made once: the same calls R makes, so the
// same values, without their cost on each number. As doubles, they also place a number
// between two powers of ten.
const int lowestPower = -340;
const int highestPower = 310;
struct Powers {
    long double exact[highestPower - lowestPower + 1];
    double near[highestPower - lowestPower + 1];
    Powers() {
        for (int k = lowestPower; k <= highestPower; ++k) {
            exact[k - lowestPower] = powl(10, k);
            near[k - lowestPower] = double(exact[k - lowestPower]);
        }
    }
};
const Powers powerTable;
long double tenToThe(int k) { return powerTable.exact[k - lowestPower]; }

// floor(log10(r)) for r > 0, as R computes it. Away from a power of ten the binary
// exponent and one comparison decide; near one, where log10's rounding may land on the
// power, log10 itself is asked.
int decimalExponent(double r) {
    std::uint64_t bits;
    std::memcpy(&bits, &r, sizeof bits);
    int binary = int(bits >> 52) - 1023;
    if (binary == -1023) return int(std::floor(std::log10(r)));  // subnormal
    int below = (binary * 78913) >> 18;  // floor(binary * log10(2))
    double next = powerTable.near[below + 1 - lowestPower];
    if (r >= next * (1 + 1e-12)) return below + 1;
    if (r < next * (1 - 1e-12)) return below;
    return int(std::floor(std::log10(r)));
}

// x = digits * 10^(kpower - nsig + 1), digits having nsig of them, as R sees a double.
struct Decimal {
    std::uint64_t digits = 0;
    int nsig = 1;
    int kpower = 0;
    bool widens = false;   // rounding up to digits made a new leading digit
    bool rounded = false;  // digits are the correctly rounded ones
    bool tie = false;
};

Decimal significant(double r) {
    Decimal d;
    if (r == 0) {
        d.rounded = true;
        return d;
    }
    int kp = decimalExponent(r) - significantDigits + 1;
    long double scaled = r;
    long double margin = closeMargin;
    bool exactPower = std::abs(kp) <= 22;
    if (std::abs(kp) <= exactPowers) {
        if (std::abs(kp) > 22) margin = wideMargin;
        if (kp > 0) {
            scaled /= tenTo[kp];
        } else if (kp < 0) {
            scaled *= tenTo[-kp];
        }
    } else {
        scaled /= tenToThe(kp);
    }
    if (scaled < tenTo[significantDigits - 1]) {
        scaled *= 10.0;
        kp--;
        exactPower = exactPower && kp >= -22;
    }
    // rintl rounds as nearbyintl does, in the current mode, without its cost of saving
    // and restoring the floating-point environment.
    long double nearest = rintl(scaled);
    long double offTie = 0.5L - fabsl(scaled - nearest);
    d.digits = std::uint64_t(double(nearest));  // below 2^53: exact, and a cheap conversion
    // On a tie both neighbours are candidates; which one R takes matters only when one
    // of them ends in zero, so that R would drop a digit for it. A tie that is exact
    // (scaled by an exact power, without rounding) is no question: R rounds it to even.
    std::uint64_t below = scaled < nearest ? d.digits - 1 : d.digits;
    // More than fifteen digits: log10 placed the value a power of ten too low.
    if (nearest > tenTo[significantDigits]) d.tie = true;
    if (offTie < tieMargin && (below % 10 == 0 || below % 10 == 9)) {
        d.tie = !exactPower || (kp >= 0 ? std::fma(scaled, tenTo[kp], -(long double)r)
                                        : std::fma((long double)r, tenTo[-kp], -scaled)) != 0;
    }
    d.nsig = significantDigits;
    static const struct {
        std::uint64_t power;
        int zeros;
    } strips[] = {{100000000, 8}, {10000, 4}, {100, 2}, {10, 1}};
    if (d.digits % 10 == 0) {
        for (const auto& strip : strips) {
            while (d.nsig > strip.zeros && d.digits % strip.power == 0) {
                d.digits /= strip.power;
                d.nsig -= strip.zeros;
            }
        }
    }
    if (d.digits == 10) {  // 10^15: all fifteen digits were zeros
        d.digits = 1;
        d.nsig = 0;
    }
    if (d.nsig == 0) {
        d.nsig = 1;
        kp++;
    }
    d.kpower = kp + significantDigits - 1;
    // With more than one digit, the value lies above the power of ten: no widening.
    if (d.nsig == 1 && d.kpower > 0 && d.kpower <= exactPowers) {
        int right = significantDigits - d.kpower;
        right = right < 0 ? 0 : right;
        double fuzz = 0.5 / double(tenTo[right]);
        d.widens = r < tenTo[d.kpower] - fuzz;
    }
    d.rounded = wideLongDouble && offTie > margin;
    return d;
}

const char digitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The four digits of v < 10000, leading zeros included.
void writeFour(std::uint32_t v, char* out) {
    std::memcpy(out, digitPairs + 2 * (v / 100), 2);
    std::memcpy(out + 2, digitPairs + 2 * (v % 100), 2);
}

// Writes the last `count` decimal digits of v, most significant first.
void writeDigits(std::uint64_t v, int count, char* out) {
    char* p = out + count;
    while (count >= 8) {
        p -= 8;
        std::uint32_t low = std::uint32_t(v % 100000000);
        v /= 100000000;
        writeFour(low / 10000, p);
        writeFour(low % 10000, p + 4);
        count -= 8;
    }
    std::uint32_t rest = std::uint32_t(v);
    for (; count >= 2; count -= 2) {
        p -= 2;
        std::memcpy(p, digitPairs + 2 * (rest % 100), 2);
        rest /= 100;
    }
    if (count == 1) p[-1] = char('0' + rest % 10);
}

int digitCount(std::uint64_t v) {
    int count = 1;
    while (v >= 10) {
        v /= 10;
        count++;
    }
    return count;
}

// Writes the decimal digits of v and returns their count.
int writeNumber(std::uint64_t v, char* out) {
    int count = digitCount(v);
    writeDigits(v, count, out);
    return count;
}

// With the digits written one mark's width past p, moves the first `at` of them down to
// p and puts the decimal mark after them; returns the end of the `count` digits.
char* markAt(char* p, int at, int count, const Notation& notation) {
    int width = int(notation.decimalMark.size());
    for (int i = 0; i < at; ++i) p[i] = p[i + width];
    if (width == 1) {
        p[at] = notation.decimalMark[0];
    } else {
        std::memcpy(p + at, notation.decimalMark.data(), width);
    }
    return p + count + width;
}

char* writeMark(char* p, const Notation& notation) {
    std::memcpy(p, notation.decimalMark.data(), notation.decimalMark.size());
    return p + notation.decimalMark.size();
}

// The text as R's printf makes it, with "." as the mark: trailing zeros after the mark
// dropped (with the mark, if nothing is left after it), then the mark replaced.
int finishPrinted(const char* printed, int length, const Notation& notation, char* out) {
    const char* point = static_cast<const char*>(std::memchr(printed, '.', length));
    if (point == nullptr) {
        std::memcpy(out, printed, length);
        return length;
    }
    const char* digitsEnd = point + 1;
    while (digitsEnd < printed + length && *digitsEnd >= '0' && *digitsEnd <= '9') digitsEnd++;
    const char* kept = digitsEnd;
    while (kept > point + 1 && kept[-1] == '0') kept--;
    char* p = out;
    std::memcpy(p, printed, point - printed);
    p += point - printed;
    if (kept > point + 1) {
        p = writeMark(p, notation);
        std::memcpy(p, point + 1, kept - point - 1);
        p += kept - point - 1;
    }
    std::memcpy(p, digitsEnd, printed + length - digitsEnd);
    p += printed + length - digitsEnd;
    return int(p - out);
}

}  // namespace

int writeDouble(double x, const Notation& notation, char* out) {
    if (std::isnan(x)) {
        if (R_IsNA(x)) return -1;
        std::memcpy(out, "NaN", 3);
        return 3;
    }
    if (std::isinf(x)) {
        if (x > 0) {
            std::memcpy(out, "Inf", 3);
            return 3;
        }
        std::memcpy(out, "-Inf", 4);
        return 4;
    }
    bool negative = x < 0;
    double r = std::fabs(x);
    Decimal d = significant(r);
    if (d.tie) return 0;

    // The widths of fixed and scientific notation, which decide between them.
    int left = d.kpower + 1 - (d.widens ? 1 : 0);
    int right = d.nsig - left;
    if (right < 0) right = 0;
    int fixedWidth = negative + (left <= 0 ? 1 : left) + right + (right != 0);
    int exponentWidth = (left > 100 || left <= -99) ? 2 : 1;
    int scientificWidth = negative + (d.nsig > 1) + (d.nsig - 1) + 4 + exponentWidth;
    bool fixed = fixedWidth <= scientificWidth + notation.scipen;

    char* p = out;
    if (negative) *p++ = '-';
    if (fixed && d.rounded && d.kpower < significantDigits) {
        // The digits correctly rounded are the ones printf shows; no padding is needed,
        // as the integer part has at least the width counted for it.
        if (d.kpower >= 0) {
            int integerDigits = d.kpower + 1;
            if (d.nsig > integerDigits) {
                writeDigits(d.digits, d.nsig, p + notation.decimalMark.size());
                return int(markAt(p, integerDigits, d.nsig, notation) - out);
            }
            writeDigits(d.digits, d.nsig, p);
            for (int i = d.nsig; i < integerDigits; ++i) p[i] = '0';
            return int(p + integerDigits - out);
        }
        *p++ = '0';
        p = writeMark(p, notation);
        for (int i = 1; i < -d.kpower; ++i) *p++ = '0';
        writeDigits(d.digits, d.nsig, p);
        return int(p + d.nsig - out);
    }
    if (!fixed && d.rounded) {
        if (d.nsig > 1) {
            writeDigits(d.digits, d.nsig, p + notation.decimalMark.size());
            p = markAt(p, 1, d.nsig, notation);
        } else {
            *p++ = char('0' + d.digits);
        }
        *p++ = 'e';
        *p++ = d.kpower < 0 ? '-' : '+';
        int exponent = std::abs(d.kpower);
        if (exponent >= 100) {
            *p++ = char('0' + exponent / 100);
            exponent %= 100;
        }
        std::memcpy(p, digitPairs + 2 * exponent, 2);
        return int(p + 2 - out);
    }

    // Otherwise as printf writes it: the exact value rounded to the digits R asks for,
    // padded on the left to the width R counted.
    char printed[textCapacity];
    int width = fixed ? fixedWidth : scientificWidth;
    char* q = printed;
    if (negative) *q++ = '-';
    std::to_chars_result done;
    if (fixed) {
        done = std::to_chars(q, printed + sizeof printed, r, std::chars_format::fixed, right);
    } else {
        done = std::to_chars(q, printed + sizeof printed, r, std::chars_format::scientific,
                             d.nsig - 1);
    }
    if (done.ec != std::errc()) return 0;
    int length = int(done.ptr - printed);
    int padding = width > length ? width - length : 0;
    if (padding + length + int(notation.decimalMark.size()) > textCapacity) return 0;
    std::memset(out, ' ', padding);
    return padding + finishPrinted(printed, length, notation, out + padding);
}

int writeInteger(int x, char* out) {
    if (x == NA_INTEGER) return -1;
    char* p = out;
    std::uint64_t magnitude = x < 0 ? std::uint64_t(-std::int64_t(x)) : std::uint64_t(x);
    if (x < 0) *p++ = '-';
    return int(p - out) + writeNumber(magnitude, p);
}

}  // namespace numtext

namespace {

// Doubles where R's way of writing numbers shows: powers of ten and their neighbours,
// the edges of fixed notation, values R rounds up to a new leading digit, values
// whose digits R rounds otherwise than the correct rounding would, the extremes.
std::vector<double> awkwardDoubles() {
    std::vector<double> values = {
        0.0, -0.0, 0.1 + 0.2, 1.0 / 3, -2.0 / 3, 0.1, 0.5, 1.5, -1.5, 123456, 1234567,
        0.0001, 0.00001, 1e5, 100000.5, 1e15, 1e16, 1234567890123456, 123456789012345678.0,
        0x1p53, 0x1p53 + 2, -0x1p53 - 2, 0x1p63, 0x1p64, 0x1.fffffffffffffp+1023,
        -0x1.fffffffffffffp+1023, 0x1p-1022, 0x1.fffffffffffffp-1023, 0x1p-1074,
        -0x1p-1074, 0x1.52d02c7e14af6p+76,  // 9.999999999999999e22
        0x1.6bcc41e8fffffp+46,              // 99999999999999.984
        0x1.1c37937e07fffp+53,              // 9999999999999998
        0x1.4b79aee142d0bp-34, 0x1.ba96ce3743131p-4, -0x1.c2483f4b1eb96p+129,
        0x1.769060233934ep-41, 0x1.ca431969dbde7p+132, 0x1.df8f493a84d6ep-36,
        0x1.51d64b74f372p-27, 0x1.d53b2750094f5p-998, 0x1.e1d148da1d2bdp-1000,
        0x1.b47f2ff8p-982, 0x0.004ea048b4p-1022, 20.45, 19.99, 1e-300, 1e300, 1.7e308,
        std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN(), NA_REAL};
    for (int k = -324; k <= 308; k += k < -30 || k > 30 ? 7 : 1) {
        double power = std::strtod(("1e" + std::to_string(k)).c_str(), nullptr);
        for (double x : {power, std::nextafter(power, 0.0), std::nextafter(power, HUGE_VAL),
                         -power, 5 * power}) {
            values.push_back(x);
        }
    }
    return values;
}

const int awkwardIntegers[] = {0, 1, -1, 10, -100000, 123456789, 2147483647, -2147483647,
                               NA_INTEGER};
const int awkwardLogicals[] = {TRUE, FALSE, NA_LOGICAL};

SEXP asCharacterInBase(SEXP x) {
    Rcpp::Shield<SEXP> call(
        Rcpp::unwindProtect([&] { return Rf_lang2(Rf_install("as.character"), x); }));
    return Rcpp::Rcpp_fast_eval(call, R_BaseEnv);
}

bool sameText(SEXP text, const char* bytes, int length) {
    if (length < 0) return text == NA_STRING;
    return text != NA_STRING && LENGTH(text) == length &&
           std::memcmp(CHAR(text), bytes, length) == 0;
}

// Whether the texts made here are R's for every value in the table, under a notation.
template <class Values, class Write>
bool matchesR(SEXPTYPE type, const Values& values, Write write) {
    R_xlen_t count = R_xlen_t(std::end(values) - std::begin(values));
    Rcpp::Shield<SEXP> vector(Rcpp::unwindProtect([&] { return Rf_allocVector(type, count); }));
    for (R_xlen_t i = 0; i < count; ++i) {
        if (type == REALSXP) REAL(vector)[i] = values[i];
        else if (type == INTSXP) INTEGER(vector)[i] = values[i];
        else LOGICAL(vector)[i] = values[i];
    }
    Rcpp::Shield<SEXP> texts(asCharacterInBase(vector));
    if (TYPEOF(texts) != STRSXP || XLENGTH(texts) != count) return false;
    char buffer[numtext::textCapacity];
    for (R_xlen_t i = 0; i < count; ++i) {
        int length = write(values[i], buffer);
        if (length == 0) continue;  // left to R in use as well
        SEXP text = STRING_ELT(texts, i);
        if (!sameText(text, buffer, length)) return false;
        if (length > 0 && Rf_getCharCE(text) != CE_NATIVE) return false;
    }
    return true;
}

bool integersMatchR() {
    static const bool same =
        matchesR(INTSXP, awkwardIntegers, numtext::writeInteger) &&
        matchesR(LGLSXP, awkwardLogicals, [](int x, char* out) {
            if (x == NA_LOGICAL) return -1;
            const char* text = x ? "TRUE" : "FALSE";
            std::memcpy(out, text, std::strlen(text));
            return int(std::strlen(text));
        });
    return same;
}

// The notation R writes doubles in now, from options "scipen" and "OutDec" read as R
// reads them; false where R would warn about them or the formatter does not cover them.
// R writes through the C library, whose decimal mark follows LC_NUMERIC and stands in
// the texts when it is not "."; the formatter covers "." only.
bool currentNotation(numtext::Notation& notation) {
    if (std::strcmp(std::localeconv()->decimal_point, ".") != 0) return false;
    static SEXP scipenOption = Rf_install("scipen");
    static SEXP markOption = Rf_install("OutDec");
    SEXP scipen = Rf_GetOption1(scipenOption);
    const int scipenLimit = 1000000;
    notation.scipen = 0;
    if (TYPEOF(scipen) == INTSXP && XLENGTH(scipen) > 0) {
        int value = INTEGER(scipen)[0];
        if (value != NA_INTEGER) {
            if (value < -scipenLimit || value > scipenLimit) return false;
            notation.scipen = value;
        }
    } else if (TYPEOF(scipen) == REALSXP && XLENGTH(scipen) > 0) {
        double value = REAL(scipen)[0];
        if (!std::isnan(value)) {
            if (!(value > -scipenLimit && value < scipenLimit)) return false;
            notation.scipen = int(value);
        }
    } else if (scipen != R_NilValue) {
        return false;
    }
    SEXP mark = Rf_GetOption1(markOption);
    if (TYPEOF(mark) != STRSXP || XLENGTH(mark) != 1 || STRING_ELT(mark, 0) == NA_STRING) {
        return false;
    }
    SEXP markText = STRING_ELT(mark, 0);
    if (LENGTH(markText) < 1 || LENGTH(markText) > 10) return false;
    notation.decimalMark.assign(CHAR(markText), LENGTH(markText));
    return true;
}

// Verdicts of the check on doubles, one per notation met in this session.
struct Verdict {
    numtext::Notation notation;
    bool same;
};

bool doublesMatchR(const numtext::Notation& notation) {
    static std::vector<Verdict> verdicts;
    for (const Verdict& verdict : verdicts) {
        if (verdict.notation.scipen == notation.scipen &&
            verdict.notation.decimalMark == notation.decimalMark) {
            return verdict.same;
        }
    }
    static const std::vector<double> awkward = awkwardDoubles();
    bool same = matchesR(REALSXP, awkward, [&](double x, char* out) {
        return numtext::writeDouble(x, notation, out);
    });
    const std::size_t kept = 16;
    if (verdicts.size() == kept) verdicts.erase(verdicts.begin());
    verdicts.push_back({notation, same});
    return same;
}

}  // namespace

NumberTexts::NumberTexts(SEXP column, R_xlen_t slots) : type_(TYPEOF(column)) {
    switch (type_) {
    case LGLSXP:
    case INTSXP:
        ready_ = integersMatchR();
        break;
    case REALSXP:
        ready_ = currentNotation(notation_) && doublesMatchR(notation_);
        break;
    default:
        return;
    }
    if (!ready_) return;
    // An ALTREP column that keeps no data, such as a compact sequence, is read element by
    // element, for the winners only: its data pointer would expand it whole.
    column_ = column;
    data_ = DATAPTR_OR_NULL(column);
    width_ = type_ == REALSXP ? sizeof(double) : sizeof(int);
    const R_xlen_t most = R_xlen_t(1) << 14;
    R_xlen_t size = 16;
    shift_ = 60;
    while (size < most && size < 2 * slots) {
        size *= 2;
        shift_--;
    }
    recent_.resize(size);
}

void NumberTexts::fetch(R_xlen_t row) const {
#if defined(__GNUC__)
    if (data_ != nullptr) __builtin_prefetch(static_cast<const char*>(data_) + row * width_);
#else
    (void)row;
#endif
}

SEXP NumberTexts::text(R_xlen_t row) {
    double real = 0;
    int whole = 0;
    if (data_ != nullptr) {
        if (type_ == REALSXP) real = static_cast<const double*>(data_)[row];
        else whole = static_cast<const int*>(data_)[row];
    } else if (type_ == REALSXP) {
        real = REAL_ELT(column_, row);
    } else {
        whole = type_ == INTSXP ? INTEGER_ELT(column_, row) : LOGICAL_ELT(column_, row);
    }
    std::uint64_t key = 0;
    if (type_ == REALSXP) std::memcpy(&key, &real, sizeof real);
    else std::memcpy(&key, &whole, sizeof whole);
    Entry& entry = recent_[(key * 0x9E3779B97F4A7C15u) >> shift_];
    if (entry.text != nullptr && entry.key == key) return entry.text;
    SEXP text;
    if (type_ == REALSXP) {
        text = doubleText(real);
    } else {
        text = type_ == INTSXP ? integerText(whole) : logicalText(whole);
    }
    entry.key = key;
    entry.text = text;
    return text;
}

SEXP NumberTexts::doubleText(double x) {
    int length = numtext::writeDouble(x, notation_, buffer_);
    if (length < 0) return NA_STRING;
    if (length > 0) return Rf_mkCharLenCE(buffer_, length, CE_NATIVE);
    // Left to R: base as.character writes it, as for the check of the session, so that
    // every text R makes for the routine comes from one function.
    SEXP call = PROTECT(Rf_lang2(Rf_install("as.character"), PROTECT(Rf_ScalarReal(x))));
    SEXP texts = PROTECT(Rf_eval(call, R_BaseEnv));
    SEXP text = STRING_ELT(texts, 0);
    UNPROTECT(3);
    return text;
}

SEXP NumberTexts::integerText(int x) {
    int length = numtext::writeInteger(x, buffer_);
    return length < 0 ? NA_STRING : Rf_mkCharLenCE(buffer_, length, CE_NATIVE);
}

SEXP NumberTexts::logicalText(int x) {
    if (x == NA_LOGICAL) return NA_STRING;
    return Rf_mkChar(x ? "TRUE" : "FALSE");
}
