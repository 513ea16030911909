// The graphics device on a real OpenGL context: what each primitive puts in the back buffer, how
// colours blend, and how many draw calls the batch costs.
#include "devices/graphics/decode_ahead.h"
#include "gl_window.h"
#include "test_images.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

using gltest::DrawCallsOf;
using gltest::kBlack;
using gltest::kHeight;
using gltest::kWhite;
using gltest::kWidth;
using gltest::PixelAt;
using gltest::Rgb;

namespace {

// Blending rounds differently across drivers by one step.
::testing::AssertionResult Near(const Rgb& actual, const Rgb& expected) {
    // Each channel is compared on its own: 127 against an expected 128 passes, while 126 against
    // 128 fails.
    if (std::abs(actual.r - expected.r) <= 1 && std::abs(actual.g - expected.g) <= 1 &&
        std::abs(actual.b - expected.b) <= 1)
        return ::testing::AssertionSuccess();
    // The message prints both colours, which relies on Rgb being printable to a stream.
    return ::testing::AssertionFailure() << "pixel " << actual << ", expected " << expected;
}

// Copies a braced list into the device's Array<float>. An empty list gives an array of length 0,
// which the polygon tests use for a polygon with no vertices.
Array<float> Floats(std::initializer_list<float> values) {
    return Array<float>(values.begin(), int(values.size()));
}

// A single device is shared by every test in the suite, so state one test leaves on it reaches the
// next; SetUp puts back each setting the tests change.
class Device : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The host window, and with it the OpenGL context, is opened before the device is created.
        gltest::OpenHostWindow();
        // Never deleted: the device lives for the whole test program, beyond this suite.
        device = new gxtkGraphics;
    }

    // Every test starts a frame on black with white, opaque, alpha-blended, unclipped, untransformed.
    void SetUp() override {
        // Each test opens its own frame here. Several tests never call EndRender (the first one,
        // the oval cases, the polygon-limit test), so this BeginRender must also work with a frame
        // still open and vertices still queued.
        device->BeginRender();
        device->Cls(0, 0, 0);
        device->SetColor(255, 255, 255);
        device->SetAlpha(1);
        // Mode 0 is alpha blending; the additive-blend test shows that 1 is additive and that
        // every other value is alpha blending too.
        device->SetBlend(0);
        // A scissor the size of the whole window turns scissoring off (see
        // FullWindowScissorSwitchesScissoringOff), so tests begin unclipped.
        device->SetScissor(0, 0, kWidth, kHeight);
        // The arguments are the linear part a, b, c, d followed by the translation; this is the
        // identity.
        device->SetMatrix(1, 0, 0, 1, 0, 0);
    }

    // An RGBA surface filled from 0xAARRGGBB pixels through the device's own upload path.
    static gxtkSurface* SurfaceOf(int w, int h, std::vector<int> argb) {
        // Argument order for WritePixels2, as every call here uses it: surface, pixels, x, y, w,
        // h, offset into the array, pitch in ints. Here the whole surface is written from offset
        // 0, one row per w ints.
        gxtkSurface* surface = device->CreateSurface(w, h);
        Array<int> pixels(argb.data(), int(argb.size()));
        device->WritePixels2(surface, pixels, 0, 0, w, h, 0, w);
        return surface;
    }

    static gxtkGraphics* device;
};

gxtkGraphics* Device::device = nullptr;

TEST_F(Device, OpensAtTheWindowSizeWithAnEmptyBatch) {
    EXPECT_EQ(device->Width(), kWidth);
    EXPECT_EQ(device->Height(), kHeight);
    // batchCount counts queued vertices, not shapes: a rectangle adds 4, and a full batch holds
    // 1024.
    EXPECT_EQ(device->batchCount, 0);
    // BeginRender reports 1 both on the shared context here and after the state mess-up in the
    // next test.
    EXPECT_EQ(device->BeginRender(), 1);
}

// Whatever OpenGL was left with (another device's arrays, other matrices, a small viewport, additive
// blending, a bound texture switched on), a frame draws one unit a pixel from the top-left corner of
// the whole window, alpha-blended and untextured, and starts with an empty batch.
TEST_F(Device, BeginRenderSetsUpTheWholeFrameWhateverStateItFinds) {
    // This one-pixel black texture is bound below, so a frame that forgot to switch texturing off
    // would draw its rectangle black.
    gxtkSurface* black = SurfaceOf(1, 1, {int(0xFF000000u)});
    (new gxtkGraphics)->BeginRender();
    device->SetBlend(1);
    glViewport(0, 0, 10, 10);
    // With both matrices reset to identity, pixel coordinates would no longer map onto the window,
    // and the translation by 50 shifts everything further.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(50, 0, 0);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, black->texture);
    // Without the colour array the queued vertex colours would be ignored, so the red at half
    // alpha below would not show.
    glDisableClientState(GL_COLOR_ARRAY);
    // This rectangle is still queued when BeginRender is called again, and it is drawn under the
    // wrong state.
    device->DrawRect(0, 0, 5, 5);

    EXPECT_EQ(device->BeginRender(), 1);
    // Cls also drops anything still queued (see ClsDropsThePendingBatch).
    device->Cls(255, 255, 255);
    device->SetColor(255, 0, 0);
    device->SetAlpha(0.5f);
    device->DrawRect(100, 200, 10, 10);
    device->EndRender();
    // Red at alpha 0.5 is premultiplied to (127.5, 0, 0, 127.5), and white times (1 - 0.5) adds
    // 127.5 to each channel: about (255, 128, 128). Near absorbs the half step.
    EXPECT_TRUE(Near(PixelAt(100, 200), {255, 128, 128}));
    // The last pixel inside the 10 x 10 box, which shows that the viewport covers the whole window
    // and that the stray translation is gone.
    EXPECT_TRUE(Near(PixelAt(109, 209), {255, 128, 128}));
    // One pixel past the left, right and bottom edges, plus a point near the origin, all keep the
    // cleared white.
    for (auto [x, y] : {std::pair{99, 200}, {110, 200}, {100, 210}, {2, 2}}) EXPECT_EQ(PixelAt(x, y), kWhite);
}

// One blend check: clear to background, set colour and alpha, draw a rectangle, and expect the
// given colour inside it.
struct BlendCase {
    const char* name;
    Rgb background;
    Rgb colour;
    float alpha;
    Rgb expected;
};

// Inherits the Device fixture, so each case starts from SetUp's frame.
class ColourBlend : public Device, public ::testing::WithParamInterface<BlendCase> {};

// Vertex colours are premultiplied, then blended with (ONE, ONE_MINUS_SRC_ALPHA).
TEST_P(ColourBlend, RectangleOverBackground) {
    const BlendCase& c = GetParam();
    // Cls and SetColor take channels as floats on the 0 to 255 scale.
    device->Cls(float(c.background.r), float(c.background.g), float(c.background.b));
    device->SetColor(float(c.colour.r), float(c.colour.g), float(c.colour.b));
    device->SetAlpha(c.alpha);
    device->DrawRect(10, 10, 20, 20);
    device->EndRender();
    // Pixel (15, 15) is inside the rectangle, which covers 10..29 on both axes.
    EXPECT_TRUE(Near(PixelAt(15, 15), c.expected));
    // Pixel (5, 5) is outside the rectangle, so it must keep the cleared background.
    EXPECT_TRUE(Near(PixelAt(5, 5), c.background));
}

// Test names come from each case's name.
auto CaseName = [](const auto& test) { return std::string(test.param.name); };

// HalfOverBlack: 255 and 128 at alpha 0.5 give 127.5 and 64. HalfOverWhite: blue at 0.5 is (0, 0,
// 127.5) plus half of white, about (128, 128, 255). Invisible: alpha 0 premultiplies white to
// nothing and leaves the whole background.
INSTANTIATE_TEST_SUITE_P(
    Cases, ColourBlend,
    ::testing::Values(BlendCase{"Opaque", kBlack, {255, 128, 0}, 1, {255, 128, 0}},
                      BlendCase{"HalfOverBlack", kBlack, {255, 128, 0}, 0.5f, {127, 64, 0}},
                      BlendCase{"HalfOverWhite", kWhite, {0, 0, 255}, 0.5f, {128, 128, 255}},
                      BlendCase{"Invisible", {40, 80, 120}, {255, 255, 255}, 0, {40, 80, 120}}),
    CaseName);

// SetColor and SetAlpha update packedColor at once, before anything is drawn. The red byte sits
// lowest and alpha highest, and 0.5 alpha truncates to 127 rather than rounding to 128.
TEST_F(Device, ColourIsPackedPremultipliedAndTruncated) {
    device->SetColor(255, 100, 3);
    device->SetAlpha(0.5f);
    // Bytes R, G, B, A: 127.5, 50, 1.5 and 127.5 truncated.
    EXPECT_EQ(device->packedColor, 127u | 50u << 8 | 1u << 16 | 127u << 24);
}

TEST_F(Device, AColourChangeLeavesVerticesAlreadyInTheBatch) {
    device->SetColor(255, 0, 0);
    // Both rectangles share one batch, yet the later SetColor does not recolour the earlier one:
    // each vertex keeps the colour it was queued with.
    device->DrawRect(0, 0, 10, 10);
    device->SetColor(0, 0, 255);
    device->DrawRect(10, 0, 10, 10);
    device->EndRender();
    // The extra parentheses keep the braces' comma from splitting the macro arguments.
    EXPECT_EQ(PixelAt(5, 5), (Rgb{255, 0, 0}));
    EXPECT_EQ(PixelAt(15, 5), (Rgb{0, 0, 255}));
}

TEST_F(Device, AdditiveBlendAddsColours) {
    device->SetBlend(1);
    device->SetColor(100, 50, 0);
    // The two rectangles overlap on x 10..19. There the colours add: (100, 50, 0) + (100, 50, 200)
    // = (200, 100, 200). Pixel 25 is covered only by the second rectangle.
    device->DrawRect(0, 0, 20, 10);
    device->SetColor(100, 50, 200);
    device->DrawRect(10, 0, 20, 10);
    // Any other mode is alpha blending again.
    device->SetBlend(7);
    device->SetColor(100, 50, 200);
    device->DrawRect(40, 0, 10, 10);
    // Drawn twice on the same spot: under alpha blending the second opaque copy just covers the
    // first, whereas additive blending would have doubled it to (200, 100, 255).
    device->DrawRect(40, 0, 10, 10);
    device->EndRender();
    EXPECT_EQ(PixelAt(5, 5), (Rgb{100, 50, 0}));
    EXPECT_EQ(PixelAt(15, 5), (Rgb{200, 100, 200}));
    EXPECT_EQ(PixelAt(25, 5), (Rgb{100, 50, 200}));
    EXPECT_EQ(PixelAt(45, 5), (Rgb{100, 50, 200}));
}

TEST_F(Device, ScissorClipsToItsRectangleWithTopLeftOrigin) {
    // A box of 30 x 40 from (10, 20) measured down from the top covers pixels 10..39 and 20..59.
    // OpenGL counts scissor rows from the bottom, so this only holds if the device flips y.
    device->SetScissor(10, 20, 30, 40);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    // A rectangle over the whole window, of which only the scissor box may show.
    device->DrawRect(0, 0, kWidth, kHeight);
    device->EndRender();
    EXPECT_EQ(PixelAt(10, 20), kWhite);
    EXPECT_EQ(PixelAt(39, 59), kWhite);
    // One pixel beyond each edge of the box stays black.
    for (auto [x, y] : {std::pair{9, 20}, {40, 20}, {10, 19}, {10, 60}}) EXPECT_EQ(PixelAt(x, y), kBlack);
}

TEST_F(Device, FullWindowScissorSwitchesScissoringOff) {
    // One pixel narrower than the window still clips; only the exact window size turns scissoring
    // off.
    device->SetScissor(0, 0, kWidth - 1, kHeight);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    device->SetScissor(0, 0, kWidth, kHeight);
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
}

TEST_F(Device, PointsAndLinesLandOnWholePixels) {
    // A point fills exactly its one pixel and none of its four neighbours.
    device->DrawPoint(5, 7);
    // A horizontal line from x 2 to 12 lights 2..11, one pixel thick; the pixels just above and
    // below its middle stay dark.
    device->DrawLine(2, 20, 12, 20);
    // The vertical line from y 2 to 12 behaves the same way, lighting 30,2 through 30,11.
    device->DrawLine(30, 2, 30, 12);
    device->EndRender();
    EXPECT_EQ(PixelAt(5, 7), kWhite);
    for (auto [x, y] : {std::pair{4, 7}, {6, 7}, {5, 6}, {5, 8}}) EXPECT_EQ(PixelAt(x, y), kBlack);
    EXPECT_EQ(PixelAt(2, 20), kWhite);
    EXPECT_EQ(PixelAt(11, 20), kWhite);
    for (auto [x, y] : {std::pair{1, 20}, {6, 19}, {6, 21}}) EXPECT_EQ(PixelAt(x, y), kBlack);
    EXPECT_EQ(PixelAt(30, 2), kWhite);
    EXPECT_EQ(PixelAt(30, 11), kWhite);
    EXPECT_EQ(PixelAt(29, 6), kBlack);
    EXPECT_EQ(PixelAt(31, 6), kBlack);
}

// The half pixel is added after the transform: a point at (20, 30) scaled by 3 is pixel (60, 90).
TEST_F(Device, PointsUnderAMatrixLandOnTheTransformedPixel) {
    device->SetMatrix(3, 0, 0, 3, 0, 0);
    device->DrawPoint(20, 30);
    device->EndRender();
    EXPECT_EQ(PixelAt(60, 90), kWhite);
    // The point stays one pixel wide: the scale moves it but does not grow it.
    EXPECT_EQ(PixelAt(61, 91), kBlack);
}

TEST_F(Device, RectanglesCoverExactlyTheirPixelsUnderTheMatrix) {
    // Covers pixels 10..29 by 10..19.
    device->DrawRect(10, 10, 20, 10);
    device->SetMatrix(2, 0, 0, 2, 100, 50);
    // Under scale 2 and offset (100, 50), the box 10 x 5 at the origin becomes pixels 100..119 by
    // 50..59.
    device->DrawRect(0, 0, 10, 5);
    device->EndRender();
    EXPECT_EQ(PixelAt(10, 10), kWhite);
    EXPECT_EQ(PixelAt(29, 19), kWhite);
    for (auto [x, y] : {std::pair{9, 10}, {30, 10}, {10, 9}, {10, 20}}) EXPECT_EQ(PixelAt(x, y), kBlack);
    EXPECT_EQ(PixelAt(100, 50), kWhite);
    EXPECT_EQ(PixelAt(119, 59), kWhite);
    // One pixel to the right of the scaled rectangle and one pixel below it.
    EXPECT_EQ(PixelAt(120, 55), kBlack);
    EXPECT_EQ(PixelAt(110, 60), kBlack);
}

// The box to draw the oval in, the matrix's linear part, and the vertex count the oval is expected
// to get.
struct OvalCase {
    const char* name;
    float w, h;
    float a, b, c, d; // the matrix's linear part
    int segments;
};

class OvalSegments : public Device, public ::testing::WithParamInterface<OvalCase> {};

TEST_P(OvalSegments, FollowTheSizeOnScreen) {
    const OvalCase& c = GetParam();
    device->SetMatrix(c.a, c.b, c.c, c.d, 0, 0);
    device->DrawOval(0, 0, c.w, c.h);
    // An oval is queued as one primitive of that many vertices, so both batchType and batchCount
    // equal the count.
    EXPECT_EQ(device->batchType, c.segments);
    EXPECT_EQ(device->batchCount, c.segments);
}

// The cases fit this rule: add the lengths of the two radius vectors after the matrix, round down
// to a multiple of four, and cap at 1024 (the batch size). Small's sum of 10 still gets 12, and a
// negative width counts like its size. 1e30 is capped rather than overflowing an int.
INSTANTIATE_TEST_SUITE_P(
    Cases, OvalSegments,
    ::testing::Values(
        OvalCase{"Small", 10, 10, 1, 0, 0, 1, 12}, OvalCase{"RoundedDown", 30, 30, 1, 0, 0, 1, 28},
        OvalCase{"Huge", 3000, 3000, 1, 0, 0, 1, 1024}, OvalCase{"Scaled", 10, 10, 2, 0, 0, 2, 20},
        OvalCase{"NegativeWidth", -30, 30, 1, 0, 0, 1, 28}, OvalCase{"BeyondInt", 1e30f, 1, 1, 0, 0, 1, 1024},
        // The radii 10 and 20 become the vectors (0, -10) and (20, 0): 30, so 28.
        OvalCase{"QuarterTurn", 20, 40, 0, -1, 1, 0, 28},
        // The radius 20 becomes (20, 20), about 28.3 long: 10 + 28.3, so 36.
        OvalCase{"Sheared", 20, 40, 1, 0, 1, 1, 36}),
    CaseName);

TEST_F(Device, OvalFillsItsBoxStartingAtTheRightmostPoint) {
    // The box spans x 100..140 and y 100..120, so the centre is (120, 110) with radii 20 and 10;
    // the rightmost point is (140, 110).
    device->DrawOval(100, 100, 40, 20);
    EXPECT_FLOAT_EQ(device->vertices[0].x, 140);
    EXPECT_FLOAT_EQ(device->vertices[0].y, 110);
    // A quarter of the way round is the top: the outline runs upward first.
    EXPECT_NEAR(device->vertices[device->batchCount / 4].y, 100, 1e-4);
    device->EndRender();
    // The centre, points close to the left and right ends of the horizontal axis, and points close
    // to the top and bottom of the vertical axis all lie inside.
    for (auto [x, y] : {std::pair{120, 110}, {102, 110}, {137, 110}, {120, 101}, {120, 118}})
        EXPECT_EQ(PixelAt(x, y), kWhite) << x << "," << y;
    // Corners of the box fall outside the curve, and x 99 lies left of the box.
    for (auto [x, y] : {std::pair{101, 101}, {138, 101}, {101, 118}, {99, 110}})
        EXPECT_EQ(PixelAt(x, y), kBlack);
}

TEST_F(Device, PolygonsAreFansOneDrawEach) {
    // Five vertices at x..x+25, y 0..25; the pentagon for x 90 contains (100, 10).
    auto pentagon = [](float x) { return Floats({x, 0, x + 20, 0, x + 25, 15, x + 10, 25, x - 5, 15}); };
    long draws = DrawCallsOf([&] {
        for (int i = 0; i < 3; ++i) device->DrawPoly(pentagon(10 + 40.0f * float(i)));
        device->EndRender();
    });
    // Each pentagon costs a draw of its own, even though all three are queued between the same two
    // states.
    EXPECT_EQ(draws, 3);
    EXPECT_EQ(PixelAt(20, 10), kWhite);
    EXPECT_EQ(PixelAt(100, 10), kWhite);
    // Three-vertex polygons are triangles: any number of them is one draw.
    draws = DrawCallsOf([&] {
        device->DrawPoly(Floats({0, 100, 40, 100, 0, 140}));
        device->DrawPoly(Floats({50, 100, 90, 100, 50, 140}));
        device->EndRender();
    });
    EXPECT_EQ(draws, 1);
    EXPECT_EQ(PixelAt(5, 105), kWhite);
    EXPECT_EQ(PixelAt(55, 105), kWhite);
    // (35, 135) lies beyond the first triangle's long edge (x + y = 140) and left of the second
    // one.
    EXPECT_EQ(PixelAt(35, 135), kBlack);
}

// A polygon of four vertices is a quad: it joins a batch of rectangles, and its two triangles share
// the diagonal from its first to its third vertex, which shows on a concave one.
TEST_F(Device, FourVertexPolygonsAreQuadsSplitOnTheFirstDiagonal) {
    long draws = DrawCallsOf([&] {
        device->DrawRect(0, 100, 10, 10);
        // Vertex 3 at (130, 110) lies inside the triangle of vertices 0, 1 and 2, so the outline
        // is concave; how the quad is split decides which pixels are filled.
        device->DrawPoly(Floats({100, 100, 140, 100, 140, 140, 130, 110}));
        device->EndRender();
    });
    // The rectangle and the polygon go out in one draw, because both are four-vertex primitives.
    EXPECT_EQ(draws, 1);
    EXPECT_EQ(PixelAt(5, 105), kWhite);
    // Inside the triangle of vertices 0, 1 and 2, outside those of the other diagonal.
    EXPECT_EQ(PixelAt(120, 115), kWhite);
}

TEST_F(Device, PolygonsWithNoVerticesOrMoreThanABatchAreNotDrawn) {
    // An empty array and a single float (less than one x, y pair) both give no vertices.
    device->DrawPoly(Floats({}));
    device->DrawPoly(Floats({5}));
    // 1025 vertices are one more than a batch holds, so the whole polygon is refused rather than
    // cut short.
    device->DrawPoly(Array<float>(2 * 1025));
    EXPECT_EQ(device->batchCount, 0);
    // Exactly 1024 vertices fit and fill the batch.
    device->DrawPoly(Array<float>(2 * 1024));
    EXPECT_EQ(device->batchCount, 1024);
}

TEST_F(Device, ThreeHundredRectanglesAreTwoDraws) {
    long draws = DrawCallsOf([&] {
        // Columns of 10 pixels, 30 to a row, 9 pixels wide so a gap is left. 300 rectangles are
        // 1200 vertices: the first 256 fill the batch of 1024 and are drawn, and 44 stay queued.
        for (int i = 0; i < 300; ++i) device->DrawRect(float(i % 30) * 10, float(i / 30) * 10, 9, 9);
        // The batch was emptied when it filled, so only the last 44 rectangles are waiting.
        EXPECT_EQ(device->batchCount, 44 * 4);
        device->EndRender();
    });
    EXPECT_EQ(draws, 2);
    EXPECT_EQ(PixelAt(4, 4), kWhite);
    // Inside the last rectangle, number 299, at (290, 90).
    EXPECT_EQ(PixelAt(294, 94), kWhite);
    // The one-pixel gap between the first two columns.
    EXPECT_EQ(PixelAt(9, 4), kBlack);
}

TEST_F(Device, ALineThenARectangleAreTwoDraws) {
    long draws = DrawCallsOf([&] {
        device->DrawLine(0, 0, 10, 0);
        device->DrawRect(0, 10, 10, 10);
        device->EndRender();
    });
    // A line and a rectangle are different primitive types, so each goes out in its own draw.
    EXPECT_EQ(draws, 2);
}

TEST_F(Device, ClsDropsThePendingBatch) {
    long draws = DrawCallsOf([&] {
        device->DrawRect(0, 0, 50, 50);
        device->Cls(0, 0, 255);
        device->EndRender();
    });
    // The queued rectangle never reaches OpenGL, and the clear itself is not counted as a draw.
    EXPECT_EQ(draws, 0);
    EXPECT_EQ(PixelAt(10, 10), (Rgb{0, 0, 255}));
}

// The batch splits on a change of primitive type, texture, blend or scissor, and when it is full;
// colour, alpha and matrix changes never split it.
TEST_F(Device, DrawsPerFrameFollowTheBatchRule) {
    gxtkSurface* first = SurfaceOf(2, 2, std::vector<int>(4, int(0xFFFF0000u)));
    gxtkSurface* second = SurfaceOf(2, 2, std::vector<int>(4, int(0xFF00FF00u)));
    long draws = DrawCallsOf([&] {
        for (int i = 0; i < 600; ++i) { // 2400 vertices: two full batches and 352 left over
            // Colour, alpha and matrix change on every image, yet only a full batch or a later
            // state change ends a batch. The two full batches and the 352 leftover vertices make
            // the 3.
            device->SetColor(float(i % 256), 0, 0);
            device->SetAlpha(float(i % 10) / 10);
            device->SetMatrix(1, 0, 0, 1, float(i), 0);
            device->DrawSurface(first, 0, 0);
        }
        // Each of these ends the batch before it: 6 more draws, the last at EndRender.
        device->DrawSurface(second, 0, 0); // other texture
        device->DrawRect(0, 0, 1, 1);      // no texture
        // This rectangle joins the one before it, since neither the type nor the state has
        // changed.
        device->DrawRect(0, 0, 1, 1);
        device->SetBlend(1);
        device->DrawRect(0, 0, 1, 1);
        device->SetScissor(0, 0, 10, 10);
        device->DrawRect(0, 0, 1, 1);
        device->DrawLine(0, 0, 1, 1); // other type
        // Points differ from lines, so this ends the line batch. The second point joins it, and
        // the batch of points is drawn at EndRender.
        device->DrawPoint(0, 0);      // other type
        device->DrawPoint(1, 1);
        device->EndRender();
    });
    EXPECT_EQ(draws, 3 + 6);
}

// One draw sequence with the number of draws it must cost.
struct StateCase {
    const char* name;
    // Draws between the fixture's frame set-up and EndRender, on two 2 x 2 surfaces.
    void (*draw)(gxtkGraphics* device, gxtkSurface* a, gxtkSurface* b);
    long draws;
};

class StateChanges : public Device, public ::testing::WithParamInterface<StateCase> {};

// Asking for the state the device already has costs nothing: only a real change splits the batch.
TEST_P(StateChanges, CostDrawsOnlyWhenTheyChangeSomething) {
    // Both surfaces are made fresh for each case, so a texture upload is never counted inside
    // DrawCallsOf.
    const StateCase& c = GetParam();
    gxtkSurface* a = SurfaceOf(2, 2, std::vector<int>(4, int(0xFFFF0000u)));
    gxtkSurface* b = SurfaceOf(2, 2, std::vector<int>(4, int(0xFF00FF00u)));
    EXPECT_EQ(DrawCallsOf([&] {
                  c.draw(device, a, b);
                  device->EndRender();
              }),
              c.draws);
}

INSTANTIATE_TEST_SUITE_P(Cases, StateChanges,
                         ::testing::Values(StateCase{"SameBlendAgain",
                                                     [](gxtkGraphics* d, gxtkSurface*, gxtkSurface*) {
                                                         d->DrawRect(0, 0, 1, 1);
                                                         // SetUp already chose mode 0, so this asks for
                                                         // nothing new.
                                                         d->SetBlend(0);
                                                         d->DrawRect(0, 0, 1, 1);
                                                     },
                                                     1},
                                           StateCase{"AnyNonAdditiveModeIsTheSameBlend",
                                                     [](gxtkGraphics* d, gxtkSurface*, gxtkSurface*) {
                                                         d->DrawRect(0, 0, 1, 1);
                                                         // Mode 7 means alpha blending just as 0 does, so
                                                         // nothing changes.
                                                         d->SetBlend(7);
                                                         d->DrawRect(0, 0, 1, 1);
                                                     },
                                                     1},
                                           StateCase{"AdditiveTwiceSplitsOnce",
                                                     [](gxtkGraphics* d, gxtkSurface*, gxtkSurface*) {
                                                         d->DrawRect(0, 0, 1, 1);
                                                         d->SetBlend(1);
                                                         // The second request repeats the state set by the
                                                         // first, so only one split occurs.
                                                         d->SetBlend(1);
                                                         d->DrawRect(0, 0, 1, 1);
                                                     },
                                                     2},
                                           StateCase{"BlendThereAndBack",
                                                     [](gxtkGraphics* d, gxtkSurface*, gxtkSurface*) {
                                                         d->DrawRect(0, 0, 1, 1);
                                                         d->SetBlend(1);
                                                         d->DrawRect(0, 0, 1, 1);
                                                         // Going back to mode 0 is a real change again,
                                                         // making three batches.
                                                         d->SetBlend(0);
                                                         d->DrawRect(0, 0, 1, 1);
                                                     },
                                                     3},
                                           StateCase{"SameScissorAgain",
                                                     [](gxtkGraphics* d, gxtkSurface*, gxtkSurface*) {
                                                         d->DrawRect(0, 0, 1, 1);
                                                         // This repeats SetUp's full-window scissor, which
                                                         // turns nothing on.
                                                         d->SetScissor(0, 0, kWidth, kHeight);
                                                         d->DrawRect(0, 0, 1, 1);
                                                         // A state request after the last draw adds no draw
                                                         // of its own.
                                                         d->SetScissor(0, 0, kWidth, kHeight);
                                                     },
                                                     1},
                                           StateCase{"NewScissorThenTheSameOne",
                                                     [](gxtkGraphics* d, gxtkSurface*, gxtkSurface*) {
                                                         d->DrawRect(0, 0, 1, 1);
                                                         d->SetScissor(5, 5, 10, 10);
                                                         d->DrawRect(0, 0, 1, 1);
                                                         // The same box again splits nothing.
                                                         d->SetScissor(5, 5, 10, 10);
                                                         d->DrawRect(0, 0, 1, 1);
                                                     },
                                                     2},
                                           StateCase{"OneSurfaceAnyColourAlphaOrMatrix",
                                                     [](gxtkGraphics* d, gxtkSurface* a, gxtkSurface*) {
                                                         for (int i = 0; i < 100; ++i) {
                                                             d->SetAlpha(float(i) / 100);
                                                             d->SetColor(float(i), 0, 0);
                                                             d->SetMatrix(1, 0, 0, 1, float(i), 0);
                                                             d->SetBlend(0);
                                                             // 100 one-pixel images make 400 vertices, well under
                                                             // one batch; SetBlend(0) repeats the current mode
                                                             // every time.
                                                             d->DrawSurface2(a, 0, 0, 0, 0, 1, 1);
                                                         }
                                                     },
                                                     1},
                                           StateCase{"TwoSurfacesInTurn",
                                                     [](gxtkGraphics* d, gxtkSurface* a, gxtkSurface* b) {
                                                         d->DrawSurface(a, 0, 0);
                                                         d->DrawSurface(b, 0, 0);
                                                         // Coming back to a still costs a draw: only the
                                                         // texture of the batch just before counts, not one
                                                         // seen earlier.
                                                         d->DrawSurface(a, 0, 0);
                                                     },
                                                     3},
                                           StateCase{"SurfaceRectangleSurface",
                                                     [](gxtkGraphics* d, gxtkSurface* a, gxtkSurface*) {
                                                         d->DrawSurface(a, 0, 0);
                                                         d->DrawRect(0, 0, 1, 1);
                                                         // The same surface on both sides of an untextured
                                                         // rectangle still makes three batches.
                                                         d->DrawSurface(a, 0, 0);
                                                     },
                                                     3},
                                           StateCase{"FullBatchOfOneSurface",
                                                     [](gxtkGraphics* d, gxtkSurface* a, gxtkSurface*) {
                                                         // 257 images are 1028 vertices; the batch fills at
                                                         // 256 images (1024 vertices), and the last image
                                                         // goes out at EndRender.
                                                         for (int i = 0; i < 257; ++i)
                                                             d->DrawSurface(a, 0, 0);
                                                     },
                                                     2},
                                           StateCase{"PointsThenLines",
                                                     [](gxtkGraphics* d, gxtkSurface*, gxtkSurface*) {
                                                         d->DrawPoint(0, 0);
                                                         // Points and lines are two primitive types, hence
                                                         // two draws.
                                                         d->DrawLine(0, 0, 1, 1);
                                                     },
                                                     2}),
                         CaseName);

// Texturing and the bound texture carry over between batches: whatever came between them, every
// batch still draws with its own texture, and untextured shapes stay untextured.
TEST_F(Device, BatchesKeepTheirOwnTextureAcrossOtherBatchesAndUploads) {
    gxtkSurface* red = SurfaceOf(2, 2, std::vector<int>(4, int(0xFFFF0000u)));
    gxtkSurface* green = SurfaceOf(2, 2, std::vector<int>(4, int(0xFF00FF00u)));
    device->DrawSurface(red, 0, 0);
    device->DrawRect(10, 0, 2, 2);
    device->DrawSurface(red, 20, 0);
    // Flush sends the queued batch in the middle of the frame, so the upload below happens between
    // batches.
    device->Flush();
    // An upload into another surface binds that surface's texture.
    device->WritePixels2(green, Array<int>(std::vector<int>(4, int(0xFF0000FFu)).data(), 4), 0, 0, 2, 2, 0,
                         2);
    // The upload left green's texture bound, so this red image only shows red if the device binds
    // red's texture again.
    device->DrawSurface(red, 30, 0);
    device->DrawSurface(green, 40, 0);
    device->EndRender();
    EXPECT_EQ(PixelAt(0, 0), (Rgb{255, 0, 0}));
    // The rectangle queued between two textured batches stays the plain white of SetColor.
    EXPECT_EQ(PixelAt(10, 0), kWhite);
    EXPECT_EQ(PixelAt(20, 0), (Rgb{255, 0, 0}));
    EXPECT_EQ(PixelAt(30, 0), (Rgb{255, 0, 0}));
    // Green's surface now holds the blue pixels that were written into it.
    EXPECT_EQ(PixelAt(40, 0), (Rgb{0, 0, 255}));
    // After EndRender, texturing is left switched off.
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

TEST_F(Device, ImagesOfOneSurfaceJoinOneBatchAndARectangleAfterThemFlushes) {
    // -1 is 0xFFFFFFFF, opaque white.
    gxtkSurface* surface = SurfaceOf(2, 2, std::vector<int>(4, -1));
    EXPECT_EQ(DrawCallsOf([&] {
                  device->DrawSurface(surface, 0, 0);
                  // A one-pixel part of the same surface joins the whole image in one batch.
                  device->DrawSurface2(surface, 10, 0, 0, 0, 1, 1);
                  device->EndRender();
              }),
              1);
    EXPECT_EQ(DrawCallsOf([&] {
                  device->DrawSurface(surface, 0, 0);
                  device->DrawRect(10, 0, 2, 2);
                  device->EndRender();
              }),
              2);
}

TEST_F(Device, SubDataIsStoredPremultipliedInRgbaOrder) {
    // 0x80FF0000 is red at alpha 128: premultiplied, that is 255 * 128 / 255 = 128 red and 128
    // alpha. The opaque second pixel keeps its bytes as they are.
    gxtkSurface* surface = SurfaceOf(2, 1, {int(0x80FF0000u), int(0xFF102030u)});
    // data holds the surface's pixels as bytes in R, G, B, A order.
    const unsigned char* p = surface->data;
    EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{128, 0, 0, 128}));
    EXPECT_EQ((std::vector<int>{p[4], p[5], p[6], p[7]}), (std::vector<int>{0x10, 0x20, 0x30, 255}));
}

TEST_F(Device, SurfacesDrawTheirPixelsWholeAndInPart) {
    // Row 0: red, green, blue, white. Row 1: black, mid grey, red at half alpha, fully
    // transparent.
    gxtkSurface* surface = SurfaceOf(4, 2,
                                     {int(0xFFFF0000u), int(0xFF00FF00u), int(0xFF0000FFu), int(0xFFFFFFFFu),
                                      int(0xFF000000u), int(0xFF808080u), int(0x80FF0000u), 0});
    device->DrawSurface(surface, 50, 60);
    // The source rectangle is given as x, y, width, height: the 2 x 2 part starting at column 2,
    // which is blue and white on top.
    device->DrawSurface2(surface, 70, 60, 2, 0, 2, 2);
    device->EndRender();
    EXPECT_EQ(PixelAt(50, 60), (Rgb{255, 0, 0}));
    EXPECT_EQ(PixelAt(51, 60), (Rgb{0, 255, 0}));
    EXPECT_EQ(PixelAt(52, 60), (Rgb{0, 0, 255}));
    EXPECT_EQ(PixelAt(53, 60), kWhite);
    EXPECT_EQ(PixelAt(51, 61), (Rgb{128, 128, 128}));
    // Half-alpha red is stored as (128, 0, 0, 128), so over black it adds 128 red.
    EXPECT_EQ(PixelAt(52, 61), (Rgb{128, 0, 0}));
    // Column 54 lies just past the surface's 4 pixels.
    EXPECT_EQ(PixelAt(54, 60), kBlack);
    EXPECT_EQ(PixelAt(70, 60), (Rgb{0, 0, 255}));
    EXPECT_EQ(PixelAt(71, 60), kWhite);
    // Column 72 lies past the 2-pixel-wide part.
    EXPECT_EQ(PixelAt(72, 60), kBlack);
}

TEST_F(Device, PartialAndWholeRowsReachALiveTexture) {
    // The texture already exists, filled dark blue, before either write reaches it.
    gxtkSurface* surface = SurfaceOf(4, 5, std::vector<int>(20, int(0xFF000080u)));
    Array<int> red(std::vector<int>(4, int(0xFFFF0000u)).data(), 4);
    // A 2 x 2 block at (1, 1), narrower than the surface's rows.
    device->WritePixels2(surface, red, 1, 1, 2, 2, 0, 2);
    Array<int> green(std::vector<int>(4, int(0xFF00FF00u)).data(), 4);
    // A single row as wide as the surface.
    device->WritePixels2(surface, green, 0, 4, 4, 1, 0, 4);
    device->DrawSurface(surface, 0, 0);
    device->EndRender();
    EXPECT_EQ(PixelAt(0, 0), (Rgb{0, 0, 128}));
    EXPECT_EQ(PixelAt(1, 1), (Rgb{255, 0, 0}));
    EXPECT_EQ(PixelAt(2, 2), (Rgb{255, 0, 0}));
    // (3, 2) and (1, 3) lie just outside the red block and keep their blue.
    EXPECT_EQ(PixelAt(3, 2), (Rgb{0, 0, 128}));
    EXPECT_EQ(PixelAt(1, 3), (Rgb{0, 0, 128}));
    EXPECT_EQ(PixelAt(0, 4), (Rgb{0, 255, 0}));
    EXPECT_EQ(PixelAt(3, 4), (Rgb{0, 255, 0}));
}

TEST_F(Device, PixelWritesLeaveSurfacesThatAreNotRgbaAlone) {
    gltest::TempImages images;
    // Write returns the path of an image file of the given size and channel count; three channels
    // give a surface without alpha.
    gxtkSurface* rgb = device->LoadSurface(String(images.Write("rgb", 1, 1, 3, {10, 20, 30}).c_str()));
    ASSERT_NE(rgb, nullptr);
    // The write of opaque white is ignored for this surface, which keeps its file colour.
    device->WritePixels2(rgb, Array<int>(std::vector<int>{-1}.data(), 1), 0, 0, 1, 1, 0, 1);
    device->DrawSurface(rgb, 0, 0);
    device->EndRender();
    EXPECT_EQ(PixelAt(0, 0), (Rgb{10, 20, 30}));
}

TEST_F(Device, RectanglesOutsideTheSurfaceOrTheArrayAreRefused) {
    // A 2 x 2 surface of opaque blue, so bytes 0, 1, 2, 3 of each pixel are 0, 0, 255, 255.
    gxtkSurface* surface = SurfaceOf(2, 2, std::vector<int>(4, int(0xFF0000FFu)));
    Array<int> pixels(4);
    // At (1, 1), a 2 x 2 block would need columns and rows 1..2 of a surface that has only 0..1.
    device->WritePixels2(surface, pixels, 1, 1, 2, 2, 0, 2); // reaches past the surface
    // With offset 1 and pitch 2, the last pixel read is at index 1 + 2 + 1 = 4, past an array of
    // 4.
    device->WritePixels2(surface, pixels, 0, 0, 2, 2, 1, 2); // reaches past the array
    // With pitch 3, the last pixel written is at index 3 + 1 = 4, past the array.
    device->ReadPixels(pixels, 0, 0, 2, 2, 0, 3);            // would write past the array
    // The first pixel's red byte and blue byte, and the last pixel's blue byte, are still opaque
    // blue.
    EXPECT_EQ(surface->data[0], 0);
    EXPECT_EQ(surface->data[2], 255);
    EXPECT_EQ(surface->data[3 * 4 + 2], 255);
    // This element stays 0, so the refused read wrote nothing.
    EXPECT_EQ(pixels[3], 0);
}

TEST_F(Device, TexturedPolygonsMapPixelOffsetsFromTheSource) {
    gxtkSurface* surface = SurfaceOf(4, 1, {int(0xFFFF0000u), int(0xFF00FF00u), int(0xFF0000FFu), -1});
    // One quad-shaped polygon showing pixels 2..3 of the surface, stretched over 20 x 10.
    device->DrawPoly2(Floats({200, 10, 0, 0, 220, 10, 2, 0, 220, 20, 2, 1, 200, 20, 0, 1}), surface, 2, 0);
    device->EndRender();
    // The left half shows source pixel 2, which is blue.
    EXPECT_EQ(PixelAt(204, 15), (Rgb{0, 0, 255}));
    // The right half shows pixel 3, which is -1, opaque white.
    EXPECT_EQ(PixelAt(215, 15), kWhite);
}

TEST_F(Device, ReadPixelsGivesTopDownRowsOfArgbAtOffsetAndPitch) {
    device->SetColor(255, 0, 0);
    // Still queued when ReadPixels runs, yet the read below finds its red.
    device->DrawRect(0, 0, 4, 2);
    Array<int> pixels(16);
    pixels[0] = 7;
    // The arguments are x, y, width, height, offset and pitch. The 4 x 3 region lands at index 1
    // with rows 5 apart: row 0 at 1..4, row 1 at 6..9, and row 2 (below the rectangle, so black)
    // at 11..14.
    device->ReadPixels(pixels, 0, 0, 4, 3, 1, 5);
    for (int i : {1, 2, 3, 4, 6, 7, 8, 9}) EXPECT_EQ(unsigned(pixels[i]), 0xFFFF0000u) << i;
    for (int i : {11, 12, 13, 14}) EXPECT_EQ(unsigned(pixels[i]), 0xFF000000u) << i;
    EXPECT_EQ(pixels[0], 7);
    // The index left between rows by the pitch is never written.
    EXPECT_EQ(pixels[5], 0);
}

TEST_F(Device, LoadedImagesArePremultipliedByDepth) {
    gltest::TempImages images;
    auto load = [&](const char* name, int w, int h, int depth, std::vector<unsigned char> bytes) {
        return device->LoadSurface(String(images.Write(name, w, h, depth, bytes).c_str()));
    };
    // The first pixel is red at alpha 128; the second is opaque green.
    gxtkSurface* rgba = load("rgba", 2, 1, 4, {255, 0, 0, 128, 0, 255, 0, 255});
    // A grey of 200 at alpha 100.
    gxtkSurface* greyAlpha = load("ga", 1, 1, 2, {200, 100});
    gxtkSurface* rgb = load("rgb", 1, 1, 3, {10, 20, 30});
    gxtkSurface* grey = load("grey", 1, 1, 1, {90});
    ASSERT_TRUE(rgba && greyAlpha && rgb && grey);
    EXPECT_EQ(rgba->format, GLenum(GL_RGBA));
    EXPECT_EQ(greyAlpha->format, GLenum(GL_LUMINANCE_ALPHA));
    EXPECT_EQ(rgb->format, GLenum(GL_RGB));
    EXPECT_EQ(grey->format, GLenum(GL_LUMINANCE));
    // texSeq records the context generation the texture was made in; after a load it matches the
    // current one.
    EXPECT_EQ(rgba->texSeq, glfwGraphicsSeq);

    // Over white, premultiplied pixels blend to c + 255 - a; straight ones would saturate.
    device->Cls(255, 255, 255);
    device->DrawSurface(rgba, 0, 0);
    device->DrawSurface(rgb, 2, 0);
    device->DrawSurface(greyAlpha, 3, 0);
    device->DrawSurface(grey, 4, 0);
    device->EndRender();
    // Premultiplied red at 128 is (128, 0, 0), plus white times 127/255, which gives (255, 127,
    // 127).
    EXPECT_TRUE(Near(PixelAt(0, 0), {255, 127, 127}));
    EXPECT_EQ(PixelAt(1, 0), (Rgb{0, 255, 0}));
    EXPECT_EQ(PixelAt(2, 0), (Rgb{10, 20, 30}));
    const int lit = 200 * 100 / 255 + 255 - 100;
    EXPECT_TRUE(Near(PixelAt(3, 0), {lit, lit, lit}));
    EXPECT_EQ(PixelAt(4, 0), (Rgb{90, 90, 90}));
}

// A loaded 2 x 1 picture, red then blue.
gxtkSurface* LoadRedBlue(gxtkGraphics* device, const gltest::TempImages& images) {
    return device->LoadSurface(
        String(images.Write("pair", 2, 1, 4, {255, 0, 0, 255, 0, 0, 255, 255}).c_str()));
}

// Draws the surface at (30, 40) in a new window, with its new context.
void DrawInANewWindow(gxtkGraphics* device, gxtkSurface* surface) {
    // The new window brings a new context and a new glfwGraphicsSeq, so textures made in the old
    // one are no longer valid there.
    gltest::ReopenHostWindow();
    device->BeginRender();
    device->Cls(0, 0, 0);
    device->DrawSurface(surface, 30, 40);
    device->EndRender();
}

// A draw waiting in the batch when its picture is written shows the pixels it was drawn with.
TEST_F(Device, ADrawBeforeAWriteKeepsThePixelsItWasDrawnWith) {
    gxtkSurface* surface = SurfaceOf(2, 2, std::vector<int>(4, int(0xFF0000FFu)));
    // Still queued when the write comes: it must not take on the new red pixels.
    device->DrawSurface(surface, 10, 10);
    device->WritePixels2(surface, Array<int>(std::vector<int>(4, int(0xFFFF0000u)).data(), 4), 0, 0, 2, 2, 0,
                         2);
    device->DrawSurface(surface, 20, 10);
    device->EndRender();
    // The queued draw keeps the surface's first pixels, which are blue.
    EXPECT_EQ(PixelAt(10, 10), (Rgb{0, 0, 255}));
    // The draw made after the write shows the new red.
    EXPECT_EQ(PixelAt(20, 10), (Rgb{255, 0, 0}));
}

// Written pixels are no longer the file's: the surface keeps them, with the file's others.
TEST_F(Device, PixelsWrittenIntoALoadedSurfaceOutliveANewWindow) {
    gltest::TempImages images;
    gxtkSurface* surface = LoadRedBlue(device, images);
    ASSERT_NE(surface, nullptr);
    // Only the second pixel is overwritten; it was blue in the file.
    device->WritePixels2(surface, Array<int>(std::vector<int>{int(0xFF00FF00u)}.data(), 1), 1, 0, 1, 1, 0, 1);
    DrawInANewWindow(device, surface);
    // The first pixel of the file survives, so the surface rebuilds its texture from its kept
    // pixels rather than from the file alone.
    EXPECT_EQ(PixelAt(30, 40), (Rgb{255, 0, 0}));
    EXPECT_EQ(PixelAt(31, 40), (Rgb{0, 255, 0}));
}

// A picture white throughout keeps one byte a pixel: it draws, tinted, exactly as its RGBA pixels
// would, and a write into it widens it back to RGBA without losing the file's pixels.
TEST_F(Device, WhitePicturesDrawFromIntensityTexturesAsTheirRgbaAndWidenForAWrite) {
    gltest::TempImages images;
    gxtkSurface* glow = device->LoadSurface(
        String(images.Write("glow", 2, 1, 4, {255, 255, 255, 255, 255, 255, 255, 100}).c_str()));
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(glow->format, GLenum(GL_INTENSITY));
    unsigned char texels[2] = {};
    glBindTexture(GL_TEXTURE_2D, glow->texture);
    // Reading the red channel of an intensity texture gives its one value per texel.
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_UNSIGNED_BYTE, texels);
    // This test bound a texture itself, so the device's own idea of which texture is bound is
    // reset before it draws again.
    gxtkSurface::ForgetBinding();
    EXPECT_EQ(texels[0], 255);
    EXPECT_EQ(texels[1], 100) << "one byte a texel: the alpha";

    device->Cls(255, 255, 255);
    device->SetColor(255, 0, 0);
    device->DrawSurface(glow, 0, 0);
    device->EndRender();
    // Tinted red at full alpha, the white texel draws red.
    EXPECT_EQ(PixelAt(0, 0), (Rgb{255, 0, 0}));
    // At alpha 100, red becomes (100, 0, 0) premultiplied, and white times 155/255 adds 155: (255,
    // 155, 155).
    EXPECT_TRUE(Near(PixelAt(1, 0), {255, 155, 155}));

    device->WritePixels2(glow, Array<int>(std::vector<int>{int(0xFF00FF00u)}.data(), 1), 1, 0, 1, 1, 0, 1);
    // A write widens the surface to RGBA.
    EXPECT_EQ(glow->format, GLenum(GL_RGBA));
    // The EndRender above ended the frame, so a new one is opened before drawing.
    device->BeginRender();
    device->Cls(0, 0, 0);
    device->SetColor(255, 255, 255);
    device->DrawSurface(glow, 0, 0);
    device->EndRender();
    // The first pixel still has the file's white after the widening.
    EXPECT_EQ(PixelAt(0, 0), kWhite);
    EXPECT_EQ(PixelAt(1, 0), (Rgb{0, 255, 0}));
}

// A loader pays for a texture's storage a frame before the load: a picture the workers have decoded
// is prepared with its texture, and its load takes that surface and fills it, even with the file
// gone by then. A picture not decoded ahead is left to its own load, and a new list of pictures to
// decode drops what was prepared for the old one.
TEST_F(Device, ALoadTakesTheSurfacePreparedForItAndFillsItsTexture) {
    gltest::TempImages images;
    const std::vector<unsigned char> red = {255, 0, 0, 255, 255, 0, 0, 255};
    const std::string files[] = {images.Write("decoded", 2, 1, 4, red), images.Write("dropped", 2, 1, 4, red),
                                 images.Write("unlisted", 2, 1, 4, red)};
    // Three copies of one red picture: the first is decoded and prepared, the second decoded only,
    // and the third prepared without being decoded.
    const String decoded(files[0].c_str()), dropped(files[1].c_str()), unlisted(files[2].c_str());
    auto prepare = [&](std::vector<String> paths) {
        device->PrepareSurfaces(Array<String>(paths.data(), int(paths.size())));
    };
    // The workers decode these two files ahead of time.
    device->DecodeAhead(Array<String>(std::vector<String>{decoded, dropped}.data(), 2));
    // Finish waits until the workers are done, so the preparation below sees both pictures
    // decoded.
    vxPicturesAhead().Finish();
    prepare({decoded, unlisted});
    // The files are deleted, so any load from here on can only succeed with a surface prepared
    // earlier.
    for (const std::string& file : files) std::filesystem::remove(file);

    gxtkSurface* surface = device->LoadSurface(decoded);
    ASSERT_NE(surface, nullptr) << "the prepared surface, its file no longer needed";
    EXPECT_EQ(surface->data, nullptr) << "its pixels are in the texture now";
    device->DrawSurface(surface, 0, 0);
    device->EndRender();
    EXPECT_EQ(PixelAt(1, 0), (Rgb{255, 0, 0}));
    // The unlisted picture was never prepared, and its file is gone.
    EXPECT_EQ(device->LoadSurface(unlisted), nullptr) << "never decoded ahead, so never prepared";

    // The dropped picture was decoded earlier, so it can be prepared now.
    prepare({dropped});
    device->DecodeAhead(Array<String>());
    // The empty list of pictures to decode ahead discards the surface just prepared.
    EXPECT_EQ(device->LoadSurface(dropped), nullptr) << "a new list drops the prepared surfaces";
}

// A surface made empty reports its size at once but takes texture memory only when first used.
TEST_F(Device, AnEmptySurfaceGetsItsTextureWhenFirstDrawn) {
    gxtkSurface* surface = device->CreateSurface(64, 32);
    EXPECT_EQ(surface->Width(), 64);
    EXPECT_EQ(surface->Height(), 32);
    // -1 means no texture yet.
    EXPECT_EQ(surface->texSeq, -1);
    device->DrawSurface2(surface, 10, 10, 32, 0, 32, 32);
    EXPECT_EQ(surface->texSeq, glfwGraphicsSeq);
    // The part drawn ends at column 32 + 32 of a texture 64 wide, so its right-hand u is 64 / 64 =
    // 1.
    EXPECT_FLOAT_EQ(device->vertices[2].u, 1.0f) << "drawn with the texture's own scale";
    device->EndRender();
}

TEST_F(Device, LoadingAMissingFileGivesNull) {
    // String is built from a UTF-16 literal.
    EXPECT_EQ(device->LoadSurface(String(u"/nonexistent/picture.png")), nullptr);
}

TEST_F(Device, DiscardReleasesTextureAndPixels) {
    gxtkSurface* surface = SurfaceOf(2, 2, std::vector<int>(4, -1));
    GLuint texture = surface->texture;
    ASSERT_TRUE(glIsTexture(texture));
    surface->Discard();
    EXPECT_FALSE(glIsTexture(texture));
    // Discard frees the pixels too and marks the surface as having no texture.
    EXPECT_EQ(surface->data, nullptr);
    EXPECT_EQ(surface->texSeq, -1);
}

TEST_F(Device, SurfacesDrawCorrectlyAfterTheWindowIsReopened) {
    gxtkSurface* surface = SurfaceOf(2, 1, {int(0xFFFF0000u), int(0xFF00FF00u)});
    int oldSeq = glfwGraphicsSeq;
    gltest::ReopenHostWindow();
    // Each reopen raises the sequence number by exactly one.
    ASSERT_EQ(glfwGraphicsSeq, oldSeq + 1);
    device->BeginRender();
    device->Cls(0, 0, 0);
    device->DrawSurface(surface, 30, 40);
    device->EndRender();
    // The first draw in the new context re-uploads the surface, which takes the new sequence
    // number.
    EXPECT_EQ(surface->texSeq, glfwGraphicsSeq);
    EXPECT_EQ(PixelAt(30, 40), (Rgb{255, 0, 0}));
    EXPECT_EQ(PixelAt(31, 40), (Rgb{0, 255, 0}));
}

} // namespace
