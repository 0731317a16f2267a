#include "ScreenComposition.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "cc/Vectorise.h"

// The strips' pixel loops, in a file of their own: CMakeLists.txt builds it with -O3, so that the
// compiler turns the byte loops into vector code. The loops' AVX2 and plain variants are chosen
// from within this file only (see Vectorise.h).

const ScreenComposition::RowOverlay* ScreenComposition::overlayOf (int y) const noexcept
{
    if (y >= snowRows.getStart() && y < snowRows.getEnd())
        return nullptr;
    return rowOverlays[(size_t) y].any() ? &rowOverlays[(size_t) y] : nullptr;
}

ScreenComposition::Place ScreenComposition::placeOf (int r) const noexcept
{
    const int iw = screenImage.getWidth();
    const auto at = origins[(size_t) r / 2];
    const int dx = juce::roundToInt ((float) at.x * key.scale) - origin.x;
    return { dx, std::max (0, dx), std::min (iw, dx + iw), juce::roundToInt ((float) at.y * key.scale) };
}

// The first screen row that the next strip, drawn over this one (columns from..to), covers across
// all of this one's columns.
int ScreenComposition::coveredFrom (Place next, int from, int to) const noexcept
{
    if (next.from <= from && next.to >= to && next.from < next.to)
        return next.top - origin.y;
    return screenImage.getHeight();
}

// Each strip's rows r and r + 1 stretched over stripH units, placed on whole device pixels, with
// band and overlay; per row, notes the part the strips leave (strips pushed right leave
// [rowCoverLeft, rowCoverRight)).
VEXLO_VECTORISE void ScreenComposition::drawStrips (int ph)
{
    const float scale = key.scale;
    const int iw = screenImage.getWidth(), ih = screenImage.getHeight();
    const float sy = (float) innerH / (float) ph;
    const int stripH = (int) std::ceil (2.0f * sy) + 1;
    rowCoverLeft.resize ((size_t) ih);
    rowCoverRight.resize ((size_t) ih);
    std::fill (rowCoverLeft.begin(), rowCoverLeft.end(), 0);
    std::fill (rowCoverRight.begin(), rowCoverRight.end(), iw);

    const juce::Image::BitmapData dst (screenImage, juce::Image::BitmapData::writeOnly);
    for (int r = 0; r < ph; r += 2)
    {
        const int y0 = origins[(size_t) r / 2].y;
        const int rows = r + 1 < ph ? 2 : 1;
        const auto [dx, from, to, top] = placeOf (r);
        const int bandH = juce::roundToInt ((float) (y0 + stripH) * scale) - top;
        const float rowStep = (float) rows / ((float) stripH * scale);
        if (from >= to)
            continue;
        const int overwrittenFrom = r + 2 < ph ? coveredFrom (placeOf (r + 2), from, to) : ih;
        for (int k = 0; k < bandH; ++k)
        {
            const int y = top - origin.y + k;
            if (y < 0 || y >= ih)
                continue;
            if (dx < 0)
                rowCoverLeft[(size_t) y] = std::max (rowCoverLeft[(size_t) y], to);
            else
                rowCoverRight[(size_t) y] = std::min (rowCoverRight[(size_t) y], from);
            if (y >= overwrittenFrom)
                continue;

            const int fixed = juce::jlimit (0, (rows - 1) * 256, (int) std::floor (((float) k + 0.5f) * rowStep * 256.0f - 128.0f));
            const int yA = r + (fixed >> 8), yB = std::min (yA + 1, r + rows - 1);
            const auto wB = (std::uint16_t) (fixed & 255), wA = (std::uint16_t) (256 - wB);
            const std::uint8_t* a = widenedRows.data() + ((size_t) yA * (size_t) iw + (size_t) (from - dx)) * 3;
            const std::uint8_t* b = widenedRows.data() + ((size_t) yB * (size_t) iw + (size_t) (from - dx)) * 3;
            std::uint8_t* out = dst.getPixelPointer (from, y);
            const int m = (to - from) * 3;
            // Byte loops, which the compiler turns into vector code.
            // In 16 bits, where every sum fits: (255 x 256 + 128 and 255 + 255).
            const auto mix = [=] (int j)
            {
                return (std::uint16_t) ((std::uint16_t) ((std::uint16_t) (a[j] * wA) + (std::uint16_t) (b[j] * wB) + 128) >> 8);
            };
            if (const auto* overlay = overlayOf (y))
            {
                const auto bandValue = (std::uint16_t) overlay->band.value, bandThrough = (std::uint16_t) overlay->band.through;
                const auto scanValue = (std::uint16_t) overlay->scan.value, scanThrough = (std::uint16_t) overlay->scan.through;
                // A premultiplied value is at most its alpha, so neither sum passes 255.
                for (int j = 0; j < m; ++j)
                {
                    const auto v = (std::uint16_t) (bandValue + ((std::uint16_t) (mix (j) * bandThrough) >> 8));
                    out[j] = (std::uint8_t) (scanValue + ((std::uint16_t) (v * scanThrough) >> 8));
                }
                if (to == iw)
                    for (int j = m - 3; j < m; ++j)
                        out[j] = overlay->apply (mix (j), true);
            }
            else
            {
                for (int j = 0; j < m; ++j)
                    out[j] = (std::uint8_t) mix (j);
            }
        }
    }
}

// Where no strip lies the frame beneath shows.
VEXLO_VECTORISE void ScreenComposition::fillGaps()
{
    const int iw = screenImage.getWidth(), ih = screenImage.getHeight();
    const juce::Image::BitmapData dst (screenImage, juce::Image::BitmapData::writeOnly);
    const juce::Image::BitmapData base (screenBase, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < ih; ++y)
    {
        const int from = rowCoverLeft[(size_t) y], to = rowCoverRight[(size_t) y];
        if (from >= to)
            continue;
        const std::uint8_t* in = base.getPixelPointer (from, y);
        std::uint8_t* out = dst.getPixelPointer (from, y);
        const auto* overlay = overlayOf (y);
        const int m = (to - from) * 3;
        if (overlay == nullptr)
        {
            std::memcpy (out, in, (size_t) m);
            continue;
        }
        // Only the row's last pixel may take the overlay's last-pixel value.
        const int plain = to == iw ? m - 3 : m;
        for (int j = 0; j < plain; ++j)
            out[j] = overlay->apply (in[j], false);
        for (int j = plain; j < m; ++j)
            out[j] = overlay->apply (in[j], true);
    }
}

// After the loops it calls: clang takes a function as one with variants only when it has seen it
// so before its first call.
void ScreenComposition::compose (ScopePicture& picture, const Motion& motion, scope::Noise& noise)
{
    widen (picture);
    picture.changesTaken();
    setRowOverlays (motion);
    placeStrips (picture.image().getHeight(), motion, noise);
    drawStrips (picture.image().getHeight());
    fillGaps();
}
