// SPDX-License-Identifier: MIT
// The SVG document must survive a real renderer and a real reader: rsvg-convert
// draws it to PNG, zbarimg reads the text back.
#include <gtest/gtest.h>

#include <stdlib.h>  // mkdtemp

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "QrCode.hpp"

#ifndef RSVG_CONVERT_EXECUTABLE
#error "RSVG_CONVERT_EXECUTABLE must name the rsvg-convert program"
#endif
#ifndef ZBARIMG_EXECUTABLE
#error "ZBARIMG_EXECUTABLE must name the zbarimg program"
#endif

namespace {

namespace fs = std::filesystem;
using tessel::QrCode;

class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "qr-svg-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot create a temporary directory");
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

std::string quoted(const fs::path& p) {
    std::string out = "'";
    for (char c : p.string())
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs a command with its output in files of the temp dir; returns the exit status.
int run(const TempDir& dir, const std::string& command, std::string& out, std::string& err) {
    fs::path outFile = dir.path() / "stdout", errFile = dir.path() / "stderr";
    int status = std::system((command + " >" + quoted(outFile) + " 2>" + quoted(errFile)).c_str());
    out = readFile(outFile);
    err = readFile(errFile);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Case {
    const char* text;
    int version;
    const QrCode::Ecc& level;
    int border;
};

TEST(SvgRender, RenderedDocumentReadsBackAsTheText) {
    const Case cases[] = {
        {"HELLO WORLD", 1, QrCode::Ecc::LOW, 4},
        {"Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln, 20 \xE2\x82\xAC", 5, QrCode::Ecc::QUARTILE, 4},
        {"31415926535897932384626433832795028841971693993751058209749445923078164062862",
         7, QrCode::Ecc::HIGH, 6},
        {"https://example.com/firmware?id=0042&rev=B7", 12, QrCode::Ecc::MEDIUM, 4},
        {"VERSION 40 AT LEVEL HIGH: 177 MODULES A SIDE", 40,
         QrCode::Ecc::HIGH, 4},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("version ") + std::to_string(c.version) + ": " + c.text);
        QrCode qr = QrCode::encodeText(c.text, c.version, c.level);
        fs::path svg = dir.path() / "symbol.svg", png = dir.path() / "symbol.png";
        {
            std::ofstream f(svg, std::ios::binary);
            f << qr.toSvgString(c.border);
        }
        // The document's user unit is one module; draw each at 4 pixels.
        const int pixels = (qr.size + 2 * c.border) * 4;
        std::string out, err;
        ASSERT_EQ(run(dir,
                      std::string(RSVG_CONVERT_EXECUTABLE) + " -w " + std::to_string(pixels) +
                          " -h " + std::to_string(pixels) + " -f png -o " + quoted(png) + " " +
                          quoted(svg),
                      out, err),
                  0)
            << "rsvg-convert failed: " << err;
        // Binary: zbar would otherwise guess a character set for the byte-mode
        // data, and it takes this UTF-8 text for Shift JIS.
        const std::string zbarimg = std::string(ZBARIMG_EXECUTABLE) + " --nodbus -q -Sqrcode.binary ";
        ASSERT_EQ(run(dir, zbarimg + "--raw " + quoted(png), out, err), 0)
            << "zbarimg read nothing: " << err;
        // One symbol, printed as its text and a line feed.
        EXPECT_EQ(out, std::string(c.text) + "\n");
        // zbar also reads a symbol drawn with x and y swapped; it then reports it
        // turned, so require it upright.
        ASSERT_EQ(run(dir, zbarimg + "--xml " + quoted(png), out, err), 0) << err;
        EXPECT_NE(out.find("orientation='UP'"), std::string::npos) << out;
    }
}

}  // namespace
