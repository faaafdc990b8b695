/*
 * Takes the baseline with the peak reset before the resident size is read, and reports growth as
 * signed differences, so that shrinkage comes out negative instead of wrapping.
 */
#include "TResourceProbe.h"

#include "support/OpenDescriptors.h"
#include "support/ProcessMemory.h"

TResourceProbe::TResourceProbe() : FDescriptors(OpenDescriptorCount()) {
    ResetPeakResident();
    FResident = ResidentBytes();
}

long long TResourceProbe::ResidentGrowth() const {
    return static_cast<long long>(ResidentBytes()) - static_cast<long long>(FResident);
}

long long TResourceProbe::PeakGrowth() const {
    return static_cast<long long>(PeakResidentBytes()) - static_cast<long long>(FResident);
}
