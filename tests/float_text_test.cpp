#include "text/float_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

// Both directions are held to the C library's own behaviour, case by case:
// write_float against snprintf("%f"), read_float against glibc's
// sscanf("%f%n"). The reader's reference is glibc alone: other C libraries
// read odd text differently, which is why the program reads numbers itself.
// Where glibc is not at hand the comparisons are skipped, and the tables of
// results written out below hold the reader to glibc's behaviour on their own.

namespace {

#if defined(__GLIBC__)
const bool glibc_at_hand = true;
#else
const bool glibc_at_hand = false;
#endif

std::string written(float v)
{
    char buf[float_text_max];
    std::size_t n = write_float(buf, v);
    return std::string(buf, n);
}

std::string printed(float v)
{
    // "%f" of a NaN shows its sign as glibc does; some C libraries drop it,
    // which is theirs, not the number text's, to settle.
    if (v != v) return std::signbit(v) ? "-nan" : "nan";
    char buf[128];
    int n = std::snprintf(buf, sizeof buf, "%f", static_cast<double>(v));
    return std::string(buf, static_cast<std::size_t>(n));
}

// Returns the empty string when write_float agrees with snprintf, otherwise a
// message naming the value.
std::string write_mismatch(std::uint32_t bits)
{
    float v = std::bit_cast<float>(bits);
    std::string ours = written(v);
    std::string theirs = printed(v);
    if (ours == theirs) return "";
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08x", bits);
    return std::string("bits ") + hex + ": wrote \"" + ours + "\", %f gives \"" + theirs + "\"";
}

// The pieces one after the other. Not written as a sum: g++ 12 warns,
// wrongly, about the copy in a sum that starts with a string literal.
std::string joined(std::initializer_list<std::string> pieces)
{
    std::string s;
    for (const std::string& p : pieces) s += p;
    return s;
}

struct Read {
    std::size_t consumed;
    float value;
};

// sscanf stops at a NUL byte, which read_float treats as a character that
// ends the number, so the C string is the right reference for any text.
Read scanned(const std::string& text, float sentinel)
{
    Read r{0, sentinel};
    int n = 0;
    if (std::sscanf(text.c_str(), "%f%n", &r.value, &n) == 1) {
        r.consumed = static_cast<std::size_t>(n);
    }
    return r;
}

// The text is placed at the very end of a heap block of its own size, so a
// read at or past the end is caught by AddressSanitizer.
Read parsed(const std::string& text, float sentinel)
{
    std::unique_ptr<char[]> block(new char[text.size() + 1]);
    char* begin = block.get() + 1;
    std::memcpy(begin, text.data(), text.size());
    Read r{0, sentinel};
    r.consumed = read_float(begin, begin + text.size(), &r.value);
    return r;
}

bool same_float(float a, float b)
{
    if (std::isnan(a) || std::isnan(b)) {
        return std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b);
    }
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

std::string shown(const std::string& text)
{
    std::string s;
    for (char c : text) {
        if (c >= 0x20 && c < 0x7f) {
            s += c;
        } else {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\x%02x", static_cast<unsigned char>(c));
            s += esc;
        }
    }
    return "\"" + s + "\"";
}

std::string describe(const Read& r)
{
    char buf[96];
    std::snprintf(buf, sizeof buf, "consumed %zu, value %a (bits %08x)", r.consumed,
                  static_cast<double>(r.value), std::bit_cast<std::uint32_t>(r.value));
    return buf;
}

// Empty when read_float agrees with sscanf on the text: same count, and the
// same value bit for bit (left untouched on failure).
std::string read_mismatch(const std::string& text)
{
    const float sentinel = -1234.5f;
    Read theirs = scanned(text, sentinel);
    Read ours = parsed(text, sentinel);
    if (ours.consumed == theirs.consumed && same_float(ours.value, theirs.value)) return "";
    return shown(text) + ": read " + describe(ours) + ", sscanf " + describe(theirs);
}

// The same for text that is one whole number, which where glibc is not at
// hand is held to std::from_chars instead: it rounds correctly, as glibc
// does, and read_float's fast path calls it only for more than 19 digits.
std::string whole_number_mismatch(const std::string& text)
{
    if (glibc_at_hand) return read_mismatch(text);
    const float sentinel = -1234.5f;
    Read expected{text.size(), sentinel};
    std::from_chars(text.data(), text.data() + text.size(), expected.value);
    Read ours = parsed(text, sentinel);
    if (ours.consumed == expected.consumed && same_float(ours.value, expected.value)) return "";
    return shown(text) + ": read " + describe(ours) + ", from_chars " + describe(expected);
}

}  // namespace

TEST(WriteFloat, MatchesPrintfOnChosenValues)
{
    const float values[] = {
        0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 0.1f, -0.1f, 3.14159265f, 123.456f,
        // Round to zero: the sign stays on the negative ones.
        1e-7f, -1e-7f, 4.9e-7f, -4.9e-7f, 1e-30f, -1e-30f,
        // Near half a millionth.
        5e-7f, -5e-7f, 5.0000006e-7f, 4.9999994e-7f, 1.5e-6f, 2.5e-6f,
        // Exact ties at the sixth decimal: 1/128 and 3/128 round to even.
        0.0078125f, 0.0234375f, -0.0078125f, 0.9921875f, 1023.9921875f,
        // Carry through all six decimals into the integer part.
        0.9999995f, 9.9999995f, 0.99999994f, 1.9999999f,
        8388607.5f, 8388608.0f, 16777215.0f, 16777216.0f, 16777218.0f,
        2147483648.0f, 4294967296.0f, 1e10f, 9223372036854775808.0f,
        18446744073709551616.0f, 1.8446743e19f, 3.6893488e19f, 1e20f, 1e30f,
        FLT_MAX, -FLT_MAX, FLT_MIN, -FLT_MIN, FLT_TRUE_MIN, -FLT_TRUE_MIN, FLT_EPSILON,
        std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
        std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
        std::numeric_limits<float>::signaling_NaN(),
    };
    for (float v : values) {
        EXPECT_EQ(written(v), printed(v)) << "value " << static_cast<double>(v);
    }
    EXPECT_EQ(written(-FLT_MAX).size(), 47u);
    // Wide integers, written without any 128-bit type: pinned, so that they
    // hold where the C library prints otherwise.
    EXPECT_EQ(written(FLT_MAX), "340282346638528859811704183484516925440.000000");
    EXPECT_EQ(written(1e30f), "1000000015047466219876688855040.000000");
    EXPECT_EQ(written(0x1p100f), "1267650600228229401496703205376.000000");
    EXPECT_EQ(written(-1e20f), "-100000002004087734272.000000");
    EXPECT_EQ(written(0.0078125f), "0.007812");
    EXPECT_EQ(written(0.0234375f), "0.023438");
    EXPECT_EQ(written(-1e-7f), "-0.000000");
    EXPECT_EQ(written(-std::numeric_limits<float>::quiet_NaN()), "-nan");
}

TEST(WriteFloat, MatchesPrintfOnRandomBitPatterns)
{
    std::mt19937 rng(20240611);
    int failures = 0;
    for (int i = 0; i < 1000000 && failures < 10; ++i) {
        std::string m = write_mismatch(static_cast<std::uint32_t>(rng()));
        if (!m.empty()) {
            ADD_FAILURE() << m;
            ++failures;
        }
    }
}

TEST(WriteFloat, MatchesPrintfAcrossRanges)
{
    int failures = 0;
    auto check = [&](std::uint32_t bits) {
        if (failures >= 10) return;
        std::string m = write_mismatch(bits);
        if (!m.empty()) {
            ADD_FAILURE() << m;
            ++failures;
        }
    };
    // Every float in [0, 2) at a stride, both signs.
    const std::uint32_t two = std::bit_cast<std::uint32_t>(2.0f);
    for (std::uint32_t b = 0; b < two; b += 997) {
        check(b);
        check(b | 0x80000000u);
    }
    // Consecutive bit patterns around the places where the arithmetic
    // changes: the rounding of half a millionth, the lengths of the integer
    // part, the first floats that are all integers, and the widths of the
    // arithmetic.
    const float centres[] = {5e-7f, 1e-6f, 0.5f, 1.0f, 10.0f, 100.0f, 1000.0f, 10000.0f,
                             100000.0f, 1000000.0f, 8388608.0f, 16777216.0f,
                             2147483648.0f, 4294967296.0f, 1099511627776.0f,
                             9223372036854775808.0f, 18446744073709551616.0f,
                             1e19f, 1e38f, FLT_MAX};
    for (float c : centres) {
        std::uint32_t mid = std::bit_cast<std::uint32_t>(c);
        std::uint32_t lo = mid > 40000 ? mid - 40000 : 0;
        std::uint32_t hi = std::min<std::uint32_t>(mid + 40000, 0x7f800000u);
        for (std::uint32_t b = lo; b <= hi; ++b) check(b);
    }
    // The denormals and the smallest normals.
    for (std::uint32_t b = 0; b < 0x01000000u; b += 4099) check(b | 0x80000000u);
}

TEST(ReadFloat, MatchesScanfOnOddText)
{
    if (!glibc_at_hand) GTEST_SKIP() << "the reference is glibc's sscanf";
    const std::string nul(1, '\0');
    const std::string cases[] = {
        // Plain decimals, signs, points, leading zeros.
        "0", "-0", "+0", "-0.0", "1", "-1", "+1", "1.5", "-1.5", "+1.5", "1.", "-1.", ".5",
        "-.5", "+.5", "0.1", "007", "-007.250", "000000000000000000000000001.5",
        "123456789", "0.000001", "3.14159265358979323846",
        // Signs and points that make no number.
        "", "+", "-", ".", "+.", "-.", "+-1", "-+1", "--3", "++3", "..5", ". 5", "- 1",
        // What may follow a number.
        "1..2", "1.2.3", "1,5", "1/2/3", "7 8", "7\t", "7\n", "-2x", "12x3", "00x1",
        "1" + nul + "2", nul + "1", "1." + nul,
        // Bytes next to the digits in the character table, after runs of
        // seven or eight digits and more.
        "1234567:", "12345678:", "1.234567;8", "1234567/", "1234567@", "12345678?1",
        "1234567\xfa" "1", "1\xff" "234567890", "123456789012:3456", "12.3456789>0000000",
        "-1234567" + nul + "89",
        // White space before the number.
        " 1", "\t\n\v\f\r 2.5", "   ", "\t", " \x01",
        // Exponents, complete and not.
        "1e5", "1E5", "1.5e3", "-1.5e-3", "1e+5", "1e+5x", "1e", "1e+", "1e-", "1E+",
        "1e+-5", "100ergs", ".e1", "e5", "1e5.5", "1.e2", ".5e1", "1e0000000000000000000001",
        // Hexadecimal.
        "0x10", "0X10", "0x1p3", "0x1P-3", "0x", "0X", "-0x", "0xg", "0x.8p1", "0x1p",
        "0x1p+", "0xp3", "0x1.fffffep127", "0x1p-149", "0x1p-150", "-0x1.8",
        // Infinity and NaN, any case, partial and padded.
        "inf", "INF", "Inf", "-inf", "+inf", "infinity", "INFINITY", "-Infinity", "infinit",
        "infin", "infinityx", "infx", "in", "i", "nan", "NaN", "-nan", "+NAN", "nanx",
        "nan(123)", "nan()", "na", "n", "-n", "nonsense",
        // Overflow, underflow and denormals.
        "1e999", "-1e999", "3.4028235e38", "3.4028236e38", "340282356779733661637539395458142568448",
        "340282366920938463463374607431768211456", "1e-999", "1e-45", "1.4e-45", "7e-46",
        "7.1e-46", "1e-40", "1.17549435e-38", "1.1754942e-38",
        "0.0000000000000000000000000000000000000000000014",
        // Ties between two floats: both must round to even.
        "16777217", "16777219", "-16777217", "16777217.0000000001", "16777216.9999999999",
        "0.000000059604644775390625", "0.0000000596046447753906249",
        "0.0000000596046447753906251", "33554434", "33554438", "1.00000005960464477539",
        // Long digit strings.
        std::string(400, '9'), joined({"0.", std::string(400, '0'), "1"}),
        std::string(400, '1') + ".5", joined({"1.", std::string(400, '0'), "1"}),
        joined({"-", std::string(60, '0'), "3.25"}),
        joined({"0.", std::string(44, '0'), "7006492321624085354618647916449580656401309709382578858785341419448955413429303"}),
        // Where a number that could go on ends: signs, points and letters
        // after exponents, hexadecimal, infinity and NaN.
        "1e5,2e5", "1e5-2e5", "1e-5-2", "-1e+5+3", "1e5e5", "1e5.5", "0x1p-3-1", "0x1p3p3",
        "0xabcdef", "0xABCDEFp-4x", "0x1.Bp1,", "inf-1", "nan-1", "-nan+1", "infinity,1",
        "nan(abc)", "1e5_", "1e5;7", "1E5\x80", "0x1g", "-0x1p+3+", "1e+5e+5",
        // Not numbers at all.
        "abc", "/", "x", "p", "#1",
    };
    for (const std::string& text : cases) {
        std::string m = read_mismatch(text);
        EXPECT_TRUE(m.empty()) << m;
    }
}

namespace {

// What glibc's "%f" makes of one text: the characters it consumes, and the
// value's bits (on failure, the sentinel's: the value left alone).
struct Pinned {
    std::string text;
    std::size_t consumed;
    std::uint32_t bits;
};

const float pin_sentinel = -1234.5f;
const std::uint32_t untouched = 0xc49a5000u;  // the sentinel's bits

void check_pinned(const Pinned& c)
{
    Read ours = parsed(c.text, pin_sentinel);
    EXPECT_EQ(ours.consumed, c.consumed) << shown(c.text);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(ours.value), c.bits) << shown(c.text);
    if (glibc_at_hand) {
        // The table itself is glibc's behaviour, not a copy of the reader's.
        Read theirs = scanned(c.text, pin_sentinel);
        EXPECT_EQ(theirs.consumed, c.consumed) << "glibc, " << shown(c.text);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(theirs.value), c.bits) << "glibc, " << shown(c.text);
    }
}

}  // namespace

TEST(ReadFloat, PinnedResultsOnOddText)
{
    // Stated outright, so that the reader is held to glibc's results on
    // every platform and the reference cannot drift.
    ASSERT_EQ(std::bit_cast<std::uint32_t>(pin_sentinel), untouched);
    const Pinned cases[] = {
        // Plain text, for the fast path.
        {"1.", 2, 0x3f800000u},
        {".5", 2, 0x3f000000u},
        {"  -.5 ", 5, 0xbf000000u},
        {"--3", 0, untouched},
        {"1.5e3", 5, 0x44bb8000u},
        {"0x10", 4, 0x41800000u},
        // Exponents cut short: glibc consumes the letter and a sign right
        // after it, and the value ignores them.
        {"1e", 2, 0x3f800000u},
        {"1e+", 3, 0x3f800000u},
        {"1E-", 3, 0x3f800000u},
        {"1e+x", 3, 0x3f800000u},
        {"1ee", 2, 0x3f800000u},
        {"1e+-5", 3, 0x3f800000u},
        {"100ergs", 4, 0x42c80000u},
        {"1E5", 3, 0x47c35000u},
        {"1.e5", 4, 0x47c35000u},
        {".e5", 0, untouched},
        {"1e5.5", 3, 0x47c35000u},
        {"1e5e5", 3, 0x47c35000u},
        {".5e-1x", 5, 0x3d4ccccdu},
        // Signs and points: no digit, no number; one point only.
        {".", 0, untouched},
        {"-", 0, untouched},
        {"+", 0, untouched},
        {"+.", 0, untouched},
        {"-.", 0, untouched},
        {"+-1", 0, untouched},
        {"- 1", 0, untouched},
        {"-.e1", 0, untouched},
        {"e1", 0, untouched},
        {"1..2", 2, 0x3f800000u},
        {"1.2.3", 3, 0x3f99999au},
        {"-0", 2, 0x80000000u},
        {"-0.0", 4, 0x80000000u},
        {"+.5", 3, 0x3f000000u},
        // Hexadecimal: "0x" alone fails, "0x." is zero; the 0 of the prefix
        // is no digit before a p.
        {"0x", 0, untouched},
        {"0X", 0, untouched},
        {"-0x", 0, untouched},
        {"0xg", 0, untouched},
        {"0xx", 0, untouched},
        {"0xp1", 0, untouched},
        {"0x.", 3, 0x00000000u},
        {"-0x.", 4, 0x80000000u},
        {"0x.p1", 3, 0x00000000u},
        {"0x1p", 4, 0x3f800000u},
        {"0x1p+", 5, 0x3f800000u},
        {"0x1p-x", 5, 0x3f800000u},
        {"0x1e3", 5, 0x43f18000u},
        {"0xe", 3, 0x41600000u},
        {"0x1.8p1p2", 7, 0x40400000u},
        {"0x1.p", 5, 0x3f800000u},
        {"0x.8p-1", 7, 0x3e800000u},
        {"0X1p3", 5, 0x41000000u},
        {"0x1P+3", 6, 0x41000000u},
        {"-0x0p5", 6, 0x80000000u},
        {"00x1", 2, 0x00000000u},
        {"0.x1", 2, 0x00000000u},
        {".0x1", 2, 0x00000000u},
        {"1x", 1, 0x3f800000u},
        // Infinity: "inf", or all of "infinity" once a fourth letter i comes.
        {"i", 0, untouched},
        {"in", 0, untouched},
        {"inf", 3, 0x7f800000u},
        {"iNf", 3, 0x7f800000u},
        {"-inf", 4, 0xff800000u},
        {"infi", 0, untouched},
        {"infin", 0, untouched},
        {"infix", 0, untouched},
        {"infinit", 0, untouched},
        {"infinity", 8, 0x7f800000u},
        {"-INFinITY", 9, 0xff800000u},
        {"infinityx", 8, 0x7f800000u},
        {"infinity(", 8, 0x7f800000u},
        // NaN: three letters, never the parentheses; the quiet NaN without
        // payload, signed as the text says.
        {"n", 0, untouched},
        {"na", 0, untouched},
        {"nab", 0, untouched},
        {"nan", 3, 0x7fc00000u},
        {"NaN", 3, 0x7fc00000u},
        {"nana", 3, 0x7fc00000u},
        {"nanx", 3, 0x7fc00000u},
        {"nan(", 3, 0x7fc00000u},
        {"nan(abc)", 3, 0x7fc00000u},
        {"nan(a b)", 3, 0x7fc00000u},
        {"-nan", 4, 0xffc00000u},
        {"-NAN", 4, 0xffc00000u},
        {"+nan", 4, 0x7fc00000u},
        // White space: the C locale's six characters, and no others.
        {"\v\f\r\t\n 5", 7, 0x40a00000u},
        {" +inf", 5, 0x7f800000u},
        {"\xa0" "1", 0, untouched},
        {"\x85" "1", 0, untouched},
        {"   ", 0, untouched},
        {"", 0, untouched},
        {std::string("\0" "1", 2), 0, untouched},
        // Out of range: infinity above, zero or a rounded subnormal below,
        // the sign kept either way.
        {"1e39", 4, 0x7f800000u},
        {"-1e39", 5, 0xff800000u},
        {"1e99999999999999999999999", 25, 0x7f800000u},
        {"1e-99999999999999999999", 23, 0x00000000u},
        {"1e-46", 5, 0x00000000u},
        {"-1e-46", 6, 0x80000000u},
        {"7.006492321624085e-46", 21, 0x00000000u},
        {"7.006492321624086e-46", 21, 0x00000001u},
        {"1e-45", 5, 0x00000001u},
        {"1e-40", 5, 0x000116c2u},
        {"1.1754942e-38", 13, 0x007fffffu},
        {"0x1p-149", 8, 0x00000001u},
        {"0x1p-150", 8, 0x00000000u},
        {"0x1.000002p-150", 15, 0x00000001u},
        {"-0x1p-150", 9, 0x80000000u},
        {"0x1.8p-149", 10, 0x00000002u},
        {"0x1p128", 7, 0x7f800000u},
        {"0x1.fffffefp127", 15, 0x7f7fffffu},
        {"0x1.ffffffp127", 14, 0x7f800000u},
        {"3.4028235677973366e38", 21, 0x7f7fffffu},
        {"3.4028235677973367e38", 21, 0x7f800000u},
        {"0xffffffffffffffffffffffffffffffffp0", 36, 0x7f800000u},
        // Halfway between the largest float and the next power of two
        // (rounds to even, up to infinity), and just below it.
        {"340282356779733661637539395458142568448", 39, 0x7f800000u},
        {"340282356779733661637539395458142568447.9", 41, 0x7f7fffffu},
        // Half the least subnormal rounds to even, to zero; a hair more
        // rounds up to it.
        {"0.000000000000000000000000000000000000000000000700649232162408535461864791644958065640130970938257885878534141944895541342930300743319094181060791015625", 152, 0x00000000u},
        {"0.00000000000000000000000000000000000000000000070064923216240853546186479164495806564013097093825788587853414194489554134293030074331909418106079101562500001", 157, 0x00000001u},
        // Ties between floats round to even.
        {"16777217", 8, 0x4b800000u},
        {"16777219", 8, 0x4b800002u},
    };
    for (const Pinned& c : cases) check_pinned(c);
}

TEST(ReadFloat, PinnedResultsOnLongText)
{
    // Thousands of digits in the mantissa or the exponent, where the
    // digits that decide the value are far from the first one.
    const std::string zeros(3000, '0');
    const Pinned cases[] = {
        {std::string(5000, '9'), 5000, 0x7f800000u},
        {joined({"-", std::string(5000, '9')}), 5001, 0xff800000u},
        {joined({"0.", zeros, "1"}), 3003, 0x00000000u},
        {joined({"-0.", zeros, "1"}), 3004, 0x80000000u},
        {joined({"1", zeros, "e-3000"}), 3007, 0x3f800000u},
        {joined({"0.", zeros, "1e3001"}), 3008, 0x3f800000u},
        {joined({"1e", zeros, "1"}), 3003, 0x41200000u},
        {joined({"1e-", zeros, "1"}), 3004, 0x3dcccccdu},
        {joined({"16777217.", zeros}), 3009, 0x4b800000u},
        {joined({"16777217.", zeros, "1"}), 3010, 0x4b800001u},
        {joined({"0x", zeros, "1p0"}), 3005, 0x3f800000u},
        {joined({"0x1", zeros, "p-12000"}), 3010, 0x3f800000u},
        {joined({"0x0.", zeros, "1p12000"}), 3011, 0x3d800000u},
        {joined({"0x", std::string(3000, 'f'), "p-20000"}), 3009, 0x00000000u},
        {joined({"0x1.", zeros, "1p0"}), 3007, 0x3f800000u},
        // Out of range, with the exponent pulling the other way: which way
        // it went depends on where the leading digit stands.
        {joined({"0.", zeros, "1e2900"}), 3008, 0x00000000u},
        {joined({"1", zeros, "e-2900"}), 3007, 0x7f800000u},
        {joined({"0x0.", zeros, "1p11000"}), 3011, 0x00000000u},
        {joined({"0x1", zeros, "p-11000"}), 3010, 0x7f800000u},
        // Exponents far past any float, against long mantissas pulling the
        // other way.
        {joined({"1", std::string(100, '0'), "e-10000000000000000000000"}), 126, 0x00000000u},
        {joined({"0.", std::string(100, '0'), "1e99999999999999999999"}), 124, 0x7f800000u},
        {joined({"0x1p-", zeros, "99999999999999999999"}), 3025, 0x00000000u},
    };
    for (const Pinned& c : cases) check_pinned(c);
}

TEST(ReadFloat, StopsAtTheEndOfAView)
{
    // The text goes on past end; the number must be read as if it stopped
    // there, whatever follows: as the same text alone, at the very end of
    // its memory.
    const std::string texts[] = {"12", "1.5", "1.", "-", "1e", "1e+", "0", "0x", "0x1",
                                 "inf", "infin", "na", "nan", " ", "", ".", "16777217"};
    const std::string tails[] = {"9", ".25", "e7", "x1", "inity", "n", "p3", "5e-3", "\0"};
    for (const std::string& text : texts) {
        for (const std::string& tail : tails) {
            std::string whole = text + tail;
            const float sentinel = -1234.5f;
            float v = sentinel;
            std::size_t n = read_float(whole.data(), whole.data() + text.size(), &v);
            Read alone = parsed(text, sentinel);
            EXPECT_EQ(n, alone.consumed) << shown(text) << " before " << shown(tail);
            EXPECT_TRUE(same_float(v, alone.value)) << shown(text) << " before " << shown(tail);
        }
    }
}

TEST(ReadFloat, ReadsBackEveryWrittenAndShortestText)
{
    // Floats as the program writes them ("%f") and in their shortest
    // round-trip form: random ones of both signs, then runs of consecutive
    // ones where the digit counts and the exactness of the arithmetic change.
    std::vector<std::uint32_t> patterns;
    std::mt19937 rng(77);
    for (int i = 0; i < 300000; ++i) patterns.push_back(static_cast<std::uint32_t>(rng()));
    for (float c : {1e-6f, 0.5f, 10.0f, 8388608.0f, 16777216.0f, 1e9f, 9007199254740992.0f,
                    1e19f, 3.4e38f}) {
        std::uint32_t mid = std::bit_cast<std::uint32_t>(c);
        for (std::uint32_t b = mid - 2000; b <= mid + 2000; ++b) patterns.push_back(b);
    }
    int failures = 0;
    for (std::size_t i = 0; i < patterns.size() && failures < 10; ++i) {
        float v = std::bit_cast<float>(patterns[i]);
        char buf[128];
        std::snprintf(buf, sizeof buf, "%f", static_cast<double>(v));
        std::string a = whole_number_mismatch(buf);
        std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
        std::string b = whole_number_mismatch(buf);
        for (const std::string* m : {&a, &b}) {
            if (!m->empty()) {
                ADD_FAILURE() << *m;
                ++failures;
            }
        }
    }
}

TEST(ReadFloat, MatchesScanfAtFloatTies)
{
    // The exact decimal value halfway between two neighbouring floats, and
    // the same nudged a little either way, in the model-sized range where
    // the fast path works.
    std::mt19937 rng(4242);
    std::uniform_int_distribution<std::uint32_t> bits(std::bit_cast<std::uint32_t>(1e-6f),
                                                      std::bit_cast<std::uint32_t>(1e9f));
    int failures = 0;
    for (int i = 0; i < 100000 && failures < 10; ++i) {
        float f = std::bit_cast<float>(bits(rng));
        double mid = (static_cast<double>(f) +
                      static_cast<double>(std::nextafter(f, FLT_MAX))) / 2;
        char buf[256];
        std::snprintf(buf, sizeof buf, "%.120f", mid);
        std::string exact = buf;
        while (exact.back() == '0') exact.pop_back();
        std::string shorter = exact.substr(0, std::min<std::size_t>(exact.size(), 18));
        for (const std::string& text : {exact, exact + "1", shorter, "-" + exact}) {
            std::string m = whole_number_mismatch(text);
            if (!m.empty()) {
                ADD_FAILURE() << m;
                ++failures;
            }
        }
    }
}

TEST(ReadFloat, MatchesScanfOnRandomDecimals)
{
    if (!glibc_at_hand) GTEST_SKIP() << "the reference is glibc's sscanf";
    // Random plain decimals of random lengths with a random neighbour after
    // them: the fast path and its hand-over to the full grammar.
    std::mt19937 rng(99);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const char* followers[] = {"", " ", "\n", "e", "E", "e5", "e-7", "x", "x1", ".", "/",
                               "a", "p", "\t1", ",", "-", ":", ";", "?", "@", "\xff", "\xfa"};
    int failures = 0;
    for (int i = 0; i < 1000000 && failures < 10; ++i) {
        std::string text;
        if (pick(8) == 0) text += " ";
        switch (pick(4)) {
            case 0: text += '-'; break;
            case 1: if (pick(4) == 0) text += '+'; break;
            default: break;
        }
        int integer_digits = pick(4) == 0 ? pick(45) : pick(9);
        int fraction_digits = pick(4) == 0 ? pick(45) : pick(9);
        if (pick(3) == 0) {
            for (int z = pick(5); z > 0; --z) text += '0';
        }
        for (int d = 0; d < integer_digits; ++d) text += static_cast<char>('0' + pick(10));
        if (fraction_digits > 0 || pick(4) == 0) {
            text += '.';
            if (pick(3) == 0) {
                for (int z = pick(40); z > 0; --z) text += '0';
            }
            for (int d = 0; d < fraction_digits; ++d) text += static_cast<char>('0' + pick(10));
        }
        text += followers[pick(static_cast<int>(std::size(followers)))];
        // Often more text after it, as in a file, rather than the end.
        if (pick(2) == 0) text += "12345678 9";
        std::string m = read_mismatch(text);
        if (!m.empty()) {
            ADD_FAILURE() << m;
            ++failures;
        }
    }
}

TEST(ReadFloat, MatchesScanfOnRandomCharacterSoup)
{
    if (!glibc_at_hand) GTEST_SKIP() << "the reference is glibc's sscanf";
    // Short strings over the characters the conversion cares about, to reach
    // the corners of its grammar that no one thought of listing.
    std::mt19937 rng(7);
    const std::string alphabet =
        std::string("0123456789+-.eExXpPinfatyINFATYbcdBCD( )\t,_gz\x80") + '\0';
    int failures = 0;
    for (int i = 0; i < 300000 && failures < 10; ++i) {
        std::string text;
        for (int n = static_cast<int>(rng() % 10); n > 0; --n) {
            text += alphabet[rng() % alphabet.size()];
        }
        std::string m = read_mismatch(text);
        if (!m.empty()) {
            ADD_FAILURE() << m;
            ++failures;
        }
    }
}

TEST(ReadFloat, MatchesScanfOnRandomPieces)
{
    // Strings of number-shaped pieces rather than single characters, to
    // reach the grammar's deeper corners: partial words after complete ones,
    // prefixes before long digit runs, exponents on both sides of the range.
    if (!glibc_at_hand) GTEST_SKIP() << "the reference is glibc's sscanf";
    std::mt19937 rng(20261216);
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    const std::string pieces[] = {
        "0", "1", "7", "00", "0x", "0X", ".", "+", "-", "e", "E", "p", "P", "x", "X",
        "i", "n", "f", "a", "t", "y", "I", "N", "F", "A", "T", "Y", "inf", "INF", "inity",
        "nan", "NaN", "in", "na", "(", ")", "(abc)", " ", "\t", "\n", "b", "c", "d", "g", "z",
        ",", "e38", "e39", "e-45", "e-46", "p127", "p128", "p-149", "p-150",
    };
    const char decimal[] = "0123456789";
    const char hexadecimal[] = "0123456789abcdefABCDEF";
    int failures = 0;
    for (int i = 0; i < 200000 && failures < 10; ++i) {
        std::string text;
        for (std::size_t n = 1 + pick(8); n > 0; --n) {
            switch (pick(6)) {
                case 0: {
                    // A run of digits, now and then hundreds long.
                    std::size_t length = pick(10) == 0 ? 1 + pick(400) : 1 + pick(12);
                    for (std::size_t d = 0; d < length; ++d) text += decimal[pick(10)];
                    break;
                }
                case 1: {
                    std::size_t length = 1 + pick(30);
                    for (std::size_t d = 0; d < length; ++d) text += hexadecimal[pick(22)];
                    break;
                }
                default:
                    text += pieces[pick(std::size(pieces))];
                    break;
            }
        }
        std::string m = read_mismatch(text);
        if (!m.empty()) {
            ADD_FAILURE() << m;
            ++failures;
        }
    }
}
