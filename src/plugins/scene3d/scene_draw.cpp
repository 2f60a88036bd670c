// Evaluation and drawing of a 3D scene: the fixed-function seam with client-side arrays taken
// straight from the loaded vertex data.
#include "plugins/scene3d/scene_model.h"
#include "timeline/file_handle.h"
#include "timeline/picture_importable.h"

#include "render/fixed_function.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace lumivera {

namespace {

// Bind flags of scene textures: repeat and nearest; second-pass batches add 0x02.
constexpr uint32_t kBindFlags = 0x48;
constexpr uint32_t kSecondPassBindFlags = 0x4A;
// Vertices per slice of an environment-mapped batch: whole triangles, 96 KiB of vertex data.
constexpr int32_t kMappedSlice = 3 * 1024;

bool is_zero(const Vector3C& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

bool is_one(const Vector3C& v)
{
    return v.x == 1.0f && v.y == 1.0f && v.z == 1.0f;
}

void multiply_rotation(GlMatrix& m, const QuatC& rotation)
{
    GlMatrix matrix{};
    rotation.to_gl_matrix(matrix);
    multiply_matrix(m, matrix);
}

// Parents pass on position, rotation and scale; the offset transform is the node's own. The
// matrices are built on the CPU with GL's own operations, so a chain of nodes may be deeper
// than any GL matrix stack.
void evaluate_node(SceneNodeC& node, const GlMatrix& parent, float t)
{
    node.sample(t);
    GlMatrix inherited = parent;
    if (!is_zero(node.position)) translate_matrix(inherited, node.position.x, node.position.y, node.position.z);
    multiply_rotation(inherited, node.rotation);
    if (!is_one(node.scale)) scale_matrix(inherited, node.scale.x, node.scale.y, node.scale.z);
    GlMatrix& world = node.world_matrix;
    world = inherited;
    if (!is_zero(node.offset_position))
        translate_matrix(world, node.offset_position.x, node.offset_position.y, node.offset_position.z);
    multiply_rotation(world, node.offset_rotation);
    if (!is_one(node.offset_scale)) scale_matrix(world, node.offset_scale.x, node.offset_scale.y, node.offset_scale.z);
    for (const auto& child : node.children) evaluate_node(*child, inherited, t);
}

// World matrices are absolute, so children are drawn after their parent, not inside its push.
void draw_node(FixedFunction& gl, const SceneNodeC& node)
{
    gl.matrix_mode(gl::kModelview);
    gl.push_matrix();
    gl.mult_matrix(node.world_matrix);
    if (node.object) node.object->draw();
    gl.pop_matrix();
    for (const auto& child : node.children) draw_node(gl, *child);
}

float read_float(const uint8_t* at)
{
    float value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

void write_float(uint8_t* at, float value)
{
    std::memcpy(at, &value, sizeof value);
}

// Texture coordinates of vertices [first, end) from the normals as the view turns them: a
// sphere map of the mesh.
void write_environment_coordinates(MeshBatchC& batch, int32_t first, int32_t end, const float* m, float sx, float sy)
{
    const int32_t stride = MeshBatchC::kTexturedStride;
    for (int32_t i = first; i < end; ++i) {
        uint8_t* vertex = batch.vertex_data.data() + size_t(i) * size_t(stride);
        const float nx = read_float(vertex + 8);
        const float ny = read_float(vertex + 12);
        const float nz = read_float(vertex + 16);
        write_float(vertex, ((nz * m[8] + ny * m[4] + nx * m[0]) * sx + 1.0f) * 0.5f);
        write_float(vertex + 4, ((nz * m[9] + ny * m[5] + nx * m[1]) * sy + 1.0f) * 0.5f);
    }
}

void bind_batch_texture(FixedFunction& gl, MeshBatchC& batch, Scene3DC& scene)
{
    if (!batch.texture && batch.texture_index >= 0) batch.texture = scene.get_texture(batch.texture_index);
    FileHandleC* handle = batch.texture ? batch.texture->file_handle : nullptr;
    if (!handle) {
        gl.switch_off(gl::kTexture2D);
        return;
    }
    gl.switch_on(gl::kTexture2D);
    // Only pictures can be bound; any other importable in the slot binds nothing.
    if (auto* picture = dynamic_cast<PictureImportableC*>(handle->get_importable()))
        picture->bind_texture(nullptr, 0, batch.second_pass ? kSecondPassBindFlags : kBindFlags);
}

}  // namespace

void Scene3DC::evaluate(float t)
{
    for (const auto& child : root_->children) evaluate_node(*child, kIdentityMatrix, t);
}

void Scene3DC::draw(int pass)
{
    pass_ = pass;
    FixedFunction& gl = FixedFunction::current();
    gl.switch_on(gl::kCullFace);
    gl.cull_face(gl::kBack);
    gl.switch_off(gl::kLighting);
    for (const auto& child : root_->children) draw_node(gl, *child);
    gl.switch_off(gl::kCullFace);
    // Lights carry no data and are never switched on; this only tidies up after them, up to the
    // lights GL has: a light beyond them has no switch.
    if (!light_nodes_.empty()) {
        const size_t lights = std::min(light_nodes_.size(), size_t(gl::kMaxLights));
        for (size_t i = 0; i < lights; ++i) gl.switch_off(uint32_t(gl::kLight0 + i));
        gl.switch_off(gl::kLighting);
    }
}

void MeshObjectC::draw()
{
    FixedFunction& gl = FixedFunction::current();
    GlMatrix m{};
    float sx = 0.0f;
    float sy = 0.0f;
    if (environment_mapped) {
        m = gl.get_matrix(gl::kModelview);
        sx = 1.0f / float(std::sqrt(double(m[0] * m[0] + m[4] * m[4] + m[8] * m[8])));
        sy = 1.0f / float(std::sqrt(double(m[1] * m[1] + m[5] * m[5] + m[9] * m[9])));
    }
    Scene3DC& scene = get_scene();
    for (MeshBatchC& batch : batches) {
        if (batch.second_pass && scene.get_pass() == 0) continue;
        bind_batch_texture(gl, batch, scene);
        gl.switch_off(gl::kBlend);
        gl.switch_off(gl::kAlphaTest);

        const bool textured = batch.has_texture_coordinates();
        const int stride = batch.stride();
        const uint8_t* data = batch.vertex_data.data();
        const uint8_t* normals = data + (textured ? 8 : 0);
        const uint8_t* positions = data + (textured ? 20 : 12);
        const bool mapped = textured && batch.environment_mapped && batch.vertex_count > 0;

        gl.enable_client_state(gl::kVertexArray);
        gl.vertex_pointer(3, gl::kFloat, stride, positions);
        if (environment_mapped) {
            gl.disable_client_state(gl::kNormalArray);
        } else {
            gl.enable_client_state(gl::kNormalArray);
            gl.normal_pointer(gl::kFloat, stride, normals);
        }
        if (textured) {
            gl.tex_coord_pointer(2, gl::kFloat, stride, data);
            gl.enable_client_state(gl::kTextureCoordArray);
        } else {
            gl.disable_client_state(gl::kTextureCoordArray);
        }
        if (mapped) {
            // Coordinates are written a slice at a time and the slice drawn while it is still in
            // the cache, rather than one pass over the whole mesh and another by the driver.
            for (int32_t first = 0; first < batch.vertex_count; first += kMappedSlice) {
                const int32_t end = std::min(batch.vertex_count, first + kMappedSlice);
                write_environment_coordinates(batch, first, end, m.data(), sx, sy);
                gl.draw_arrays(gl::kTriangles, first, end - first);
            }
        } else {
            gl.draw_arrays(gl::kTriangles, 0, batch.vertex_count);
        }
        gl.disable_client_state(gl::kNormalArray);
        gl.disable_client_state(gl::kVertexArray);
        gl.disable_client_state(gl::kTextureCoordArray);
    }
    gl.switch_off(gl::kTexture2D);
    gl.switch_off(gl::kBlend);
    gl.switch_off(gl::kAlphaTest);
}

void load_view_with_cull(const std::array<float, 16>& view)
{
    const Vector3C a{view[0], view[4], view[8]};
    const Vector3C b{view[1], view[5], view[9]};
    const Vector3C c{view[2], view[6], view[10]};
    const Vector3C n = a.cross(b);
    const float d = n.x * c.x + n.y * c.y + n.z * c.z;
    FixedFunction& gl = FixedFunction::current();
    gl.cull_face(d >= 0.0f ? gl::kFront : gl::kBack);
    gl.matrix_mode(gl::kModelview);
    gl.load_matrix(view);
}

}  // namespace lumivera
