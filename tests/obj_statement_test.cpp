// The standard OBJ statement rules the importer and zobrix-triangulate
// share, and the fast path that skips reading a vertex back from its "%f"
// text.

#include "geometry_test_support.h"

#include "text/float_text.h"
#include "text/obj_statement.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using geomtest::Rng;
using geomtest::test_rounds;
using geomtest::test_seed;

float read_word(const std::string& w)
{
    float f = 0;
    EXPECT_EQ(read_float(w.data(), w.data() + w.size(), &f), w.size()) << w;
    return f;
}

bool same_bits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(ObjStatement, PlainDecimalsOfSixPlacesAreTheFastPath)
{
    struct row {
        const char* word;
        bool fast;
    };
    const row rows[] = {
        {"0", true},          {"-0", true},          {"+12", true},        {"1.", true},
        {".5", true},         {"-.000001", true},    {"3.141593", true},   {"123456789012345678901234", true},
        {"0.1234567", false}, {"1e2", false},        {"1.5E-1", false},    {"-", false},
        {".", false},         {"inf", false},        {"nan", false},       {"0x1p3", false},
        {"1.2.3", false},     {"12a", false},        {"", false},          {"+-1", false},
    };
    for (const row& r : rows)
        EXPECT_EQ(reads_back_as_itself(r.word), r.fast) << r.word;
}

TEST(ObjStatement, EveryFastPathWordReadsBackAsItself)
{
    // Random plain decimals of every length and magnitude, and the
    // magnitudes where a float's spacing passes a millionth (8 to 32).
    Rng rng(test_seed(61));
    const long rounds = test_rounds(400000);
    for (long k = 0; k < rounds; ++k) {
        std::string w = rng.range(0, 1) ? "-" : "";
        const int whole = rng.range(0, 3) == 0 ? rng.range(0, 25) : rng.range(0, 2);
        if (k % 5 == 0)
            w += std::to_string(rng.range(7, 33));
        for (int i = 0; i < whole; ++i)
            w += static_cast<char>('0' + rng.range(0, 9));
        const int decimals = rng.range(0, 6);
        if (decimals > 0 || rng.range(0, 1))
            w += '.';
        for (int i = 0; i < decimals; ++i)
            w += static_cast<char>('0' + rng.range(0, 9));
        if (w == "" || w == "-" || w == "." || w == "-.")
            w += '0';
        ASSERT_TRUE(reads_back_as_itself(w)) << w;
        const float f = read_word(w);
        const Vector v = read_back(f, f, f);
        ASSERT_TRUE(same_bits(v.x, f)) << w;
    }
}

TEST(ObjStatement, SevenDecimalsCanMoveOnTheWayBack)
{
    // The fast path's bound is not loose by a place: with seven decimals
    // some words read back as another float.
    Rng rng(test_seed(62));
    int moved = 0;
    for (int k = 0; k < 2000 && moved == 0; ++k) {
        std::string w = "0.";
        for (int i = 0; i < 7; ++i)
            w += static_cast<char>('0' + rng.range(0, 9));
        const float f = read_word(w);
        moved += same_bits(read_back(f, f, f).x, f) ? 0 : 1;
    }
    EXPECT_GT(moved, 0);
}

}  // namespace
