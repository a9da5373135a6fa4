// SPDX-License-Identifier: MIT
// Test oracle: a second, independent QR decoder, jsQR from the npm registry,
// run by node on grey images (jsqr_read.js). scripts/install-deps.sh --tests
// installs it; where it is missing its tests skip, unless the build requires
// it (QR_REQUIRE_JSQR, as CI's does), when they fail.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zbar_reader.hpp" // GreyImage

namespace qrtest {

struct JsqrResult {
    bool found = false;
    int version = 0;
    std::vector<std::uint8_t> data; // the bytes jsQR decoded
    std::string chunks;             // its chunks, as "eci:26,byte:5"; "-" for none
};

// Empty when jsQR can run here, else why not (for the skip message).
std::string jsqrUnavailable();
// True when the build requires jsQR: a missing jsQR is then a failure.
bool jsqrRequired();

// Every image in one run of node: a result per image, in order. Throws
// std::runtime_error when node fails.
std::vector<JsqrResult> jsqrDecode(const std::vector<GreyImage>& images);

} // namespace qrtest
