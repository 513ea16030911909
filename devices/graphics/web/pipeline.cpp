// How the device's batches reach WebGL 1 in the page: one shader pair for every state the device
// uses (vertex colour as the tint, a texture or none, blending set apart by the device), and a
// frame's batches held back and drawn together: their vertices in one buffer upload (none when
// the buffer holds them from the submission before), then as few draw calls as the blend and
// scissor changes between them allow. Each upload into a buffer that a draw of the frame still
// reads makes the browser's GL wait for that draw (or copy the buffer), so uploads batch by batch
// cost most of a frame; and every WebGL call costs the page microseconds, a frame's first draw
// tens of them, which the game's small frames feel. So batches on different pictures still draw
// together: the pictures a frame's held batches read sit on texture units of their own, kept
// bound from one frame to the next, and each vertex says which unit it reads (a branch on it in
// the fragment shader, as in sprite batchers). Quads draw with a fixed index buffer; batches of
// several polygons with indices made for them, uploaded with the vertices. A frame that would draw
// just what the last one drew is not drawn: the canvas goes on showing it.
#include "devices/graphics/drawcalls.h"
#include "devices/graphics/graphics.h"
#include "host/game.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>

namespace {

// Positions in pixels, y down, to clip space; a point covers the one pixel its centre is in.
constexpr const char* VertexShader = R"(
attribute vec2 position;
attribute vec2 texCoord;
attribute vec4 colour;
attribute float unit;
uniform vec2 pixelToClip;
varying vec2 uv;
varying vec4 tint;
varying float picture;
void main() {
    gl_Position = vec4(position * pixelToClip + vec2(-1.0, 1.0), 0.0, 1.0);
    gl_PointSize = 1.0;
    uv = texCoord;
    tint = colour;
    picture = unit;
}
)";

// A texel times the tint, as fixed function's modulate does for every texture format the surfaces
// make (luminance samples as (l, l, l, 1)); the tint alone where the vertex reads no picture (unit
// 0). WebGL 1 indexes sampler arrays by constants only, hence the branches; a batch's vertices all
// read one unit, so a triangle's fragments take one branch. Texture coordinates need more than
// mediump's 11 bits on the larger pictures.
constexpr const char* FragmentShader = R"(
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform sampler2D pictures[7];
varying vec2 uv;
varying vec4 tint;
varying float picture;
vec4 texel() {
    if (picture < 0.5) return vec4(1.0);
    if (picture < 1.5) return texture2D(pictures[0], uv);
    if (picture < 2.5) return texture2D(pictures[1], uv);
    if (picture < 3.5) return texture2D(pictures[2], uv);
    if (picture < 4.5) return texture2D(pictures[3], uv);
    if (picture < 5.5) return texture2D(pictures[4], uv);
    if (picture < 6.5) return texture2D(pictures[5], uv);
    return texture2D(pictures[6], uv);
}
void main() {
    gl_FragColor = texel() * tint;
}
)";

enum Attribute : GLuint { Position, TexCoord, Colour, Unit };

// Unit 0 is the surfaces': they bind there to make and write textures. Units 1 to 7 (WebGL 1 gives
// a fragment shader at least eight) hold the pictures that held draws read.
constexpr int PictureUnits = 7;

// A vertex as the page's shader takes it: the device's, and the unit of its picture (0 for none).
struct HeldVertex {
    gxtkGraphics::Vertex vertex;
    float unit;
};

// WebGL objects belong to the context, not to a device: every device of the page shares them, and
// a new context gets its own.
struct Pipeline {
    int seq = -1;
    GLuint program = 0;
    GLuint vertexBuffer = 0;
    GLuint quadIndexBuffer = 0;
    GLuint polygonIndexBuffer = 0;
    // The index buffer bound.
    GLuint indices = 0;
    GLint pixelToClip = -1;
    // The texture bound on each picture unit (index 0 unused), kept from one frame to the next; when
    // each was last chosen for a batch; and whether held draws read it.
    GLuint unitTexture[PictureUnits + 1] = {};
    unsigned unitUsed[PictureUnits + 1] = {};
    bool unitHeld[PictureUnits + 1] = {};
    unsigned batches = 0;
    // The canvas size the viewport and projection were set for.
    int width = 0;
    int height = 0;
    // The blend function and scissoring as last set, kept from one frame to the next like the
    // rest; a context starts with no blend function of ours and scissoring off.
    int blendMode = -1;
    bool scissoring = false;
    int scissorBox[4] = {-1, -1, -1, -1};
} pipeline;

// A run of held batches drawn with one call: where its vertices (or its triangles' indices) lie
// among the frame's, and how to draw them.
struct HeldDraw {
    GLenum mode;
    enum Source { Vertices, Quads, Polygons } source;
    GLint first;   // vertex, or index for Quads and Polygons
    GLsizei count; // vertices, or indices for Quads and Polygons
};

// Sixteen full batches: a frame of the game holds a handful. Quad indices for all of them fit in
// 16 bits.
constexpr int HeldVertices = 16 * gxtkGraphics::MAX_BATCH_VERTICES;
constexpr int HeldDraws = 256;
// Each n-gon of a batch gives n - 2 triangles: at most three indices a vertex.
constexpr int HeldIndices = 3 * HeldVertices;

// The vertices of held draws and their polygons' indices, as a submission sends them.
struct Geometry {
    HeldVertex vertices[HeldVertices];
    GLushort indices[HeldIndices];
    int vertexCount = 0;
    int indexCount = 0;
};

// The held draws' geometry, and beside it the last submission's, which the buffers still hold: a
// submission like the last (a screen at rest, as the menu mostly is) draws from the buffers as they
// are. Sending vertices is what costs a browser most, by the kilobyte in Firefox.
Geometry geometries[2];
Geometry* held = &geometries[0];
Geometry* sent = &geometries[1];
HeldDraw heldDraws[HeldDraws];
int heldDrawCount = 0;

// What the canvas shows. WebGL presents a canvas only after a frame that drew into it, and the
// page goes on showing the last one presented; so a frame whose draws are those of the last frame
// drawn, with nothing changed that they read, is not drawn again: a screen at rest costs no WebGL
// call. That holds only where a frame drew nothing but the draws held at its end. Anything else
// since the end of the last frame (a draw in the middle of a frame, a clear, a picture written or
// deleted, pixels read, a state or a picture unit set anew, a new canvas size) marks it changed.
struct Shown {
    HeldDraw draws[HeldDraws];
    int drawCount = 0;
    // The canvas shows `draws` of the vertices the buffers hold, and nothing else.
    bool valid = false;
    bool changed = true;
} shown;

GLushort quadIndices[HeldVertices / 4 * 6];

GLuint CompiledShader(GLenum kind, const char* source) {
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint compiled = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (!compiled) {
        char log[512] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        std::fprintf(stderr, "The graphics device's shader did not compile: %s\n", log);
    }
    return shader;
}

GLuint LinkedProgram() {
    GLuint program = glCreateProgram();
    GLuint vertex = CompiledShader(GL_VERTEX_SHADER, VertexShader);
    GLuint fragment = CompiledShader(GL_FRAGMENT_SHADER, FragmentShader);
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glBindAttribLocation(program, Position, "position");
    glBindAttribLocation(program, TexCoord, "texCoord");
    glBindAttribLocation(program, Colour, "colour");
    glBindAttribLocation(program, Unit, "unit");
    glLinkProgram(program);
    // The program keeps them.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    return program;
}

GLuint BufferOf(GLenum target, GLsizeiptr size, const void* data, GLenum usage) {
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(target, buffer);
    glBufferData(target, size, data, usage);
    return buffer;
}

// Where vertices come from, and blending on, stay set from one frame to the next: nothing but the
// device draws in the page.
void SetVertexSources() {
    using Vertex = gxtkGraphics::Vertex;
    const auto at = [](std::size_t offset) { return reinterpret_cast<const void*>(offset); };
    glUseProgram(pipeline.program);
    glBindBuffer(GL_ARRAY_BUFFER, pipeline.vertexBuffer);
    glEnableVertexAttribArray(Position);
    glVertexAttribPointer(Position, 2, GL_FLOAT, GL_FALSE, sizeof(HeldVertex), at(offsetof(Vertex, x)));
    glEnableVertexAttribArray(TexCoord);
    glVertexAttribPointer(TexCoord, 2, GL_FLOAT, GL_FALSE, sizeof(HeldVertex), at(offsetof(Vertex, u)));
    glEnableVertexAttribArray(Colour);
    glVertexAttribPointer(Colour, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(HeldVertex),
                          at(offsetof(Vertex, colour)));
    glEnableVertexAttribArray(Unit);
    glVertexAttribPointer(Unit, 1, GL_FLOAT, GL_FALSE, sizeof(HeldVertex), at(offsetof(HeldVertex, unit)));
    glEnable(GL_BLEND);
}

// The shader's pictures[i] reads unit i + 1.
void SetPictureUnits() {
    GLint units[PictureUnits];
    for (int i = 0; i < PictureUnits; ++i) units[i] = i + 1;
    glUniform1iv(glGetUniformLocation(pipeline.program, "pictures"), PictureUnits, units);
}

void MakePipeline() {
    pipeline = {};
    shown = {};
    // Draws held for an older context have nothing left to draw into, and its buffers are gone.
    heldDrawCount = 0;
    for (Geometry& geometry : geometries) geometry.vertexCount = geometry.indexCount = 0;
    pipeline.seq = glfwGraphicsSeq;
    pipeline.program = LinkedProgram();
    pipeline.pixelToClip = glGetUniformLocation(pipeline.program, "pixelToClip");
    pipeline.vertexBuffer = BufferOf(GL_ARRAY_BUFFER, sizeof held->vertices, nullptr, GL_STREAM_DRAW);
    gxtkGraphics::WriteQuadIndices(quadIndices, HeldVertices / 4);
    pipeline.quadIndexBuffer =
        BufferOf(GL_ELEMENT_ARRAY_BUFFER, sizeof quadIndices, quadIndices, GL_STATIC_DRAW);
    pipeline.polygonIndexBuffer =
        BufferOf(GL_ELEMENT_ARRAY_BUFFER, sizeof held->indices, nullptr, GL_STREAM_DRAW);
    pipeline.indices = pipeline.polygonIndexBuffer;
    SetVertexSources();
    SetPictureUnits();
}

void BindIndices(GLuint buffer) {
    if (buffer == pipeline.indices) return;
    pipeline.indices = buffer;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
}

// The unit that holds `texture` for the held draws, binding it to the one unused longest when no
// unit has it; all of them taken by held draws, those are drawn first. 0 for no texture.
int PictureUnit(GLuint texture) {
    if (texture == 0) return 0;
    int unit = 0;
    for (int u = 1; u <= PictureUnits && unit == 0; ++u)
        if (pipeline.unitTexture[u] == texture) unit = u;
    if (unit == 0) {
        if (std::all_of(pipeline.unitHeld + 1, pipeline.unitHeld + PictureUnits + 1, std::identity{}))
            gxtkGraphics::SubmitDraws();
        unit = int(std::min_element(pipeline.unitUsed + 1, pipeline.unitUsed + PictureUnits + 1) -
                   pipeline.unitUsed);
        glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        glBindTexture(GL_TEXTURE_2D, texture);
        glActiveTexture(GL_TEXTURE0);
        pipeline.unitTexture[unit] = texture;
        shown.changed = true;
    }
    pipeline.unitUsed[unit] = ++pipeline.batches;
    pipeline.unitHeld[unit] = true;
    return unit;
}

// The triangles of `polygons` n-gons lying one after another from vertex `first`, each as a fan
// from its first vertex, added to the held indices.
void AddFanIndices(int first, int n, int polygons) {
    GLushort* out = held->indices + held->indexCount;
    for (int start = first; start < first + n * polygons; start += n) {
        for (int i = 1; i + 1 < n; ++i) {
            *out++ = GLushort(start);
            *out++ = GLushort(start + i);
            *out++ = GLushort(start + i + 1);
        }
    }
    held->indexCount = int(out - held->indices);
}

// Whether a batch of `count` vertices (and up to three indices each) still fits beside the held
// ones, quads starting on a multiple of four.
bool Fits(int count) {
    return heldDrawCount < HeldDraws && (held->vertexCount + 3) / 4 * 4 + count <= HeldVertices &&
           held->indexCount + 3 * count <= HeldIndices;
}

// The held draw's run, extended by `draw` when that follows on in the same buffer and draws alike
// (a fan is one polygon only); false when it cannot.
bool Extends(HeldDraw& run, const HeldDraw& draw) {
    if (run.mode != draw.mode || run.source != draw.source || run.mode == GL_TRIANGLE_FAN ||
        run.first + run.count != draw.first)
        return false;
    run.count += draw.count;
    return true;
}

void Hold(const HeldDraw& draw) {
    if (heldDrawCount > 0 && Extends(heldDraws[heldDrawCount - 1], draw)) return;
    heldDraws[heldDrawCount++] = draw;
}

void Draw(const HeldDraw& draw) {
    if (draw.source == HeldDraw::Vertices) return gxtkDrawCalls::Arrays(draw.mode, draw.first, draw.count);
    // WebGL takes an index buffer's offset in bytes where OpenGL takes a pointer.
    const auto* offset = reinterpret_cast<const GLushort*>(std::intptr_t(draw.first) * sizeof(GLushort));
    BindIndices(draw.source == HeldDraw::Quads ? pipeline.quadIndexBuffer : pipeline.polygonIndexBuffer);
    gxtkDrawCalls::Elements(draw.mode, draw.count, offset);
}

template <typename T> bool SameItems(const T* a, int aCount, const T* b, int bCount) {
    return aCount == bCount && std::memcmp(a, b, sizeof(T) * std::size_t(aCount)) == 0;
}

// Whether the buffers hold the held vertices already. Indices are compared only with a submission
// that had some: one without them left the buffer's older ones.
bool VerticesSent() {
    return SameItems(held->vertices, held->vertexCount, sent->vertices, sent->vertexCount);
}
bool IndicesSent() {
    return held->indexCount == 0 ||
           SameItems(held->indices, held->indexCount, sent->indices, sent->indexCount);
}

// Whether the buffers hold each part of the held geometry already, asked once a submission: a
// round's vertices are tens of kilobytes.
struct GeometrySent {
    bool vertices = VerticesSent();
    bool indices = IndicesSent();
};

// Sends the held geometry to the buffers where they do not hold it already; then it is the sent
// one, and the other store takes the next.
void SendGeometry(GeometrySent already) {
    if (!already.vertices)
        glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(held->vertexCount * sizeof(HeldVertex)),
                        held->vertices);
    if (!already.indices) {
        BindIndices(pipeline.polygonIndexBuffer);
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, GLsizeiptr(held->indexCount * sizeof(GLushort)),
                        held->indices);
    }
    std::swap(held, sent);
}

void DropHeld() {
    held->vertexCount = held->indexCount = 0;
    heldDrawCount = 0;
    std::fill(std::begin(pipeline.unitHeld), std::end(pipeline.unitHeld), false);
}

// Whether there are held draws, on a context they were made for.
bool HeldToDraw() { return heldDrawCount > 0 && pipeline.seq == glfwGraphicsSeq; }

void DrawHeld(GeometrySent already) {
    SendGeometry(already);
    for (int i = 0; i < heldDrawCount; ++i) Draw(heldDraws[i]);
    DropHeld();
}

// Whether the held draws, on geometry the buffers hold, would draw again what the canvas shows.
bool HeldDrawsShown(GeometrySent already) {
    return shown.valid && !shown.changed && already.vertices && already.indices &&
           SameItems(heldDraws, heldDrawCount, shown.draws, shown.drawCount);
}

} // namespace

void gxtkGraphics::SetUpPipeline() {
    if (heldDrawCount > 0) SubmitDraws();
    if (pipeline.seq != glfwGraphicsSeq) MakePipeline();
    if (width == pipeline.width && height == pipeline.height) return;
    shown.changed = true;
    pipeline.width = width;
    pipeline.height = height;
    glViewport(0, 0, width, height);
    glUniform2f(pipeline.pixelToClip, 2.0f / float(width), -2.0f / float(height));
}

void gxtkGraphics::FinishFrame() {
    const GeometrySent already;
    if (HeldDrawsShown(already)) {
        DropHeld();
        return;
    }
    // Drawn where nothing else has drawn since the last frame, the held draws are all it shows.
    shown.valid = !shown.changed && heldDrawCount > 0;
    if (shown.valid) {
        shown.drawCount = heldDrawCount;
        std::copy(heldDraws, heldDraws + heldDrawCount, shown.draws);
    }
    if (HeldToDraw()) DrawHeld(already);
    shown.changed = false;
}

// Whoever asks for the held draws is about to change what they draw or read, or the canvas itself.
void gxtkGraphics::SubmitDraws() {
    shown.changed = true;
    if (HeldToDraw()) DrawHeld(GeometrySent{});
}

void gxtkGraphics::DeleteTexture(GLuint texture) {
    SubmitDraws();
    glDeleteTextures(1, &texture);
    // Deleting a texture unbinds it, and its name may come back for another.
    for (GLuint& bound : pipeline.unitTexture)
        if (bound == texture) bound = 0;
}

void gxtkGraphics::SetBlendFunction(int mode) {
    if (mode == pipeline.blendMode) return;
    SubmitDraws();
    pipeline.blendMode = mode;
    glBlendFunc(GL_ONE, mode == 1 ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
}

void gxtkGraphics::SetScissorBox(bool on, int x, int y, int w, int h) {
    const int box[4] = {x, y, w, h};
    if (on == pipeline.scissoring && (!on || std::equal(box, box + 4, pipeline.scissorBox))) return;
    SubmitDraws();
    if (on != pipeline.scissoring) {
        pipeline.scissoring = on;
        if (on) {
            glEnable(GL_SCISSOR_TEST);
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
    }
    if (!on || std::equal(box, box + 4, pipeline.scissorBox)) return;
    std::copy(box, box + 4, pipeline.scissorBox);
    glScissor(x, y, w, h);
}

void gxtkGraphics::DrawBatch() {
    if (!Fits(batchCount)) SubmitDraws();
    const auto unit = float(PictureUnit(batchSurface ? batchSurface->texture : 0));
    const bool quads = batchType == 4;
    // Quads are drawn by the fixed indices, which count from a multiple of four.
    if (quads) held->vertexCount = (held->vertexCount + 3) / 4 * 4;
    const int first = held->vertexCount;
    std::transform(vertices, vertices + batchCount, held->vertices + first, [unit](const Vertex& vertex) {
        return HeldVertex{vertex, unit};
    });
    held->vertexCount += batchCount;

    HeldDraw draw{GL_TRIANGLES, HeldDraw::Vertices, first, batchCount};
    switch (batchType) {
    case 1:
        draw.mode = GL_POINTS;
        break;
    case 2:
        draw.mode = GL_LINES;
        break;
    case 3:
        break;
    case 4:
        draw.source = HeldDraw::Quads;
        draw.first = first / 4 * 6;
        draw.count = batchCount / 4 * 6;
        break;
    default:
        if (batchCount == batchType) {
            draw.mode = GL_TRIANGLE_FAN;
            break;
        }
        draw.source = HeldDraw::Polygons;
        draw.first = held->indexCount;
        AddFanIndices(first, batchType, batchCount / batchType);
        draw.count = held->indexCount - draw.first;
    }
    Hold(draw);
}

// WebGL reads only RGBA bytes: red and blue change places for the device's words.
void gxtkGraphics::ReadBack(int x, int y, int w, int h, std::uint32_t* pixels) {
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    for (std::uint32_t *p = pixels, *end = pixels + long(w) * h; p != end; ++p)
        *p = (*p & 0xFF00FF00u) | (*p & 0xFFu) << 16 | (*p >> 16 & 0xFFu);
}
