// Draws a set of scenes through the graphics device, each covering a part of what the device does
// (primitives, blend modes, tint and alpha, every texture format, transforms, scissors, written
// pixels, many pictures in a frame, the same drawn again, and in frame after frame), and prints each
// scene's pixels as the device reads them back:
//     scene NAME WIDTH HEIGHT PIXELS
// with PIXELS the 0xAARRGGBB words of the rows top down, eight hex digits each. The desktop build
// and the page build the same program, so the browser test compares what WebGL draws with what
// the desktop's OpenGL draws (tests/web/pixels.test.mjs).
#include "devices/graphics/graphics.h"
#include "host/game.h"

#include <GLFW/glfw3.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace {

constexpr int Width = 128;
constexpr int Height = 96;

Array<float> Floats(std::initializer_list<float> values) {
    return Array<float>(values.begin(), int(values.size()));
}

// A w x h picture of `depth` bytes a pixel whose every texel differs from its neighbours, so that
// a texel taken from the wrong place shows.
gxtkSurface* Picture(int w, int h, int depth) {
    auto* bytes = static_cast<unsigned char*>(std::malloc(std::size_t(w) * h * depth));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            unsigned char* p = bytes + (y * w + x) * depth;
            const int values[4] = {x * 255 / (w - 1), y * 255 / (h - 1), (x + y) % 2 ? 220 : 40,
                                   (x * 7 + y * 13) % 3 == 0 ? 255 : 96 + 40 * ((x + y) % 4)};
            for (int c = 0; c < depth; ++c)
                p[c] = static_cast<unsigned char>(values[depth == 2 && c == 1 ? 3 : c]);
        }
    }
    auto* surface = new gxtkSurface;
    surface->Keep(PreparePixels(bytes, w, h, depth));
    return surface;
}

// White throughout, its shape in its alpha: the desktop keeps such a picture as intensity.
gxtkSurface* Glow(int size) {
    auto* bytes = static_cast<unsigned char*>(std::malloc(std::size_t(size) * size * 4));
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const int dx = 2 * x + 1 - size, dy = 2 * y + 1 - size;
            const int fall = 255 - (dx * dx + dy * dy) * 255 / (size * size);
            unsigned char* p = bytes + (y * size + x) * 4;
            p[0] = p[1] = p[2] = 255;
            p[3] = static_cast<unsigned char>(fall < 0 ? 0 : fall);
        }
    }
    auto* surface = new gxtkSurface;
    surface->Keep(PreparePixels(bytes, size, size, 4));
    return surface;
}

struct Pictures {
    gxtkSurface* rgba;
    gxtkSurface* rgb;
    gxtkSurface* luminanceAlpha;
    gxtkSurface* luminance;
    gxtkSurface* glow;
    gxtkSurface* written;
};

Pictures MakePictures(gxtkGraphics& device) {
    Pictures pictures{Picture(16, 16, 4), Picture(16, 16, 3), Picture(16, 16, 2),
                      Picture(16, 16, 1), Glow(24),           device.CreateSurface(8, 8)};
    Array<int> argb(64);
    for (int i = 0; i < 64; ++i)
        argb[i] = int(0x20000000u * unsigned(i % 8) | 0x00FF0000u >> (i / 8 % 3 * 8) | 0x1Fu);
    device.WritePixels2(pictures.written, argb, 0, 0, 8, 8, 0, 8);
    return pictures;
}

void Rectangles(gxtkGraphics& g, const Pictures&) {
    g.SetColor(200, 40, 40);
    g.DrawRect(4, 4, 40, 30);
    g.SetColor(40, 200, 90);
    g.SetAlpha(0.5f);
    g.DrawRect(24, 16, 40, 30);
    g.SetAlpha(0.25f);
    g.SetColor(255, 255, 255);
    g.DrawRect(50.5f, 40.25f, 30.5f, 20.75f);
    g.SetAlpha(1);
    g.SetColor(250, 220, 30);
    g.DrawRect(100, 70, 1, 1);
    g.DrawRect(90, 80, 37, 15);
}

void PointsAndLines(gxtkGraphics& g, const Pictures&) {
    g.SetColor(255, 255, 255);
    for (int i = 0; i < 10; ++i) g.DrawPoint(float(4 + 3 * i), float(4 + i));
    g.SetColor(80, 200, 255);
    g.DrawLine(4, 30, 120, 30);
    g.DrawLine(10, 36, 10, 90);
    g.SetColor(255, 120, 40);
    g.DrawLine(20, 40, 120, 90);
    g.DrawLine(120, 40, 60, 60);
    g.SetAlpha(0.5f);
    g.DrawLine(30, 90, 30, 50);
}

void OvalsAndPolygons(gxtkGraphics& g, const Pictures&) {
    g.SetColor(240, 200, 60);
    g.DrawOval(4, 4, 40, 30);
    g.SetColor(90, 160, 250);
    g.DrawOval(50, 8, 12, 12);
    g.SetColor(200, 60, 200);
    g.DrawPoly(Floats({70, 10, 120, 20, 90, 40}));
    // Two pentagons join one batch; a hexagon has one of its own.
    g.SetColor(60, 220, 120);
    g.DrawPoly(Floats({10, 50, 30, 45, 40, 60, 28, 80, 8, 72}));
    g.DrawPoly(Floats({50, 50, 70, 45, 80, 60, 68, 80, 48, 72}));
    g.SetColor(250, 250, 250);
    g.SetAlpha(0.75f);
    g.DrawPoly(Floats({90, 50, 110, 50, 120, 65, 110, 80, 90, 80, 84, 65}));
}

void Additive(gxtkGraphics& g, const Pictures& pictures) {
    g.SetBlend(1);
    g.SetColor(200, 60, 30);
    g.DrawRect(10, 10, 60, 40);
    g.SetColor(30, 120, 200);
    g.DrawRect(40, 30, 60, 40);
    g.SetAlpha(0.5f);
    g.DrawSurface(pictures.glow, 80, 60);
    g.SetBlend(0);
    g.SetAlpha(1);
    g.DrawSurface(pictures.glow, 96, 8);
}

void PictureFormats(gxtkGraphics& g, const Pictures& pictures) {
    g.SetColor(60, 60, 90);
    g.DrawRect(0, 0, Width, Height);
    g.SetColor(255, 255, 255);
    g.DrawSurface(pictures.rgba, 4, 4);
    g.DrawSurface(pictures.rgb, 24, 4);
    g.DrawSurface(pictures.luminanceAlpha, 44, 4);
    g.DrawSurface(pictures.luminance, 64, 4);
    g.DrawSurface(pictures.glow, 84, 4);
    g.DrawSurface(pictures.written, 112, 4);
}

void TintAndAlpha(gxtkGraphics& g, const Pictures& pictures) {
    g.SetColor(30, 40, 50);
    g.DrawRect(0, 0, Width, Height);
    g.SetColor(255, 128, 64);
    g.DrawSurface(pictures.rgba, 4, 4);
    g.SetAlpha(0.5f);
    g.DrawSurface(pictures.rgb, 24, 4);
    g.SetColor(64, 255, 200);
    g.DrawSurface(pictures.luminanceAlpha, 44, 4);
    g.SetAlpha(0.3f);
    g.DrawSurface(pictures.luminance, 64, 4);
    g.SetColor(255, 200, 0);
    g.SetAlpha(1);
    g.DrawSurface(pictures.glow, 84, 40);
}

void PartsOfPictures(gxtkGraphics& g, const Pictures& pictures) {
    g.SetColor(255, 255, 255);
    g.DrawSurface2(pictures.rgba, 4, 4, 4, 4, 8, 8);
    g.DrawSurface2(pictures.rgb, 20, 4, 0, 8, 16, 8);
    g.DrawPoly2(Floats({40, 4, 0, 0, 72, 4, 16, 0, 72, 36, 16, 16, 40, 36, 0, 16}), pictures.rgba, 0, 0);
    g.DrawPoly2(Floats({80, 10, 0, 0, 120, 20, 8, 0, 100, 60, 8, 8}), pictures.luminanceAlpha, 4, 4);
}

void Transformed(gxtkGraphics& g, const Pictures& pictures) {
    g.SetColor(255, 255, 255);
    g.SetMatrix(2, 0, 0, 2, 4, 4);
    g.DrawSurface(pictures.rgba, 0, 0);
    g.SetMatrix(-1, 0, 0, 3, 80, 4);
    g.DrawSurface(pictures.rgb, 0, 0);
    g.SetMatrix(0.8660254f, 0.5f, -0.5f, 0.8660254f, 100, 40);
    g.SetColor(240, 100, 100);
    g.DrawRect(0, 0, 20, 12);
    g.SetColor(255, 255, 255);
    g.DrawSurface(pictures.luminance, -20, 10);
    g.SetMatrix(1, 0, 0, 1, 0, 0);
}

void Scissored(gxtkGraphics& g, const Pictures& pictures) {
    g.SetScissor(10, 20, 60, 40);
    g.SetColor(120, 220, 120);
    g.DrawRect(0, 0, Width, Height);
    g.SetColor(255, 255, 255);
    g.DrawSurface(pictures.rgba, 60, 50);
    g.SetScissor(80, 0, 40, 90);
    g.Cls(90, 20, 130);
    g.SetColor(255, 255, 0);
    g.DrawOval(70, 30, 40, 40);
    g.SetScissor(0, 0, Width, Height);
}

// A picture drawn, written and drawn again in one frame, four times its size: the first draw,
// flushed by the rectangle before the write, keeps the pixels it had, wherever the pipeline holds
// its draws back.
void WrittenBetweenDraws(gxtkGraphics& g, const Pictures& pictures) {
    g.SetColor(255, 255, 255);
    g.SetMatrix(4, 0, 0, 4, 0, 0);
    g.DrawSurface(pictures.written, 1, 1);
    g.SetColor(200, 60, 60);
    g.DrawRect(1, 12, 20, 2);
    g.SetColor(255, 255, 255);
    Array<int> stripes(32);
    for (int i = 0; i < 32; ++i) stripes[i] = i / 8 % 2 ? int(0xFF20C040u) : int(0x80FFFFFFu);
    g.WritePixels2(pictures.written, stripes, 2, 0, 4, 8, 0, 4);
    g.DrawSurface(pictures.written, 11, 1);
    g.DrawSurface(pictures.written, 21, 1);
    g.SetMatrix(1, 0, 0, 1, 0, 0);
}

// Twelve pictures in one frame, more than a pipeline may keep at hand at once, the first drawn again
// after the others; then one deleted and another made, whose texture may take the deleted one's
// name: every draw shows its own picture.
void ManyPictures(gxtkGraphics& g, const Pictures& pictures) {
    gxtkSurface* made[6];
    for (int i = 0; i < 6; ++i) made[i] = Picture(4 + 2 * i, 6, 4 - i % 2);
    gxtkSurface* const all[] = {pictures.rgba,
                                pictures.rgb,
                                pictures.luminanceAlpha,
                                pictures.luminance,
                                pictures.glow,
                                pictures.written,
                                made[0],
                                made[1],
                                made[2],
                                made[3],
                                made[4],
                                made[5]};
    for (int i = 0; i < 12; ++i) g.DrawSurface(all[i], float(i % 6 * 21), float(i / 6 * 26));
    g.DrawSurface(pictures.rgba, 0, 56);
    made[0]->Discard();
    gxtkSurface* replacement = Picture(12, 10, 3);
    g.DrawSurface(replacement, 40, 56);
    g.DrawSurface(made[5], 60, 56);
    for (gxtkSurface* surface : made) surface->Discard();
    replacement->Discard();
}

// A rectangle, a picture and two pentagons, drawn again added to themselves, then as many moved
// down: a pipeline that keeps what it sent last draws the repeat from it, and must send the moved
// ones although their count and their polygons' indices are the same.
void DrawnAgain(gxtkGraphics& g, const Pictures& pictures) {
    const auto draw = [&](float y) {
        g.SetColor(90, 40, 120);
        g.DrawRect(6, y, 30, 20);
        g.DrawPoly(Floats({80, y, 96, y + 4, 92, y + 20, 74, y + 22, 70, y + 8}));
        g.DrawPoly(Floats({100, y, 116, y + 4, 112, y + 20, 104, y + 22, 98, y + 8}));
        g.SetColor(255, 255, 255);
        g.DrawSurface(pictures.rgb, 44, y);
    };
    draw(8);
    g.SetBlend(1);
    draw(8);
    g.SetBlend(0);
    draw(56);
}

// A picture drawn the same in frame after frame, as a screen at rest is, and written between two of
// them: the frame after the write shows the new pixels. (The page does not draw again what its
// canvas shows already; the write must make it draw.)
void WrittenBetweenFrames(gxtkGraphics& g, const Pictures& pictures) {
    // Each frame covers what the last drew, as a screen's background does: the frames here reach
    // no screen between them, so a translucent picture would otherwise build up frame on frame.
    const auto drawAndEnd = [&] {
        g.SetColor(40, 44, 48);
        g.DrawRect(8, 8, 32, 32);
        g.SetColor(255, 255, 255);
        g.SetMatrix(4, 0, 0, 4, 0, 0);
        g.DrawSurface(pictures.written, 2, 2);
        g.SetMatrix(1, 0, 0, 1, 0, 0);
        g.EndRender();
    };
    drawAndEnd();
    for (int i = 0; i < 2; ++i) {
        g.BeginRender();
        drawAndEnd();
    }
    Array<int> checks(32);
    for (int i = 0; i < 32; ++i) checks[i] = (i + i / 4) % 2 ? int(0xFF2040C0u) : int(0xFFF0E020u);
    g.WritePixels2(pictures.written, checks, 0, 0, 4, 8, 0, 4);
    g.BeginRender();
    drawAndEnd();
    // The scene is read in a frame of its own, after the last one has ended.
    g.BeginRender();
}

struct Scene {
    const char* name;
    void (*draw)(gxtkGraphics&, const Pictures&);
};

constexpr Scene Scenes[] = {
    {"rectangles", Rectangles},
    {"points-and-lines", PointsAndLines},
    {"ovals-and-polygons", OvalsAndPolygons},
    {"additive", Additive},
    {"picture-formats", PictureFormats},
    {"tint-and-alpha", TintAndAlpha},
    {"parts-of-pictures", PartsOfPictures},
    {"transformed", Transformed},
    {"scissored", Scissored},
    {"written-between-draws", WrittenBetweenDraws},
    {"many-pictures", ManyPictures},
    {"drawn-again", DrawnAgain},
    {"written-between-frames", WrittenBetweenFrames},
};

void PrintScene(const char* name, Array<int>& pixels) {
    std::printf("scene %s %d %d ", name, Width, Height);
    for (int i = 0; i < pixels.Length(); ++i) std::printf("%08x", unsigned(pixels[i]));
    std::printf("\n");
}

// Every scene starts on the same grey, white, opaque, alpha-blended, unclipped and untransformed.
void DrawScene(gxtkGraphics& device, const Scene& scene, const Pictures& pictures) {
    device.BeginRender();
    device.Cls(40, 44, 48);
    device.SetColor(255, 255, 255);
    device.SetAlpha(1);
    device.SetBlend(0);
    device.SetScissor(0, 0, Width, Height);
    device.SetMatrix(1, 0, 0, 1, 0, 0);
    scene.draw(device, pictures);
    Array<int> pixels(Width * Height);
    device.ReadPixels(pixels, 0, 0, Width, Height, 0, Width);
    device.EndRender();
    PrintScene(scene.name, pixels);
}

} // namespace

int main() {
    if (!glfwInit()) return 1;
    auto* host = new VxGlfwGame;
    host->Install();
    host->SetGlfwWindow({.width = Width, .height = Height});
    if (!host->Window()) return 1;
    auto* device = new gxtkGraphics;
    const Pictures pictures = MakePictures(*device);
    for (const Scene& scene : Scenes) DrawScene(*device, scene, pictures);
    return 0;
}
