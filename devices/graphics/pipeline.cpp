// How the device's batches reach OpenGL 1.1: fixed function, client vertex arrays pointing into the
// batch, an orthographic projection with one unit a pixel and y down, and GL_TEXTURE_2D switched on
// only for textured batches. The page has its own (web/pipeline.cpp).
#include "devices/graphics/drawcalls.h"
#include "devices/graphics/graphics.h"

void gxtkGraphics::SetUpPipeline() {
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
}

void gxtkGraphics::EnableTexturing(bool on) {
    if (texturing == int(on)) return;
    texturing = int(on);
    if (on) {
        glEnable(GL_TEXTURE_2D);
    } else {
        glDisable(GL_TEXTURE_2D);
    }
}

void gxtkGraphics::DrawBatch() {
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
        gxtkDrawCalls::Elements(GL_TRIANGLES, batchCount / 4 * 6, quadIndices);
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
