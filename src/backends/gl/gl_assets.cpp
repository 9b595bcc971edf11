// Mesh and image data for the renderer: built-in primitives, glTF files, PNG and JPEG images.
#include "backends/gl/gl_assets.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

// The glTF reader is compiled here, without its image and file-writing parts: images come through our
// own reader, and every external buffer it asks for goes through ReadAssetFile.
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#define TINYGLTF_NO_INCLUDE_JSON
#include <nlohmann/json.hpp>
#include <tiny_gltf.h>

#include <stb_image.h>

namespace kestrin::gl {

namespace fs = std::filesystem;

namespace {

constexpr float kPi = 3.14159265358979f;

void Quad(MeshData& m, glm::vec3 o, glm::vec3 du, glm::vec3 dv, glm::vec3 n) {
    auto base = static_cast<std::uint32_t>(m.vertices.size());
    const glm::vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const glm::vec3 p[4] = {o, o + du, o + du + dv, o + dv};
    for (int i = 0; i < 4; ++i)
        m.vertices.push_back({p[i].x, p[i].y, p[i].z, n.x, n.y, n.z, uv[i].x, uv[i].y});
    // Every face below has du x dv against n: in a left-handed world the corners in order o, o+du,
    // o+du+dv, o+dv then run counter-clockwise seen from the side n points to.
    for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
        m.indices.push_back(base + i);
}

void Box(MeshData& m) {
    const float h = 0.5f;
    Quad(m, {-h, -h, -h}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}); // front (-Z)
    Quad(m, {h, -h, h}, {-1, 0, 0}, {0, 1, 0}, {0, 0, 1});   // back (+Z)
    Quad(m, {h, -h, -h}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0});   // right
    Quad(m, {-h, -h, h}, {0, 0, -1}, {0, 1, 0}, {-1, 0, 0}); // left
    Quad(m, {-h, h, -h}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0});   // top
    Quad(m, {-h, -h, h}, {1, 0, 0}, {0, 0, -1}, {0, -1, 0}); // bottom
}

// A surface of revolution about Y: ring r(t) at height y(t), t from bottom (0) to top (1).
template <typename Profile> void Lathe(MeshData& m, int segments, int rings, Profile profile) {
    auto base = static_cast<std::uint32_t>(m.vertices.size());
    for (int j = 0; j <= rings; ++j) {
        float t = static_cast<float>(j) / static_cast<float>(rings);
        float r, y, nr, ny;
        profile(t, r, y, nr, ny);
        for (int i = 0; i <= segments; ++i) {
            float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
            float c = std::cos(a), s = std::sin(a);
            m.vertices.push_back({r * c, y, r * s, nr * c, ny, nr * s, static_cast<float>(i) / segments, t});
        }
    }
    auto row = static_cast<std::uint32_t>(segments + 1);
    for (int j = 0; j < rings; ++j)
        for (int i = 0; i < segments; ++i) {
            std::uint32_t a = base + static_cast<std::uint32_t>(j) * row + static_cast<std::uint32_t>(i);
            std::uint32_t b = a + 1, c = a + row, d = a + row + 1;
            // Angle grows from +X toward +Z, which turns clockwise seen from outside in a left-handed
            // world; the winding below makes the outside the front.
            for (std::uint32_t k : {a, b, d, a, d, c})
                m.indices.push_back(k);
        }
}

void Disc(MeshData& m, int segments, float y, float r, bool up) {
    auto centre = static_cast<std::uint32_t>(m.vertices.size());
    float ny = up ? 1.0f : -1.0f;
    m.vertices.push_back({0, y, 0, 0, ny, 0, 0.5f, 0.5f});
    for (int i = 0; i <= segments; ++i) {
        float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
        m.vertices.push_back({r * std::cos(a), y, r * std::sin(a), 0, ny, 0, 0.5f + 0.5f * std::cos(a),
                              0.5f + 0.5f * std::sin(a)});
    }
    for (int i = 0; i < segments; ++i) {
        std::uint32_t a = centre + 1 + static_cast<std::uint32_t>(i), b = a + 1;
        if (up) {
            for (std::uint32_t k : {centre, a, b})
                m.indices.push_back(k);
        } else {
            for (std::uint32_t k : {centre, b, a})
                m.indices.push_back(k);
        }
    }
}

} // namespace

bool MakePrimitive(const std::string& name, MeshData& m) {
    m = {};
    if (name == "box" || name == "cube") {
        Box(m);
    } else if (name == "plane") {
        Quad(m, {-5, 0, -5}, {10, 0, 0}, {0, 0, 10}, {0, 1, 0});
    } else if (name == "sphere") {
        Lathe(m, 32, 16, [](float t, float& r, float& y, float& nr, float& ny) {
            float phi = kPi * (t - 0.5f);
            nr = std::cos(phi);
            ny = std::sin(phi);
            r = 0.5f * nr;
            y = 0.5f * ny;
        });
    } else if (name == "capsule") {
        // Two half spheres of radius 0.5 joined by a straight part: 2 high in all.
        Lathe(m, 24, 18, [](float t, float& r, float& y, float& nr, float& ny) {
            if (t < 1.0f / 3) {
                float phi = kPi * 0.5f * (t * 3 - 1);
                nr = std::cos(phi), ny = std::sin(phi);
                r = 0.5f * nr, y = -0.5f + 0.5f * ny;
            } else if (t > 2.0f / 3) {
                float phi = kPi * 0.5f * ((t - 2.0f / 3) * 3);
                nr = std::cos(phi), ny = std::sin(phi);
                r = 0.5f * nr, y = 0.5f + 0.5f * ny;
            } else {
                nr = 1, ny = 0, r = 0.5f, y = -0.5f + (t - 1.0f / 3) * 3;
            }
        });
    } else if (name == "cylinder") {
        Lathe(m, 24, 1, [](float t, float& r, float& y, float& nr, float& ny) {
            r = 0.5f, y = -1 + 2 * t, nr = 1, ny = 0;
        });
        Disc(m, 24, 1, 0.5f, true);
        Disc(m, 24, -1, 0.5f, false);
    } else {
        return false;
    }
    return true;
}

bool ReadAssetFile(const std::string& folder, const std::string& relative, std::size_t maxBytes,
                   std::vector<unsigned char>& out, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = relative + ": " + why;
        return false;
    };
    if (relative.empty()) return fail("no file named");
    std::error_code ec;
    fs::path root = fs::canonical(folder, ec);
    if (ec) return fail("the content folder " + folder + " cannot be read");
    fs::path p = fs::path(relative).is_absolute() ? fs::path(relative) : root / relative;
    fs::path real = fs::canonical(p, ec);
    if (ec) return fail("no such file under " + root.string());
    auto rel = real.lexically_relative(root);
    if (rel.empty() || *rel.begin() == "..") return fail("refused: the file lies outside the content folder");
    if (!fs::is_regular_file(real, ec)) return fail("not a regular file");
    auto size = fs::file_size(real, ec);
    if (ec) return fail("cannot be read");
    if (size > maxBytes) return fail("larger than " + std::to_string(maxBytes >> 20) + " MB");
    std::ifstream in(real, std::ios::binary);
    if (!in) return fail("cannot be read");
    out.resize(static_cast<std::size_t>(size));
    if (size && !in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(size)))
        return fail("cannot be read");
    return true;
}

namespace {

struct GltfFs {
    std::string folder;
};

bool GltfFileExists(const std::string& path, void* user) {
    std::vector<unsigned char> ignored;
    auto* f = static_cast<GltfFs*>(user);
    std::error_code ec;
    return fs::is_regular_file(fs::path(f->folder) / path, ec) || fs::is_regular_file(path, ec);
}

std::string GltfExpand(const std::string& path, void*) { return path; }

bool GltfRead(std::vector<unsigned char>* out, std::string* err, const std::string& path, void* user) {
    auto* f = static_cast<GltfFs*>(user);
    return ReadAssetFile(f->folder, path, kMaxAssetBytes, *out, err);
}

bool GltfNoWrite(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
    if (err) *err = "writing is not allowed";
    return false;
}

bool GltfNoImage(tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int,
                 void*) {
    return true;
}

glm::mat4 NodeMatrix(const tinygltf::Node& n) {
    if (n.matrix.size() == 16) {
        glm::mat4 m;
        for (int i = 0; i < 16; ++i)
            m[i / 4][i % 4] = static_cast<float>(n.matrix[static_cast<std::size_t>(i)]);
        return m;
    }
    glm::mat4 m(1);
    if (n.translation.size() == 3)
        m = glm::translate(m, glm::vec3(n.translation[0], n.translation[1], n.translation[2]));
    if (n.rotation.size() == 4)
        m *= glm::mat4_cast(glm::quat(static_cast<float>(n.rotation[3]), static_cast<float>(n.rotation[0]),
                                      static_cast<float>(n.rotation[1]), static_cast<float>(n.rotation[2])));
    if (n.scale.size() == 3) m = glm::scale(m, glm::vec3(n.scale[0], n.scale[1], n.scale[2]));
    return m;
}

// Reads accessor `index` as `comps` floats (or integers for indices) per element; false when it is not
// a plain, in-bounds accessor of that shape.
bool ReadAccessor(const tinygltf::Model& model, int index, int comps, std::vector<double>& out) {
    out.clear();
    if (index < 0 || static_cast<std::size_t>(index) >= model.accessors.size()) return false;
    const auto& a = model.accessors[static_cast<std::size_t>(index)];
    int n = tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(a.type));
    if (n != comps || a.bufferView < 0 || static_cast<std::size_t>(a.bufferView) >= model.bufferViews.size())
        return false;
    const auto& view = model.bufferViews[static_cast<std::size_t>(a.bufferView)];
    if (view.buffer < 0 || static_cast<std::size_t>(view.buffer) >= model.buffers.size()) return false;
    const auto& buf = model.buffers[static_cast<std::size_t>(view.buffer)].data;
    int csize = tinygltf::GetComponentSizeInBytes(static_cast<std::uint32_t>(a.componentType));
    if (csize <= 0) return false;
    std::size_t elem = static_cast<std::size_t>(csize) * static_cast<std::size_t>(n);
    std::size_t stride = view.byteStride ? view.byteStride : elem;
    if (a.count == 0) return true;
    // Every figure comes from the file: the last element's end is summed without wrapping, and the bytes
    // are known to be there before anything is allocated for them.
    std::size_t start = 0, span = 0, end = 0, viewEnd = 0;
    if (stride < elem || __builtin_add_overflow(view.byteOffset, a.byteOffset, &start) ||
        __builtin_mul_overflow(stride, a.count - 1, &span) || __builtin_add_overflow(start, span, &end) ||
        __builtin_add_overflow(end, elem, &end) ||
        __builtin_add_overflow(view.byteOffset, view.byteLength, &viewEnd) || end > buf.size() ||
        end > viewEnd)
        return false;
    out.resize(a.count * static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < a.count; ++i)
        for (int c = 0; c < n; ++c) {
            const unsigned char* p = buf.data() + start + i * stride + static_cast<std::size_t>(c * csize);
            double v = 0;
            switch (a.componentType) {
            case TINYGLTF_COMPONENT_TYPE_FLOAT: {
                float f;
                std::memcpy(&f, p, 4);
                v = f;
                break;
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
                std::uint32_t u;
                std::memcpy(&u, p, 4);
                v = u;
                break;
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                std::uint16_t u;
                std::memcpy(&u, p, 2);
                v = u;
                break;
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
                v = *p;
                break;
            default:
                return false;
            }
            out[i * static_cast<std::size_t>(n) + static_cast<std::size_t>(c)] = v;
        }
    return true;
}

bool AddNode(const tinygltf::Model& model, int nodeIndex, const glm::mat4& parent, int depth, MeshData& out,
             std::string& why) {
    if (nodeIndex < 0 || static_cast<std::size_t>(nodeIndex) >= model.nodes.size() || depth > 64) {
        why = "a node reference is out of range or nested too deep";
        return false;
    }
    const auto& node = model.nodes[static_cast<std::size_t>(nodeIndex)];
    glm::mat4 m = parent * NodeMatrix(node);
    if (node.mesh >= 0 && static_cast<std::size_t>(node.mesh) < model.meshes.size()) {
        glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(m)));
        bool mirrored = glm::determinant(glm::mat3(m)) < 0;
        std::vector<double> pos, nor, uv, idx;
        for (const auto& prim : model.meshes[static_cast<std::size_t>(node.mesh)].primitives) {
            if (prim.mode != TINYGLTF_MODE_TRIANGLES && prim.mode != -1) continue;
            auto pit = prim.attributes.find("POSITION");
            if (pit == prim.attributes.end() || !ReadAccessor(model, pit->second, 3, pos)) {
                why = "a primitive has no readable POSITION";
                return false;
            }
            std::size_t count = pos.size() / 3;
            auto nit = prim.attributes.find("NORMAL");
            bool hasN = nit != prim.attributes.end() && ReadAccessor(model, nit->second, 3, nor) &&
                        nor.size() == pos.size();
            auto tit = prim.attributes.find("TEXCOORD_0");
            bool hasT = tit != prim.attributes.end() && ReadAccessor(model, tit->second, 2, uv) &&
                        uv.size() / 2 == count;
            auto base = static_cast<std::uint32_t>(out.vertices.size());
            for (std::size_t i = 0; i < count; ++i) {
                glm::vec3 p = m * glm::vec4(pos[i * 3], pos[i * 3 + 1], pos[i * 3 + 2], 1);
                glm::vec3 n = hasN
                                  ? glm::normalize(nm * glm::vec3(nor[i * 3], nor[i * 3 + 1], nor[i * 3 + 2]))
                                  : glm::vec3(0, 1, 0);
                float u = hasT ? static_cast<float>(uv[i * 2]) : 0,
                      v = hasT ? static_cast<float>(uv[i * 2 + 1]) : 0;
                // Mirror X into the left-handed world.
                out.vertices.push_back({-p.x, p.y, p.z, -n.x, n.y, n.z, u, v});
            }
            if (prim.indices >= 0) {
                if (!ReadAccessor(model, prim.indices, 1, idx)) {
                    why = "a primitive's indices cannot be read";
                    return false;
                }
            } else {
                idx.resize(count);
                for (std::size_t i = 0; i < count; ++i)
                    idx[i] = static_cast<double>(i);
            }
            for (std::size_t t = 0; t + 2 < idx.size(); t += 3) {
                std::uint32_t a = static_cast<std::uint32_t>(idx[t]),
                              b = static_cast<std::uint32_t>(idx[t + 1]),
                              c = static_cast<std::uint32_t>(idx[t + 2]);
                if (a >= count || b >= count || c >= count) {
                    why = "an index points past the vertices";
                    return false;
                }
                // Mirroring X and drawing left-handed show the same picture, so the winding stays; a node
                // that mirrors its own mesh turns it round.
                if (mirrored) std::swap(b, c);
                out.indices.push_back(base + a);
                out.indices.push_back(base + b);
                out.indices.push_back(base + c);
            }
            // Without normals in the file, each vertex takes the mean of its faces' normals.
            // Counter-clockwise seen from the front in a left-handed world, (c - a) x (b - a) points out of
            // the front.
            if (!hasN) {
                for (std::size_t v = base; v < out.vertices.size(); ++v)
                    out.vertices[v].nx = out.vertices[v].ny = out.vertices[v].nz = 0;
                for (std::size_t t = out.indices.size() - (idx.size() / 3) * 3; t + 2 < out.indices.size();
                     t += 3) {
                    Vertex& va = out.vertices[out.indices[t]];
                    Vertex& vb = out.vertices[out.indices[t + 1]];
                    Vertex& vc = out.vertices[out.indices[t + 2]];
                    glm::vec3 pa(va.px, va.py, va.pz), pb(vb.px, vb.py, vb.pz), pc(vc.px, vc.py, vc.pz);
                    glm::vec3 n = glm::cross(pc - pa, pb - pa);
                    for (Vertex* v : {&va, &vb, &vc})
                        v->nx += n.x, v->ny += n.y, v->nz += n.z;
                }
                for (std::size_t v = base; v < out.vertices.size(); ++v) {
                    Vertex& x = out.vertices[v];
                    glm::vec3 n(x.nx, x.ny, x.nz);
                    n = glm::length(n) > 0 ? glm::normalize(n) : glm::vec3(0, 1, 0);
                    x.nx = n.x, x.ny = n.y, x.nz = n.z;
                }
            }
        }
    }
    for (int child : node.children)
        if (!AddNode(model, child, m, depth + 1, out, why)) return false;
    return true;
}

} // namespace

bool LoadGltf(const std::string& folder, const std::string& relative, MeshData& out, std::string* error) {
    out = {};
    std::vector<unsigned char> bytes;
    if (!ReadAssetFile(folder, relative, kMaxAssetBytes, bytes, error)) return false;
    tinygltf::TinyGLTF loader;
    GltfFs fsData{folder};
    loader.SetFsCallbacks({&GltfFileExists, &GltfExpand, &GltfRead, &GltfNoWrite, &fsData});
    loader.SetImageLoader(&GltfNoImage, nullptr);
    tinygltf::Model model;
    std::string err, warn;
    std::string baseDir = fs::path(relative).parent_path().string();
    bool binary = bytes.size() >= 4 && std::memcmp(bytes.data(), "glTF", 4) == 0;
    bool ok =
        binary ? loader.LoadBinaryFromMemory(&model, &err, &warn, bytes.data(),
                                             static_cast<unsigned>(bytes.size()), baseDir)
               : loader.LoadASCIIFromString(&model, &err, &warn, reinterpret_cast<const char*>(bytes.data()),
                                            static_cast<unsigned>(bytes.size()), baseDir);
    if (!ok) {
        if (error) *error = relative + ": not a readable glTF file: " + err;
        return false;
    }
    std::string why;
    std::vector<int> roots;
    if (model.defaultScene >= 0 && static_cast<std::size_t>(model.defaultScene) < model.scenes.size())
        roots = model.scenes[static_cast<std::size_t>(model.defaultScene)].nodes;
    else if (!model.scenes.empty())
        roots = model.scenes[0].nodes;
    for (int r : roots)
        if (!AddNode(model, r, glm::mat4(1), 0, out, why)) {
            if (error) *error = relative + ": " + why;
            return false;
        }
    if (out.indices.empty()) {
        if (error) *error = relative + ": the file holds no triangles";
        return false;
    }
    return true;
}

bool LoadImage(const std::string& folder, const std::string& relative, ImageData& out, std::string* error) {
    std::vector<unsigned char> bytes;
    if (!ReadAssetFile(folder, relative, kMaxAssetBytes, bytes, error)) return false;
    int w = 0, h = 0, comp = 0;
    if (!stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &comp) || w <= 0 ||
        h <= 0 || w > 8192 || h > 8192) {
        if (error) *error = relative + ": not a readable image of at most 8192 x 8192 pixels";
        return false;
    }
    unsigned char* px = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &comp, 4);
    if (!px) {
        if (error) *error = relative + ": " + (stbi_failure_reason() ? stbi_failure_reason() : "unreadable");
        return false;
    }
    out.width = w;
    out.height = h;
    out.rgba.assign(px, px + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    stbi_image_free(px);
    return true;
}

} // namespace kestrin::gl
