#include "text/float_scan.h"

#include "geometry/ieee_rules.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <system_error>

// Models are written for programs that read them with the C library's "%f",
// and C libraries part ways on odd text: what "infin", "0x" or "1e+" come to.
// So the program reads numbers itself, taking exactly the text glibc takes
// and the value glibc gives, and the same model gives the same floats
// wherever the program runs. The value comes from std::from_chars, which
// rounds correctly, as glibc does.
//
// glibc reads in two steps, and both show. First it gathers characters by a
// loose grammar of its own with one character of look-ahead, and whatever it
// gathered is consumed, whether or not it ends up in the number. Then it
// converts what it gathered as strtof would, taking the longest number at
// its front, and fails only when that is nothing at all. So "1e+" consumes
// three characters and reads 1, "0x." consumes three and reads 0, and
// "infin" fails after looking at five.

namespace {

// c | 0x20 turns an upper-case letter into its lower case and turns no other
// byte into a letter, so one comparison takes a letter in either case.
bool is_letter(char c, char lower)
{
    return (c | 0x20) == lower;
}

bool is_hex_digit(char c)
{
    return is_digit(c) || static_cast<unsigned char>((c | 0x20) - 'a') < 6;
}

bool is_digit_of(char c, bool hexadecimal)
{
    return hexadecimal ? is_hex_digit(c) : is_digit(c);
}

// Whether the text at p spells word (given in lower case) in any mix of cases.
bool spells(const char* p, const char* end, const char* word)
{
    for (; *word; ++p, ++word) {
        if (p == end || !is_letter(*p, *word)) return false;
    }
    return true;
}

float with_sign(float magnitude, bool negative)
{
    return negative ? -magnitude : magnitude;
}

// glibc's NaN: the quiet one without payload, with the text's sign. Written
// out bit for bit, as the default NaN is not the same on every processor.
float nan_value(bool negative)
{
    return std::bit_cast<float>(negative ? 0xffc00000u : 0x7fc00000u);
}

// Counts and exponents only need to tell a value past a float's range from
// one below it, so they stop growing here, far beyond either, and no length
// of text can overflow them.
const long long place_bound = 1000000000000000;

// The exponent's digits as a number, with the sign before them.
long long exponent_value(const char* p, const char* end, bool negative)
{
    long long e = 0;
    for (; p < end; ++p) {
        if (e < place_bound) e = e * 10 + (*p - '0');
    }
    return negative ? -e : e;
}

// Where the mantissa's first nonzero digit stands: the count of digits from
// it up to the point when it is before the point, and minus the count of
// zeros between the point and it when after.
long long leading_place(const char* p, const char* end)
{
    while (p < end && *p == '0') ++p;
    long long place = 0;
    if (p < end && *p != '.') {
        for (; p < end && *p != '.'; ++p) {
            if (place < place_bound) ++place;
        }
    } else if (p < end) {
        for (++p; p < end && *p == '0'; ++p) {
            if (place > -place_bound) --place;
        }
    }
    return place;
}

// from_chars leaves the value alone when it is out of range, and tells
// neither which way nor what glibc gives: infinity for too large and zero
// for too small (a value that rounds to a subnormal is in range). The two are
// more than seventy orders of magnitude apart, so the place of the leading
// digit with the exponent settles which one it is.
float out_of_range_value(const char* mantissa, const char* mantissa_end, long long exponent,
                         bool hexadecimal)
{
    long long place = leading_place(mantissa, mantissa_end);
    long long magnitude = (hexadecimal ? 4 * place : place) + exponent;
    return magnitude > 0 ? std::bit_cast<float>(0x7f800000u) : 0.0f;
}

}  // namespace

std::size_t scan_float(const char* p, const char* end, float* value)
{
    const char* q = p;
    bool negative = false;
    if (q < end && (*q == '+' || *q == '-')) {
        negative = *q == '-';
        ++q;
    }
    if (q == end) return 0;

    // The letters are all or nothing: "na" fails, and so does "infin", as
    // once the fourth letter is an i nothing short of "infinity" will do.
    // Whatever follows "nan" stays, parentheses included.
    if (is_letter(*q, 'n')) {
        if (!spells(q, end, "nan")) return 0;
        *value = nan_value(negative);
        return static_cast<std::size_t>(q + 3 - p);
    }
    if (is_letter(*q, 'i')) {
        if (!spells(q, end, "inf")) return 0;
        q += 3;
        if (q < end && is_letter(*q, 'i')) {
            if (!spells(q, end, "inity")) return 0;
            q += 5;
        }
        *value = with_sign(std::bit_cast<float>(0x7f800000u), negative);
        return static_cast<std::size_t>(q - p);
    }

    // Digits, one point, more digits; hexadecimal after "0x", whose 0 does
    // not count as a digit of the mantissa.
    bool hexadecimal = *q == '0' && q + 1 < end && is_letter(q[1], 'x');
    if (hexadecimal) q += 2;
    const char* mantissa = q;
    while (q < end && is_digit_of(*q, hexadecimal)) ++q;
    bool has_digits = q != mantissa;
    if (q < end && *q == '.') {
        ++q;
        const char* fraction = q;
        while (q < end && is_digit_of(*q, hexadecimal)) ++q;
        has_digits = has_digits || q != fraction;
    }
    const char* mantissa_end = q;
    if (!has_digits) {
        // Nothing, or a point alone, is no number; "0x." is the number 0,
        // all three characters consumed.
        if (!hexadecimal || q == mantissa) return 0;
        *value = with_sign(0.0f, negative);
        return static_cast<std::size_t>(q - p);
    }

    // The exponent letter is taken after a digit, and a sign right after
    // it, even when no digit follows; the value then ignores them.
    const char* value_end = mantissa_end;
    long long exponent = 0;
    if (q < end && is_letter(*q, hexadecimal ? 'p' : 'e')) {
        ++q;
        bool negative_exponent = false;
        if (q < end && (*q == '+' || *q == '-')) {
            negative_exponent = *q == '-';
            ++q;
        }
        const char* digits = q;
        while (q < end && is_digit(*q)) ++q;
        if (q != digits) {
            value_end = q;
            exponent = exponent_value(digits, q, negative_exponent);
        }
    }

    // The text from mantissa to value_end is a number by construction, which
    // from_chars reads whole.
    float v = 0.0f;
    std::from_chars_result r = std::from_chars(
        mantissa, value_end, v, hexadecimal ? std::chars_format::hex : std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        v = out_of_range_value(mantissa, mantissa_end, exponent, hexadecimal);
    }
    *value = with_sign(v, negative);
    return static_cast<std::size_t>(q - p);
}
