// How the device's batches reach OpenGL 1.1: fixed function, client vertex arrays pointing into the
// batch, an orthographic projection with one unit a pixel and y down, and GL_TEXTURE_2D switched on
// only for textured batches. The page has its own (web/pipeline.cpp).
#include "devices/graphics/drawcalls.h"
#include "devices/graphics/graphics.h"

#include <array>

namespace {

// Whether GL_TEXTURE_2D is on, as this pipeline last set it in the frame; -1 while unknown.
int texturing = -1;

void EnableTexturing(bool on) {
    if (texturing == int(on)) return;
    texturing = int(on);
    if (on) {
        glEnable(GL_TEXTURE_2D);
    } else {
        glDisable(GL_TEXTURE_2D);
    }
}

// The triangles of a batch's quads, drawn from client memory.
const GLushort* QuadIndices() {
    static const auto indices = [] {
        std::array<GLushort, gxtkGraphics::MAX_BATCH_VERTICES / 4 * 6> made;
        gxtkGraphics::WriteQuadIndices(made.data(), gxtkGraphics::MAX_BATCH_VERTICES / 4);
        return made;
    }();
    return indices.data();
}

} // namespace

void gxtkGraphics::SetUpPipeline() {
    glEnable(GL_BLEND);
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, width, height, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, sizeof(Vertex), &vertices[0].x);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), &vertices[0].u);
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Vertex), &vertices[0].colour);
    texturing = -1;
    EnableTexturing(false);
}

// Texturing stays on from one textured batch to the next; it is off again when the frame ends.
void gxtkGraphics::FinishFrame() { EnableTexturing(false); }

// Every batch is drawn as it is flushed.
void gxtkGraphics::SubmitDraws() {}

void gxtkGraphics::DeleteTexture(GLuint texture) { glDeleteTextures(1, &texture); }

void gxtkGraphics::SetBlendFunction(int mode) {
    glBlendFunc(GL_ONE, mode == 1 ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
}

void gxtkGraphics::SetScissorBox(bool on, int x, int y, int w, int h) {
    if (!on) return glDisable(GL_SCISSOR_TEST);
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, w, h);
}

void gxtkGraphics::DrawBatch() {
    EnableTexturing(batchSurface != nullptr);
    if (batchSurface) batchSurface->Bind();
    switch (batchType) {
    case 1:
        gxtkDrawCalls::Arrays(GL_POINTS, 0, batchCount);
        break;
    case 2:
        gxtkDrawCalls::Arrays(GL_LINES, 0, batchCount);
        break;
    case 3:
        gxtkDrawCalls::Arrays(GL_TRIANGLES, 0, batchCount);
        break;
    case 4:
        gxtkDrawCalls::Elements(GL_TRIANGLES, batchCount / 4 * 6, QuadIndices());
        break;
    default:
        for (int first = 0; first < batchCount; first += batchType) {
            gxtkDrawCalls::Arrays(GL_TRIANGLE_FAN, first, batchType);
        }
    }
}

void gxtkGraphics::ReadBack(int x, int y, int w, int h, std::uint32_t* pixels) {
    glReadPixels(x, y, w, h, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
}
