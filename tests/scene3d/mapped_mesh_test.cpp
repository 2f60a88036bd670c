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
    // Each vertex is eight floats (32 bytes): two texture coordinates at bytes 0 to 7, which the
    // environment mapping writes, three more floats, then the position at byte 20. For 5000
    // triangles the loop makes 15001 vertices.
    ByteBuffer data;
    for (int i = 0; i < count * 3 + 1; ++i) {
        const float a = float(i) * 0.61803f;
        // x stays within ±1.0 and y within ±0.97, inside the ±1 box that set_view's ortho shows.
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
    FixedFunction& gl = test::seam();
    // Both draws call this, so each starts from the same cleared colour and depth buffers and the
    // same rotated model-view.
    gl.viewport(0, 0, kSize, kSize);
    gl.matrix_mode(gl::kProjection);
    gl.load_identity();
    gl.ortho(-1.0f, 1.0f, -1.0f, 1.0f, -10.0f, 10.0f);
    gl.matrix_mode(gl::kModelview);
    gl.load_identity();
    gl.rotate(25.0f, 0.3f, 1.0f, 0.2f);
    gl.clear_color(0.0f, 0.0f, 0.0f, 1.0f);
    gl.clear(gl::kColorBufferBit | gl::kDepthBufferBit);
}

class MappedMesh : public test::RendererTest {};

TEST_P(MappedMesh, SlicedDrawingShowsWhatOneDrawShows)
{
    test::DevicePtr device = open_device(kSize, kSize, float(kSize), float(kSize));
    ASSERT_TRUE(device);
    std::vector<uint8_t> pixels(64 * 64 * 3);
    // Varied texels, so wrong texture coordinates on any triangle would show as wrong colours.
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
    // The count includes the stray vertex. draw_arrays with triangles draws only whole triangles
    // and leaves the last vertex out.
    batch.vertex_count = int32_t(batch.vertex_data.size() / MeshBatchC::kTexturedStride);
    auto* drawn = static_cast<MeshObjectC*>(scene.add_object(std::move(mesh)));
    auto node = std::make_unique<SceneNodeC>(scene);
    node->object_index = 0;
    node->scale = node->offset_scale = {1.0f, 1.0f, 1.0f};
    scene.get_root().children.push_back(std::move(node));
    scene.attach_objects();

    set_view();
    // Evaluating and drawing the scene writes the environment-mapped coordinates into vertex_data,
    // which the reference draw then reads back.
    scene.evaluate(0.0f);
    scene.draw(1);
    const test::Pixels sliced = test::read_back(*device);

    // The same triangles, coordinates as the scene left them, in one draw.
    const ByteBuffer& data = drawn->batches[0].vertex_data;
    set_view();
    FixedFunction& gl = test::seam();
    // The reference draw sets up culling and texturing by hand and resets the state afterwards, so
    // its pixels can be compared byte for byte with the scene's.
    gl.enable(gl::kCullFace);
    gl.cull_face(gl::kBack);
    picture.bind_texture(nullptr, 0, 0x48);
    gl.enable(gl::kTexture2D);
    gl.enable_client_state(gl::kVertexArray);
    gl.enable_client_state(gl::kTextureCoordArray);
    // The position starts 20 bytes into each vertex and the coordinates at byte 0, with the same
    // 32-byte stride for both.
    gl.vertex_pointer(3, gl::kFloat, MeshBatchC::kTexturedStride, data.data() + 20);
    gl.tex_coord_pointer(2, gl::kFloat, MeshBatchC::kTexturedStride, data.data());
    gl.draw_arrays(gl::kTriangles, 0, batch.vertex_count);
    gl.disable_client_state(gl::kTextureCoordArray);
    gl.disable_client_state(gl::kVertexArray);
    gl.disable(gl::kTexture2D);
    gl.disable(gl::kCullFace);
    const test::Pixels whole = test::read_back(*device);

    // The sizes must match first, or the byte comparison would say nothing about the pixels.
    ASSERT_EQ(sliced.rgba.size(), whole.rgba.size());
    EXPECT_TRUE(sliced.rgba == whole.rgba);
    size_t lit = 0;
    // A pixel counts as lit when its red or green is nonzero. The bound is 128 × 128 / 4 = 4096
    // pixels, a quarter of the view.
    for (size_t i = 0; i < whole.rgba.size(); i += 4) lit += whole.rgba[i] + whole.rgba[i + 1] != 0;
    EXPECT_GT(lit, size_t(kSize * kSize / 4)) << "the mesh must cover much of the view";
}

INSTANTIATE_TEST_SUITE_P(Renderers, MappedMesh, test::kRenderers, test::renderer_name_of);

}  // namespace
}  // namespace lumivera
