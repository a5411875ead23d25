/*
 * Lists every picture and animation the image generator makes. Each Picture pairs an output path,
 * a size and a format with a function that draws on a cairo context, plus an optional function
 * applied to the finished pixels, which only the cursors use. Pictures() lists the shared
 * interface art here (cursors, buttons, check and radio boxes, slider parts, panels, menu
 * backgrounds, particle textures, banner letters and cut-scene art), then appends the lists
 * returned by the other recipe functions. Many entries come from factories that return lambdas
 * capturing a state, colour or text, so one routine yields several files. Animations() gathers the
 * sparkle and the other sets' animations in the same way.
 */
#include "Recipes.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

namespace imagegen {

using palette::Rgb;

namespace {

// π taken from acos(−1) for the drawing code below.
const double kPi = std::acos(-1.0);

// A small fixed-seed generator for scattered details: the same picture on
// every build.
class Scatter {
public:
    explicit Scatter(uint32_t seed) : mState(seed) {}
    double Next() {
        // A linear congruential step. uint32_t arithmetic wraps modulo 2^32, and the recurrence
        // depends on that wrap.
        mState = mState * 1664525u + 1013904223u;
        // The top 24 bits divided by 2^24 give a value in [0, 1). From seed 7 the first state is
        // 1025555898, whose top 24 bits are 4006077, so the first Next returns about 0.2388.
        return (mState >> 8) / double(1u << 24);
    }

private:
    uint32_t mState;
};

// ---- cursor ----

void DrawArrow(cairo_t* cr, int, int) {
    // Tip at the top-left pixel; the outline's mitre covers pixel (0, 0).
    cairo_move_to(cr, 1.5, 1.5);
    cairo_line_to(cr, 1.5, 24.5);
    cairo_line_to(cr, 7.5, 19.0);
    cairo_line_to(cr, 11.5, 28.0);
    cairo_line_to(cr, 15.5, 26.2);
    cairo_line_to(cr, 11.6, 17.5);
    cairo_line_to(cr, 19.5, 17.5);
    cairo_close_path(cr);
    // The gradient's 0 to 28 span matches the arrow's height. It runs from white at the tip to the
    // panel colour at the foot.
    SetVerticalGradient(cr, 0, 28, palette::kWhite, palette::kPanelBottom);
    cairo_fill_preserve(cr);
    // Mitre joins keep the tip and the notches sharp, and a limit of 10 stops cairo from bevelling
    // the narrow tip.
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(cr, 10);
    cairo_set_line_width(cr, palette::kOutline);
    SetColour(cr, palette::kInk);
    cairo_stroke(cr);
}

// The arrow with a small golden hourglass at its foot: the screen stands
// but holds a click for a moment (the world map while its path effect
// runs). The hot spot is the arrow's tip, as the arrow's.
void DrawWaitingArrow(cairo_t* cr, int w, int h) {
    // The arrow is drawn first and the hourglass over its lower right, inside the 32 px picture,
    // from x 18.5 to 29.5 and y 15.5 to 30.5.
    DrawArrow(cr, w, h);
    const double left = 18.5, right = 29.5, top = 15.5, bottom = 30.5;
    // middle is 24 and waist is 23, so the two triangles narrow to a 2 px neck at the waist.
    const double middle = (left + right) / 2, waist = (top + bottom) / 2;
    // The glass: two triangles meeting at the waist.
    cairo_move_to(cr, left, top);
    cairo_line_to(cr, right, top);
    cairo_line_to(cr, middle + 1.0, waist);
    cairo_line_to(cr, right, bottom);
    cairo_line_to(cr, left, bottom);
    cairo_line_to(cr, middle - 1.0, waist);
    cairo_close_path(cr);
    SetColour(cr, palette::kWhite);
    cairo_fill_preserve(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_width(cr, palette::kOutline);
    SetColour(cr, palette::kInk);
    cairo_stroke(cr);
    // The sand: a heap in the lower bulb and a little left in the upper.
    cairo_move_to(cr, left + 2.5, bottom - 1.5);
    // The lower heap and the upper remainder are two sub-paths filled with a single call.
    cairo_line_to(cr, middle, waist + 3.0);
    cairo_line_to(cr, right - 2.5, bottom - 1.5);
    cairo_close_path(cr);
    cairo_move_to(cr, left + 4.0, top + 3.0);
    cairo_line_to(cr, right - 4.0, top + 3.0);
    cairo_line_to(cr, middle, waist - 1.5);
    cairo_close_path(cr);
    SetColour(cr, palette::kGoldRim);
    cairo_fill(cr);
    // The caps.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, 2.5);
    SetColour(cr, palette::kInk);
    // Both caps go into one path that is stroked once. Each cap reaches 1 px past the glass on
    // both sides.
    cairo_move_to(cr, left - 1.0, top);
    cairo_line_to(cr, right + 1.0, top);
    cairo_move_to(cr, left - 1.0, bottom);
    cairo_line_to(cr, right + 1.0, bottom);
    cairo_stroke(cr);
}

// ---- push buttons: off, on (pressed), off rollover ----

enum class State { kOff, kOn, kOffOver, kOnOver };

bool IsOver(State state) {
    return state == State::kOffOver || state == State::kOnOver;
}

bool IsOn(State state) {
    return state == State::kOn || state == State::kOnOver;
}

// Gives a state's file-name suffix. The final return is reached only for a value outside the four
// states.
const char* Suffix(State state) {
    switch (state) {
    case State::kOff:
        return "off";
    case State::kOn:
        return "on";
    case State::kOffOver:
        return "off_over";
    case State::kOnOver:
        return "on_over";
    }
    return "";
}

// The pressed state darkens by kPressedDarken. Any rollover, pressed or not, lightens by
// kRolloverLighten instead, and kOff keeps the colour as it is.
Rgb StateColour(Rgb colour, State state) {
    if (IsOn(state) && !IsOver(state))
        return Darken(colour, palette::kPressedDarken);
    if (IsOver(state))
        return Lighten(colour, palette::kRolloverLighten);
    return colour;
}

// One factory serves both button sizes. The state is captured by value.
DrawFunction PushButton(State state) {
    return [state](cairo_t* cr, int w, int h) {
        // Room for the shadow below and at the sides.
        const double x = 3, y = 2, bw = w - 6, bh = h - 8;
        // The x, y, bw and bh above leave 3 px at each side and 6 px below the face, so a 160 by
        // 48 button gets a 154 by 40 face.
        const bool pressed = IsOn(state);
        const double shift = pressed ? palette::kPressedOffset : 0.0;
        // A pressed button loses its shadow and moves down by kPressedOffset, as if pushed in.
        if (!pressed)
            SoftShadow(cr, x, y, bw, bh, palette::kCornerRadius);
        // All three face colours go through StateColour, so the edge darkens and lightens along
        // with the body.
        Card(cr, x, y + shift, bw, bh, palette::kCornerRadius,
             StateColour(palette::kButtonTop, state), StateColour(palette::kButtonBottom, state),
             StateColour(palette::kButtonEdge, state), false);
        // A soft gloss over the upper half.
        RoundedRect(cr, x + 5, y + shift + 4, bw - 10, bh / 2 - 4, palette::kCornerRadius - 4);
        // The gloss gradient is vertical and spans only the gloss. It fades from white at 38%
        // alpha (18% when pressed) to clear at the middle of the face.
        cairo_pattern_t* gloss =
            cairo_pattern_create_linear(0, y + shift + 4, 0, y + shift + bh / 2);
        cairo_pattern_add_color_stop_rgba(gloss, 0, 1, 1, 1, pressed ? 0.18 : 0.38);
        cairo_pattern_add_color_stop_rgba(gloss, 1, 1, 1, 1, 0.0);
        cairo_set_source(cr, gloss);
        cairo_fill(cr);
        cairo_pattern_destroy(gloss);
    };
}

// ---- check boxes and radio buttons: off, on, off rollover, on rollover ----

void Well(cairo_t* cr, double x, double y, double w, double h, double radius, State state) {
    RoundedRect(cr, x, y, w, h, radius);
    SetVerticalGradient(cr, y, y + h, palette::kWellTop, palette::kWellBottom);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, palette::kOutline);
    // Off and on wells get the panel edge colour; only rollovers switch to the accent.
    SetColour(cr, IsOver(state) ? palette::kAccentBottom : palette::kPanelEdge);
    cairo_stroke(cr);
    // A rollover also adds a faint 1.5 px halo 1.5 px outside the well on every side.
    if (IsOver(state)) {
        RoundedRect(cr, x - 1.5, y - 1.5, w + 3, h + 3, radius + 1.5);
        SetColour(cr, palette::kAccentTop, 0.55);
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
    }
}

DrawFunction CheckBox(State state, std::string svgFolder) {
    // The folder is captured by value, and the tick is read from checkmark.svg in that folder.
    return [state, svgFolder](cairo_t* cr, int w, int h) {
        Well(cr, 4, 4, w - 8, h - 8, palette::kSmallRadius, state);
        if (IsOn(state)) {
            // On a ticked rollover the tick's top colour is lightened by 0.2; the other two
            // colours stay the same.
            const SvgColours colours = {{"accentTop", IsOver(state)
                                                          ? Lighten(palette::kAccentTop, 0.2)
                                                          : palette::kAccentTop},
                                        {"accentBottom", palette::kAccentBottom},
                                        {"accentEdge", palette::kAccentEdge}};
            DrawSvg(cr, svgFolder + "/checkmark.svg", colours, 0, 0, w, h);
        }
    };
}

DrawFunction RadioButton(State state) {
    return [state](cairo_t* cr, int w, int h) {
        // The well's radius equals half its side, so Well draws a circle. On the 32 px picture r
        // is 12.
        const double cx = w / 2.0, cy = h / 2.0, r = w / 2.0 - 4;
        Well(cr, cx - r, cy - r, 2 * r, 2 * r, r, state);
        if (IsOn(state)) {
            // The dot's radius is 0.55 r, which is 6.6 px on the 32 px picture.
            cairo_arc(cr, cx, cy, r * 0.55, 0, 2 * kPi);
            const Rgb top = IsOver(state) ? Lighten(palette::kAccentTop, 0.2) : palette::kAccentTop;
            SetVerticalGradient(cr, cy - r * 0.55, cy + r * 0.55, top, palette::kAccentBottom);
            cairo_fill_preserve(cr);
            SetColour(cr, palette::kAccentEdge);
            cairo_set_line_width(cr, 1.5);
            cairo_stroke(cr);
            // A small white highlight sits up and to the left of the dot's centre.
            cairo_arc(cr, cx - r * 0.18, cy - r * 0.2, r * 0.16, 0, 2 * kPi);
            SetColour(cr, palette::kWhite, 0.7);
            cairo_fill(cr);
        }
    };
}

// ---- slider: the rail is drawn along its length (top, stretched middle,
// bottom; turned a quarter for horizontal sliders), the knob sits on it ----

constexpr int kRailWidth = 16;
// With this inset the groove runs from x 4 to x 12 of the 16 px rail.
constexpr double kRailInset = 4;

// Fills the current path with the groove's shading, dark on the left edge
// x0 to light on the right edge x1.
void FillAcrossRail(cairo_t* cr, double x0, double x1) {
    // The gradient varies only along x, so the same fill serves the straight groove and the
    // rounded ends.
    cairo_pattern_t* across = cairo_pattern_create_linear(x0, 0, x1, 0);
    const Rgb dark = Darken(palette::kWellTop, 0.25);
    cairo_pattern_add_color_stop_rgb(across, 0, dark.r, dark.g, dark.b);
    cairo_pattern_add_color_stop_rgb(across, 1, palette::kWellBottom.r, palette::kWellBottom.g,
                                     palette::kWellBottom.b);
    cairo_set_source(cr, across);
    cairo_fill(cr);
    cairo_pattern_destroy(across);
}

void RailGroove(cairo_t* cr, double y0, double y1) {
    // The middle piece fills its whole height, so stacked copies join into one continuous groove.
    cairo_rectangle(cr, kRailInset, y0, kRailWidth - 2 * kRailInset, y1 - y0);
    FillAcrossRail(cr, kRailInset, kRailWidth - kRailInset);
    // Its two long edges.
    SetColour(cr, palette::kPanelEdge);
    cairo_set_line_width(cr, 1.5);
    // The edge lines sit 0.25 px outside the groove. They are open lines, so nothing is drawn
    // across the ends where copies meet.
    cairo_move_to(cr, kRailInset - 0.25, y0);
    cairo_line_to(cr, kRailInset - 0.25, y1);
    cairo_move_to(cr, kRailWidth - kRailInset + 0.25, y0);
    cairo_line_to(cr, kRailWidth - kRailInset + 0.25, y1);
    cairo_stroke(cr);
}

void RailEnd(cairo_t* cr, int h, bool top) {
    // A rounded end: the groove closed by a half circle.
    const double r = kRailWidth / 2.0 - kRailInset + 0.75;
    // With the inset of 4, r works out to 4.75 px.
    const double cx = kRailWidth / 2.0;
    // The top piece's straight sides run down to its bottom edge at y = h, where the middle piece
    // continues. The bottom piece's sides run up to y = 0. In both cases the half circle's centre
    // is 6 px from that joining edge.
    const double cy = top ? h : 0.0;
    const double edge = top ? h - 6.0 : 6.0;
    // Clears any earlier path so the fill covers only this end.
    cairo_new_path(cr);
    // With cairo's y axis pointing down, π to 2π is the upper half circle and 0 to π the lower.
    if (top) {
        cairo_arc(cr, cx, edge, r, kPi, 2 * kPi);
        cairo_line_to(cr, cx + r, cy);
        cairo_line_to(cr, cx - r, cy);
    } else {
        cairo_arc(cr, cx, edge, r, 0, kPi);
        cairo_line_to(cr, cx - r, cy);
        cairo_line_to(cr, cx + r, cy);
    }
    cairo_close_path(cr);
    FillAcrossRail(cr, cx - r, cx + r);
    // The outline is rebuilt as an open path that starts and ends at the joining edge and is never
    // closed, so no line is stroked across the joint.
    cairo_new_path(cr);
    if (top) {
        cairo_move_to(cr, cx - r, cy);
        cairo_arc(cr, cx, edge, r, kPi, 2 * kPi);
        cairo_line_to(cr, cx + r, cy);
    } else {
        cairo_move_to(cr, cx + r, cy);
        cairo_arc(cr, cx, edge, r, 0, kPi);
        cairo_line_to(cr, cx - r, cy);
    }
    SetColour(cr, palette::kPanelEdge);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
}

DrawFunction SliderKnob(bool horizontal, bool over) {
    return [horizontal, over](cairo_t* cr, int w, int h) {
        // A pill across the rail: tall for a horizontal slider, wide for a
        // vertical one.
        (void)horizontal;
        // The knob has only an off look and a rollover look; the rollover lightens both fill
        // colours.
        const State state = over ? State::kOffOver : State::kOff;
        // The corner radius is half the shorter side minus 2, which is 10 for both the 24 by 34
        // and the 34 by 24 knob. The height of h − 5 keeps the face clear of the bottom rows.
        Card(cr, 2, 1, w - 4, h - 5, std::min(w, h) / 2.0 - 2,
             StateColour(palette::kAccentTop, state), StateColour(palette::kAccentBottom, state),
             palette::kAccentEdge, true);
        // Three grip lines across the pill's length.
        SetColour(cr, palette::kWhite, 0.65);
        cairo_set_line_width(cr, 1.5);
        // The three grips lie 4 px apart and are stroked together after the loop.
        for (int i = -1; i <= 1; ++i) {
            // On the 24 by 34 horizontal knob the grips are upright lines at x 8, 12 and 16,
            // running from y 10.2 to about 21.1.
            if (horizontal) {
                const double x = w / 2.0 + i * 4;
                cairo_move_to(cr, x, h * 0.3);
                cairo_line_to(cr, x, h * 0.62);
            } else {
                // On the 34 by 24 vertical knob the grips are level lines at y 6, 10 and 14. They
                // are centred near the card's face rather than on the picture's middle.
                const double y = (h - 4) / 2.0 + i * 4;
                cairo_move_to(cr, w * 0.32, y);
                cairo_line_to(cr, w * 0.68, y);
            }
        }
        cairo_stroke(cr);
    };
}

// ---- panels ----

void TextEditFrame(cairo_t* cr, int w, int h) {
    // The 1 px inset keeps the 2 px outline inside the picture.
    RoundedRect(cr, 1, 1, w - 2, h - 2, palette::kSmallRadius);
    SetVerticalGradient(cr, 0, h, palette::kFieldTop, palette::kFieldBottom);
    cairo_fill_preserve(cr);
    SetColour(cr, palette::kPanelEdge);
    cairo_set_line_width(cr, palette::kOutline);
    cairo_stroke(cr);
    // An inner shadow along the top edge: the field is sunk into the panel.
    RoundedRect(cr, 3, 3, w - 6, h - 6, palette::kSmallRadius - 2);
    // The stroke's gradient fades from 18% black at y 3 to clear at y 10, so only the top of the
    // inner ring reads as shadow.
    cairo_pattern_t* shade = cairo_pattern_create_linear(0, 3, 0, 10);
    cairo_pattern_add_color_stop_rgba(shade, 0, 0, 0, 0, 0.18);
    cairo_pattern_add_color_stop_rgba(shade, 1, 0, 0, 0, 0.0);
    cairo_set_source(cr, shade);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    cairo_pattern_destroy(shade);
}

void DialogPanel(cairo_t* cr, int w, int h) {
    // The panel depends only on w and h, so this one routine draws the 400 by 300, 600 by 400 and
    // 880 by 640 panels.
    const double margin = 6;
    // The card starts 2 px above the margin, which leaves more room below it than above.
    Card(cr, margin, margin - 2, w - 2 * margin, h - 2 * margin, palette::kCornerRadius * 1.6,
         palette::kPanelTop, palette::kPanelBottom, palette::kPanelEdge, true);
    // A title band and an inner frame, so texts sit on a calm field.
    const double inner = margin + 14;
    // inner is 20, so the field starts at y 58 and leaves a 38 px title band above it. On the 400
    // by 300 panel the field spans x 20 to 380 and y 58 to 280.
    RoundedRect(cr, inner, inner + 38, w - 2 * inner, h - 2 * inner - 38, palette::kCornerRadius);
    SetColour(cr, palette::kPanelInner, 0.85);
    cairo_fill_preserve(cr);
    SetColour(cr, palette::kPanelEdge, 0.45);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    // Corner studs in the symbol colours.
    const Rgb studs[4] = {palette::kRose, palette::kGold, palette::kLeaf, palette::kSky};
    // The studs sit 14 px in from the margins at the sides, 12 px below the top margin and 16 px
    // above the bottom one. On the 400 by 300 panel they land at (20, 18), (380, 18), (20, 278)
    // and (380, 278).
    const double sx[4] = {margin + 14, w - margin - 14, margin + 14, w - margin - 14};
    const double sy[4] = {margin + 12, margin + 12, h - margin - 16, h - margin - 16};
    for (int i = 0; i < 4; ++i) {
        StarPath(cr, sx[i], sy[i], 6, 2.6, 4, 0);
        SetColour(cr, studs[i]);
        cairo_fill_preserve(cr);
        SetColour(cr, Darken(studs[i], 0.35));
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    }
}

// Paints the whole 16 px picture in black at kVeilAlpha.
void BlackVeil(cairo_t* cr, int, int) {
    SetColour(cr, palette::kBlack, palette::kVeilAlpha);
    cairo_paint(cr);
}

// Solid black: a fade through black ends on it.
void SolidBlack(cairo_t* cr, int, int) {
    SetColour(cr, palette::kBlack);
    cairo_paint(cr);
}

// ---- the main menu's background ----

void Hill(cairo_t* cr, int w, int h, double base, double amplitude, double phase, Rgb top,
          Rgb bottom) {
    // The outline starts at the bottom-left corner, follows the crest in 8 px steps and returns
    // along the bottom right, closing a filled region.
    cairo_move_to(cr, 0, h);
    for (int x = 0; x <= w; x += 8) {
        const double u = x / double(w);
        // Two sine waves, of 1.3 and 2.9 periods across the width, are weighted 0.6 and 0.4. Their
        // sum never exceeds 1 in size, so the crest stays between base − amplitude and base +
        // amplitude.
        const double y = base - amplitude * (0.6 * std::sin(u * 2 * kPi * 1.3 + phase) +
                                             0.4 * std::sin(u * 2 * kPi * 2.9 + phase * 1.7));
        cairo_line_to(cr, x, y);
    }
    // If w is not a multiple of 8, the last sample falls short of w, but this line still closes to
    // the right edge. For 1024 the loop's last x is 1024.
    cairo_line_to(cr, w, h);
    cairo_close_path(cr);
    // The gradient starts at the highest point the crest can reach, so the top colour lands on the
    // peaks.
    SetVerticalGradient(cr, base - amplitude, h, top, bottom);
    cairo_fill(cr);
}

void Heart(cairo_t* cr, double cx, double cy, double s) {
    cairo_move_to(cr, cx, cy + s * 0.9);
    cairo_curve_to(cr, cx - s * 1.3, cy + s * 0.1, cx - s * 0.9, cy - s * 1.0, cx, cy - s * 0.35);
    cairo_curve_to(cr, cx + s * 0.9, cy - s * 1.0, cx + s * 1.3, cy + s * 0.1, cx, cy + s * 0.9);
    cairo_close_path(cr);
}

void Diamond(cairo_t* cr, double cx, double cy, double s) {
    cairo_move_to(cr, cx, cy - s);
    cairo_line_to(cr, cx + s * 0.7, cy);
    cairo_line_to(cr, cx, cy + s);
    cairo_line_to(cr, cx - s * 0.7, cy);
    cairo_close_path(cr);
}

// The card is 78 by 96, centred on cx, cy and turned by angle in radians. The restore at the end
// undoes the turn and the fill rule.
void FloatingCard(cairo_t* cr, double cx, double cy, double angle, int symbol) {
    const double w = 78, h = 96;
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_rotate(cr, angle);
    Card(cr, -w / 2, -h / 2, w, h, palette::kCornerRadius, palette::kPanelInner,
         palette::kPanelBottom, palette::kPanelEdge, true);
    const Rgb colours[4] = {palette::kGold, palette::kRose, palette::kSky, palette::kLeaf};
    // symbol mod 4 picks both the shape and the colour: 0 is a gold star, 1 a rose heart, 2 a sky
    // diamond and 3 a leaf clover.
    const Rgb colour = colours[symbol % 4];
    switch (symbol % 4) {
    case 0:
        StarPath(cr, 0, 2, 27, 11.5, 5, 0);
        break;
    case 1:
        Heart(cr, 0, 2, 24);
        break;
    case 2:
        Diamond(cr, 0, 0, 30);
        break;
    default:
        // The clover is three circles of radius 11 at 120° steps from straight up, then a stem
        // below. Each circle starts a new sub-path, so no line joins one arc to the next.
        for (int i = 0; i < 3; ++i) {
            const double a = -kPi / 2 + i * 2 * kPi / 3;
            cairo_new_sub_path(cr);
            cairo_arc(cr, 11 * std::cos(a), 11 * std::sin(a) - 2, 11, 0, 2 * kPi);
        }
        cairo_move_to(cr, -2, 6);
        cairo_line_to(cr, 2, 6);
        cairo_line_to(cr, 5, 26);
        cairo_line_to(cr, -5, 26);
        cairo_close_path(cr);
        break;
    }
    // With the winding rule, the overlapping circles and the stem fill as one shape, with no holes
    // where they overlap.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    // The gradient runs from y −30 to 30 in the card's own turned space, from 0.2 lighter at the
    // top to 0.1 darker at the bottom.
    SetVerticalGradient(cr, -30, 30, Lighten(colour, 0.2), Darken(colour, 0.1));
    cairo_fill_preserve(cr);
    SetColour(cr, Darken(colour, 0.45));
    cairo_set_line_width(cr, palette::kOutline);
    cairo_stroke(cr);
    cairo_restore(cr);
}

// The menu's dusk: with the floating cards of the menu, or (quick play,
// whose mode panels fill the width) with the corner cards only.
enum class MenuCards { kAll, kCorners };

// The sky, glow, stars and hills scale with w and h, but the card positions are fixed pixels for
// the 1024 by 768 backgrounds.
void MenuBackground(cairo_t* cr, int w, int h, MenuCards cards) {
    // Sky: dusk blue at the top to a warm horizon.
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, h * 0.72);
    // Three stops at 0, 0.5 and 1 cover the top 72% of the height. Below that, the last stop's
    // colour carries on under the hills.
    const Rgb stops[3] = {palette::kDuskTop, palette::kDuskMiddle, palette::kDuskHorizon};
    for (int i = 0; i < 3; ++i)
        cairo_pattern_add_color_stop_rgb(sky, i / 2.0, stops[i].r, stops[i].g, stops[i].b);
    cairo_set_source(cr, sky);
    cairo_paint(cr);
    cairo_pattern_destroy(sky);

    // A low sun's glow in the middle of the horizon.
    cairo_pattern_t* glow =
        cairo_pattern_create_radial(w / 2.0, h * 0.66, 10, w / 2.0, h * 0.66, 420);
    // The glow is centred at 66% of the height and fades to clear at 420 px. On 1024 by 768 that
    // centre is (512, 506.9).
    cairo_pattern_add_color_stop_rgba(glow, 0, 1, 0.95, 0.8, 0.9);
    cairo_pattern_add_color_stop_rgba(glow, 0.3, 1, 0.85, 0.6, 0.35);
    cairo_pattern_add_color_stop_rgba(glow, 1, 1, 0.8, 0.6, 0.0);
    cairo_set_source(cr, glow);
    cairo_paint(cr);
    cairo_pattern_destroy(glow);

    // Faint stars in the upper sky.
    Scatter scatter(0xC0FFEEu);
    // Ninety stars come from a fixed seed, so every build places them the same way.
    for (int i = 0; i < 90; ++i) {
        // Each star takes four draws in a fixed order, so changing that order moves every star.
        const double x = scatter.Next() * w, y = scatter.Next() * h * 0.42;
        const double size = 0.6 + scatter.Next() * 1.6;
        // The factor 1 − y/(0.45 h) fades stars with height. It is 1 at the top and about 0.07 at
        // the lowest possible y of 0.42 h, and never below that.
        const double alpha = (0.25 + 0.6 * scatter.Next()) * (1.0 - y / (h * 0.45));
        // size ranges from 0.6 to 2.2. Only sizes above 1.7 become four-pointed stars; the rest
        // are round dots.
        if (size > 1.7) {
            StarPath(cr, x, y, size * 2.4, size * 0.7, 4, 0);
        } else {
            cairo_new_sub_path(cr);
            cairo_arc(cr, x, y, size, 0, 2 * kPi);
        }
        SetColour(cr, palette::kWhite, alpha);
        cairo_fill(cr);
    }

    // The far hill is drawn first, with its base at 70% of the height, and the near hill at 80%
    // over it. Each shades to a darker foot.
    Hill(cr, w, h, h * 0.70, 34, 0.7, palette::kHillFar, Darken(palette::kHillFar, 0.2));
    Hill(cr, w, h, h * 0.80, 28, 2.4, palette::kHillNear, Darken(palette::kHillNear, 0.35));

    // Cards floating in the corners and at the right; the middle stays calm
    // for the menu, and the achievement board's medals and titles, laid on
    // the same picture, stay clear of them.
    FloatingCard(cr, 78, 80, -0.28, 0);
    FloatingCard(cr, 95, 640, -0.12, 3);
    FloatingCard(cr, 946, 80, 0.24, 2);
    // Quick play drops only the card at the right; the four corner cards are the same in both
    // backgrounds.
    if (cards == MenuCards::kAll)
        FloatingCard(cr, 840, 410, -0.2, 3);
    FloatingCard(cr, 930, 640, 0.14, 1);

    // A light vignette keeps the eye in the middle.
    cairo_pattern_t* vignette =
        cairo_pattern_create_radial(w / 2.0, h / 2.0, h * 0.45, w / 2.0, h / 2.0, w * 0.75);
    // The vignette is clear within 0.45 h of the centre and darkens to 35% black at 0.75 w. It is
    // painted last, so it covers the cards too.
    cairo_pattern_add_color_stop_rgba(vignette, 0, 0, 0, 0, 0.0);
    cairo_pattern_add_color_stop_rgba(vignette, 1, 0, 0, 0, 0.35);
    cairo_set_source(cr, vignette);
    cairo_paint(cr);
    cairo_pattern_destroy(vignette);
}

// ---- the sparkle: a four-pointed star that turns and swells, with a
// halo and four twinkling satellites ----

void Sparkle(cairo_t* cr, int w, int h, double t) {
    const double cx = w / 2.0, cy = h / 2.0;
    // As t runs from 0 to 1, pulse rises from 0 to 1 at t = 0.5 and falls back to 0.
    const double pulse = 0.5 - 0.5 * std::cos(2 * kPi * t); // 0 -> 1 -> 0
    // On the 64 px sparkle the star grows from about 11.5 px to 26.9 px and back.
    const double size = w * (0.18 + 0.24 * pulse);
    cairo_pattern_t* halo = cairo_pattern_create_radial(cx, cy, 0, cx, cy, size * 1.3);
    // The halo's centre alpha follows the pulse, from 0.15 up to 0.85.
    cairo_pattern_add_color_stop_rgba(halo, 0, 1, 0.97, 0.75, 0.7 * pulse + 0.15);
    cairo_pattern_add_color_stop_rgba(halo, 1, 1, 0.85, 0.3, 0.0);
    cairo_set_source(cr, halo);
    cairo_paint(cr);
    cairo_pattern_destroy(halo);

    // The star makes a quarter turn over the cycle. A four-pointed star looks the same after a
    // quarter turn, so the end of the cycle matches its start.
    StarPath(cr, cx, cy, size, size * 0.22, 4, t * kPi / 2);
    cairo_pattern_t* body = cairo_pattern_create_radial(cx, cy, 0, cx, cy, size);
    cairo_pattern_add_color_stop_rgb(body, 0, 1, 1, 1);
    cairo_pattern_add_color_stop_rgb(body, 1, palette::kGold.r, palette::kGold.g, palette::kGold.b);
    cairo_set_source(cr, body);
    cairo_fill(cr);
    cairo_pattern_destroy(body);

    for (int i = 0; i < 4; ++i) {
        // Each satellite's phase is offset by a quarter cycle and wraps at 1.
        const double phase = std::fmod(t + i * 0.25, 1.0);
        // twinkle is 0 at phases 0 and 1 and peaks at 0.5. Each satellite therefore appears,
        // swells and vanishes while drifting outward from 0.26 w to 0.38 w.
        const double twinkle = std::sin(kPi * phase);
        // The satellites sit on the diagonals between the main star's points and turn with it.
        const double angle = kPi / 4 + i * kPi / 2 + t * kPi / 2;
        const double distance = w * (0.26 + 0.12 * phase);
        // The constants 0.5 and 0.2 keep the radii above zero when twinkle is 0; the alpha is 0 at
        // that moment.
        StarPath(cr, cx + distance * std::cos(angle), cy + distance * std::sin(angle),
                 w * 0.07 * twinkle + 0.5, w * 0.018 * twinkle + 0.2, 4, 0);
        SetColour(cr, Lighten(palette::kGold, 0.5), twinkle);
        cairo_fill(cr);
    }
}

// ---- particle textures: white-cored shapes that the emitters' colours
// tint; each firework star keeps a rim of the colour the board gives it ----

void SoftDot(cairo_t* cr, int w, int h) {
    const double cx = w / 2.0, cy = h / 2.0;
    // The dot is opaque white at the centre, 75% alpha at 0.35 of the radius, and clear at and
    // beyond the rim, so the corners stay empty.
    cairo_pattern_t* dot = cairo_pattern_create_radial(cx, cy, 0, cx, cy, w / 2.0);
    cairo_pattern_add_color_stop_rgba(dot, 0.0, 1, 1, 1, 1.0);
    cairo_pattern_add_color_stop_rgba(dot, 0.35, 1, 1, 1, 0.75);
    cairo_pattern_add_color_stop_rgba(dot, 1.0, 1, 1, 1, 0.0);
    cairo_set_source(cr, dot);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_fill(cr);
    cairo_pattern_destroy(dot);
}

DrawFunction FireworkStar(palette::Rgb rim, int points) {
    return [rim, points](cairo_t* cr, int w, int h) {
        const double cx = w / 2.0, cy = h / 2.0;
        // The halo is the rim colour, from 55% alpha at the centre to clear at the picture's edge.
        cairo_pattern_t* halo = cairo_pattern_create_radial(cx, cy, 0, cx, cy, w / 2.0);
        cairo_pattern_add_color_stop_rgba(halo, 0, rim.r, rim.g, rim.b, 0.55);
        cairo_pattern_add_color_stop_rgba(halo, 1, rim.r, rim.g, rim.b, 0.0);
        cairo_set_source(cr, halo);
        cairo_paint(cr);
        cairo_pattern_destroy(halo);
        // The body stays white out to 45% of the star's radius and reaches the rim colour at the
        // tips.
        StarPath(cr, cx, cy, w * 0.46, w * 0.17, points, -kPi / 2);
        cairo_pattern_t* body = cairo_pattern_create_radial(cx, cy, 0, cx, cy, w * 0.46);
        cairo_pattern_add_color_stop_rgb(body, 0.0, 1, 1, 1);
        cairo_pattern_add_color_stop_rgb(body, 0.45, 1, 1, 1);
        cairo_pattern_add_color_stop_rgb(body, 1.0, rim.r, rim.g, rim.b);
        cairo_set_source(cr, body);
        cairo_fill(cr);
        cairo_pattern_destroy(body);
        (void)h;
    };
}

// ---- cut-scene pictures ----

// Banner letters: one picture per character, as wide as the bold face's
// advance plus the outline, the baseline at the same height in each, so a
// row of them reads as one word.
constexpr double kLetterSize = 52.0;
constexpr int kLetterHeight = 64;
constexpr double kLetterOutline = 3.0;
// The baseline sits at row 52 of 64, which leaves 12 rows below it for descenders and the outline.
constexpr double kLetterBaseline = 52.0;

int LetterWidth(const std::string& letter) {
    // Only the font metrics are needed, so the text is measured on a throwaway 1 by 1 surface that
    // is destroyed before returning.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(surface);
    SetFont(cr, true, kLetterSize);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, letter.c_str(), &extents);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    // The width is the advance, plus the outline on both sides, plus 2, rounded up. An advance of
    // 30 gives 38 px.
    return static_cast<int>(std::ceil(extents.x_advance + 2 * kLetterOutline + 2));
}

DrawFunction Letter(const std::string& letter) {
    return [letter](cairo_t* cr, int w, int) {
        SetFont(cr, true, kLetterSize);
        cairo_text_extents_t extents;
        cairo_text_extents(cr, letter.c_str(), &extents);
        // Each letter's advance is centred in the picture width, and every letter shares the same
        // baseline.
        cairo_move_to(cr, (w - extents.x_advance) / 2.0, kLetterBaseline);
        cairo_text_path(cr, letter.c_str());
        SetColour(cr, palette::kInk);
        // The stroke is twice the outline width because half of it falls inside the glyph. The
        // fill drawn next covers that half, leaving kLetterOutline of ink outside.
        cairo_set_line_width(cr, kLetterOutline * 2);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke_preserve(cr);
        // The fill shades from pale gold 39 px above the baseline to button orange at the
        // baseline.
        SetVerticalGradient(cr, kLetterBaseline - kLetterSize * 0.75, kLetterBaseline,
                            Lighten(palette::kGold, 0.55), palette::kButtonBottom);
        cairo_fill(cr);
    };
}

// The file of a letter: "c" and the bytes of its UTF-8 form in lower-case
// hexadecimal, as the banners ask for them.
std::string LetterFile(const std::string& letter) {
    std::string name = "gpx/letters/c";
    for (unsigned char byte : letter) {
        char hex[4];
        // %x writes each byte in lower-case hex without padding. For example, "A" is byte 0x41 and
        // gives gpx/letters/c41.png, and the blank gives c20. The 4-byte buffer holds two digits
        // and the terminator.
        std::snprintf(hex, sizeof hex, "%x", byte);
        name += hex;
    }
    return name + ".png";
}

// A playing card with a heart, the sample scene's hero.
// One half of the board's stage curtain: deep red velvet in soft vertical
// folds, a darker hem at the bottom.
void CurtainHalf(cairo_t* cr, int w, int h) {
    constexpr int kFolds = 6;
    // One horizontal gradient spans the whole width with 13 stops: even steps are dark (0.34 red)
    // and odd steps light (0.62). This gives six light folds between dark creases, with dark at
    // both edges.
    cairo_pattern_t* folds = cairo_pattern_create_linear(0, 0, w, 0);
    for (int f = 0; f <= kFolds * 2; ++f) {
        const double light = f % 2 ? 0.62 : 0.34;
        cairo_pattern_add_color_stop_rgb(folds, f / (kFolds * 2.0), light, 0.05, 0.09);
    }
    cairo_set_source(cr, folds);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_fill(cr);
    cairo_pattern_destroy(folds);
    // A 24 px hem at the bottom is darkened by a deep red layer at 80% alpha.
    cairo_set_source_rgba(cr, 0.15, 0.0, 0.03, 0.8);
    cairo_rectangle(cr, 0, h - 24, w, 24);
    cairo_fill(cr);
    // A 4 px gold band sits right above the hem.
    cairo_set_source_rgb(cr, 0.85, 0.65, 0.2);
    cairo_rectangle(cr, 0, h - 28, w, 4);
    cairo_fill(cr);
}

void SampleCard(cairo_t* cr, int w, int h) {
    // Symbol 1 is the heart, and the unturned 78 by 96 card fits inside the 96 by 112 picture.
    FloatingCard(cr, w / 2.0, h / 2.0, 0.0, 1);
}

// A strip of soft clouds that repeats side by side without a seam: every
// cloud is drawn again one width to either side, so what crosses one edge
// comes in at the other.
// Each cloud is a cluster of puffs over a flat, slightly shaded base.
void Puff(cairo_t* cr, double x, double y, double r, double shade) {
    // The gradient's centre is raised 0.3 r, so each puff is white toward its top and takes the
    // shade near its rim. shade sets red and green with blue at 1, which gives a bluish grey.
    cairo_pattern_t* puff = cairo_pattern_create_radial(x, y - r * 0.3, 0, x, y, r);
    cairo_pattern_add_color_stop_rgba(puff, 0.0, 1, 1, 1, 1.0);
    cairo_pattern_add_color_stop_rgba(puff, 0.7, shade, shade, 1.0, 0.95);
    cairo_pattern_add_color_stop_rgba(puff, 1.0, shade, shade, 1.0, 0.0);
    cairo_set_source(cr, puff);
    cairo_arc(cr, x, y, r, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_pattern_destroy(puff);
}

void CloudStrip(cairo_t* cr, int w, int h) {
    // The seed is fixed, so the strip is the same on every run.
    Scatter scatter(7);
    constexpr int kClouds = 5;
    for (int c = 0; c < kClouds; ++c) {
        // Each of the five clouds stays within its own fifth of the width, between 0.2 and 0.8 of
        // the slot. With seed 7 the first draw is about 0.2388, so the first cloud's centre lands
        // near (0.2 + 0.143) × 204.8 ≈ 70 px.
        const double cx = (c + 0.2 + 0.6 * scatter.Next()) * w / kClouds;
        const double base = h * (0.62 + 0.18 * scatter.Next());
        const double size = h * (0.22 + 0.1 * scatter.Next());
        // Each cloud has five to seven puffs.
        const int puffs = 5 + static_cast<int>(scatter.Next() * 3);
        struct P {
            double x, y, r;
        };
        std::vector<P> cluster;
        for (int i = 0; i < puffs; ++i) {
            // along runs evenly from −(puffs − 1)/(2·puffs) to the same positive value, so it goes
            // from −0.4 to 0.4 for five puffs.
            const double along = (i - (puffs - 1) / 2.0) / puffs;
            // Radii shrink toward the cluster's ends by 1 − |along|, so the middle puffs stand
            // tallest.
            const double r = size * (0.75 + 0.5 * scatter.Next()) * (1.0 - std::fabs(along));
            // Puffs spread by 4 × size per unit of along, and each centre sits 0.55 r above the
            // cloud's base.
            cluster.push_back({cx + along * size * 4.0, base - r * 0.55, r});
        }
        // Every random draw is made before this loop, so the three copies at −w, 0 and +w are
        // identical. A cloud cut off at one edge therefore continues at the other.
        for (double shift : {-static_cast<double>(w), 0.0, static_cast<double>(w)}) {
            // The darker base layer is drawn first, slightly lower, and the lighter puffs at 92%
            // size go over it.
            for (const P& p : cluster)
                Puff(cr, p.x + shift, p.y + size * 0.12, p.r, 0.78);
            for (const P& p : cluster)
                Puff(cr, p.x + shift, p.y, p.r * 0.92, 0.93);
        }
    }
}

} // namespace

bool IsCursorKey(const uint8_t* rgba) {
    // Matches near-magenta with exactly zero green, where red and blue are at least 248.
    // ApplyCursorKey writes 255, 0, 255 into keyed pixels.
    return rgba[0] >= 248 && rgba[1] == 0 && rgba[2] >= 248;
}

void ApplyCursorKey(Image& image) {
    // The test i + 3 < size stops before a trailing partial pixel. Each pixel's bytes are read as
    // red, green, blue and alpha.
    for (size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
        uint8_t* p = &image.rgba[i];
        // Pixels below 96 alpha become fully clear magenta. All others keep their colour and
        // alpha, so soft edges at or above 96 remain.
        if (p[3] < 96) {
            p[0] = 255;
            p[1] = 0;
            p[2] = 255;
            p[3] = 0;
        }
    }
}

std::vector<Picture> Pictures(const std::string& svgFolder) {
    std::vector<Picture> pictures;
    // Only the two cursors get ApplyCursorKey; every other entry here leaves the last field empty.
    pictures.push_back({"gpx/cursor/arrow.png", 32, 32, Format::kPng, DrawArrow, ApplyCursorKey});
    pictures.push_back(
        {"gpx/cursor/wait.png", 32, 32, Format::kPng, DrawWaitingArrow, ApplyCursorKey});

    const struct {
        const char* name;
        int width, height;
    } buttonSizes[] = {{"small", 160, 48}, {"large", 240, 64}};
    // Two sizes by three states make six buttons; push buttons have no on-rollover picture.
    for (const auto& size : buttonSizes) {
        for (State state : {State::kOff, State::kOn, State::kOffOver}) {
            pictures.push_back(
                {std::string("gpx/ui/button_") + size.name + "_" + Suffix(state) + ".png",
                 size.width,
                 size.height,
                 Format::kPng,
                 PushButton(state),
                 {}});
        }
    }
    // Check boxes and radio buttons get all four states.
    for (State state : {State::kOff, State::kOn, State::kOffOver, State::kOnOver}) {
        pictures.push_back({std::string("gpx/ui/check_") + Suffix(state) + ".png",
                            32,
                            32,
                            Format::kPng,
                            CheckBox(state, svgFolder),
                            {}});
    }
    for (State state : {State::kOff, State::kOn, State::kOffOver, State::kOnOver}) {
        pictures.push_back({std::string("gpx/ui/radio_") + Suffix(state) + ".png",
                            32,
                            32,
                            Format::kPng,
                            RadioButton(state),
                            {}});
    }
    // The rail pieces are a 12 px top end, a 16 px middle and a 12 px bottom end, all kRailWidth
    // wide. The lambdas adapt RailEnd and RailGroove to the drawing signature.
    pictures.push_back({"gpx/ui/slider_rail_top.png",
                        kRailWidth,
                        12,
                        Format::kPng,
                        [](cairo_t* cr, int, int h) { RailEnd(cr, h, true); },
                        {}});
    pictures.push_back({"gpx/ui/slider_rail_mid.png",
                        kRailWidth,
                        16,
                        Format::kPng,
                        [](cairo_t* cr, int, int h) { RailGroove(cr, 0, h); },
                        {}});
    pictures.push_back({"gpx/ui/slider_rail_bottom.png",
                        kRailWidth,
                        12,
                        Format::kPng,
                        [](cairo_t* cr, int, int h) { RailEnd(cr, h, false); },
                        {}});
    // Horizontal knobs are 24 by 34, and vertical knobs are 34 by 24.
    pictures.push_back(
        {"gpx/ui/slider_knob_h.png", 24, 34, Format::kPng, SliderKnob(true, false), {}});
    pictures.push_back(
        {"gpx/ui/slider_knob_h_over.png", 24, 34, Format::kPng, SliderKnob(true, true), {}});
    pictures.push_back(
        {"gpx/ui/slider_knob_v.png", 34, 24, Format::kPng, SliderKnob(false, false), {}});
    pictures.push_back(
        {"gpx/ui/slider_knob_v_over.png", 34, 24, Format::kPng, SliderKnob(false, true), {}});
    pictures.push_back({"gpx/ui/textedit_frame.png", 300, 40, Format::kPng, TextEditFrame, {}});
    pictures.push_back({"gpx/ui/panel_400x300.png", 400, 300, Format::kPng, DialogPanel, {}});
    pictures.push_back({"gpx/ui/panel_600x400.png", 600, 400, Format::kPng, DialogPanel, {}});
    pictures.push_back({"gpx/ui/panel_black.png", 16, 16, Format::kPng, BlackVeil, {}});
    pictures.push_back({"gpx/ui/fade_black.png", 16, 16, Format::kPng, SolidBlack, {}});
    // Both backgrounds use MenuBackground; the quick-play one leaves out the card at the right.
    pictures.push_back(
        {"gpx/menu/background.jpg",
         1024,
         768,
         Format::kJpeg,
         [](cairo_t* cr, int w, int h) { MenuBackground(cr, w, h, MenuCards::kAll); },
         {}});
    pictures.push_back(
        {"gpx/quick/background.jpg",
         1024,
         768,
         Format::kJpeg,
         [](cairo_t* cr, int w, int h) { MenuBackground(cr, w, h, MenuCards::kCorners); },
         {}});
    pictures.push_back({"fx/tex/softdot.png", 32, 32, Format::kPng, SoftDot, {}});
    // The board tints each firework: blue, yellow, red in this order.
    pictures.push_back(
        {"fx/tex/fireworktx1.png", 32, 32, Format::kPng, FireworkStar(palette::kSky, 5), {}});
    pictures.push_back(
        {"fx/tex/fireworktx2.png", 32, 32, Format::kPng, FireworkStar(palette::kGold, 4), {}});
    pictures.push_back(
        {"fx/tex/fireworktx3.png", 32, 32, Format::kPng, FireworkStar(palette::kRose, 6), {}});
    // Banner letters: A-Z, a-z, 0-9, "!" and the blank shown for any
    // letter without a picture.
    std::vector<std::string> letters = {" ", "!"};
    // There are sixty-four letters in all: the blank, "!", 26 capitals, 26 small letters and ten
    // digits. Each picture's width comes from LetterWidth.
    for (char c = 'A'; c <= 'Z'; ++c)
        letters.push_back(std::string(1, c));
    for (char c = 'a'; c <= 'z'; ++c)
        letters.push_back(std::string(1, c));
    for (char c = '0'; c <= '9'; ++c)
        letters.push_back(std::string(1, c));
    for (const std::string& letter : letters)
        pictures.push_back({LetterFile(letter),
                            LetterWidth(letter),
                            kLetterHeight,
                            Format::kPng,
                            Letter(letter),
                            {}});
    pictures.push_back({"gpx/cutscene/card.png", 96, 112, Format::kPng, SampleCard, {}});
    pictures.push_back({"gpx/cutscene/curtain.png", 512, 768, Format::kPng, CurtainHalf, {}});
    pictures.push_back({"gpx/cutscene/clouds.png", 1024, 160, Format::kPng, CloudStrip, {}});
    // The other recipe sets' pictures follow, moved into this list rather than copied.
    for (Picture& tile : TilePictures())
        pictures.push_back(std::move(tile));
    for (Picture& hud : BottomPanelPictures())
        pictures.push_back(std::move(hud));
    for (Picture& effect : BoardEffectPictures())
        pictures.push_back(std::move(effect));
    for (Picture& scene : BoardScenePictures())
        pictures.push_back(std::move(scene));
    for (Picture& menu : MenuPictures())
        pictures.push_back(std::move(menu));
    for (Picture& avatar : AvatarButtonPictures())
        pictures.push_back(std::move(avatar));
    for (Picture& quest : QuestPictures())
        pictures.push_back(std::move(quest));
    for (Picture& screen : ScreenPictures())
        pictures.push_back(std::move(screen));
    // The cross-sell panel reuses DialogPanel at 880 by 640 and comes before the cross-sell set's
    // own pictures.
    pictures.push_back({"gpx/xsell/panel.png", 880, 640, Format::kPng, DialogPanel, {}});
    for (Picture& xsell : XSellPictures())
        pictures.push_back(std::move(xsell));
    return pictures;
}

std::vector<Animation> Animations() {
    // The sparkle comes first, followed by the tile, bottom panel, board effect and avatar
    // animations in that order.
    std::vector<Animation> animations = {{"gpx/anim/sparkle.xml", 12, 64, 64, Sparkle}};
    for (Animation& tile : TileAnimations())
        animations.push_back(std::move(tile));
    for (Animation& hud : BottomPanelAnimations())
        animations.push_back(std::move(hud));
    for (Animation& effect : BoardEffectAnimations())
        animations.push_back(std::move(effect));
    for (Animation& avatar : AvatarAnimations())
        animations.push_back(std::move(avatar));
    return animations;
}

} // namespace imagegen
