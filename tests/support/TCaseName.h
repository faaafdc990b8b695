#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <tuple>

// Table cases carry a Label; it names the generated test and stands for the case
// in failure messages instead of the case's raw bytes.
template <typename TCase>
concept CLabelledCase = requires(const TCase& Case) {
    std::string_view(Case.Label);
};

struct TCaseName {
    template <typename TInfo> std::string operator()(const TInfo& Info) const {
        return Info.param.Label;
    }
};

// For a case crossed with whether the expression engine may use machine code:
// "Label_jit" or "Label_interpreter".
struct TCaseAndEngineName {
    template <typename TInfo> std::string operator()(const TInfo& Info) const {
        return std::string(std::get<0>(Info.param).Label) +
               (std::get<1>(Info.param) ? "_jit" : "_interpreter");
    }
};

template <CLabelledCase TCase> void PrintTo(const TCase& Case, std::ostream* Out) {
    *Out << Case.Label;
}
