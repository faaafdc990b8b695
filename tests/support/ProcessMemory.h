#pragma once

#include <cstddef>

// Under AddressSanitizer the resident size holds shadow memory and a quarantine
// of freed blocks, so it says little about what the program itself uses.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool ResidentSizeIsMeaningful = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool ResidentSizeIsMeaningful = false;
#else
inline constexpr bool ResidentSizeIsMeaningful = true;
#endif
#else
inline constexpr bool ResidentSizeIsMeaningful = true;
#endif

// The process's memory as the kernel sees it (/proc/self/status), in bytes.
// Throws std::runtime_error when the figure cannot be read.
std::size_t ResidentBytes();
// The largest resident size since the process began or since the latest
// ResetPeakResident().
std::size_t PeakResidentBytes();
// Lowers the peak resident size to the present one; false when the kernel
// does not allow it.
bool ResetPeakResident();
