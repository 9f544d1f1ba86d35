// The arithmetic self-check: this build gives every known answer, the
// answers are those of the rounding rules (the x87 reference, where the
// processor has it), and a single wrong bit anywhere is caught.

#include "geometry/arithmetic_check.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "geometry/vector.h"
#include "x87_reference.h"

namespace {

TEST(ArithmeticCheck, ThisBuildGivesEveryKnownAnswer)
{
    EXPECT_EQ(arithmetic_wrong_answers(arithmetic_known_cases, arithmetic_known_answers, arithmetic_known_count,
                                       arithmetic_known_polygon_digest),
              0);
    EXPECT_EQ(arithmetic_check_failure(), nullptr);
    for (int i = 0; i < arithmetic_known_count; ++i) {
        const arithmetic_answer got = arithmetic_answer_of(arithmetic_known_cases[i]);
        for (int k = 0; k < arithmetic_answer_words; ++k)
            EXPECT_EQ(got.word[k], arithmetic_known_answers[i].word[k]) << "case " << i << ", word " << k;
    }
}

// Every word of every answer, and the polygon digest, is compared: one bit
// flipped in any of them is one wrong answer.
TEST(ArithmeticCheck, OneWrongBitAnywhereIsCaught)
{
    const int n = arithmetic_known_count;
    for (int i = 0; i < n; ++i) {
        for (int k = 0; k < arithmetic_answer_words; ++k) {
            std::vector<arithmetic_answer> known(arithmetic_known_answers, arithmetic_known_answers + n);
            known[static_cast<std::size_t>(i)].word[k] ^= 1u << (k % 32);
            EXPECT_EQ(arithmetic_wrong_answers(arithmetic_known_cases, known.data(), n,
                                               arithmetic_known_polygon_digest),
                      1)
                << "case " << i << ", word " << k;
        }
    }
    EXPECT_EQ(arithmetic_wrong_answers(arithmetic_known_cases, arithmetic_known_answers, n,
                                       arithmetic_known_polygon_digest ^ 1),
              1);
}

#if ZOBRIX_X87_REFERENCE
std::uint32_t canonical(float f)
{
    const std::uint32_t b = std::bit_cast<std::uint32_t>(f);
    return (b & 0x7fffffffu) > 0x7f800000u ? 0x7fc00000u : b;
}

// The table was not merely copied from a build: its cross products, lengths
// and dot products are those of the rules written in x87 arithmetic.
TEST(ArithmeticCheck, TheKnownAnswersAreTheRules)
{
    for (int i = 0; i < arithmetic_known_count; ++i) {
        const arithmetic_vectors& v = arithmetic_known_cases[i];
        const std::uint32_t* want = arithmetic_known_answers[i].word;
        Vector a{std::bit_cast<float>(v.a[0]), std::bit_cast<float>(v.a[1]), std::bit_cast<float>(v.a[2])};
        Vector b{std::bit_cast<float>(v.b[0]), std::bit_cast<float>(v.b[1]), std::bit_cast<float>(v.b[2])};
        Vector c;
        x87::cross(&c, &a, &b);
        EXPECT_EQ(want[0], canonical(c.x)) << "case " << i;
        EXPECT_EQ(want[1], canonical(c.y)) << "case " << i;
        EXPECT_EQ(want[2], canonical(c.z)) << "case " << i;
        EXPECT_EQ(want[3], canonical(x87::mag(&a))) << "case " << i;
        EXPECT_EQ(want[4], canonical(x87::mag(&b))) << "case " << i;
        const geom::extended d = x87::to_extended(x87::dot(&a, &b));
        if (d.exponent != geom::extended_special) {
            EXPECT_EQ(want[5], static_cast<std::uint32_t>(d.significand >> 32)) << "case " << i;
            EXPECT_EQ(want[6], static_cast<std::uint32_t>(d.significand)) << "case " << i;
            EXPECT_EQ(want[7], static_cast<std::uint32_t>(d.exponent)) << "case " << i;
            EXPECT_EQ(want[8], d.negative ? 1u : 0u) << "case " << i;
        }
    }
}
#endif

// The refusal names the compiler and the processor, so that a user knows
// what to change.
TEST(ArithmeticCheck, TheRefusalNamesTheCompiler)
{
    const std::string message = arithmetic_check_message();
#if defined(__clang__)
    EXPECT_NE(message.find("(clang " + std::to_string(__clang_major__) + "."), std::string::npos) << message;
#elif defined(__GNUC__)
    EXPECT_NE(message.find("(GCC " __VERSION__ " for "), std::string::npos) << message;
#endif
#if defined(__x86_64__)
    EXPECT_NE(message.find(" for x86-64)"), std::string::npos) << message;
#elif defined(__aarch64__)
    EXPECT_NE(message.find(" for aarch64)"), std::string::npos) << message;
#endif
    EXPECT_EQ(message.find("  "), std::string::npos) << message;
}

}  // namespace
