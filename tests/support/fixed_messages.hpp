// SPDX-License-Identifier: MIT
// The fixed texts the reference encoder throws; any other message is a defect.
#pragma once

#include <cstring>

namespace qrtest {

inline const char* const kFixedMessages[] = {
    "Invalid value",
    "Data too long",
    "Assertion error",
    "Value out of range",
    "Version number out of range",
    "Invalid argument",
    "Degree out of range",
    "Mask value out of range",
    "String contains non-numeric characters",
    "String contains unencodable characters in alphanumeric mode",
    "Border must be non-negative",
    "ECI assignment value out of range",
};

inline bool isFixedMessage(const char* message) {
    for (const char* known : kFixedMessages)
        if (std::strcmp(known, message) == 0) return true;
    return false;
}

}  // namespace qrtest
