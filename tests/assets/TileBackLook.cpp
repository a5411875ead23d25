/*
 * Measures how alike two PNG pictures look and turns those measures into problem lines for the
 * card checks. Read loads a picture into a Pixels record, which owns the buffer and frees it with
 * FreePngImage. PictureDistance averages the colour distance over the top-left area the two
 * pictures share. Each check first measures the marked back against the plain back as its
 * yardstick; if that fails, it returns one line. Otherwise it measures every face against that
 * yardstick.
 */
#include "TileBackLook.h"

#include "framework/graphics/texture/TPngImage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace datacheck {

namespace {

struct Pixels {
    // Starts null, so a Pixels that was never read frees nothing.
    std::unique_ptr<uint8_t, void (*)(uint8_t*)> buffer{nullptr, FreePngImage};
    int32_t width = 0, height = 0, side = 0;

    // Blue, green, red, alpha.
    const uint8_t* At(int32_t x, int32_t y) const {
        // side is the row length in pixels. For side 64 and (2, 1), the offset is (64 + 2) * 4 =
        // 264 bytes. Widening to size_t before multiplying keeps large pictures from overflowing
        // int.
        return buffer.get() + (static_cast<size_t>(y) * side + x) * 4;
    }
};

bool Read(const std::string& path, Pixels& pixels) {
    uint8_t* buffer = nullptr;
    bool hasAlpha = false;
    if (!LoadPngImage(path.c_str(), &buffer, &pixels.width, &pixels.height, &pixels.side,
                      &hasAlpha) ||
        !buffer)
        return false;
    pixels.buffer.reset(buffer);
    return true;
}

std::string Figure(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

} // namespace

double PictureDistance(const std::string& a, const std::string& b) {
    Pixels first, second;
    if (!Read(a, first) || !Read(b, second))
        return -1;
    double sum = 0;
    long count = 0;
    for (int32_t y = 0; y < std::min(first.height, second.height); ++y) {
        for (int32_t x = 0; x < std::min(first.width, second.width); ++x) {
            const uint8_t* p = first.At(x, y);
            const uint8_t* q = second.At(x, y);
            // Byte 3 is alpha. A pixel less than half opaque in either picture does not count.
            if (p[3] < 128 || q[3] < 128)
                continue;
            double squares = 0;
            for (int i = 0; i < 3; ++i)
                squares += (p[i] - q[i]) * (p[i] - q[i]) / (255.0 * 255.0);
            sum += std::sqrt(squares);
            ++count;
        }
    }
    // When no pixel counted, the result is the same -1 as a failed read.
    return count ? sum / count : -1;
}

std::vector<std::string> CheckMarkedBack(const TilePicture& back, const TilePicture& marked,
                                         const std::vector<TilePicture>& faces) {
    // A negative value means either picture could not be read. Without this yardstick, no face can
    // be judged.
    const double toBack = PictureDistance(marked.path, back.path);
    if (toBack < 0)
        return {marked.path + ": the card backs \"" + marked.name + "\" and \"" + back.name +
                "\" cannot be read and compared"};
    std::vector<std::string> problems;
    for (const TilePicture& face : faces) {
        const double toFace = PictureDistance(marked.path, face.path);
        if (toFace < 0)
            problems.push_back(face.path + ": the face \"" + face.name +
                               "\" cannot be read and compared");
        else if (toFace <= toBack || toFace < kFaceDistance)
            problems.push_back(marked.path + ": the marked back \"" + marked.name +
                               "\" looks like the face \"" + face.name + "\" (" + Figure(toFace) +
                               " from it, " + Figure(toBack) +
                               " from the plain back; a back lies nearer the plain back and at "
                               "least " +
                               Figure(kFaceDistance) + " from every face)");
    }
    return problems;
}

std::vector<std::string> CheckMarkedFaces(const TilePicture& back, const TilePicture& markedBack,
                                          const std::vector<MarkedFace>& faces) {
    const double backs = PictureDistance(markedBack.path, back.path);
    if (backs < 0)
        return {markedBack.path + ": the card backs \"" + markedBack.name + "\" and \"" +
                back.name + "\" cannot be read and compared"};
    std::vector<std::string> problems;
    for (const MarkedFace& face : faces) {
        const double apart = PictureDistance(face.marked.path, face.face.path);
        if (apart < 0)
            problems.push_back(face.marked.path + ": the faces \"" + face.marked.name +
                               "\" and \"" + face.face.name + "\" cannot be read and compared");
        else if (apart < backs)
            problems.push_back(face.marked.path + ": the marked face \"" + face.marked.name +
                               "\" is " + Figure(apart) + " from the face \"" + face.face.name +
                               "\", less than the marked back's " + Figure(backs) +
                               " from the plain back");
    }
    return problems;
}

} // namespace datacheck
