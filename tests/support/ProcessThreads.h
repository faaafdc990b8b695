#pragma once

#include <cstddef>

// Number of threads the process has right now, as the kernel lists them.
std::size_t ProcessThreadCount();
