// Drawing a 3D scene: 100,000 textured triangles in two meshes, one of them environment-mapped,
// drawn by Scene3DC against a minimal loop that draws the same client arrays with the same
// texture in the same headless context. The "ratio" counter of BM_Scene3D is the scene's time
// over the minimal loop's, both measured in the same run and finished with glFinish.
#include "plugins/image/png_image.h"
#include "plugins/scene3d/scene_model.h"
#include "support/headless_gl.h"
#include "timeline/file_handle.h"

#include <GLES/gl.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace lumivera;

constexpr int kColumns = 250;
constexpr int kRows = 100;  // per mesh: 250 x 100 cells of two triangles = 50,000 triangles
constexpr int kTextureSide = 256;

// A grid of small triangles facing the viewer over [-1, 1] x [y0, y1], with bent normals so that
// the environment map varies. Per vertex: u, v, normal, position.
ByteBuffer grid(float y0, float y1)
{
    ByteBuffer data;
    data.reserve(size_t(kColumns) * kRows * 6 * MeshBatchC::kTexturedStride);
    auto vertex = [&](int column, int row) {
        const float u = float(column) / kColumns;
        const float v = float(row) / kRows;
        const float x = u * 2.0f - 1.0f;
        const float y = y0 + (y1 - y0) * v;
        const float n[3] = {x * 0.6f, y * 0.6f, 0.8f};
        const float floats[8] = {u * 4.0f, v * 4.0f, n[0], n[1], n[2], x, y, 0.0f};
        const auto* bytes = reinterpret_cast<const uint8_t*>(floats);
        data.insert(data.end(), bytes, bytes + sizeof floats);
    };
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < kColumns; ++column) {
            vertex(column, row), vertex(column + 1, row), vertex(column + 1, row + 1);
            vertex(column, row), vertex(column + 1, row + 1), vertex(column, row + 1);
        }
    return data;
}

struct Bench {
    test::DevicePtr device = test::open_headless_device(640, 480, 640.0f, 480.0f);
    PngImageC picture;
    FileHandleC picture_file;
    Scene3DC scene;
    std::vector<ByteBuffer> arrays;  // the floor's copies, environment coordinates included
    GLuint floor_texture = 0;

    Bench()
    {
        std::vector<uint8_t> pixels(size_t(kTextureSide) * kTextureSide * 3);
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t((i * 37) ^ (i >> 9));
        picture.add_picture(kTextureSide, kTextureSide, 24, pixels);
        picture_file.set_importable(&picture);
        scene.add_texture().file_handle = &picture_file;
        for (int m = 0; m < 2; ++m) {
            const bool environment = m == 1;
            auto mesh = std::make_unique<MeshObjectC>(scene);
            mesh->environment_mapped = environment;
            MeshBatchC& batch = mesh->batches.emplace_back();
            batch.environment_mapped = environment;
            batch.second_pass = 0;
            batch.texture_index = 0;
            batch.vertex_format = MeshBatchC::kTextureCoordinates;
            batch.vertex_size = MeshBatchC::kTexturedStride;
            batch.vertex_data = grid(m == 0 ? -1.0f : 0.0f, m == 0 ? 0.0f : 1.0f);
            batch.vertex_count = int32_t(batch.vertex_data.size() / MeshBatchC::kTexturedStride);
            scene.add_object(std::move(mesh));
            auto node = std::make_unique<SceneNodeC>(scene);
            node->object_index = m;
            node->scale = node->offset_scale = {1.0f, 1.0f, 1.0f};
            scene.get_root().children.push_back(std::move(node));
        }
        scene.attach_objects();
        set_view();
        scene.evaluate(0.0f);
        scene.draw(1);  // uploads the texture, writes the environment coordinates
        glFinish();
        for (int m = 0; m < 2; ++m)
            arrays.push_back(static_cast<MeshObjectC*>(scene.get_object(m))->batches[0].vertex_data);

        glGenTextures(1, &floor_texture);
        glBindTexture(GL_TEXTURE_2D, floor_texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, kTextureSide, kTextureSide, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    }
    ~Bench() { glDeleteTextures(1, &floor_texture); }

    static void set_view()
    {
        glViewport(0, 0, 640, 480);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrthof(-1.0f, 1.0f, -1.0f, 1.0f, -10.0f, 10.0f);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    }

    double scene_seconds()
    {
        const auto start = std::chrono::steady_clock::now();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        scene.evaluate(0.0f);
        scene.draw(1);
        glFinish();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    // The least any program drawing these arrays does.
    double floor_seconds()
    {
        const auto start = std::chrono::steady_clock::now();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_CULL_FACE);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, floor_texture);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        for (const ByteBuffer& data : arrays) {
            // The plain mesh sends its normals, as the scene does; the mapped one does not.
            if (&data == &arrays.front()) {
                glEnableClientState(GL_NORMAL_ARRAY);
                glNormalPointer(GL_FLOAT, MeshBatchC::kTexturedStride, data.data() + 8);
            } else {
                glDisableClientState(GL_NORMAL_ARRAY);
            }
            glVertexPointer(3, GL_FLOAT, MeshBatchC::kTexturedStride, data.data() + 20);
            glTexCoordPointer(2, GL_FLOAT, MeshBatchC::kTexturedStride, data.data());
            glDrawArrays(GL_TRIANGLES, 0, GLsizei(data.size() / MeshBatchC::kTexturedStride));
        }
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_CULL_FACE);
        glFinish();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
};

// Scene and floor alternate inside each iteration, so that load on a shared machine hits both.
void BM_Scene3D(benchmark::State& state)
{
    Bench bench;
    if (!bench.device) {
        state.SkipWithError("no headless GL context");
        return;
    }
    double scene = 0;
    double floor = 0;
    for (auto _ : state) {
        scene += bench.scene_seconds();
        floor += bench.floor_seconds();
    }
    state.counters["scene_ms"] = 1e3 * scene / double(state.iterations());
    state.counters["floor_ms"] = 1e3 * floor / double(state.iterations());
    state.counters["ratio"] = scene / floor;
}

BENCHMARK(BM_Scene3D)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
