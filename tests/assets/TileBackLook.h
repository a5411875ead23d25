#pragma once

// Whether the marked card back (a card to clear in Rome, a hidden card in
// Joker) reads as a back at a glance: a player who sees it on a board of
// face-down cards must not take it for a turned-up card. Measured pixel by
// pixel (the mean colour distance over the pixels opaque in both pictures),
// the marked back must lie nearer the plain back than any face, and at
// least kFaceDistance from every face.

#include <string>
#include <vector>

namespace datacheck {

// Channels 0 to 1; the largest distance, black to white, is about 1.73.
constexpr double kFaceDistance = 0.25;

struct TilePicture {
    std::string name; // the asset list's short name
    std::string path; // as the file system resolves it
};

// The mean colour distance of two pictures over the pixels at least half
// opaque in both (their common top-left area); a negative value when either
// cannot be read or they share no such pixel.
double PictureDistance(const std::string& a, const std::string& b);

// One line per problem; none when the marked back stands apart from the
// faces as a back.
std::vector<std::string> CheckMarkedBack(const TilePicture& back, const TilePicture& marked,
                                         const std::vector<TilePicture>& faces);

// A face and its marked twin (a card that counts in Rome, face up).
struct MarkedFace {
    TilePicture face;
    TilePicture marked;
};

// One line per problem; none when every marked face stands apart from its
// ordinary face by at least as much as the marked back does from the plain
// back, so that a turned card that counts is told from one that does not
// as surely as the two backs are.
std::vector<std::string> CheckMarkedFaces(const TilePicture& back, const TilePicture& markedBack,
                                          const std::vector<MarkedFace>& faces);

} // namespace datacheck
