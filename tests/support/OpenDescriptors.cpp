#include "OpenDescriptors.h"

#include <filesystem>
#include <iterator>

int OpenDescriptorCount() {
    // The listing holds one descriptor of its own, the same on every call.
    std::filesystem::directory_iterator Entries("/proc/self/fd");
    return static_cast<int>(std::distance(Entries, std::filesystem::directory_iterator{}));
}
