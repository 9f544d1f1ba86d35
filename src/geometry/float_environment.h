#pragma once

#include "geometry/ieee_rules.h"

#include <cfenv>

// The floating-point environment the arithmetic is written for: rounding to
// nearest, subnormal numbers kept. A program linked with -ffast-math starts
// with subnormals flushed to zero, and a caller may have set another
// rounding; either would change the results. The work runs in the default
// environment, and the caller's is put back afterwards.
struct float_environment {
    std::fenv_t env;
    unsigned control;  // the SSE control word, which not every C library's fenv holds
};

// Saves the caller's environment in *saved and sets the default.
void enter_default_float_environment(float_environment* saved);
// Puts back what enter_default_float_environment saved.
void leave_default_float_environment(const float_environment* saved);
