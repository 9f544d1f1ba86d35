// A program that embeds the library, for the tests to start: it converts the
// model m in its folder, with its console on standard output, and tells the
// exit status. With "own" it first sets a SIGINT handler of its own (as
// Python does), with "ignore" it ignores SIGINT; after the conversion it
// interrupts itself and tells what became of the interrupt.

#include <zobrix/zobrix.h>

#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

volatile std::sig_atomic_t interrupted = 0;

extern "C" void on_interrupt(int)
{
    interrupted = 1;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* how = argc > 1 ? argv[1] : "";
    const bool own = std::strcmp(how, "own") == 0;
    const bool ignore = std::strcmp(how, "ignore") == 0;
    if (own)
        std::signal(SIGINT, on_interrupt);
    if (ignore)
        std::signal(SIGINT, SIG_IGN);
    const int status = zobrix::convert("m", "", stdout);
    std::printf("status %d\n", status);
    if (own || ignore) {
        std::fflush(stdout);
        std::raise(SIGINT);
        std::printf(interrupted ? "the program's handler ran\n" : "the interrupt was ignored\n");
    }
    return 0;
}
