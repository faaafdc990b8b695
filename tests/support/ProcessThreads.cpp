#include "ProcessThreads.h"

#include <filesystem>
#include <iterator>

std::size_t ProcessThreadCount() {
    const std::filesystem::directory_iterator Tasks("/proc/self/task");
    return static_cast<std::size_t>(std::distance(begin(Tasks), end(Tasks)));
}
