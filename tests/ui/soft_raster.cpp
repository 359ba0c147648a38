/*
 * Draws a UI draw list into an RGBA image on the CPU. The image is filled with the background,
 * then the commands are painted in list order, so later triangles blend over earlier ones; there
 * is no depth test. Each covered pixel takes its colour from the vertices, multiplied by the
 * command's image.
 */
#include "tests/ui/soft_raster.h"

#include <algorithm>
#include <cmath>

namespace tb::test {

namespace {

struct Rgba {
    float r, g, b, a;
};

// Red sits in the lowest byte and alpha in the highest: 0xFF0000FF becomes {1, 0, 0, 1}.
Rgba Unpack(uint32_t c) {
    return {(c & 255) / 255.0f, ((c >> 8) & 255) / 255.0f, ((c >> 16) & 255) / 255.0f, ((c >> 24) & 255) / 255.0f};
}

// Blends the four nearest texels. With no image the result is white, which leaves the vertex
// colour unchanged.
Rgba Sample(const UiImage* img, float u, float v) {
    if (!img || img->width == 0) return {1, 1, 1, 1};
    // Texel centres lie at half coordinates: at width 4, u = 0.5 gives x = 1.5, an equal mix of
    // texels 1 and 2.
    float x = u * img->width - 0.5f, y = v * img->height - 0.5f;
    int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    float fx = x - x0, fy = y - y0;
    Rgba out{0, 0, 0, 0};
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
            int xi = std::clamp(x0 + i, 0, img->width - 1), yi = std::clamp(y0 + j, 0, img->height - 1);
            const uint8_t* p = &img->rgba[(size_t(yi) * img->width + xi) * 4];
            float w = (i ? fx : 1 - fx) * (j ? fy : 1 - fy);
            out.r += p[0] / 255.0f * w;
            out.g += p[1] / 255.0f * w;
            out.b += p[2] / 255.0f * w;
            out.a += p[3] / 255.0f * w;
        }
    return out;
}

}  // namespace

RgbaImage Rasterize(const UiDrawList& list, int width, int height, uint32_t background) {
    RgbaImage img;
    img.width = width;
    img.height = height;
    img.px.resize(size_t(width) * height * 4);
    for (int i = 0; i < width * height; ++i) {
        img.px[i * 4 + 0] = background & 255;
        img.px[i * 4 + 1] = (background >> 8) & 255;
        img.px[i * 4 + 2] = (background >> 16) & 255;
        // Stays 255, as the blend below writes colour only.
        img.px[i * 4 + 3] = 255;
    }
    for (const UiDrawCmd& cmd : list.commands) {
        int cx0 = 0, cy0 = 0, cx1 = width, cy1 = height;
        if (cmd.clip) {
            // Limiting the clip to the image keeps every write in bounds; an empty clip leaves the
            // pixel loops nothing to do.
            cx0 = std::max(0, cmd.clipX), cy0 = std::max(0, cmd.clipY);
            cx1 = std::min(width, cmd.clipX + cmd.clipW), cy1 = std::min(height, cmd.clipY + cmd.clipH);
        }
        for (uint32_t t = cmd.firstIndex; t + 2 < cmd.firstIndex + cmd.indexCount; t += 3) {
            const UiVertex& a = list.vertices[list.indices[t]];
            const UiVertex& b = list.vertices[list.indices[t + 1]];
            const UiVertex& c = list.vertices[list.indices[t + 2]];
            // Twice the signed area. Dividing by it makes the weights positive inside for either
            // winding, so flat triangles must be skipped first.
            float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
            if (std::fabs(area) < 1e-8f) continue;
            int x0 = std::max(cx0, int(std::floor(std::min({a.x, b.x, c.x}))));
            int x1 = std::min(cx1 - 1, int(std::ceil(std::max({a.x, b.x, c.x}))));
            int y0 = std::max(cy0, int(std::floor(std::min({a.y, b.y, c.y}))));
            int y1 = std::min(cy1 - 1, int(std::ceil(std::max({a.y, b.y, c.y}))));
            Rgba ca = Unpack(a.rgba), cb = Unpack(b.rgba), cc = Unpack(c.rgba);
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x) {
                    // Sampling a hair off the pixel centre keeps shared edges from being drawn twice.
                    float px = x + 0.5f + 1.3e-4f, py = y + 0.5f + 2.1e-4f;
                    // Weights of the corners, summing to 1. For (0,0), (4,0), (0,4) and pixel
                    // (1,1) they are about 0.25, 0.375 and 0.375.
                    float w0 = ((b.x - px) * (c.y - py) - (b.y - py) * (c.x - px)) / area;
                    float w1 = ((c.x - px) * (a.y - py) - (c.y - py) * (a.x - px)) / area;
                    float w2 = 1 - w0 - w1;
                    if (w0 < 0 || w1 < 0 || w2 < 0) continue;
                    float u = a.u * w0 + b.u * w1 + c.u * w2, v = a.v * w0 + b.v * w1 + c.v * w2;
                    Rgba s = Sample(cmd.image, u, v);
                    Rgba col{ca.r * w0 + cb.r * w1 + cc.r * w2, ca.g * w0 + cb.g * w1 + cc.g * w2,
                             ca.b * w0 + cb.b * w1 + cc.b * w2, ca.a * w0 + cb.a * w1 + cc.a * w2};
                    // Image and vertex colours are not premultiplied, so alpha is applied here:
                    // white at 0.5 over black gives 128.
                    float al = s.a * col.a;
                    uint8_t* d = img.at(x, y);
                    d[0] = uint8_t(std::lround(d[0] * (1 - al) + 255 * s.r * col.r * al));
                    d[1] = uint8_t(std::lround(d[1] * (1 - al) + 255 * s.g * col.g * al));
                    d[2] = uint8_t(std::lround(d[2] * (1 - al) + 255 * s.b * col.b * al));
                }
        }
    }
    return img;
}

}  // namespace tb::test
