// How the device's batches reach WebGL 1 in the page: one shader pair for every state the device
// uses (vertex colour as the tint, a texture or none, blending set apart by the device), one vertex
// buffer filled once a batch, and one draw call a batch. Quads draw with a fixed index buffer; a batch
// of several polygons with indices made for it, uploaded with it.
#include "devices/graphics/drawcalls.h"
#include "devices/graphics/graphics.h"
#include "host/game.h"

#include <GLES2/gl2.h>

#include <cstdio>

namespace {

// Positions in pixels, y down, to clip space; a point covers the one pixel its centre is in.
constexpr const char* VertexShader = R"(
attribute vec2 position;
attribute vec2 texCoord;
attribute vec4 colour;
uniform vec2 pixelToClip;
varying vec2 uv;
varying vec4 tint;
void main() {
    gl_Position = vec4(position * pixelToClip + vec2(-1.0, 1.0), 0.0, 1.0);
    gl_PointSize = 1.0;
    uv = texCoord;
    tint = colour;
}
)";

// A texel times the tint, as fixed function's modulate does for every texture format the surfaces
// make (luminance samples as (l, l, l, 1)). Texture coordinates need more than mediump's 11 bits
// on the larger pictures.
constexpr const char* FragmentShader = R"(
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform bool textured;
uniform sampler2D picture;
varying vec2 uv;
varying vec4 tint;
void main() {
    gl_FragColor = textured ? texture2D(picture, uv) * tint : tint;
}
)";

enum Attribute : GLuint { Position, TexCoord, Colour };

// WebGL objects belong to the context, not to a device: every device of the page shares them, and
// a new context gets its own.
struct Pipeline {
    int seq = -1;
    GLuint program = 0;
    GLuint vertexBuffer = 0;
    GLuint quadIndexBuffer = 0;
    GLuint polygonIndexBuffer = 0;
    GLint pixelToClip = -1;
    GLint textured = -1;
    // The uniform's value, which the program keeps from one frame and one device to the next; a
    // program starts with it false.
    bool texturing = false;
    // The canvas size the viewport and projection were set for.
    int width = 0;
    int height = 0;
} pipeline;

// Room for the triangles of a batch of polygons: each n-gon of the batch's vertices gives n - 2.
GLushort polygonIndices[gxtkGraphics::MAX_BATCH_VERTICES * 3];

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

// Where vertices and quad indices come from stays set from one frame to the next: nothing but the
// device draws in the page.
void SetVertexSources() {
    using Vertex = gxtkGraphics::Vertex;
    glUseProgram(pipeline.program);
    glBindBuffer(GL_ARRAY_BUFFER, pipeline.vertexBuffer);
    glEnableVertexAttribArray(Position);
    glVertexAttribPointer(Position, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
    glEnableVertexAttribArray(TexCoord);
    glVertexAttribPointer(TexCoord, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, u)));
    glEnableVertexAttribArray(Colour);
    glVertexAttribPointer(Colour, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, colour)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, pipeline.quadIndexBuffer);
}

void MakePipeline(const GLushort* quadIndices, GLsizeiptr quadIndexBytes) {
    pipeline = {};
    pipeline.seq = glfwGraphicsSeq;
    pipeline.program = LinkedProgram();
    pipeline.pixelToClip = glGetUniformLocation(pipeline.program, "pixelToClip");
    pipeline.textured = glGetUniformLocation(pipeline.program, "textured");
    pipeline.vertexBuffer =
        BufferOf(GL_ARRAY_BUFFER, sizeof(gxtkGraphics::vertices), nullptr, GL_STREAM_DRAW);
    pipeline.quadIndexBuffer = BufferOf(GL_ELEMENT_ARRAY_BUFFER, quadIndexBytes, quadIndices, GL_STATIC_DRAW);
    pipeline.polygonIndexBuffer =
        BufferOf(GL_ELEMENT_ARRAY_BUFFER, sizeof polygonIndices, nullptr, GL_STREAM_DRAW);
    SetVertexSources();
}

void BindIndices(GLuint buffer) { glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer); }

// The triangles of `polygons` n-gons lying one after another, each as a fan from its first vertex.
GLsizei FanIndices(int n, int polygons) {
    GLsizei count = 0;
    for (int first = 0; first < n * polygons; first += n) {
        for (int i = 1; i + 1 < n; ++i) {
            polygonIndices[count++] = GLushort(first);
            polygonIndices[count++] = GLushort(first + i);
            polygonIndices[count++] = GLushort(first + i + 1);
        }
    }
    return count;
}

} // namespace

void gxtkGraphics::SetUpPipeline() {
    if (pipeline.seq != glfwGraphicsSeq) MakePipeline(quadIndices, sizeof quadIndices);
    if (width == pipeline.width && height == pipeline.height) return;
    pipeline.width = width;
    pipeline.height = height;
    glViewport(0, 0, width, height);
    glUniform2f(pipeline.pixelToClip, 2.0f / float(width), -2.0f / float(height));
}

void gxtkGraphics::EnableTexturing(bool on) {
    texturing = int(on);
    if (pipeline.texturing == on) return;
    pipeline.texturing = on;
    glUniform1i(pipeline.textured, on);
}

void gxtkGraphics::DrawBatch() {
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(batchCount * sizeof(Vertex)), vertices);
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
        gxtkDrawCalls::Elements(GL_TRIANGLES, batchCount / 4 * 6, nullptr);
        break;
    default:
        if (batchCount == batchType) {
            gxtkDrawCalls::Arrays(GL_TRIANGLE_FAN, 0, batchCount);
            break;
        }
        BindIndices(pipeline.polygonIndexBuffer);
        const GLsizei count = FanIndices(batchType, batchCount / batchType);
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, GLsizeiptr(count * sizeof(GLushort)), polygonIndices);
        gxtkDrawCalls::Elements(GL_TRIANGLES, count, nullptr);
        BindIndices(pipeline.quadIndexBuffer);
    }
}

// WebGL reads only RGBA bytes: red and blue change places for the device's words.
void gxtkGraphics::ReadBack(int x, int y, int w, int h, std::uint32_t* pixels) {
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    for (std::uint32_t *p = pixels, *end = pixels + long(w) * h; p != end; ++p)
        *p = (*p & 0xFF00FF00u) | (*p & 0xFFu) << 16 | (*p >> 16 & 0xFFu);
}
