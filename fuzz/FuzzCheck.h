#pragma once
#include <cstdio>
#include <cstdlib>

// A broken property is a crash for the fuzzer, with the reason printed first.
#define VEXLO_FUZZ_CHECK(condition)                                                   \
    do                                                                                \
    {                                                                                 \
        if (! (condition))                                                            \
        {                                                                             \
            std::fprintf (stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                             \
        }                                                                             \
    } while (false)
