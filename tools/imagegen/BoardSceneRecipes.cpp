// The board screen's scenery: the twenty quick-play backgrounds (five
// places, each in four lights), the three board frames, which are drawn
// around the board windows of the game's configuration so that they sit
// around the tiles, the life heart and the score card.

#include "Recipes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

#ifndef CORVALO_BOARD_CONFIG
// Default path of the configuration read once by BoardScenePictures; defining the macro at build
// time overrides it. A missing or unreadable file yields no frame pictures, not an error.
#define CORVALO_BOARD_CONFIG "assets/config.xml"
#endif
#ifndef CORVALO_BOARD_FRAME_MARGIN
// Pixel margin of every board frame. BoardScenePictures adds it to the picture's size and
// BoardFrame uses it as the band's width, so both must see the same value; only the top margin can
// be smaller (FrameTopMargin).
#define CORVALO_BOARD_FRAME_MARGIN 16
#endif

namespace imagegen {

using palette::Hex;
using palette::Rgb;

namespace {

// acos(-1) gives pi without relying on a library constant.
const double kPi = std::acos(-1.0);

// ---- light --------------------------------------------------------------

enum Light { kMorning, kNoon, kAfternoon, kNight };

// All positions here are absolute pixels, not fractions of the picture, so the sun sits in the
// same place whatever size Scene is given.
struct Sky {
    Rgb top, horizon;
    // What the light does to the land: mixed towards the tint by amount.
    Rgb tint;
    // Weight passed to Mix by Lit: 0 at noon, up to 0.55 at night.
    double amount;
    // The sun (or the moon at night): place and colour.
    double sunX, sunY, sunRadius;
    Rgb sun;
};

// The default shares the night case, so any value outside the four lights gets the night sky.
Sky SkyOf(Light light) {
    switch (light) {
    case kMorning:
        return {Hex(0x7FB3E8), Hex(0xFFD9B0), Hex(0xFFB88A), 0.18, 180, 300, 46, Hex(0xFFF1C9)};
    case kNoon:
        return {Hex(0x2E7FD6), Hex(0xBFE3FF), Hex(0xFFFFFF), 0.0, 620, 110, 40, Hex(0xFFFBE0)};
    case kAfternoon:
        return {Hex(0x5A6FC0), Hex(0xFFB067), Hex(0xFF8A3D), 0.22, 860, 330, 52, Hex(0xFFD36B)};
    case kNight:
    default:
        return {Hex(0x0B1030), Hex(0x2B3570), Hex(0x0E1640), 0.55, 780, 130, 34, Hex(0xF2F0DC)};
    }
}

// Every scenery colour of the four land places passes through this, so one palette of base colours
// serves all four lights.
Rgb Lit(const Sky& sky, Rgb colour) {
    return Mix(colour, sky.tint, sky.amount);
}

// A small fixed random source, so the same recipe gives the same picture.
struct Dice {
    // Each use site seeds its own Dice with a fixed number (7, 11, 23), so one picture's layout
    // never depends on how many draws another picture made.
    uint32_t state;
    double Next() {
        // The multiply and add wrap modulo 2^32 through uint32_t overflow.
        state = state * 1664525u + 1013904223u;
        // Keeps the top 24 bits, whose period is longer than the low bits', and scales them into
        // [0, 1): state 0xFFFFFFFF gives (2^24 - 1) / 2^24, just under 1.
        return (state >> 8) / double(1u << 24);
    }
};

// `horizon` is the sky's bottom edge in pixels; the gradient runs from the top colour at y 0 to
// the horizon colour there.
void PaintSky(cairo_t* cr, int w, double horizon, const Sky& sky, bool stars) {
    SetVerticalGradient(cr, 0, horizon, sky.top, sky.horizon);
    cairo_rectangle(cr, 0, 0, w, horizon);
    cairo_fill(cr);
    if (stars) {
        // A fixed seed makes every night sky and every space picture show the same star field.
        Dice dice{7};
        for (int i = 0; i < 160; ++i) {
            // Each star takes four draws in the order x, y, radius, alpha; reordering them
            // reshuffles the whole field. The 0.9 keeps stars off the lowest tenth: with horizon
            // 600 no star lies below y 540.
            const double x = dice.Next() * w, y = dice.Next() * horizon * 0.9;
            const double r = 0.6 + dice.Next() * 1.4;
            cairo_new_path(cr);
            cairo_arc(cr, x, y, r, 0, 2 * kPi);
            SetColour(cr, palette::kWhite, 0.35 + dice.Next() * 0.6);
            cairo_fill(cr);
        }
    }
}

// The sun with a soft glow, or the moon with its shadow bite.
void PaintSun(cairo_t* cr, const Sky& sky, bool moon) {
    // The glow fades from alpha 0.45 at half the sun's radius to 0 at 3.2 radii; inside the inner
    // circle the gradient keeps its first stop.
    cairo_pattern_t* glow = cairo_pattern_create_radial(sky.sunX, sky.sunY, sky.sunRadius * 0.5,
                                                        sky.sunX, sky.sunY, sky.sunRadius * 3.2);
    cairo_pattern_add_color_stop_rgba(glow, 0, sky.sun.r, sky.sun.g, sky.sun.b, 0.45);
    cairo_pattern_add_color_stop_rgba(glow, 1, sky.sun.r, sky.sun.g, sky.sun.b, 0.0);
    cairo_set_source(cr, glow);
    // The fill is clipped to the gradient's outer circle, so nothing is painted past where the
    // glow reaches 0.
    cairo_arc(cr, sky.sunX, sky.sunY, sky.sunRadius * 3.2, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_pattern_destroy(glow);
    // The solid disc goes over the glow's bright centre; the earlier fill cleared the path, so
    // this arc starts fresh.
    cairo_arc(cr, sky.sunX, sky.sunY, sky.sunRadius, 0, 2 * kPi);
    SetColour(cr, sky.sun);
    cairo_fill(cr);
    if (moon) {
        // The moon's bite is a larger circle shifted right and up, painted in the sky's top colour
        // so that only a crescent of the disc remains.
        cairo_arc(cr, sky.sunX + sky.sunRadius * 0.45, sky.sunY - sky.sunRadius * 0.2,
                  sky.sunRadius * 0.85, 0, 2 * kPi);
        SetColour(cr, sky.top);
        cairo_fill(cr);
    }
}

// Three circles and a base rectangle make one path with a single fill, so where the shapes overlap
// the alpha is applied once instead of building up.
void Cloud(cairo_t* cr, double x, double y, double s, Rgb colour, double alpha) {
    cairo_new_path(cr);
    cairo_arc(cr, x, y, 26 * s, 0, 2 * kPi);
    // Without a new sub-path cairo_arc would join the previous circle's end to this one with a
    // straight line.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + 30 * s, y - 12 * s, 32 * s, 0, 2 * kPi);
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + 64 * s, y, 24 * s, 0, 2 * kPi);
    cairo_new_sub_path(cr);
    cairo_rectangle(cr, x, y, 64 * s, 24 * s);
    SetColour(cr, colour, alpha);
    cairo_fill(cr);
}

void Clouds(cairo_t* cr, const Sky& sky, Light light) {
    // No clouds at night; the stars are painted instead.
    if (light == kNight)
        return;
    const Rgb colour = Lit(sky, palette::kWhite);
    Cloud(cr, 90, 150, 1.2, colour, 0.8);
    Cloud(cr, 430, 90, 0.9, colour, 0.7);
    Cloud(cr, 720, 200, 1.4, colour, 0.75);
}

// A band of land whose top follows a sum of waves.
void Ridge(cairo_t* cr, int w, int h, double base, double amplitude, double phase, double waves,
           Rgb top, Rgb bottom) {
    // Starting at the bottom-left corner makes the closed shape cover everything below the wavy
    // top down to the picture's bottom.
    cairo_move_to(cr, 0, h);
    // Samples every 6 px; with w 1024 the last sample is x 1020, and the line to (w, h) closes the
    // rest.
    for (int x = 0; x <= w; x += 6) {
        const double u = x / double(w);
        // The weights 0.65 and 0.35 sum to 1, so the top stays within base ± amplitude: base 470
        // and amplitude 40 keep it between y 430 and 510.
        const double y = base - amplitude * (0.65 * std::sin(u * kPi * waves + phase) +
                                             0.35 * std::sin(u * kPi * waves * 2.3 + phase * 2));
        cairo_line_to(cr, x, y);
    }
    cairo_line_to(cr, w, h);
    cairo_close_path(cr);
    // The gradient starts at base - amplitude, the highest point the top can reach, so its first
    // colour is never cut off.
    SetVerticalGradient(cr, base - amplitude, h, top, bottom);
    cairo_fill(cr);
}

// ---- the five places ----------------------------------------------------

void Conifer(cairo_t* cr, double x, double ground, double height, Rgb colour) {
    // Three stacked triangles, each lower one wider (half-widths 0.55, 0.77 and 0.99 of `width`).
    // With height 100 the tiers span y ground-100 to ground-64, ground-78 to ground-24 and
    // ground-56 to ground-12, so they overlap.
    const double width = height * 0.42;
    for (int tier = 0; tier < 3; ++tier) {
        const double top = ground - height + tier * height * 0.22;
        const double bottom = ground - height * 0.12 - (2 - tier) * height * 0.12;
        const double half = width * (0.55 + tier * 0.22);
        cairo_move_to(cr, x, top);
        cairo_line_to(cr, x + half, bottom);
        cairo_line_to(cr, x - half, bottom);
        cairo_close_path(cr);
    }
    // All three tiers are filled as one path, so their overlaps are not drawn twice.
    SetColour(cr, colour);
    cairo_fill(cr);
    // The trunk fills the 14 % of the height below the lowest tier.
    cairo_rectangle(cr, x - height * 0.04, ground - height * 0.14, height * 0.08, height * 0.14);
    SetColour(cr, Darken(colour, 0.45));
    cairo_fill(cr);
}

// Layers are painted back to front (far ridge, far trees, middle ridge, near trees, front ridge);
// each later fill covers the earlier ones' lower parts.
void Forest(cairo_t* cr, int w, int h, const Sky& sky) {
    Ridge(cr, w, h, 470, 40, 0.4, 2.2, Lit(sky, Hex(0x7FB77E)), Lit(sky, Hex(0x4E8C55)));
    // One Dice feeds both rows of trees, so the second loop continues the first loop's sequence.
    Dice dice{11};
    for (int i = 0; i < 30; ++i) {
        // Trees sit every 36 px with up to 20 px of jitter; 30 of them reach past the 1024 px
        // width, so the row has no gap at the right. The draws are taken in the order x, ground,
        // height.
        const double x = i * 36 + dice.Next() * 20;
        Conifer(cr, x, 520 + dice.Next() * 20, 90 + dice.Next() * 50, Lit(sky, Hex(0x3C7A4A)));
    }
    Ridge(cr, w, h, 600, 30, 1.7, 3.0, Lit(sky, Hex(0x4FA05A)), Lit(sky, Hex(0x2F6B3A)));
    for (int i = 0; i < 16; ++i) {
        const double x = i * 68 + dice.Next() * 30;
        Conifer(cr, x, 690 + dice.Next() * 30, 150 + dice.Next() * 80, Lit(sky, Hex(0x24573A)));
    }
    Ridge(cr, w, h, 740, 12, 0.2, 4.0, Lit(sky, Hex(0x3B8A47)), Lit(sky, Hex(0x22542B)));
}

void Mountain(cairo_t* cr, int w, int h, const Sky& sky) {
    // Back row first (base 560), then the lower front row (base 620), so the front peaks cover the
    // back ones.
    const struct {
        double x, peak, base, half;
        Rgb colour;
    } peaks[] = {
        {120, 210, 560, 260, Hex(0x8C8FB8)}, {480, 150, 560, 300, Hex(0x7F83AD)},
        {850, 230, 560, 280, Hex(0x9396BE)}, {300, 300, 620, 260, Hex(0x6B6F99)},
        {700, 280, 620, 280, Hex(0x676B94)},
    };
    for (const auto& p : peaks) {
        const Rgb rock = Lit(sky, p.colour);
        cairo_move_to(cr, p.x - p.half, p.base);
        // The left shoulder lies 35 % of the way down from the peak and the right one 28 %, giving
        // the outline an uneven slope.
        cairo_line_to(cr, p.x - p.half * 0.35, p.peak + (p.base - p.peak) * 0.35);
        cairo_line_to(cr, p.x, p.peak);
        cairo_line_to(cr, p.x + p.half * 0.3, p.peak + (p.base - p.peak) * 0.28);
        cairo_line_to(cr, p.x + p.half, p.base);
        cairo_close_path(cr);
        SetVerticalGradient(cr, p.peak, p.base, Lighten(rock, 0.1), Darken(rock, 0.25));
        cairo_fill(cr);
        // The snow cap.
        const double cap = (p.base - p.peak) * 0.22;
        cairo_move_to(cr, p.x, p.peak);
        cairo_line_to(cr, p.x + p.half * 0.3 * 0.8, p.peak + cap);
        cairo_line_to(cr, p.x + p.half * 0.08, p.peak + cap * 0.75);
        cairo_line_to(cr, p.x - p.half * 0.1, p.peak + cap * 1.05);
        cairo_line_to(cr, p.x - p.half * 0.35 * 0.7, p.peak + cap);
        cairo_close_path(cr);
        SetColour(cr, Lit(sky, Hex(0xF4F7FF)));
        cairo_fill(cr);
    }
    // These ridges hide the peaks' flat bases.
    Ridge(cr, w, h, 585, 18, 2.1, 2.5, Lit(sky, Hex(0x88B36A)), Lit(sky, Hex(0x557F45)));
    Ridge(cr, w, h, 730, 18, 0.9, 3.5, Lit(sky, Hex(0x5E9350)), Lit(sky, Hex(0x3A6634)));
}

// Two rows of buildings, far (ground 560) then near (ground 640). Each row starts at x -20 so the
// first building is cut by the left edge, and adds buildings until x passes w.
void City(cairo_t* cr, int w, int h, const Sky& sky, bool night) {
    Dice dice{23};
    for (int layer = 0; layer < 2; ++layer) {
        const Rgb wall = Lit(sky, layer == 0 ? Hex(0x8A90B4) : Hex(0x555C86));
        const double ground = layer == 0 ? 560 : 640;
        double x = -20;
        while (x < w) {
            // Widths are 50–120 px; the rectangle below is 6 px narrower, which leaves a gap
            // between neighbours.
            const double bw = 50 + dice.Next() * 70;
            // Far buildings are 180–400 px tall, near ones 140–340 px.
            const double bh = (layer == 0 ? 180 : 140) + dice.Next() * (layer == 0 ? 220 : 200);
            cairo_rectangle(cr, x, ground - bh, bw - 6, bh);
            SetVerticalGradient(cr, ground - bh, ground, Lighten(wall, 0.08), Darken(wall, 0.2));
            cairo_fill(cr);
            // Windows: lit at night, glinting by day.
            for (double wy = ground - bh + 14; wy < ground - 14; wy += 22)
                for (double wx = x + 8; wx < x + bw - 18; wx += 16) {
                    // One draw per window whether it is lit or not, so the night and day pictures
                    // use the same sequence. A window is lit for draws under 0.55 at night and
                    // under 0.25 by day.
                    const bool lit = dice.Next() < (night ? 0.55 : 0.25);
                    cairo_rectangle(cr, wx, wy, 8, 11);
                    if (night)
                        SetColour(cr, lit ? Hex(0xFFD77A) : Darken(wall, 0.3), lit ? 0.95 : 1.0);
                    else
                        SetColour(cr, lit ? Hex(0xDDEBFF) : Darken(wall, 0.15), 0.9);
                    cairo_fill(cr);
                }
            // The step is the full width, including the 6 px gap.
            x += bw;
        }
    }
    // The street band starts at the near row's ground line and covers its feet.
    cairo_rectangle(cr, 0, 640, w, h - 640);
    SetVerticalGradient(cr, 640, h, Lit(sky, Hex(0x4A4F66)), Lit(sky, Hex(0x2E3244)));
    cairo_fill(cr);
}

void Palm(cairo_t* cr, double x, double ground, double height, const Sky& sky) {
    // The trunk is a curved strip, 14 px wide at the foot, leaning right and ending at (x +
    // 34..42, top).
    cairo_move_to(cr, x - 7, ground);
    cairo_curve_to(cr, x - 4, ground - height * 0.5, x + 20, ground - height * 0.85, x + 34,
                   ground - height);
    cairo_line_to(cr, x + 42, ground - height + 4);
    cairo_curve_to(cr, x + 28, ground - height * 0.82, x + 8, ground - height * 0.5, x + 7, ground);
    cairo_close_path(cr);
    SetColour(cr, Lit(sky, Hex(0x8A5A32)));
    cairo_fill(cr);
    // The crown's centre sits on the trunk's top end.
    const double cx = x + 38, cy = ground - height;
    for (int i = 0; i < 7; ++i) {
        // Angles run from 1.05π to 1.95π, the upper half of the circle since y grows downward.
        // Leaf tips at the sides (sin about -0.16) land about 34 px below the centre, and the
        // middle leaf (sin -1) at the centre's height, so the crown droops outward.
        const double a = kPi * (0.05 + i * 0.15) + kPi;
        const double ex = cx + std::cos(a) * 95, ey = cy + std::sin(a) * 40 + 40;
        cairo_move_to(cr, cx, cy);
        cairo_curve_to(cr, cx + std::cos(a) * 40, cy - 30, ex, ey - 30, ex, ey);
        cairo_curve_to(cr, ex - std::cos(a) * 10, ey - 34, cx + std::cos(a) * 40, cy - 14, cx, cy);
        // Each leaf is filled on its own.
        SetColour(cr, Lit(sky, Hex(0x2F8F4A)));
        cairo_fill(cr);
    }
}

// The sea starts at y 470, 10 px above the beach's horizon of 480 set in Scene, so no strip of
// flat horizon colour shows between sky and water.
void Beach(cairo_t* cr, int w, int h, const Sky& sky) {
    // The sea, with bands of light on it.
    cairo_rectangle(cr, 0, 470, w, 180);
    SetVerticalGradient(cr, 470, 650, Lit(sky, Hex(0x2E8FC8)), Lit(sky, Hex(0x3CC1D6)));
    cairo_fill(cr);
    for (int i = 0; i < 8; ++i) {
        // Bar i starts at sunX - 120 + 13i and is 240 - 26i wide, so every bar is centred under
        // the sun while narrowing: 240 px at i 0, 58 px at i 7. Alpha falls from 0.5 to 0.15.
        cairo_rectangle(cr, sky.sunX - 120 + i * 13, 480 + i * 18, 240 - i * 26, 3);
        SetColour(cr, sky.sun, 0.5 - i * 0.05);
        cairo_fill(cr);
    }
    // The sand and its wet edge.
    cairo_move_to(cr, 0, 640);
    // The same curve is drawn twice: closed here to fill the sand, open below to stroke the wet
    // edge. Both must change together.
    cairo_curve_to(cr, 300, 610, 700, 660, w, 620);
    cairo_line_to(cr, w, h);
    cairo_line_to(cr, 0, h);
    cairo_close_path(cr);
    SetVerticalGradient(cr, 610, h, Lit(sky, Hex(0xF5DDA6)), Lit(sky, Hex(0xE2B873)));
    cairo_fill(cr);
    cairo_move_to(cr, 0, 640);
    cairo_curve_to(cr, 300, 610, 700, 660, w, 620);
    SetColour(cr, palette::kWhite, 0.7);
    cairo_set_line_width(cr, 5);
    cairo_stroke(cr);
    // Palms are drawn last so they stand over both sand and sea.
    Palm(cr, 60, 720, 300, sky);
    Palm(cr, 930, 700, 240, sky);
}

void Planet(cairo_t* cr, double x, double y, double r, Rgb colour, bool ring) {
    cairo_arc(cr, x, y, r, 0, 2 * kPi);
    // The highlight's focus sits up and left of the centre, giving a lit side.
    cairo_pattern_t* body = cairo_pattern_create_radial(x - r * 0.4, y - r * 0.4, r * 0.1, x, y, r);
    const Rgb light = Lighten(colour, 0.35), dark = Darken(colour, 0.55);
    cairo_pattern_add_color_stop_rgb(body, 0, light.r, light.g, light.b);
    cairo_pattern_add_color_stop_rgb(body, 1, dark.r, dark.g, dark.b);
    cairo_set_source(cr, body);
    cairo_fill(cr);
    cairo_pattern_destroy(body);
    if (ring) {
        // The scale only squashes the ring's path into an ellipse 0.28 as tall; the path is kept
        // after cairo_restore, so the stroke uses the unscaled matrix and the line width stays
        // even all round.
        cairo_save(cr);
        cairo_translate(cr, x, y);
        cairo_scale(cr, 1.0, 0.28);
        cairo_arc(cr, 0, 0, r * 1.7, 0, 2 * kPi);
        cairo_restore(cr);
        SetColour(cr, Lighten(colour, 0.5), 0.8);
        cairo_set_line_width(cr, 5);
        cairo_stroke(cr);
    }
}

// Space keeps its stars in every light; the light tints the nebula.
void Space(cairo_t* cr, int w, int h, Light light) {
    const Rgb nebulae[] = {Hex(0xC0508A), Hex(0x3A7BD5), Hex(0xE08A3C), Hex(0x6A3FC0)};
    // Indexed by the Light value, so light must be one of the four enumerators.
    const Rgb nebula = nebulae[light];
    // Only the two sky colours matter here; stars are always on, and passing h as the horizon
    // spreads the gradient over the whole picture.
    PaintSky(cr, w, h, Sky{Hex(0x070A1E), Hex(0x1A1240), {}, 0, 0, 0, 0, {}}, true);
    for (int i = 0; i < 3; ++i) {
        // Three clouds at x 260, 540 and 820, alternating between y 260 and 440, with radii 300,
        // 260 and 220.
        const double x = 260 + i * 280, y = 260 + (i % 2) * 180, r = 300 - i * 40;
        cairo_pattern_t* cloud = cairo_pattern_create_radial(x, y, 0, x, y, r);
        cairo_pattern_add_color_stop_rgba(cloud, 0, nebula.r, nebula.g, nebula.b, 0.4);
        cairo_pattern_add_color_stop_rgba(cloud, 1, nebula.r, nebula.g, nebula.b, 0.0);
        cairo_set_source(cr, cloud);
        // cairo_paint covers the whole surface; past the radius the gradient's last stop has alpha
        // 0, so only the circle tints.
        cairo_paint(cr);
        cairo_pattern_destroy(cloud);
    }
    Planet(cr, 150, 560, 90, Mix(Hex(0xE0A060), nebula, 0.3), true);
    Planet(cr, 880, 140, 46, Mix(Hex(0x70C0E0), nebula, 0.2), false);
    Planet(cr, 960, 620, 24, Hex(0xB0B0C8), false);
}

// `place` follows the names array in BoardScenePictures: 0 forest, 1 mountain, 2 city, 3 beach, 4
// space. Values outside 0–4 fall to the beach.
void Scene(cairo_t* cr, int w, int h, int place, Light light) {
    const Sky sky = SkyOf(light);
    if (place == 4) {
        Space(cr, w, h, light);
        return;
    }
    // The beach's sky ends higher, at 480, to leave room for the sea.
    const double horizon = place == 3 ? 480 : 600;
    PaintSky(cr, w, horizon, sky, light == kNight);
    // Flat horizon colour under the horizon, so any gaps the land layers leave show this colour
    // instead of the surface's empty background.
    cairo_rectangle(cr, 0, horizon, w, h - horizon);
    SetColour(cr, sky.horizon);
    cairo_fill(cr);
    // At night the sun is drawn as the moon.
    PaintSun(cr, sky, light == kNight);
    Clouds(cr, sky, light);
    switch (place) {
    case 0:
        Forest(cr, w, h, sky);
        break;
    case 1:
        Mountain(cr, w, h, sky);
        break;
    case 2:
        City(cr, w, h, sky, light == kNight);
        break;
    default:
        Beach(cr, w, h, sky);
        break;
    }
}

// ---- the board frames ---------------------------------------------------

struct BoardWindow {
    // rows and cols come from <row> and <col>; x, y, w, h are the four numbers of <window>, in
    // that order.
    int rows = 0, cols = 0;
    int x = 0, y = 0, w = 0, h = 0;
};

// The board windows of the configuration's "gameMode" table, in order.
std::vector<BoardWindow> ReadBoardWindows(const std::string& path) {
    // An unreadable file leaves xml empty, so it takes the no-table branch below and returns no
    // boards.
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const std::string xml = text.str();
    std::vector<BoardWindow> boards;
    // Only the first gameMode table is read.
    const size_t begin = xml.find("<gameMode");
    const size_t end = xml.find("</gameMode>");
    if (begin == std::string::npos || end == std::string::npos) {
        std::fprintf(stderr, "imagegen: %s has no \"gameMode\" table; no board frames\n",
                     path.c_str());
        return boards;
    }
    const std::string table = xml.substr(begin, end - begin);
    // [\s\S] matches newlines, which `.` does not in ECMAScript. The lazy `*?` ends each body at
    // its own </mode> instead of the last one.
    const std::regex mode("<mode[^>]*>([\\s\\S]*?)</mode>");
    const std::regex row("<row>\\s*(\\d+)\\s*</row>");
    const std::regex col("<col>\\s*(\\d+)\\s*</col>");
    // Four unsigned integers separated by commas, with optional spaces around each.
    const std::regex window("<window>\\s*(\\d+)\\s*,\\s*(\\d+)\\s*,\\s*(\\d+)\\s*,\\s*(\\d+)\\s*</"
                            "window>");
    for (auto it = std::sregex_iterator(table.begin(), table.end(), mode);
         it != std::sregex_iterator(); ++it) {
        const std::string body = (*it)[1];
        std::smatch r, c, wnd;
        // Each pattern takes its first match in the body. A mode missing any of the three is
        // reported and skipped, and the others still produce frames.
        if (!std::regex_search(body, r, row) || !std::regex_search(body, c, col) ||
            !std::regex_search(body, wnd, window)) {
            std::fprintf(stderr, "imagegen: a board of %s lacks its row, col or window\n",
                         path.c_str());
            continue;
        }
        // The brace order matches BoardWindow's fields: rows, cols, x, y, w, h.
        boards.push_back({std::stoi(r[1]), std::stoi(c[1]), std::stoi(wnd[1]), std::stoi(wnd[2]),
                          std::stoi(wnd[3]), std::stoi(wnd[4])});
    }
    return boards;
}

// The margin of a board's frame above the board: the frame's whole margin,
// or less for a board so near the screen's top that the frame would stand
// past it (its corners cut by the picture's edge). BoardFrames.cmake
// places the frames by the same rule.
int FrameTopMargin(const BoardWindow& board) {
    // Clamps board.y into [0, margin]: with margin 16, y 40 gives 16, y 10 gives 10, and y -5
    // gives 0.
    return std::max(0, std::min(CORVALO_BOARD_FRAME_MARGIN, board.y));
}

// A gilded band round a window of the board, with a dark glass inside it
// that lets the background show through behind the tiles; `top` is the
// margin above the window (the others are the frame's whole margin).
DrawFunction BoardFrame(int top) {
    // w and h are the picture's size, board.w + 2m by board.h + m + top (see BoardScenePictures),
    // so the board window covers x from m to w - m and y from top to h - m.
    return [top](cairo_t* cr, int w, int h) {
        const double m = CORVALO_BOARD_FRAME_MARGIN;
        const double t = top;
        const double band = m + 2;
        const double bandTop = t + 2;
        // The glass.
        RoundedRect(cr, m - 2, t - 2, w - 2 * m + 4, h - m - t + 4, palette::kSmallRadius);
        SetColour(cr, Hex(0x10142E), 0.45);
        cairo_fill(cr);
        // The band: the outer rounded shape less the inner one.
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        RoundedRect(cr, 1, 1, w - 2, h - 2, palette::kCornerRadius + 4);
        // band - 2 equals m and bandTop - 2 equals top, so the hole is exactly the board window.
        RoundedRect(cr, band - 2, bandTop - 2, w - 2 * band + 4, h - band - bandTop + 4,
                    palette::kSmallRadius);
        SetVerticalGradient(cr, 0, h, Lighten(palette::kGoldRim, 0.25),
                            Darken(palette::kGoldRim, 0.3));
        // The path is kept so that the stroke outlines both the outer and the inner edge of the
        // band.
        cairo_fill_preserve(cr);
        SetColour(cr, Darken(palette::kGoldRim, 0.6));
        cairo_set_line_width(cr, palette::kOutline);
        cairo_stroke(cr);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        // A light line along the middle of the band and studs at the corners
        // (smaller on a narrow top band, so that they stay inside it).
        RoundedRect(cr, band / 2, bandTop / 2, w - band, h - band / 2 - bandTop / 2,
                    palette::kCornerRadius);
        SetColour(cr, Lighten(palette::kGoldRim, 0.6), 0.7);
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
        // A stud's radius and its outline stay inside its band.
        const double topStud = std::min(band * 0.42, bandTop / 2 - 1.5);
        const double studs[4][3] = {{band / 2, bandTop / 2, topStud},
                                    {w - band / 2, bandTop / 2, topStud},
                                    {band / 2, h - band / 2, band * 0.42},
                                    {w - band / 2, h - band / 2, band * 0.42}};
        for (const auto& s : studs) {
            // Each stud starts on an empty path, so the circles are not joined.
            cairo_new_path(cr);
            cairo_arc(cr, s[0], s[1], s[2], 0, 2 * kPi);
            SetColour(cr, palette::kRose);
            cairo_fill_preserve(cr);
            SetColour(cr, Darken(palette::kRose, 0.5));
            cairo_set_line_width(cr, 1.5);
            cairo_stroke(cr);
        }
    };
}

// ---- the heart and the score card ---------------------------------------

void HeartShape(cairo_t* cr, double cx, double cy, double r) {
    cairo_new_path(cr);
    // The left lobe runs from lower-left (0.75π) over the top to its right side, and the right
    // lobe from its left side over to lower-right (2.25π). The line then goes to the point at cy +
    // 0.95r.
    cairo_arc(cr, cx - r * 0.5, cy - r * 0.2, r * 0.52, kPi * 0.75, kPi * 2.0);
    cairo_arc(cr, cx + r * 0.5, cy - r * 0.2, r * 0.52, kPi, kPi * 2.25);
    cairo_line_to(cr, cx, cy + r * 0.95);
    cairo_close_path(cr);
}

void LifeHeart(cairo_t* cr, int w, int h) {
    // r is 46 % of the shorter side: 18.4 px for the 44×40 heart, centred at (22, 20).
    const double cx = w / 2.0, cy = h / 2.0, r = std::min(w, h) * 0.46;
    // The shadow is the same shape offset 1.5 px right and 2 px down, drawn first so the heart
    // covers most of it.
    HeartShape(cr, cx + 1.5, cy + 2, r);
    SetColour(cr, palette::kBlack, palette::kShadowAlpha);
    cairo_fill(cr);
    HeartShape(cr, cx, cy, r);
    SetVerticalGradient(cr, cy - r, cy + r, Lighten(palette::kRed, 0.3),
                        Darken(palette::kRed, 0.25));
    cairo_fill_preserve(cr);
    SetColour(cr, Darken(palette::kRed, 0.6));
    cairo_set_line_width(cr, palette::kOutline);
    cairo_stroke(cr);
    cairo_new_path(cr);
    // The highlight sits on the upper-left lobe.
    cairo_arc(cr, cx - r * 0.45, cy - r * 0.3, r * 0.18, 0, 2 * kPi);
    SetColour(cr, palette::kWhite, 0.75);
    cairo_fill(cr);
}

// Where the card's script puts its texts and the avatar: the picture
// leaves room for them (title band, a plate per score line, the avatar's
// stage on the left).
void ScoreCard(cairo_t* cr, int w, int h) {
    // Fixed coordinates below assume the 635×389 size given in BoardScenePictures.
    Card(cr, 6, 6, w - 12, h - 12, palette::kCornerRadius * 2, palette::kPanelTop,
         palette::kPanelBottom, palette::kPanelEdge, true);
    // The title ribbon.
    RoundedRect(cr, 30, 20, w - 60, 62, palette::kCornerRadius);
    SetVerticalGradient(cr, 20, 82, palette::kButtonTop, palette::kButtonBottom);
    cairo_fill_preserve(cr);
    SetColour(cr, palette::kButtonEdge);
    cairo_set_line_width(cr, palette::kOutline);
    cairo_stroke(cr);
    for (int i = 0; i < 2; ++i) {
        const double x = i == 0 ? 58 : w - 58;
        // Stars at x 58 and w - 58, at y 51, the vertical middle of the ribbon (20 to 82).
        StarPath(cr, x, 51, 17, 7, 5, 0);
        SetColour(cr, palette::kGold);
        cairo_fill_preserve(cr);
        SetColour(cr, Darken(palette::kGoldRim, 0.5));
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
    }
    // The avatar's stage: a soft spotlight.
    cairo_pattern_t* spot = cairo_pattern_create_radial(135, 230, 10, 135, 230, 115);
    cairo_pattern_add_color_stop_rgba(spot, 0, 1, 1, 1, 0.9);
    cairo_pattern_add_color_stop_rgba(spot, 1, 1, 1, 1, 0.0);
    cairo_set_source(cr, spot);
    cairo_arc(cr, 135, 230, 115, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_pattern_destroy(spot);
    // Three score plates.
    for (int i = 0; i < 3; ++i) {
        // The plates sit at y 110, 172 and 234, each 48 px tall with 14 px between them.
        const double y = 110 + i * 62;
        RoundedRect(cr, 255, y, 350, 48, palette::kSmallRadius);
        SetVerticalGradient(cr, y, y + 48, palette::kFieldTop, palette::kFieldBottom);
        cairo_fill_preserve(cr);
        SetColour(cr, palette::kPanelEdge);
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
    }
}

} // namespace

std::vector<Picture> BoardScenePictures() {
    // Order: the 20 backgrounds, then one frame per board window, then the heart and the score
    // card.
    std::vector<Picture> pictures;
    const char* places[] = {"forest", "mountain", "city", "beach", "space"};
    const char* lights[] = {"morning", "noon", "afternoon", "night"};
    // The loop indexes must match Scene's place numbers and the Light enumerators; the two name
    // arrays must keep that order.
    for (int place = 0; place < 5; ++place)
        for (int light = 0; light < 4; ++light)
            pictures.push_back(
                {std::string("gpx/backgrounds/") + places[place] + "_" + lights[light] + ".jpg",
                 1024,
                 768,
                 Format::kJpeg,
                 [place, light](cairo_t* cr, int w, int h) {
                     // The cast is valid because light only takes 0 to 3.
                     Scene(cr, w, h, place, static_cast<Light>(light));
                 },
                 {}});
    const int margin = CORVALO_BOARD_FRAME_MARGIN;
    // The configuration is read once, here; no frames are added if it has no table.
    for (const BoardWindow& board : ReadBoardWindows(CORVALO_BOARD_CONFIG))
        pictures.push_back({"gpx/board/frame" + std::to_string(board.cols) + "x" +
                                std::to_string(board.rows) + ".png",
                            board.w + 2 * margin,
                            board.h + margin + FrameTopMargin(board),
                            Format::kPng,
                            BoardFrame(FrameTopMargin(board)),
                            {}});
    // The heart is drawn at 44×40; LifeHeart scales to the shorter side.
    pictures.push_back({"gpx/board/heart.png", 44, 40, Format::kPng, LifeHeart, {}});
    pictures.push_back({"gpx/board/score_card.png", 635, 389, Format::kPng, ScoreCard, {}});
    return pictures;
}

} // namespace imagegen
