/*
 * Reads this process's memory figures from Linux's /proc text files and resets the peak through
 * another of them.
 */
#include "ProcessMemory.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

constexpr const char* StatusFile = "/proc/self/status";
constexpr const char* ClearRefsFile = "/proc/self/clear_refs";
// Written to clear_refs, resets the peak resident size.
constexpr const char* ResetPeakCommand = "5";
constexpr std::size_t BytesPerKiB = 1024;

// A "Name:   1234 kB" line of the status file, in bytes.
std::size_t StatusBytes(const std::string& Name) {
    std::ifstream Status(StatusFile);
    const std::string Key = Name + ":";
    for (std::string Line; std::getline(Status, Line);) {
        // The colon in Key makes the whole name match, not just the start of a longer one.
        if (Line.compare(0, Key.size(), Key) != 0)
            continue;
        std::istringstream Fields(Line.substr(Key.size()));
        std::size_t KiB = 0;
        // Extraction skips the padding and leaves the unit unread: "  1234 kB" gives 1263616.
        if (Fields >> KiB)
            return KiB * BytesPerKiB;
    }
    throw std::runtime_error(std::string("no ") + Name + " in " + StatusFile);
}

} // namespace

std::size_t ResidentBytes() {
    return StatusBytes("VmRSS");
}

std::size_t PeakResidentBytes() {
    return StatusBytes("VmHWM");
}

bool ResetPeakResident() {
    std::ofstream ClearRefs(ClearRefsFile);
    ClearRefs << ResetPeakCommand;
    // The stream buffers the text, so a write the kernel refuses shows in its state only after the
    // flush.
    ClearRefs.flush();
    return static_cast<bool>(ClearRefs);
}
