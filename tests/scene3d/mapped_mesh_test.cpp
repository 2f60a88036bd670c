// A large environment-mapped mesh is drawn in slices; the picture must be the one a single draw
// of the whole mesh with every coordinate written first gives.
#include "plugins/image/png_image.h"
#include "plugins/scene3d/scene_model.h"
#include "support/headless_gl.h"
#include "timeline/file_handle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace lumivera {
namespace {

constexpr int kSize = 128;

// Overlapping triangles across the view with varied normals; a count that is no multiple of the
// slice, plus a stray vertex that makes no triangle.
ByteBuffer triangles(int count)
{
    ByteBuffer data;
    for (int i = 0; i < count * 3 + 1; ++i) {
        const float a = float(i) * 0.61803f;
        const float x = std::sin(a * 3.1f) * 0.9f + float(i % 3) * 0.05f;
        const float y = std::cos(a * 1.7f) * 0.9f + float(i % 3 == 1) * 0.07f;
        const float floats[8] = {0, 0, std::sin(a), std::cos(a * 0.5f), 0.6f, x, y, float(i % 7) * 0.1f};
        const auto* bytes = reinterpret_cast<const uint8_t*>(floats);
        data.insert(data.end(), bytes, bytes + sizeof floats);
    }
    return data;
}

void set_view()
{
    glViewport(0, 0, kSize, kSize);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrthof(-1.0f, 1.0f, -1.0f, 1.0f, -10.0f, 10.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(25.0f, 0.3f, 1.0f, 0.2f);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

TEST(MappedMesh, SlicedDrawingShowsWhatOneDrawShows)
{
    test::DevicePtr device = test::open_headless_device(kSize, kSize, float(kSize), float(kSize));
    ASSERT_TRUE(device);
    std::vector<uint8_t> pixels(64 * 64 * 3);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 29 + (i >> 7));
    PngImageC picture;
    ASSERT_TRUE(picture.add_picture(64, 64, 24, pixels));
    FileHandleC picture_file;
    picture_file.set_importable(&picture);

    Scene3DC scene;
    scene.add_texture().file_handle = &picture_file;
    auto mesh = std::make_unique<MeshObjectC>(scene);
    mesh->environment_mapped = 1;
    MeshBatchC& batch = mesh->batches.emplace_back();
    batch.environment_mapped = 1;
    batch.second_pass = 0;
    batch.texture_index = 0;
    batch.vertex_format = MeshBatchC::kTextureCoordinates;
    batch.vertex_size = MeshBatchC::kTexturedStride;
    batch.vertex_data = triangles(5000);
    batch.vertex_count = int32_t(batch.vertex_data.size() / MeshBatchC::kTexturedStride);
    auto* drawn = static_cast<MeshObjectC*>(scene.add_object(std::move(mesh)));
    auto node = std::make_unique<SceneNodeC>(scene);
    node->object_index = 0;
    node->scale = node->offset_scale = {1.0f, 1.0f, 1.0f};
    scene.get_root().children.push_back(std::move(node));
    scene.attach_objects();

    set_view();
    scene.evaluate(0.0f);
    scene.draw(1);
    const test::Pixels sliced = test::read_back(*device);

    // The same triangles, coordinates as the scene left them, in one draw.
    const ByteBuffer& data = drawn->batches[0].vertex_data;
    set_view();
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    picture.bind_texture(nullptr, 0, 0x48);
    glEnable(GL_TEXTURE_2D);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(3, GL_FLOAT, MeshBatchC::kTexturedStride, data.data() + 20);
    glTexCoordPointer(2, GL_FLOAT, MeshBatchC::kTexturedStride, data.data());
    glDrawArrays(GL_TRIANGLES, 0, batch.vertex_count);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_CULL_FACE);
    const test::Pixels whole = test::read_back(*device);

    ASSERT_EQ(sliced.rgba.size(), whole.rgba.size());
    EXPECT_TRUE(sliced.rgba == whole.rgba);
    size_t lit = 0;
    for (size_t i = 0; i < whole.rgba.size(); i += 4) lit += whole.rgba[i] + whole.rgba[i + 1] != 0;
    EXPECT_GT(lit, size_t(kSize * kSize / 4)) << "the mesh must cover much of the view";
}

}  // namespace
}  // namespace lumivera
