// TEMPORARY STAND-IN for calc's degrees API, until calc has its own: remove this
// folder (and its lines in cli/CMakeLists.txt) when merging it.
#pragma once

#include "zavcalc/errors.h"
#include "zavcalc/numberformat.h"

#include <string>
#include <string_view>

namespace calc {

enum class SimulatorField { latitude, longitude };

class EFieldError : public Exception {
public:
    EFieldError(SimulatorField field, std::string message) : Exception(std::move(message)), field_(field) {}
    SimulatorField field() const noexcept { return field_; }

private:
    SimulatorField field_;
};

struct SimulatorDegrees {
    std::string latDegrees, latMinutes, latSeconds, latLetter, lonDegrees, lonMinutes, lonSeconds, lonLetter;
};

SimulatorDegrees DegreesFromSimulator(std::string_view latitude, std::string_view longitude,
                                      const NumberFormat& format = {});

}  // namespace calc
