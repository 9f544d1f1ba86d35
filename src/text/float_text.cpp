#include "text/float_text.h"

#include "geometry/ieee_rules.h"
#include "text/byte_order.h"
#include "text/float_scan.h"
#include "text/words.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <system_error>

// Numbers are part of the output byte for byte, so both directions must give
// exactly what glibc gives: write_float the bytes of "%f", read_float what
// the "%f" conversion of formatted input reads. Neither calls the C library,
// whose reading of odd text differs from one platform to the next.
// read_float has a fast path for the plain decimals the program meets all the
// time and hands everything else to scan_float, the conversion's full grammar.

namespace {

const char digit_pairs[] =
    "00010203040506070809"
    "10111213141516171819"
    "20212223242526272829"
    "30313233343536373839"
    "40414243444546474849"
    "50515253545556575859"
    "60616263646566676869"
    "70717273747576777879"
    "80818283848586878889"
    "90919293949596979899";

void put_pair(char* out, std::uint32_t v)  // v < 100
{
    std::memcpy(out, digit_pairs + 2 * v, 2);
}

unsigned decimal_length(std::uint64_t v)
{
    unsigned n = 1;
    while (v >= 10000) {
        v /= 10000;
        n += 4;
    }
    if (v >= 10) ++n;
    if (v >= 100) ++n;
    if (v >= 1000) ++n;
    return n;
}

// Writes v in decimal, no leading zeros; returns the end.
char* write_u64(char* out, std::uint64_t v)
{
    unsigned n = decimal_length(v);
    char* q = out + n;
    while (v >= 100) {
        q -= 2;
        put_pair(q, static_cast<unsigned>(v % 100));
        v /= 100;
    }
    if (v >= 10) {
        put_pair(q - 2, static_cast<unsigned>(v));
    } else {
        q[-1] = static_cast<char>('0' + v);
    }
    return out + n;
}

// Writes v < 10^9 in exactly nine digits, leading zeros kept.
char* write_nine_digits(char* out, std::uint32_t v)
{
    char* q = out + 9;
    for (int i = 0; i < 4; ++i) {
        q -= 2;
        put_pair(q, v % 100);
        v /= 100;
    }
    q[-1] = static_cast<char>('0' + v);
    return out + 9;
}

// m * 2^e for m < 2^24 and e <= 104, an integer below 2^128: held in four
// 32-bit words and divided down by 10^9 into groups of nine digits, so that
// no 128-bit type is needed (not every compiler has one).
char* write_shifted(char* out, std::uint64_t m, unsigned e)
{
    std::uint32_t word[4] = {0, 0, 0, 0};  // least significant first
    const std::uint64_t v = m << (e % 32);  // below 2^56
    word[e / 32] = static_cast<std::uint32_t>(v);
    if (e / 32 < 3) word[e / 32 + 1] = static_cast<std::uint32_t>(v >> 32);
    std::uint32_t group[5];  // 2^128 has 39 digits
    int groups = 0;
    while (word[0] | word[1] | word[2] | word[3]) {
        std::uint64_t rest = 0;
        for (int i = 3; i >= 0; --i) {
            const std::uint64_t current = (rest << 32) | word[i];
            word[i] = static_cast<std::uint32_t>(current / 1000000000u);
            rest = current % 1000000000u;
        }
        group[groups++] = static_cast<std::uint32_t>(rest);
    }
    out = write_u64(out, group[groups - 1]);
    for (int i = groups - 2; i >= 0; --i) out = write_nine_digits(out, group[i]);
    return out;
}

// ".dddddd" for f < 10^6.
char* write_fraction(char* out, std::uint32_t f)
{
    out[0] = '.';
    put_pair(out + 1, f / 10000);
    put_pair(out + 3, f / 100 % 100);
    put_pair(out + 5, f % 100);
    return out + 7;
}

// The eight decimal digits of x < 10^8 as byte values 0 to 9, one per byte,
// the most significant in the lowest byte (first in memory once stored by
// store_le64): x is split in
// halves of four digits, each half in pairs, each pair in digits, all lanes
// at once, dividing by multiplying (exact in these ranges).
std::uint64_t eight_digits(std::uint32_t x)
{
    std::uint64_t v = (x / 10000) | (static_cast<std::uint64_t>(x % 10000) << 32);
    std::uint64_t hundreds = ((v * 10486) >> 20) & 0x0000007f0000007full;
    v = hundreds | ((v - hundreds * 100) << 16);
    std::uint64_t tens = ((v * 103) >> 10) & 0x000f000f000f000full;
    return tens | ((v - tens * 10) << 8);
}

const std::uint64_t ascii_zeros = 0x3030303030303030ull;


// Values from 2^23 up, which are integers, and the non-finite ones. Out of
// line: it needs wide arithmetic the common case should not pay for.
[[gnu::noinline]] char* write_wide(char* out, std::uint32_t biased, std::uint32_t fraction)
{
    if (biased == 0xff) {
        std::memcpy(out, fraction ? "nan" : "inf", 3);
        return out + 3;
    }
    // m * 2^e with m < 2^24 and e <= 104: below 2^128.
    std::uint64_t m = fraction | 0x800000;
    unsigned e = biased - 150;
    if (e <= 40) {
        out = write_u64(out, m << e);
    } else {
        out = write_shifted(out, m, e);
    }
    return write_fraction(out, 0);
}

const double exact_powers_of_ten[] = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,
    1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19,
};

}  // namespace

std::size_t write_float(char* out, float value)
{
    std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    std::uint32_t biased = (bits >> 23) & 0xff;
    std::uint32_t fraction = bits & 0x7fffff;
    // "%f" shows the sign of every negative value: -0.0, values that round
    // to zero, and negative NaN alike. The '-' is stored either way and kept
    // only for a negative value.
    *out = '-';
    char* q = out + (bits >> 31);
    if (biased >= 150) return static_cast<std::size_t>(write_wide(q, biased, fraction) - out);

    // value = m / 2^k exactly, with k >= 1: below 2^23.
    std::uint64_t m = biased ? (fraction | 0x800000) : fraction;
    unsigned k = biased ? 150 - biased : 149;

    // Millionths, rounded half to even on the exact value: m * 10^6 / 2^k.
    // m * 10^6 < 2^44, so for k >= 45 the value is below half a millionth
    // (never exactly half) and rounds to zero.
    std::uint64_t millionths = 0;
    if (k <= 44) {
        std::uint64_t scaled = m * 1000000;
        millionths = scaled >> k;
        std::uint64_t rest = scaled & ((std::uint64_t{1} << k) - 1);
        std::uint64_t half = std::uint64_t{1} << (k - 1);
        // Without branches: which way a value rounds is a coin toss.
        millionths += (rest > half) | ((rest == half) & millionths);
    }
    // The integer part is at most 2^23, seven digits. Both parts become
    // digits inside registers, and leave in two overlapping stores, so that
    // neither the sign nor the length takes a branch.
    std::uint32_t integer = static_cast<std::uint32_t>(millionths / 1000000);
    std::uint32_t decimals = static_cast<std::uint32_t>(millionths % 1000000);
    // The length of the integer part comes straight from the magnitude's
    // bits, off the chain of multiplications above, so that a caller writing
    // one number after another need not wait for the digits to know where the
    // next one goes. The float just below each power of ten never rounds up
    // to it: from 100 up floats are more than a millionth apart, and below
    // 10 the nearest, 10 - 2^-20, still shows as 9.999999.
    std::uint32_t magnitude = bits & 0x7fffffff;
    unsigned length = 1 + (magnitude >= std::bit_cast<std::uint32_t>(10.0f)) +
                      (magnitude >= std::bit_cast<std::uint32_t>(100.0f)) +
                      (magnitude >= std::bit_cast<std::uint32_t>(1000.0f)) +
                      (magnitude >= std::bit_cast<std::uint32_t>(10000.0f)) +
                      (magnitude >= std::bit_cast<std::uint32_t>(100000.0f)) +
                      (magnitude >= std::bit_cast<std::uint32_t>(1000000.0f));
    // Dropping the leading zero digits: they are the low bytes.
    std::uint64_t integer_text = (eight_digits(integer) + ascii_zeros) >> (8 * (8 - length));
    // "00dddddd" becomes ".dddddd".
    std::uint64_t decimal_text = (((eight_digits(decimals) + ascii_zeros) >> 8) & ~std::uint64_t{0xff}) | '.';
    store_le64(q, integer_text);
    store_le64(q + length, decimal_text);
    return static_cast<std::size_t>(q - out) + length + 7;
}

std::size_t read_float(const char* p, const char* end, float* value)
{
    const char* start = p;
    while (start < end && is_blank_space(*start)) ++start;
    std::size_t skipped = static_cast<std::size_t>(start - p);

    // The fast path takes plain decimal text: [+-] digits [. digits] or
    // [+-] . digits, and only when the character after it cannot continue a
    // number in another form (an exponent, a hexadecimal prefix).
    const char* q = start;
    bool negative = false;
    if (q < end && (*q == '+' || *q == '-')) {
        negative = *q == '-';
        ++q;
    }
    const char* digits = q;
    // One character at a time: reading eight at once without branches
    // measured slower here, as each number's start waits on where the last
    // one ended, and the longer chain of multiplications is on that path.
    std::uint64_t w = 0;  // wraps past 19 digits, then unused
    while (q < end && is_digit(*q)) {
        w = w * 10 + static_cast<unsigned>(*q - '0');
        ++q;
    }
    std::size_t integer_digits = static_cast<std::size_t>(q - digits);
    std::size_t fraction_digits = 0;
    if (q < end && *q == '.') {
        ++q;
        const char* fraction = q;
        while (q < end && is_digit(*q)) {
            w = w * 10 + static_cast<unsigned>(*q - '0');
            ++q;
        }
        fraction_digits = static_cast<std::size_t>(q - fraction);
    }
    if (integer_digits + fraction_digits == 0) {
        // No digits: a sign or point alone, inf, nan, or no number at all.
        std::size_t n = scan_float(start, end, value);
        return n ? skipped + n : 0;
    }
    if (q < end) {
        char c = *q;
        bool exponent = c == 'e' || c == 'E';
        // Only a single leading 0 makes the x a hexadecimal prefix ("0x1p3");
        // "00x" and "10x" stop before the x.
        bool hexadecimal = (c == 'x' || c == 'X') && integer_digits == 1 &&
                           fraction_digits == 0 && *digits == '0';
        if (exponent || hexadecimal) {
            std::size_t n = scan_float(start, end, value);
            return n ? skipped + n : 0;
        }
    }

    float v;
    std::size_t total_digits = integer_digits + fraction_digits;
    bool done = false;
    // Up to 19 digits w is exact, and 10^19 is still an exact double.
    if (total_digits <= 19 && w <= (std::uint64_t{1} << 53)) {
        // w and 10^k are exact doubles, so the quotient is the correctly
        // rounded double. Rounding that again to float is correct unless the
        // double landed exactly halfway between two floats, where the first
        // rounding may have hidden which side the decimal value is on.
        double d = static_cast<double>(w) / exact_powers_of_ten[fraction_digits];
        std::uint64_t d_bits = std::bit_cast<std::uint64_t>(d);
        const std::uint64_t below_float = (std::uint64_t{1} << 29) - 1;
        if ((d_bits & below_float) != (std::uint64_t{1} << 28)) {
            v = static_cast<float>(d);
            done = true;
        }
    }
    if (!done) {
        std::from_chars_result r = std::from_chars(digits, q, v, std::chars_format::fixed);
        if (r.ec != std::errc{} || r.ptr != q) {
            // Overflow or underflow, which from_chars leaves to scan_float.
            std::size_t n = scan_float(start, end, value);
            return n ? skipped + n : 0;
        }
    }
    *value = negative ? -v : v;
    return static_cast<std::size_t>(q - p);
}
