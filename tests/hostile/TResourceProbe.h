#pragma once

#include <cstddef>

// The descriptor count and resident size of the process when the probe is
// made, and the growth since then. Making a probe lowers the kernel's peak
// resident size to the present one, so that PeakGrowth covers only what
// happened since; where the kernel refuses, the peak is the older, higher one
// and PeakGrowth errs on the large side.
class TResourceProbe {
public:
    TResourceProbe();

    int DescriptorsBefore() const { return FDescriptors; }
    // Resident bytes now less those at the start; negative when memory went back.
    long long ResidentGrowth() const;
    // The peak resident bytes since the start less the resident bytes at the start.
    long long PeakGrowth() const;

private:
    int FDescriptors = 0;
    std::size_t FResident = 0;
};
