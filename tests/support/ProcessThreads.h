#pragma once

#include <chrono>
#include <cstddef>

// Number of threads the process has right now, as the kernel lists them.
std::size_t ProcessThreadCount();

// The process's threads once they have come down to At, or at the end of
// Wait: threads that are ending leave the kernel's list a little later.
std::size_t ProcessThreadCountOnceDownTo(std::size_t At, std::chrono::milliseconds Wait);
