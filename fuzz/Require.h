#pragma once

#include <cstdio>

// A violated property ends the run as a crash, so libFuzzer keeps the input.
inline void Require(bool Condition, const char* Property) {
    if (Condition)
        return;
    std::fprintf(stderr, "fuzz property violated: %s\n", Property);
    __builtin_trap();
}
