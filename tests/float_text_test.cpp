#include "text/float_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

// Both directions are held to the C library's own behaviour, case by case:
// write_float against snprintf("%f"), read_float against sscanf("%f%n").

namespace {

std::string written(float v)
{
    char buf[float_text_max];
    std::size_t n = write_float(buf, v);
    return std::string(buf, n);
}

std::string printed(float v)
{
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
        std::string(400, '9'), "0." + std::string(400, '0') + "1", std::string(400, '1') + ".5",
        "1." + std::string(400, '0') + "1", "-" + std::string(60, '0') + "3.25",
        "0." + std::string(44, '0') + "7006492321624085354618647916449580656401309709382578858785341419448955413429303",
        // Where the C library's share of the text ends: the copy handed to it
        // must hold everything the conversion can take, and may stop after.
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

TEST(ReadFloat, KnownResults)
{
    // A few results stated outright, so that the reference cannot drift.
    struct Case {
        const char* text;
        std::size_t consumed;
        float value;
    };
    const Case cases[] = {
        {"1e+", 3, 1.0f},      {"100ergs", 4, 100.0f}, {"1.", 2, 1.0f},
        {".5", 2, 0.5f},       {"1..2", 2, 1.0f},      {"1.5e3", 5, 1500.0f},
        {"0x10", 4, 16.0f},    {"-0", 2, -0.0f},       {"  -.5 ", 5, -0.5f},
        {"16777217", 8, 16777216.0f},
    };
    for (const Case& c : cases) {
        float v = 7.0f;
        std::size_t n = read_float(c.text, c.text + std::strlen(c.text), &v);
        EXPECT_EQ(n, c.consumed) << c.text;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(v), std::bit_cast<std::uint32_t>(c.value)) << c.text;
    }
    for (const char* text : {"0x", "in", "--3", ".", "+-1", "", "  "}) {
        float v = 7.0f;
        EXPECT_EQ(read_float(text, text + std::strlen(text), &v), 0u) << text;
        EXPECT_EQ(v, 7.0f) << text;
    }
    float v = 0.0f;
    EXPECT_EQ(read_float("nanx", "nanx" + 4, &v), 3u);
    EXPECT_TRUE(std::isnan(v));
}

TEST(ReadFloat, StopsAtTheEndOfAView)
{
    // The text goes on past end; the number must be read as if it stopped
    // there, whatever follows.
    const std::string texts[] = {"12", "1.5", "1.", "-", "1e", "1e+", "0", "0x", "0x1",
                                 "inf", "infin", "na", "nan", " ", "", ".", "16777217"};
    const std::string tails[] = {"9", ".25", "e7", "x1", "inity", "n", "p3", "5e-3", "\0"};
    for (const std::string& text : texts) {
        for (const std::string& tail : tails) {
            std::string whole = text + tail;
            const float sentinel = -1234.5f;
            float v = sentinel;
            std::size_t n = read_float(whole.data(), whole.data() + text.size(), &v);
            Read theirs = scanned(text, sentinel);
            EXPECT_EQ(n, theirs.consumed) << shown(text) << " before " << shown(tail);
            EXPECT_TRUE(same_float(v, theirs.value)) << shown(text) << " before " << shown(tail);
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
        std::string a = read_mismatch(buf);
        std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
        std::string b = read_mismatch(buf);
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
            std::string m = read_mismatch(text);
            if (!m.empty()) {
                ADD_FAILURE() << m;
                ++failures;
            }
        }
    }
}

TEST(ReadFloat, MatchesScanfOnRandomDecimals)
{
    // Random plain decimals of random lengths with a random neighbour after
    // them: the fast path and its hand-over to the C library.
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
