#pragma once

#include "geometry/ieee_rules.h"

#include <cstdint>

// A check of this build's arithmetic on inputs whose answers are known bit
// for bit. The rules in ieee_rules.h refuse the settings known to bend the
// rounding, but a compiler can still miscompile it without a word (clang 14
// for IBM Z does, at -O1 and above), and then every triangle it cuts may be
// another. The library runs the check once, on first use, and refuses to cut
// where it fails; the build runs it too where it can run what it built.

// The inputs of one vector case: two vectors' components, as bits.
struct arithmetic_vectors {
    std::uint32_t a[3];
    std::uint32_t b[3];
};

// Their known answers: cross(a, b), mag(a), mag(b), dot(a, b) (significand
// high and low words, exponent, sign), angle(a, b) and angle_term(a, b).
inline constexpr int arithmetic_answer_words = 13;
struct arithmetic_answer {
    std::uint32_t word[arithmetic_answer_words];
};

// The answers this build gives for the vector case v.
arithmetic_answer arithmetic_answer_of(const arithmetic_vectors& v);

// The polygon part of the check: the angle-sum lengths of a fixed polygon
// seen from fixed points, and the ears cut from it, as one digest (out of
// line, in the code that cuts).
std::uint64_t arithmetic_polygon_digest();

// How many of the n vector cases give other answers than known[], plus one
// when the polygon digest is not polygon_digest.
int arithmetic_wrong_answers(const arithmetic_vectors* cases, const arithmetic_answer* known, int n,
                             std::uint64_t polygon_digest);

// The known cases and answers.
extern const arithmetic_vectors arithmetic_known_cases[];
extern const arithmetic_answer arithmetic_known_answers[];
extern const int arithmetic_known_count;
extern const std::uint64_t arithmetic_known_polygon_digest;

// Null when this build gives every known answer; else
// arithmetic_check_message(). Run once, on the first call (a few
// microseconds), in the default floating-point environment
// (float_environment.h); safe from any thread.
const char* arithmetic_check_failure();

// What a failed check tells: that this build will not cut, and the compiler
// and processor it was built by and for.
const char* arithmetic_check_message();
