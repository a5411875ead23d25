/*
 * Lays out marked-up UTF-8 text into lines of styled runs and draws them through the current
 * vector drawer. Each setter reruns Layout when its value changes, and SetRotation always does.
 * Layout walks the text once: TTextMarkup parses tags into a style stack, glyphs are measured in
 * quarter pixels, and lines break at the last soft hyphen, the last blank, or before the character
 * that overflows the width. Runs keep byte ranges into mText and pixel ends, so Draw decodes the
 * same bytes again, and GetTextBounds and GetLinkAt hit-test without the fonts. mFonts holds
 * shared pointers to every font the runs use.
 */
#include "framework/graphics/text/TTextLayout.h"

#include "framework/core/log/TLog.h"
#include "framework/core/settings/TSettings.h"
#include "framework/core/system/TResourceRoom.h"
#include "framework/graphics/text/TFontCache.h"
#include "framework/graphics/text/TMvecFont.h"
#include "framework/graphics/text/TTextMarkup.h"
#include "framework/graphics/vector/TNbMiniVecDraw.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// U+00AD, the soft hyphen.
constexpr uint32_t kSoftHyphen = 0xAD;
constexpr uint32_t kLineFeed = 10;
constexpr float kPi = 3.14159265358979f;

// Quarter pixels to whole pixels: rounded half away from zero, then divided
// truncating.
int32_t QuarterToPixels(float pen) {
    // For example, a pen of 10.5 rounds to 11 and gives 2, while a pen of -6 gives -1, because the
    // division truncates toward zero.
    return static_cast<int32_t>(std::lround(pen)) / 4;
}

// One UTF-8 character at text[at]; a malformed or cut sequence reads as
// U+FFFD and takes one byte.
uint32_t DecodeUtf8(const char* text, int32_t length, int32_t& at) {
    // For example, "é" is C3 A9. The lead C3 gives one extra byte and code 0x03, then (0x03 << 6)
    // | 0x29 gives 0xE9, and at moves on by 2.
    const auto lead = static_cast<unsigned char>(text[at]);
    int extra = 0;
    uint32_t code = lead;
    if (lead >= 0xF0 && lead < 0xF8) {
        extra = 3;
        code = lead & 0x07;
    } else if (lead >= 0xE0) {
        extra = 2;
        code = lead & 0x0F;
    } else if (lead >= 0xC0) {
        extra = 1;
        code = lead & 0x1F;
    } else if (lead >= 0x80) {
        ++at;
        return 0xFFFD;
    }
    // Lead bytes of 0xF8 and above fall into the 0xE0 branch and are caught here. The check also
    // rejects a sequence whose last byte would lie past the text.
    if (lead >= 0xF8 || at + extra >= length) {
        ++at;
        return 0xFFFD;
    }
    for (int i = 1; i <= extra; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) {
            ++at;
            return 0xFFFD;
        }
        code = (code << 6) | (next & 0x3F);
    }
    at += 1 + extra;
    return code;
}

// Run metrics from its font: the glyph box (ascent plus descent) fills 80%
// of a line of size pixels, with 15% of the line above the ascent.
void SetRunMetrics(TTextRun& run) {
    // A run without a font gets scale 0 and baseline 0, so Draw skips its glyphs.
    if (!run.font) {
        run.scale = 0.0f;
        run.baseline = 0;
        return;
    }
    const float box = run.font->GetAscent() + run.font->GetDescent();
    // scale turns font units into quarter pixels. For size 20 and a box of 1000 units, scale is
    // 0.064, so the box spans 64 quarters, which is 16 pixels, or 80% of 20. With an ascent of
    // 800, the baseline is 987.5 × 0.064, which truncates to 63 quarters.
    run.scale = box > 0.0f ? 0.8f * run.size * 4.0f / box : 0.0f;
    run.baseline = static_cast<int32_t>((run.font->GetAscent() + 0.1875f * box) * run.scale);
}

// The horizontal lean of an italic run: a third of its height.
float ItalicShift(const TTextRun& run, bool previousItalic) {
    if (!run.font)
        return 0.0f;
    // Leaving italic uses the ascent and entering italic uses the descent; either is scaled and
    // divided by three.
    return run.scale / 3.0f * (previousItalic ? run.font->GetAscent() : run.font->GetDescent());
}

// A filled rectangle as a path: fill style 1 (the text colour), a move and
// four lines. Cursor and underline bars are drawn with it.
class TBarPath {
public:
    // Two bytes hold the fill style and five bytes each move or line (a command, then x and y as
    // little-endian 16-bit values). One byte ends the path, for 2 + 5 × 5 + 1 = 28 bytes, the size
    // of mBytes.
    TBarPath(int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
        size_t at = 0;
        auto command = [&](uint8_t c) { mBytes[at++] = c; };
        auto point = [&](int16_t x, int16_t y) {
            for (int16_t v : {x, y}) {
                const auto u = static_cast<uint16_t>(v);
                mBytes[at++] = static_cast<uint8_t>(u & 0xFF);
                mBytes[at++] = static_cast<uint8_t>(u >> 8);
            }
        };
        command(kMvecFillStyle);
        command(1);
        command(kMvecMove);
        point(x0, y0);
        const int16_t corners[4][2] = {{x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
        for (const auto& c : corners) {
            command(kMvecLine);
            point(c[0], c[1]);
        }
        command(kMvecEnd);
    }
    TMvecPath Get() const { return {mBytes, sizeof(mBytes)}; }

private:
    uint8_t mBytes[2 + 5 * 5 + 1] = {};
};

int16_t RoundToShort(float v) {
    // Clamps to the int16 range before narrowing, so large font metrics do not wrap.
    return static_cast<int16_t>(std::max(-32768L, std::min(32767L, std::lround(v))));
}

} // namespace

// The caller owns the result and frees it with Destroy. The fields are set before SetText so that
// the layout it runs sees all of them. An empty text equals the initial mText, so SetText returns
// at once and the layout is left with no lines.
TTextLayout* TTextLayout::Create(const TString& text, int32_t width, int32_t height,
                                 int32_t alignment, const TString& fontName, int32_t fontSize,
                                 const TColor& color) {
    auto* layout = new TTextLayout();
    layout->mAlignment = alignment;
    layout->mFontName = fontName.IsEmpty() ? TString(TFontCache::kBuiltinName) : fontName;
    layout->mFontSize = fontSize;
    layout->mColor = color;
    layout->mWidth = width;
    layout->mHeight = height;
    layout->SetText(text);
    return layout;
}

void TTextLayout::Destroy(TTextLayout* layout) {
    delete layout;
}

// Sprite rendering is read from the settings once, here; later changes to the setting do not reach
// existing layouts.
TTextLayout::TTextLayout()
    : mMarkup(std::make_unique<TTextMarkup>()), mFontName(TFontCache::kBuiltinName),
      mSpriteRendering(GetSettingInt(TSettingKey::kTextSpriteRender) > 0) {}

TTextLayout::~TTextLayout() = default;

void TTextLayout::SetText(const TString& text) {
    // Each setter compares before laying out again, because Layout walks the whole text.
    if (text == mText)
        return;
    mText = text;
    Layout();
}

void TTextLayout::SetFont(const TString& name) {
    const TString font = name.IsEmpty() ? TString(TFontCache::kBuiltinName) : name;
    if (font == mFontName)
        return;
    mFontName = font;
    Layout();
}

void TTextLayout::SetFontSize(int32_t size) {
    if (size == mFontSize)
        return;
    mFontSize = size;
    Layout();
}

void TTextLayout::SetAlignment(int32_t alignment) {
    if (alignment == mAlignment)
        return;
    mAlignment = alignment;
    Layout();
}

void TTextLayout::SetBlockSize(int32_t width, int32_t height) {
    if (width == mWidth && height == mHeight)
        return;
    mWidth = width;
    mHeight = height;
    Layout();
}

void TTextLayout::SetColor(const TColor& color) {
    if (color == mColor)
        return;
    mColor = color;
    Layout();
}

void TTextLayout::SetRotation(float degrees, int32_t originX, int32_t originY) {
    const float radians = degrees * kPi / 180.0f;
    mRotationCos = std::cos(radians);
    mRotationSin = std::sin(radians);
    // Near-zero angles snap to exactly cos 1 and sin 0, so Draw's rotated test (sin != 0) skips
    // the rotation math.
    if (std::fabs(mRotationCos - 1.0f) < 0.0001f && std::fabs(mRotationSin) < 0.0001f) {
        mRotationCos = 1.0f;
        mRotationSin = 0.0f;
    }
    mRotationX = originX;
    mRotationY = originY;
    Layout();
}

TMvecFont* TTextLayout::HoldFont(const TString& name) {
    // Each font is held once. Holding it keeps it alive past a cache Clear for as long as the
    // layout keeps it; a null font is not held.
    std::shared_ptr<TMvecFont> font = GetSharedFont(name);
    if (font && std::find(mFonts.begin(), mFonts.end(), font) == mFonts.end())
        mFonts.push_back(font);
    return font.get();
}

void TTextLayout::Layout() {
    // mForMod only ever turns on. Once any layout ran while a mod was asking, every later relayout
    // opens the scope as a mod's.
    mForMod = mForMod || TResourceRoom::IsModAsking();
    const TResourceRoom::Scope room(mForMod);
    mLines.clear();
    // Fonts are released here and held again below, so a font no longer named is let go.
    mFonts.clear();
    mTextHeight = 0;
    mBoundsTop = 0;
    // INT32_MAX marks that no line has been seen yet; it is reset to 0 at the end if no line was
    // laid out.
    mBoundsLeft = INT32_MAX;
    mBoundsRight = 0;
    TTextMarkup& markup = *mMarkup;
    markup.Reset();
    markup.mStyles[0].face = mFontName;
    // Only the base style's size is clamped here, to the range 0 to kMaxFontSize.
    markup.mStyles[0].size = std::clamp(mFontSize, 0, TTextMarkup::kMaxFontSize);
    markup.mStyles[0].color = mColor;
    // The fallback font is held before any line is laid out so that any run can switch to it.
    TMvecFont* fallback = HoldFont(kFallbackFont);
    const bool legacyWrap = GetLegacyLineWrap();

    const char* text = mText.CStr();
    const int32_t length = mText.Length();
    int32_t position = 0;
    bool fallbackActive = false;
    bool previousItalic = false;
    int32_t nextLineAlign = TTextMarkup::kAlignDefault;
    bool missingFontLogged = false;

    // The outer loop makes one line per pass. The inner loop makes one run per pass; a run ends at
    // a tag, a font switch, a break or a soft hyphen.
    while (position < length) {
        const int32_t lineStart = position;
        auto line = std::make_shared<TTextLine>();
        float pen = 0.0f;
        bool firstGlyph = true;
        float firstShift = 0.0f;
        // The line's width ends at the larger of the last glyph's advance and its right edge.
        // pending takes back the overhang before the next glyph is placed.
        float pending = 0.0f;
        // These are the outline sizes at the line's first glyph and in the current run, kept as
        // margins at the line's two ends.
        float startOutline = 0.0f;
        float currentOutline = 0.0f;
        // Extra height requested by line-break tags.
        int32_t padding = 0;
        bool alignTag = false;
        bool lineDone = false;

        // The last blank: where it stands, the pen before it, and the state
        // to go back to when the line breaks there.
        int32_t spacePosition = lineStart;
        int32_t spaceNext = lineStart; // the first byte after the blank
        float spacePen = 0.0f;
        // Copies of the markup state at the blank, so that breaking there undoes style tags read
        // after it.
        TTextMarkup spaceMarkup = markup;
        bool spaceFallback = fallbackActive;
        bool spaceItalic = previousItalic;
        // The last soft hyphen after it.
        bool hyphen = false;
        int32_t hyphenPosition = 0;
        int32_t hyphenNext = 0;
        float hyphenPen = 0.0f;
        float hyphenWidth = 0.0f;
        // The number of runs to keep when breaking at the hyphen. It includes the run the hyphen
        // ends, which is pushed only after the hyphen is found.
        size_t hyphenRuns = 0;
        TTextMarkup hyphenMarkup = markup;
        bool hyphenFallback = false;
        bool hyphenItalic = false;

        while (position < length && !lineDone) {
            const TTextStyle& style = markup.GetStyle();
            TTextRun run;
            run.font =
                HoldFont(style.face.IsEmpty() ? TString(TFontCache::kBuiltinName) : style.face);
            // In fallback mode the style's own font is kept as styledFont, so that each character
            // can be checked for a return to it.
            if (fallbackActive) {
                run.styledFont = run.font;
                run.font = fallback;
            }
            run.size = style.size;
            run.color = style.color;
            run.bold = markup.mBold;
            run.italic = markup.mItalic;
            run.underline = markup.mUnderline;
            run.linkId = markup.mLinkId;
            run.linkColor = markup.mLinkColor;
            run.outlineSize = markup.mOutlineSize;
            run.outlineColor = markup.mOutlineColor;
            run.styleDepth = markup.mStyleDepth;
            run.start = position;
            run.startX = QuarterToPixels(pen);
            SetRunMetrics(run);
            currentOutline = run.outlineSize;

            float italicShift = 0.0f;
            if ((run.italic != 0) != previousItalic) {
                italicShift = ItalicShift(run, previousItalic);
                pen += italicShift;
                previousItalic = run.italic != 0;
            }

            bool content = false;
            bool dropRun = false;
            // Characters are read until something sets run.end; the value -2 marks a run still
            // open.
            while (run.end == -2) {
                TTextMarkup::TTagResult tag;
                if (markup.ParseTag(text + position, length - position, tag)) {
                    const bool first = position == run.start;
                    // A tag ends the run just before it. When the tag comes first, the run is
                    // empty, with end equal to start minus 1.
                    run.end = position - 1;
                    position += tag.consumed;
                    run.cursor = static_cast<uint8_t>(tag.cursor);
                    // A cursor tag that comes first in its run takes back the italic lean, which
                    // matches Draw's cursorFirst test.
                    if (tag.cursor && first)
                        pen -= italicShift;
                    if (tag.lineBreak) {
                        lineDone = true;
                        padding += tag.padding;
                    }
                    // Line-break and cursor tags count as content, so the run keeps its size and
                    // baseline.
                    if (tag.lineBreak || tag.cursor)
                        content = true;
                    if (tag.alignChanged) {
                        lineDone = true;
                        alignTag = true;
                    }
                    if (tag.tabPosition) {
                        // The pen jumps to the tab stop, and the run records it so Draw can repeat
                        // the jump.
                        pen = static_cast<float>(tag.tabPosition);
                        run.tabPosition = tag.tabPosition;
                    }
                    break;
                }

                const int32_t charPosition = position;
                // A backslash makes the next character plain, so that character cannot start a
                // tag. A trailing backslash ends the run.
                if (text[position] == '\\')
                    ++position; // the next character as it is
                if (position >= length) {
                    run.end = length - 1;
                    break;
                }
                const uint32_t code = DecodeUtf8(text, length, position);
                // Each blank records a break point and clears any earlier soft hyphen, because a
                // hyphen only counts after the last blank.
                if (code == ' ') {
                    spacePosition = charPosition;
                    spaceNext = position;
                    spacePen = pen;
                    spaceMarkup = markup;
                    spaceFallback = fallbackActive;
                    spaceItalic = previousItalic;
                    hyphen = false;
                }
                if (code == kLineFeed) {
                    // The line feed's byte is already consumed and is included in the run's range.
                    run.end = charPosition;
                    content = true;
                    lineDone = true;
                    break;
                }
                if (!run.font) {
                    // A missing font is logged once per layout; its characters then take no room.
                    if (!missingFontLogged)
                        LogPrintf("ERROR: FONT missing in text when attempting to render "
                                  "string %s.",
                                  text);
                    missingFontLogged = true;
                } else if (run.styledFont && run.styledFont->FindGlyph(code) >= 0) {
                    // The style's own font has it again: a new run in that font.
                    run.end = charPosition - 1;
                    position = charPosition;
                    fallbackActive = false;
                    break;
                }

                const int32_t glyph = run.font ? run.font->FindGlyph(code) : -1;
                if (glyph < 0) {
                    // The run switches to the fallback font only when the fallback has the glyph
                    // and differs from the run's font; otherwise the character is skipped with no
                    // width.
                    if (run.font && !run.styledFont && fallback && fallback != run.font &&
                        fallback->FindGlyph(code) >= 0) {
                        run.end = charPosition - 1;
                        position = charPosition;
                        fallbackActive = true;
                        break;
                    }
                    // No font has it: it takes no room.
                    if (position >= length)
                        run.end = length - 1;
                    continue;
                }

                const float penBefore = pen;
                const float pendingBefore = pending;
                const bool wasFirst = firstGlyph;
                const float advance = run.font->GetAdvance(glyph);
                const float right = run.font->GetRight(glyph);
                pen += pending;
                if (advance < right) {
                    pen += right * run.scale;
                    pending = (advance - right) * run.scale;
                } else {
                    pen += advance * run.scale;
                    pending = 0.0f;
                }
                if (firstGlyph) {
                    // The first glyph's left bearing is cancelled and a margin of 4 quarters (one
                    // pixel) is added. The line's xOffset later applies firstShift in pixels,
                    // multiplied by 0.25.
                    firstShift = 4.0f - run.font->GetLeft(glyph) * run.scale;
                    pen += firstShift;
                    startOutline = currentOutline;
                    firstGlyph = false;
                }
                content = true;

                // The check runs in quarter pixels, with one pixel of margin plus both outlines.
                // For a width of 100 the limit is 400, so with no outline the pen may reach about
                // 396.
                if (std::lround(pen + (startOutline + 1.0f + currentOutline) * 4.0f) >
                    static_cast<long>(mWidth) * 4) {
                    lineDone = true;
                    if (hyphen) {
                        // Break at the soft hyphen, which is shown.
                        line->runs.resize(hyphenRuns);
                        if (!line->runs.empty()) {
                            line->runs.back().end = hyphenNext - 1;
                            line->runs.back().endX = QuarterToPixels(hyphenPen + hyphenWidth);
                        }
                        pen = hyphenPen + hyphenWidth;
                        position = hyphenNext;
                        markup = hyphenMarkup;
                        fallbackActive = hyphenFallback;
                        previousItalic = hyphenItalic;
                        (void)hyphenPosition;
                        // The run in progress is discarded, since the line now ends at the hyphen.
                        dropRun = true;
                    } else if (spacePen == 0.0f) {
                        // No blank to break at: the character goes to the next
                        // line, unless it is the line's first.
                        if (!legacyWrap && !wasFirst) {
                            // A spacePen of 0 also covers a blank at the very start of the line,
                            // which is never used as a break. In legacy wrap mode, or for the
                            // line's first glyph, the overflowing character stays on this line.
                            pen = penBefore;
                            pending = pendingBefore;
                            position = charPosition;
                            run.end = charPosition - 1;
                            content = run.end >= run.start;
                        } else {
                            run.end = position - 1;
                        }
                    } else {
                        // Break at the last blank, which is dropped.
                        pen = spacePen;
                        // The next line starts just after the dropped blank.
                        position = spaceNext;
                        markup = spaceMarkup;
                        fallbackActive = spaceFallback;
                        previousItalic = spaceItalic;
                        // When the blank lies in the current run, the run is cut just before it.
                        // Otherwise, runs that start after the blank are popped, and the run
                        // spanning it is cut. A run left empty gets zero size and baseline so that
                        // it adds no height.
                        if (run.start <= spacePosition) {
                            run.end = spacePosition - 1;
                            content = run.end >= run.start;
                        } else {
                            dropRun = true;
                            while (!line->runs.empty() && line->runs.back().start > spacePosition)
                                line->runs.pop_back();
                            if (!line->runs.empty() && line->runs.back().end >= spacePosition) {
                                TTextRun& last = line->runs.back();
                                last.end = spacePosition - 1;
                                last.endX = QuarterToPixels(spacePen);
                                if (last.end < last.start)
                                    last.size = last.baseline = 0;
                            }
                        }
                    }
                    break;
                }

                if (code == kSoftHyphen) {
                    // A break opportunity that takes no room unless used.
                    hyphenWidth = std::max(advance, right) * run.scale;
                    pen = penBefore;
                    pending = pendingBefore;
                    if (wasFirst) {
                        // A soft hyphen first on the line leaves the first-glyph margin to the
                        // next real glyph.
                        firstGlyph = true;
                        firstShift = 0.0f;
                    }
                    hyphen = true;
                    hyphenPosition = charPosition;
                    hyphenNext = position;
                    hyphenPen = pen;
                    hyphenRuns = line->runs.size() + 1;
                    hyphenMarkup = markup;
                    hyphenFallback = fallbackActive;
                    hyphenItalic = previousItalic;
                    run.end = charPosition - 1;
                    break;
                }
                if (position >= length)
                    run.end = length - 1;
            }
            // After a break at a hyphen, or at a blank in an earlier run, the run in progress is
            // thrown away.
            if (dropRun)
                break;
            run.endX = QuarterToPixels(pen);
            // A run with nothing drawn, such as one holding only style tags, adds no height and no
            // baseline.
            if (!content) {
                run.size = 0;
                run.baseline = 0;
            }
            line->runs.push_back(std::move(run));
        }

        for (const TTextRun& run : line->runs) {
            // The line's height is the tallest run's size in pixels, and its baseline is the
            // deepest run's baseline in quarter pixels.
            line->height = std::max(line->height, run.size);
            line->baseline = std::max(line->baseline, run.baseline);
        }
        line->height += padding;
        const int32_t w = QuarterToPixels(pen);
        // An alignment tag applies to the lines after the one it ends, because nextLineAlign is
        // updated only after this line's alignment is taken.
        const int32_t align =
            nextLineAlign != TTextMarkup::kAlignDefault ? nextLineAlign : mAlignment;
        // For example, with a block width of 200 and a line width of 50, centring gives x 100 and
        // xOffset -25, before the first-glyph shift. Right alignment puts x at the right edge less
        // the outline.
        if (align & kTextAlignCenter) {
            line->x = mWidth / 2;
            line->xOffset = -w * 0.5f;
        } else if (align & kTextAlignRight) {
            line->x = mWidth - static_cast<int32_t>(std::lround(currentOutline)) - 1;
            line->xOffset = static_cast<float>(-w);
        } else {
            line->x = static_cast<int32_t>(std::lround(startOutline));
            line->xOffset = 0.0f;
        }
        // firstShift is in quarter pixels, hence the factor of 0.25; half a pixel is added as
        // well.
        line->xOffset += firstShift * 0.25f + 0.5f;
        if (alignTag)
            nextLineAlign = markup.GetAlign();
        mBoundsLeft = std::min(mBoundsLeft, line->x);
        mBoundsRight = std::max(mBoundsRight, static_cast<int32_t>(line->x + line->xOffset) + w);
        mTextHeight += line->height;
        mLines.push_back(std::move(line));
        if (position <= lineStart)
            position = lineStart + 1; // never lay out the same line twice
    }

    // Vertical alignment only moves the anchor: mBoundsTop is the anchor, and mVerticalOffset,
    // which Draw scales, pulls the text back from it by its height.
    if (mAlignment & kTextAlignVCenter) {
        mBoundsTop = mHeight / 2;
        mVerticalOffset = -mTextHeight * 0.5f;
    } else if (mAlignment & kTextAlignBottom) {
        mBoundsTop = mHeight;
        mVerticalOffset = static_cast<float>(-mTextHeight);
    } else {
        mBoundsTop = 0;
        mVerticalOffset = 0.0f;
    }
    if (mBoundsLeft == INT32_MAX)
        mBoundsLeft = 0;
}

// Only lines from mFirstLine on that have runs count; if none do, left and right are 0. xOffset is
// scaled but run positions and x are not. The bottom adds the full scaled text height, including
// lines above mFirstLine. For example, a top anchor of 100, an offset of -40, scale 0.5 and a
// height of 80 give top 80 and bottom 120.
void TTextLayout::GetTextBounds(TRect& bounds, float scale) const {
    float left = 0.0f;
    float right = 0.0f;
    bool any = false;
    for (size_t i = static_cast<size_t>(std::max(0, static_cast<int32_t>(mFirstLine)));
         i < mLines.size(); ++i) {
        const TTextLine& line = *mLines[i];
        if (line.runs.empty())
            continue;
        const float l = line.xOffset * scale + line.runs.front().startX + line.x;
        const float r = line.xOffset * scale + line.runs.back().endX + line.x;
        left = any ? std::min(left, l) : l;
        right = any ? std::max(right, r) : r;
        any = true;
    }
    bounds.left = static_cast<int32_t>(left);
    bounds.right = static_cast<int32_t>(right);
    bounds.top = mBoundsTop + static_cast<int32_t>(mVerticalOffset * scale);
    bounds.bottom = static_cast<int32_t>(scale * mTextHeight + bounds.top);
}

TRect TTextLayout::GetTextBounds(float scale) const {
    TRect bounds;
    GetTextBounds(bounds, scale);
    return bounds;
}

// Each line's band reaches lineSpacing above the line, and all bounds are exclusive. y is not
// scaled. The first run whose span holds the point is returned, whatever its linkId holds.
TString TTextLayout::GetLinkAt(const TVec2& point, int32_t lineSpacing) const {
    float y = mBoundsTop + mVerticalOffset;
    for (size_t i = static_cast<size_t>(std::max(0, static_cast<int32_t>(mFirstLine)));
         i < mLines.size(); ++i) {
        const TTextLine& line = *mLines[i];
        if (y - lineSpacing < point.y && point.y < y + line.height) {
            for (const TTextRun& run : line.runs) {
                if (run.startX + line.x + line.xOffset < point.x &&
                    point.x < run.endX + line.x + line.xOffset)
                    return run.linkId;
            }
        }
        y += line.height + lineSpacing;
    }
    return TString();
}

// Returns true when the hovered link changed; a null point clears the hover. Draw uses mHoverLink
// to choose the link colour.
bool TTextLayout::HasLinkAt(const TVec2* point, int32_t lineSpacing) {
    const TString link = point ? GetLinkAt(*point, lineSpacing) : TString();
    const bool changed = link != mHoverLink;
    mHoverLink = link;
    return changed;
}

namespace {

// Each block the allocator hands out costs about this much beside it.
constexpr size_t kBlockCost = 16;
// A line with its share count and the block of its runs.
constexpr size_t kLineCost = sizeof(TTextLine) + 32 + 2 * kBlockCost;

} // namespace

// An upper estimate of GetHeldBytes for a text of textBytes bytes, taken from per-byte worst
// cases.
size_t TTextLayout::MostHeldBytes(size_t textBytes, size_t fontNameBytes) {
    // A run's link id is read from one tag, at most a tag's length.
    constexpr size_t kRunCost = sizeof(TTextRun) + TTextMarkup::kTagLength;
    // The line pointers' block may be twice the lines; a line's runs' block
    // holds at most as many runs as its line has bytes, and two runs for a
    // line of one byte.
    constexpr size_t kPerByte = 2 * sizeof(std::shared_ptr<TTextLine>) + kLineCost + 2 * kRunCost;
    // The faces of the style stack, and the blocks of its own.
    constexpr size_t kFixed = TTextMarkup::kStackSize * TTextMarkup::kTagLength + 1024;
    return kFixed + fontNameBytes + textBytes * (kPerByte + 1);
}

size_t TTextLayout::GetHeldBytes() const {
    // Counts what was allocated: capacities rather than sizes, the length of each string, and two
    // block overheads.
    size_t bytes = mText.Length() + mHoverLink.Length() + mFontName.Length() + 2 * kBlockCost;
    for (const TTextStyle& style : mMarkup->mStyles)
        bytes += style.face.Length();
    bytes += mLines.capacity() * sizeof(mLines[0]) + mFonts.capacity() * sizeof(mFonts[0]);
    for (const std::shared_ptr<TTextLine>& line : mLines) {
        if (!line)
            continue;
        // The line and its share count, and the block of its runs.
        bytes += kLineCost;
        bytes += line->runs.capacity() * sizeof(TTextRun);
        for (const TTextRun& run : line->runs)
            bytes += run.linkId.Length();
    }
    return bytes;
}

int32_t TTextLayout::GetLastPageStart(float scale, int32_t lineSpacing) const {
    float sum = 0.0f;
    for (int32_t i = GetLineCount() - 1; i >= 0; --i) {
        sum += (mLines[i]->height + lineSpacing) * scale;
        if (sum > mHeight)
            return i + 1;
    }
    return 0;
}

void TTextLayout::Draw(float x, float y, float bottomLimit, float scale, int32_t lineSpacing,
                       float alpha, std::shared_ptr<TVecRenderTarget> target) {
    // A scale of 0 has nothing to show (and the sprite-rendering placement
    // divides by it).
    if (!(scale > 0.0f) || mLines.empty())
        return;
    TNbMiniVecDraw* drawer = TNbMiniVecDraw::GetCurrent();
    if (!drawer) {
        // Said once: a frame loop would repeat it every frame.
        static bool told = false;
        if (!told)
            LogPrintf("Text: no vector drawer to draw \"%s\" with", mText.CStr());
        told = true;
        return;
    }
    float strokeScale = 1.0f;
    // With no target, the sink's viewport origin shifts x and y, and the host scale multiplies
    // both the scale and the stroke widths. With a target, the coordinates are used as given.
    if (!target) {
        if (TVecDrawSink* sink = drawer->GetSink()) {
            float left = 0.0f;
            float top = 0.0f;
            sink->GetViewportOrigin(left, top);
            x += left;
            y += top;
        }
        strokeScale = drawer->GetHostScale();
        scale *= strokeScale;
    }
    drawer->SetTargetModes(mCopyMode != 0, mAlphaMerge != 0);
    drawer->SetRotation(mRotationCos, mRotationSin);
    const bool rotated = mRotationSin != 0.0f;
    const float originX = x + static_cast<float>(mRotationX);
    const float originY = y + static_cast<float>(mRotationY);

    const char* text = mText.CStr();
    const int32_t length = mText.Length();
    const float firstLine = std::max(0.0f, mFirstLine);
    const auto first = static_cast<size_t>(firstLine);
    y -= static_cast<float>(mFontSize) * (firstLine - static_cast<float>(first)) * scale;
    // In sprite mode every line is treated as mFontSize tall for the clipping test.
    float lineY = mSpriteRendering ? mBoundsTop / scale + mVerticalOffset
                                   : mBoundsTop + mVerticalOffset * scale;
    bool previousItalic = false;

    for (size_t i = first; i < mLines.size(); ++i) {
        const TTextLine& line = *mLines[i];
        const float bottom = mSpriteRendering ? (static_cast<float>(mFontSize) + lineY) * scale
                                              : lineY + static_cast<float>(line.height) * scale;
        // Skipped lines still carry their italic state forward, so the next drawn line leans as it
        // was laid out.
        if (bottom > bottomLimit || bottom < 0.0f) {
            for (const TTextRun& run : line.runs)
                previousItalic = run.italic != 0;
            lineY += static_cast<float>(line.height + lineSpacing);
            continue;
        }
        float baseX = x + static_cast<float>(line.x) + scale * line.xOffset;
        float baseY = y + (static_cast<float>(line.baseline) / 4.0f + lineY) * scale;
        // The line's baseline start turns about the origin, and the glyphs follow it through penX
        // and penY.
        if (rotated) {
            const float dx = baseX - originX;
            const float dy = baseY - originY;
            baseX = originX + dx * mRotationCos - dy * mRotationSin;
            baseY = originY + dy * mRotationCos + dx * mRotationSin;
        }
        // The pen runs on across the line's runs, in quarter pixels along
        // the (rotated) baseline.
        float pen = 0.0f;
        // penX rounds while penY truncates.
        auto penX = [&](float at) { return static_cast<int>(std::lround(at * mRotationCos)); };
        auto penY = [&](float at) { return static_cast<int>(at * mRotationSin); };
        for (const TTextRun& run : line.runs) {
            drawer->BeginRun(baseX, baseY, target);
            const float runScale = run.scale * scale; // font units to quarter pixels
            // A run with no font, or with a zero or non-finite scale, draws nothing but still
            // takes part in italic and tab tracking.
            const bool drawable = run.font && std::isfinite(runScale) && runScale > 0.0f;
            if (drawable) {
                const bool hover = !run.linkId.IsEmpty() && run.linkId == mHoverLink;
                const TColor32 fill(hover ? run.linkColor : run.color);
                drawer->SetColor(TNbMiniVecDraw::kTextSlot, fill, alpha);
                float outline = 0.0f;
                float bold = 0.0f;
                // Slot 0 carries the outline (plus bold) when there is an outline, and the bold
                // width otherwise; slot 1 carries bold only under an outline. The bold width is
                // size × scale × 0.0125 × the stroke factor, so size 20 at scale 1 with a factor
                // of 1 gives 0.25.
                if (run.outlineSize != 0.0f) {
                    outline = run.outlineSize * strokeScale;
                    drawer->SetColor(TNbMiniVecDraw::kOutlineSlot, TColor32(run.outlineColor),
                                     alpha);
                }
                if (run.bold) {
                    bold = static_cast<float>(run.size) * scale * 0.0125f *
                           run.font->GetStrokeFactor();
                    if (outline != 0.0f) {
                        drawer->SetColor(TNbMiniVecDraw::kBoldSlot, fill, alpha);
                        outline += bold;
                    } else {
                        drawer->SetColor(TNbMiniVecDraw::kOutlineSlot, fill, alpha);
                    }
                }
                if (outline != 0.0f) {
                    drawer->SetStroke(0, outline);
                    drawer->SetStroke(1, bold);
                } else {
                    drawer->SetStroke(0, bold);
                    drawer->SetStroke(1, 0.0f);
                }
                drawer->SetShear(run.italic != 0);
            }

            // The lean of italic text, as laid out: a cursor standing first
            // in the run takes it back.
            if ((run.italic != 0) != previousItalic) {
                const bool cursorFirst = run.cursor && run.end < run.start;
                if (drawable && !cursorFirst)
                    pen += runScale / 3.0f *
                           (previousItalic ? run.font->GetAscent() : run.font->GetDescent());
                previousItalic = run.italic != 0;
            }

            if (drawable) {
                const float runStart = pen;
                float advances = 0.0f;
                // Decodes the run's bytes again with Layout's escape rule; glyphs the font lacks
                // take no room, as in Layout.
                for (int32_t at = run.start; at <= run.end && at < length;) {
                    if (text[at] == '\\' && ++at >= length)
                        break;
                    const uint32_t code = DecodeUtf8(text, length, at);
                    const int32_t glyph = run.font->FindGlyph(code);
                    if (glyph < 0)
                        continue;
                    // Paths are in 1/128 of a font unit.
                    const float glyphScale = runScale / 128.0f;
                    // The y scale also takes the glyph's fit factor from the font.
                    drawer->SetScale(glyphScale, glyphScale * run.font->GetFitFactor(glyph));
                    drawer->DrawPath(run.font->GetOutline(glyph), penX(pen), penY(pen));
                    const float advance = run.font->GetAdvance(glyph);
                    pen += advance * runScale;
                    advances += advance;
                }
                // The cursor bar is drawn at the pen, after the run's glyphs.
                if (run.cursor) {
                    // Three quarter pixels wide, as tall as the glyph box.
                    const TBarPath bar(0, RoundToShort(-run.font->GetAscent()), 3,
                                       RoundToShort(run.font->GetDescent()));
                    drawer->SetScale(1.0f, runScale);
                    drawer->DrawPath(bar.Get(), penX(pen), penY(pen));
                }
                // The bar is one unit wide and is stretched on x by runScale × advances, so it
                // spans the run's glyphs; its y extent of 8 to 11 is not scaled.
                if (run.underline && advances > 0.0f) {
                    // As long as the run, three quarter pixels thick, two
                    // pixels below the baseline; never slanted or stroked.
                    const TBarPath bar(0, 8, 1, 11);
                    drawer->SetShear(false);
                    drawer->SetStroke(0, 0.0f);
                    drawer->SetStroke(1, 0.0f);
                    drawer->SetScale(runScale * advances, 1.0f);
                    drawer->DrawPath(bar.Get(), penX(runStart), penY(runStart));
                }
            }
            // A tab jumps the pen to its stop, as Layout did.
            if (run.tabPosition)
                pen = static_cast<float>(run.tabPosition) * scale;
        }
        lineY += static_cast<float>(line.height + lineSpacing);
    }

    // Drawing into a target is ended, while drawing to the screen is flushed.
    if (target)
        drawer->EndDraw();
    else
        drawer->Flush();
    // Leave the drawer as other users expect it.
    drawer->SetShear(false);
    drawer->SetStroke(0, 0.0f);
    drawer->SetStroke(1, 0.0f);
    drawer->SetRotation(1.0f, 0.0f);
    drawer->SetScale(1.0f, 1.0f);
    drawer->SetTargetModes(false, false);
}

// The rect's height is the bottom limit, because Draw tests line bottoms measured from the
// layout's own top, not from y.
void TTextLayout::DrawInRect(const TRect& rect, float scale, int32_t lineSpacing, float alpha,
                             std::shared_ptr<TVecRenderTarget> target) {
    Draw(static_cast<float>(rect.left), static_cast<float>(rect.top),
         static_cast<float>(rect.bottom - rect.top), scale, lineSpacing, alpha, std::move(target));
}
