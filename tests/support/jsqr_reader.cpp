// SPDX-License-Identifier: MIT
#include "jsqr_reader.hpp"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace qrtest {

namespace {

const char kNode[] = QR_NODE_EXECUTABLE; // empty when configure found none
const char kModule[] = QR_JSQR_MODULE;   // the jsqr package's folder
const char kScript[] = QR_JSQR_SCRIPT;

struct PipeCloser {
    void operator()(FILE* f) const {
        pclose(f);
    }
};

std::uint8_t hexValue(char c) {
    return static_cast<std::uint8_t>(c <= '9' ? c - '0' : c - 'a' + 10);
}

} // namespace

std::string jsqrUnavailable() {
    if (kNode[0] == '\0')
        return "node not found when the build was configured";
    if (!std::filesystem::exists(std::filesystem::path(kModule) / "package.json"))
        return std::string("jsQR not installed at ") + kModule;
    return "";
}

bool jsqrRequired() {
    return QR_REQUIRE_JSQR != 0;
}

std::vector<JsqrResult> jsqrDecode(const std::vector<GreyImage>& images) {
    static int calls = 0;
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() /
        ("qr-jsqr-" + std::to_string(getpid()) + "-" + std::to_string(++calls) + ".pgm");
    {
        std::ofstream out(file, std::ios::binary);
        for (const GreyImage& image : images) {
            out << "P5\n" << image.width << ' ' << image.height << "\n255\n";
            out.write(reinterpret_cast<const char*>(image.pixels.data()),
                      static_cast<std::streamsize>(image.pixels.size()));
        }
        if (!out)
            throw std::runtime_error("jsQR: cannot write " + file.string());
    }
    const std::string command = std::string("JSQR_MODULE='") + kModule + "' '" + kNode + "' '" +
                                kScript + "' '" + file.string() + "'";
    std::string output;
    {
        std::unique_ptr<FILE, PipeCloser> pipe(popen(command.c_str(), "r"));
        if (!pipe)
            throw std::runtime_error("jsQR: cannot run " + command);
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;)
            output.append(buffer, n);
        const int status = pclose(pipe.release());
        std::filesystem::remove(file);
        if (status != 0)
            throw std::runtime_error("jsQR: node exited with status " + std::to_string(status));
    }

    std::vector<JsqrResult> results;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string word, hex;
        JsqrResult r;
        fields >> word;
        if (word == "found") {
            r.found = true;
            fields >> r.version >> hex >> r.chunks;
            for (std::size_t i = 0; hex != "-" && i + 1 < hex.size(); i += 2)
                r.data.push_back(
                    static_cast<std::uint8_t>(hexValue(hex[i]) << 4 | hexValue(hex[i + 1])));
        }
        results.push_back(r);
    }
    if (results.size() != images.size())
        throw std::runtime_error("jsQR: " + std::to_string(results.size()) + " results for " +
                                 std::to_string(images.size()) + " images");
    return results;
}

} // namespace qrtest
