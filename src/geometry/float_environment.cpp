#include "geometry/float_environment.h"

#if defined(__SSE__) || defined(_M_X64)
#include <xmmintrin.h>
#define ZOBRIX_SSE_CONTROL 1
#else
#define ZOBRIX_SSE_CONTROL 0
#endif

#if ZOBRIX_SSE_CONTROL
namespace {

// Round to nearest, every exception masked, neither flush to zero nor
// denormals are zero: the processor's own start-up setting.
constexpr unsigned sse_default_control = 0x1f80;

}  // namespace
#endif

void enter_default_float_environment(float_environment* saved)
{
    std::fegetenv(&saved->env);
#if ZOBRIX_SSE_CONTROL
    saved->control = _mm_getcsr();
#else
    saved->control = 0;
#endif
    std::fesetenv(FE_DFL_ENV);
    std::fesetround(FE_TONEAREST);
#if ZOBRIX_SSE_CONTROL
    // Some C libraries (Windows') leave the SSE control word alone here.
    _mm_setcsr(sse_default_control);
#endif
}

void leave_default_float_environment(const float_environment* saved)
{
    std::fesetenv(&saved->env);
#if ZOBRIX_SSE_CONTROL
    _mm_setcsr(saved->control);
#endif
}
