#pragma once

// The Windows calls, without the parts of the header this project never
// uses and without its min and max macros, which would hide std::min and
// std::max.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
