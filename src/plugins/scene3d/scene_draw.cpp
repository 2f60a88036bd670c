// Evaluation and drawing of a 3D scene: fixed-function GL with client-side arrays taken straight
// from the loaded vertex data.
#include "plugins/scene3d/scene_model.h"
#include "timeline/file_handle.h"
#include "timeline/picture_importable.h"

#include <GLES/gl.h>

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

void multiply_rotation(const QuatC& rotation)
{
    std::array<float, 16> matrix{};
    rotation.to_gl_matrix(matrix);
    glMultMatrixf(matrix.data());
}

// Parents pass on position, rotation and scale; the offset transform is the node's own.
void evaluate_node(SceneNodeC& node, float t)
{
    node.sample(t);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    if (!is_zero(node.position)) glTranslatef(node.position.x, node.position.y, node.position.z);
    multiply_rotation(node.rotation);
    if (!is_one(node.scale)) glScalef(node.scale.x, node.scale.y, node.scale.z);
    glPushMatrix();
    if (!is_zero(node.offset_position))
        glTranslatef(node.offset_position.x, node.offset_position.y, node.offset_position.z);
    multiply_rotation(node.offset_rotation);
    if (!is_one(node.offset_scale)) glScalef(node.offset_scale.x, node.offset_scale.y, node.offset_scale.z);
    glGetFloatv(GL_MODELVIEW_MATRIX, node.world_matrix.data());
    glPopMatrix();
    for (const auto& child : node.children) evaluate_node(*child, t);
    glPopMatrix();
}

// World matrices are absolute, so children are drawn after their parent, not inside its push.
void draw_node(const SceneNodeC& node)
{
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glMultMatrixf(node.world_matrix.data());
    if (node.object) node.object->draw();
    glPopMatrix();
    for (const auto& child : node.children) draw_node(*child);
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
void write_environment_coordinates(MeshBatchC& batch, int32_t first, int32_t end, const float* m, float sx,
                                   float sy)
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

void bind_batch_texture(MeshBatchC& batch, Scene3DC& scene)
{
    if (!batch.texture && batch.texture_index >= 0) batch.texture = scene.get_texture(batch.texture_index);
    FileHandleC* handle = batch.texture ? batch.texture->file_handle : nullptr;
    if (!handle) {
        glDisable(GL_TEXTURE_2D);
        return;
    }
    glEnable(GL_TEXTURE_2D);
    // Only pictures can be bound; any other importable in the slot binds nothing.
    if (auto* picture = dynamic_cast<PictureImportableC*>(handle->get_importable()))
        picture->bind_texture(nullptr, 0, batch.second_pass ? kSecondPassBindFlags : kBindFlags);
}

}  // namespace

void Scene3DC::evaluate(float t)
{
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    for (const auto& child : root_->children) evaluate_node(*child, t);
    glPopMatrix();
}

void Scene3DC::draw(int pass)
{
    pass_ = pass;
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glDisable(GL_LIGHTING);
    for (const auto& child : root_->children) draw_node(*child);
    glDisable(GL_CULL_FACE);
    // Lights carry no data and are never switched on; this only tidies up after them.
    if (!light_nodes_.empty()) {
        for (size_t i = 0; i < light_nodes_.size(); ++i) glDisable(GLenum(GL_LIGHT0 + i));
        glDisable(GL_LIGHTING);
    }
}

void MeshObjectC::draw()
{
    std::array<float, 16> m{};
    float sx = 0.0f;
    float sy = 0.0f;
    if (environment_mapped) {
        glGetFloatv(GL_MODELVIEW_MATRIX, m.data());
        sx = 1.0f / float(std::sqrt(double(m[0] * m[0] + m[4] * m[4] + m[8] * m[8])));
        sy = 1.0f / float(std::sqrt(double(m[1] * m[1] + m[5] * m[5] + m[9] * m[9])));
    }
    Scene3DC& scene = get_scene();
    for (MeshBatchC& batch : batches) {
        if (batch.second_pass && scene.get_pass() == 0) continue;
        bind_batch_texture(batch, scene);
        glDisable(GL_BLEND);
        glDisable(GL_ALPHA_TEST);

        const bool textured = batch.has_texture_coordinates();
        const GLsizei stride = batch.stride();
        const uint8_t* data = batch.vertex_data.data();
        const uint8_t* normals = data + (textured ? 8 : 0);
        const uint8_t* positions = data + (textured ? 20 : 12);
        const bool mapped = textured && batch.environment_mapped && batch.vertex_count > 0;

        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(3, GL_FLOAT, stride, positions);
        if (environment_mapped) {
            glDisableClientState(GL_NORMAL_ARRAY);
        } else {
            glEnableClientState(GL_NORMAL_ARRAY);
            glNormalPointer(GL_FLOAT, stride, normals);
        }
        if (textured) {
            glTexCoordPointer(2, GL_FLOAT, stride, data);
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        } else {
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
        if (mapped) {
            // Coordinates are written a slice at a time and the slice drawn while it is still in
            // the cache, rather than one pass over the whole mesh and another by the driver.
            for (int32_t first = 0; first < batch.vertex_count; first += kMappedSlice) {
                const int32_t end = std::min(batch.vertex_count, first + kMappedSlice);
                write_environment_coordinates(batch, first, end, m.data(), sx, sy);
                glDrawArrays(GL_TRIANGLES, first, end - first);
            }
        } else {
            glDrawArrays(GL_TRIANGLES, 0, batch.vertex_count);
        }
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
}

void load_view_with_cull(const std::array<float, 16>& view)
{
    const Vector3C a{view[0], view[4], view[8]};
    const Vector3C b{view[1], view[5], view[9]};
    const Vector3C c{view[2], view[6], view[10]};
    const Vector3C n = a.cross(b);
    const float d = n.x * c.x + n.y * c.y + n.z * c.z;
    glCullFace(d >= 0.0f ? GL_FRONT : GL_BACK);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(view.data());
}

}  // namespace lumivera
