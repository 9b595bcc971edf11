// glTF 2.0 files decoded into mesh data, every figure in them checked before it is used.
#include "platform/mesh_file.h"

#include <cstring>
#include <filesystem>
#include <limits>
#include <sstream>

// The glTF reader is compiled here, without its image and file-writing parts: images come through our
// own reader, and every external buffer it asks for goes through ReadAssetFile.
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#define TINYGLTF_NO_INCLUDE_JSON
#include <nlohmann/json.hpp>
#include <tiny_gltf.h>

namespace kestrin {

namespace fs = std::filesystem;

namespace {

// Decodes a glTF file, text or binary, into one flat triangle mesh with the node transforms baked
// in. LoadGltf reads the bytes and lets tinygltf parse them, with callbacks that resolve external
// buffers against the folder kept here. GltfReader then walks the chosen scene from its root
// nodes, multiplying matrices on the way down, and appends each triangle primitive's vertices and
// indices to the output. Accessor data passes the type, range and budget checks before it is
// copied. The first failure stores its reason in the reader and returns false up the whole
// recursion, and LoadGltf puts the file's name in front.
struct GltfFs {
    std::string folder;
    std::size_t bytesRead = 0; // by every external buffer of the file together
};

// Only answers whether a file is there, trying the path under the asset folder first and then as
// given. The bytes themselves are still fetched by GltfRead, which goes through the folder.
bool GltfFileExists(const std::string& path, void* user) {
    std::vector<unsigned char> ignored;
    auto* f = static_cast<GltfFs*>(user);
    std::error_code ec;
    return fs::is_regular_file(fs::path(f->folder) / path, ec) || fs::is_regular_file(path, ec);
}

// Paths are handed back untouched, so a "~" or a variable name in a buffer's path is taken
// literally.
std::string GltfExpand(const std::string& path, void*) { return path; }

bool GltfRead(std::vector<unsigned char>* out, std::string* err, const std::string& path, void* user) {
    auto* f = static_cast<GltfFs*>(user);
    // Many buffers naming the same large file would each be read in full: the file's buffers share one cap.
    if (!ReadAssetFile(f->folder, path, kMaxAssetBytes - f->bytesRead, *out, err)) return false;
    // Counted only after a successful read, so the next buffer may take what remains of
    // kMaxAssetBytes. The main file is read by LoadGltf under a cap of its own and is not part of
    // this sum.
    f->bytesRead += out->size();
    return true;
}

bool GltfNoWrite(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
    if (err) *err = "writing is not allowed";
    return false;
}

// Reports success without decoding anything. Returning false would make the reader reject the
// whole file, though only its geometry is wanted here.
bool GltfNoImage(tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int,
                 void*) {
    return true;
}

// A number of the file as a float: one beyond a float's range (converting it would be undefined) becomes the
// largest float of its sign.
float ToFloat(double v) {
    constexpr double kMax = std::numeric_limits<float>::max();
    return static_cast<float>(v > kMax ? kMax : v < -kMax ? -kMax : v);
}

// The node's transform relative to its parent. A full matrix wins over separate translation,
// rotation and scale, and a node with none of them gets the identity.
glm::mat4 NodeMatrix(const tinygltf::Node& n) {
    if (n.matrix.size() == 16) {
        glm::mat4 m;
        // glTF stores matrices column by column and GLM indexes the column first, so element 12
        // lands in m[3][0], the x translation.
        for (int i = 0; i < 16; ++i)
            m[i / 4][i % 4] = ToFloat(n.matrix[static_cast<std::size_t>(i)]);
        return m;
    }
    auto vec3 = [](const std::vector<double>& v) {
        return glm::vec3(ToFloat(v[0]), ToFloat(v[1]), ToFloat(v[2]));
    };
    glm::mat4 m(1);
    // Each step multiplies on the right, giving T * R * S: a point is scaled first, then rotated,
    // then moved. Changing the order would make the scale act on the translation. glTF keeps a
    // quaternion's w last, while the GLM constructor wants it first.
    if (n.translation.size() == 3) m = glm::translate(m, vec3(n.translation));
    if (n.rotation.size() == 4)
        m *= glm::mat4_cast(glm::quat(ToFloat(n.rotation[3]), ToFloat(n.rotation[0]), ToFloat(n.rotation[1]),
                                      ToFloat(n.rotation[2])));
    if (n.scale.size() == 3) m = glm::scale(m, vec3(n.scale));
    return m;
}

// A stream prints whole numbers without trailing zeros, so an index reads "5" where std::to_string
// would give "5.000000".
std::string Figure(double v) {
    std::ostringstream o;
    o << v;
    return o.str();
}

// Builds one step of a field's path in the file's terms: "accessors" and 3 give "accessors[3]".
std::string Item(const char* list, std::size_t i) {
    return std::string(list) + "[" + std::to_string(i) + "]";
}

// What an accessor feeds, which fixes the shape and component types it may have.
enum class Use { Position, Normal, Texcoord, Indices };

// Every figure in the file is checked before it is used: sums and products without wrapping, ranges against
// the bytes actually there, counts against the budgets before anything is allocated for them. A failure
// leaves `why` as "field: what", the field in the file's own terms.
struct GltfReader {
    const tinygltf::Model& model;
    const AssetBudgets& budgets;
    // Fixed for the whole load; what this file has used so far is counted in decoded.
    std::uint64_t bytesLeft; // of the renderer's decoded-bytes budget
    MeshData& out;
    std::string why;
    // Counts node visits over all roots together, not separate nodes: a node reached by two
    // parents counts twice.
    std::uint64_t visits = 0;
    std::uint64_t decoded = 0;

    // Returns false so that a check can store its reason and leave in one statement.
    bool Fail(const std::string& field, const std::string& what) {
        why = field + ": " + what;
        return false;
    }

    // Decoded bytes this file would hold, against what the renderer has left.
    bool Spend(const std::string& field, std::uint64_t bytes) {
        // Since decoded never passes bytesLeft, the subtraction cannot wrap, whereas decoded +
        // bytes could. With 1000 bytes left at the start and 900 used, a request for 101 is
        // refused and one for 100 goes through.
        if (bytes > bytesLeft - decoded)
            return Fail(field, "decoding it would take the renderer's meshes and images past " +
                                   std::to_string(budgets.sceneDecodedBytes) +
                                   " bytes (budgets.sceneDecodedBytes)");
        decoded += bytes;
        return true;
    }

    // Reads accessor `index` (named by `from`) into `values`, one double per component. `expect` is the
    // element count it must have (0: any).
    bool Accessor(int index, const std::string& from, Use use, std::size_t expect,
                  std::vector<double>& values) {
        // The checks run from the accessor to its buffer view to the buffer, each index being
        // tested before it is followed. The values are cleared first, so an accessor without
        // elements leaves an empty vector, not the data of an earlier call.
        values.clear();
        if (index < 0 || static_cast<std::size_t>(index) >= model.accessors.size())
            return Fail(from, "no accessor " + std::to_string(index));
        const auto ai = static_cast<std::size_t>(index);
        const auto& a = model.accessors[ai];
        const std::string field = Item("accessors", ai);
        if (a.sparse.isSparse) return Fail(field + ".sparse", "sparse accessors are not read");
        const int comps = use == Use::Position || use == Use::Normal ? 3 : use == Use::Texcoord ? 2 : 1;
        if (a.type != (comps == 3   ? TINYGLTF_TYPE_VEC3
                       : comps == 2 ? TINYGLTF_TYPE_VEC2
                                    : TINYGLTF_TYPE_SCALAR))
            return Fail(field + ".type", std::string("expected ") +
                                             (comps == 3   ? "VEC3"
                                              : comps == 2 ? "VEC2"
                                                           : "SCALAR") +
                                             " for " + from);
        const int ct = a.componentType;
        bool typeOk = false;
        switch (use) {
        case Use::Position:
        case Use::Normal:
            typeOk = ct == TINYGLTF_COMPONENT_TYPE_FLOAT;
            break;
        case Use::Texcoord:
            // Integer texture coordinates are accepted only when marked normalized, because the
            // copy below divides them by their type's largest value.
            typeOk = ct == TINYGLTF_COMPONENT_TYPE_FLOAT ||
                     (a.normalized && (ct == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE ||
                                       ct == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT));
            break;
        case Use::Indices:
            typeOk = ct == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE ||
                     ct == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT ||
                     ct == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT;
            break;
        }
        if (!typeOk)
            return Fail(field + ".componentType",
                        std::to_string(ct) + " is not a component type " + from + " may have (" +
                            (use == Use::Indices    ? "unsigned byte, short or int"
                             : use == Use::Texcoord ? "float, or normalized unsigned byte or short"
                                                    : "float") +
                            ")");
        if (a.bufferView < 0 || static_cast<std::size_t>(a.bufferView) >= model.bufferViews.size())
            return Fail(field + ".bufferView", "no buffer view " + std::to_string(a.bufferView));
        const auto vi = static_cast<std::size_t>(a.bufferView);
        const auto& view = model.bufferViews[vi];
        const std::string vfield = Item("bufferViews", vi);
        if (view.buffer < 0 || static_cast<std::size_t>(view.buffer) >= model.buffers.size())
            return Fail(vfield + ".buffer", "no buffer " + std::to_string(view.buffer));
        const auto& buf = model.buffers[static_cast<std::size_t>(view.buffer)].data;
        std::size_t viewEnd = 0;
        // Both figures come from the file, so their sum may wrap round to a small number and seem
        // to fit; the builtin reports that. Once this passes, the view lies wholly inside the
        // buffer, and later checks need only compare against the view's length.
        if (__builtin_add_overflow(view.byteOffset, view.byteLength, &viewEnd) || viewEnd > buf.size())
            return Fail(vfield + ".byteLength", "byteOffset " + std::to_string(view.byteOffset) +
                                                    " + byteLength " + std::to_string(view.byteLength) +
                                                    " runs past the " + std::to_string(buf.size()) +
                                                    " bytes of its buffer");
        // The component type has been narrowed to four known ones by now, so the size is 1, 2 or 4
        // bytes.
        const auto csize =
            static_cast<std::size_t>(tinygltf::GetComponentSizeInBytes(static_cast<std::uint32_t>(ct)));
        const std::size_t elem = csize * static_cast<std::size_t>(comps);
        if (view.byteStride && view.byteStride < elem)
            return Fail(vfield + ".byteStride", std::to_string(view.byteStride) +
                                                    " is less than one element's " + std::to_string(elem) +
                                                    " bytes");
        // A stride of zero means tightly packed elements: a float VEC3 then advances 12 bytes at a
        // time. Interleaved data gives a larger stride, which skips over the other attributes.
        const std::size_t stride = view.byteStride ? view.byteStride : elem;
        const std::size_t count = a.count;
        if (expect && count != expect)
            return Fail(field + ".count",
                        std::to_string(count) + ", but POSITION has " + std::to_string(expect));
        // Budgets before the bounds, so a huge count reads as what it asks for.
        if (use == Use::Position) {
            const std::uint64_t limit = std::min<std::uint64_t>(budgets.meshVertices, 0xFFFFFFFFu);
            // The first comparison keeps limit - count from wrapping in the second. With a limit
            // of 100 and 60 vertices held, 41 more fail because 60 is greater than 59. Vertices of
            // earlier primitives count too, as all of them share one output.
            if (count > limit || out.vertices.size() > limit - count)
                return Fail(field + ".count", std::to_string(count) +
                                                  " more vertices pass the mesh budget of " +
                                                  std::to_string(limit) + " (budgets.meshVertices)");
            if (!Spend(field + ".count", std::uint64_t{count} * sizeof(MeshVertex))) return false;
        } else if (use == Use::Indices && !Indices(field + ".count", count)) {
            return false;
        }
        // Must come before the span is worked out, where count - 1 would wrap for zero elements.
        if (count == 0) return true;
        std::size_t span = 0, end = 0;
        // Measures up to the end of the last element, not to a whole stride after it. Three
        // elements of 12 bytes at stride 16 need 2 * 16 + 12 = 44 bytes, not 48, so an interleaved
        // view may end right after its last element.
        if (__builtin_mul_overflow(stride, count - 1, &span) ||
            __builtin_add_overflow(a.byteOffset, span, &end) || __builtin_add_overflow(end, elem, &end) ||
            end > view.byteLength)
            return Fail(field + ".count",
                        std::to_string(count) + " elements of " + std::to_string(elem) + " bytes (stride " +
                            std::to_string(stride) + ") from byteOffset " + std::to_string(a.byteOffset) +
                            " run past the " + std::to_string(view.byteLength) + " bytes of " + vfield);
        // In bounds, the count is at most the buffer's size: the allocation is that big at most.
        values.resize(count * static_cast<std::size_t>(comps));
        const unsigned char* base = buf.data() + view.byteOffset + a.byteOffset;
        for (std::size_t i = 0; i < count; ++i)
            for (std::size_t c = 0; c < static_cast<std::size_t>(comps); ++c) {
                // Element i starts i strides in, and its components follow one another without
                // gaps.
                const unsigned char* p = base + i * stride + c * csize;
                double v = 0;
                if (ct == TINYGLTF_COMPONENT_TYPE_FLOAT) {
                    float f;
                    // Copied byte by byte because nothing above requires the offsets to be aligned
                    // for the type.
                    std::memcpy(&f, p, 4);
                    v = f;
                } else if (ct == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT) {
                    std::uint32_t u;
                    std::memcpy(&u, p, 4);
                    // A double holds every 32-bit unsigned value exactly, so indices come through
                    // without rounding.
                    v = u;
                } else if (ct == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT) {
                    std::uint16_t u;
                    std::memcpy(&u, p, 2);
                    // Texture coordinates are scaled to 0..1, so 65535 becomes 1.0, while an index
                    // keeps its whole value. The single-byte case below does the same with 255.
                    v = use == Use::Texcoord ? u / 65535.0 : u;
                } else {
                    v = use == Use::Texcoord ? *p / 255.0 : *p;
                }
                values[i * static_cast<std::size_t>(comps) + c] = v;
            }
        return true;
    }

    // `count` more indices against the budget (and what a draw call can count).
    bool Indices(const std::string& field, std::size_t count) {
        // Takes its share of the decoded-bytes budget as well as the index count, so it must be
        // called once for each set of indices: by Accessor for stored ones, by Primitive for
        // generated ones.
        const std::uint64_t limit = std::min<std::uint64_t>(budgets.meshIndices, 0x7FFFFFFFu);
        if (count > limit || out.indices.size() > limit - count)
            return Fail(field, std::to_string(count) + " more indices pass the mesh budget of " +
                                   std::to_string(limit) + " (budgets.meshIndices)");
        return Spend(field, std::uint64_t{count} * sizeof(std::uint32_t));
    }

    bool Primitive(const tinygltf::Primitive& prim, const std::string& field, const glm::mat4& m) {
        // Normals need the inverse transpose to stay perpendicular under uneven scaling. With
        // scale (2, 1, 1), a normal along (1, 1, 0) becomes (0.5, 1, 0) before it is normalized.
        // The 3x3 part leaves the translation out.
        glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(m)));
        // A negative determinant means an odd number of mirrored axes, as with scale (-1, 1, 1);
        // mirroring two axes is a plain rotation and gives a positive one.
        bool mirrored = glm::determinant(glm::mat3(m)) < 0;
        std::vector<double> pos, nor, uv, idx;
        auto pit = prim.attributes.find("POSITION");
        if (pit == prim.attributes.end()) return Fail(field + ".attributes", "no POSITION");
        // Positions are read first because their count is what normals and texture coordinates
        // must match, and what the indices are checked against.
        if (!Accessor(pit->second, field + ".attributes.POSITION", Use::Position, 0, pos)) return false;
        const std::size_t count = pos.size() / 3;
        auto nit = prim.attributes.find("NORMAL");
        bool hasN = nit != prim.attributes.end();
        if (hasN && !Accessor(nit->second, field + ".attributes.NORMAL", Use::Normal, count, nor))
            return false;
        auto tit = prim.attributes.find("TEXCOORD_0");
        bool hasT = tit != prim.attributes.end();
        if (hasT && !Accessor(tit->second, field + ".attributes.TEXCOORD_0", Use::Texcoord, count, uv))
            return false;
        // An expected count of zero means "any" to Accessor, so without positions the other
        // attributes went unmatched and are dropped here.
        hasN = hasN && count > 0;
        hasT = hasT && count > 0;
        std::string idxField = field + ".indices";
        if (prim.indices >= 0) {
            if (!Accessor(prim.indices, idxField, Use::Indices, 0, idx)) return false;
            // From here on a fault lies in the index values, so it is reported at the accessor
            // that holds them instead of at the primitive's reference to it.
            idxField = Item("accessors", static_cast<std::size_t>(prim.indices));
        } else {
            // A primitive without indices draws its vertices in order, so 0, 1, 2 and so on are
            // made up for it. The budget is asked before the vector grows.
            if (!Indices(idxField, count)) return false;
            idx.resize(count);
            for (std::size_t i = 0; i < count; ++i)
                idx[i] = static_cast<double>(i);
        }
        // Every index is checked while it is still a double, before it becomes a vertex number.
        for (std::size_t i = 0; i < idx.size(); ++i)
            if (!(idx[i] >= 0 && idx[i] < static_cast<double>(count)))
                return Fail(idxField, "index " + std::to_string(i) + " (" + Figure(idx[i]) +
                                          ") points past the " + std::to_string(count) + " vertices");
        // The file's indices start at zero for each primitive, while the output is one shared
        // array: with 24 vertices already there, index 2 becomes 26. The vertex limit keeps the
        // sum within 32 bits.
        auto base = static_cast<std::uint32_t>(out.vertices.size());
        for (std::size_t i = 0; i < count; ++i) {
            glm::vec3 p = m * glm::vec4(pos[i * 3], pos[i * 3 + 1], pos[i * 3 + 2], 1);
            // The upward normal is a placeholder when the file has none; the block at the end
            // replaces it.
            glm::vec3 n = hasN ? glm::normalize(nm * glm::vec3(nor[i * 3], nor[i * 3 + 1], nor[i * 3 + 2]))
                               : glm::vec3(0, 1, 0);
            float u = hasT ? static_cast<float>(uv[i * 2]) : 0,
                  v = hasT ? static_cast<float>(uv[i * 2 + 1]) : 0;
            // Mirror X into the left-handed world.
            out.vertices.push_back({-p.x, p.y, p.z, -n.x, n.y, n.z, u, v});
        }
        // Only whole triples are taken: seven indices give two triangles and the last index is
        // left out.
        for (std::size_t t = 0; t + 2 < idx.size(); t += 3) {
            auto a = static_cast<std::uint32_t>(idx[t]), b = static_cast<std::uint32_t>(idx[t + 1]),
                 c = static_cast<std::uint32_t>(idx[t + 2]);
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
            // The placeholder normals must go back to zero, as the loop below adds to them.
            // Starting at base leaves the vertices of earlier primitives alone.
            for (std::size_t v = base; v < out.vertices.size(); ++v)
                out.vertices[v].nx = out.vertices[v].ny = out.vertices[v].nz = 0;
            // Steps back over just the triangles this primitive appended. Dividing before
            // multiplying matches the loop above, which dropped an incomplete triple: seven
            // indices step back six.
            for (std::size_t t = out.indices.size() - (idx.size() / 3) * 3; t + 2 < out.indices.size();
                 t += 3) {
                MeshVertex& va = out.vertices[out.indices[t]];
                MeshVertex& vb = out.vertices[out.indices[t + 1]];
                MeshVertex& vc = out.vertices[out.indices[t + 2]];
                glm::vec3 pa(va.px, va.py, va.pz), pb(vb.px, vb.py, vb.pz), pc(vc.px, vc.py, vc.pz);
                // Left unnormalized on purpose of the sum: its length is twice the triangle's
                // area, so large faces weigh more in a shared vertex's normal than small ones.
                glm::vec3 n = glm::cross(pc - pa, pb - pa);
                for (MeshVertex* v : {&va, &vb, &vc})
                    v->nx += n.x, v->ny += n.y, v->nz += n.z;
            }
            for (std::size_t v = base; v < out.vertices.size(); ++v) {
                MeshVertex& x = out.vertices[v];
                glm::vec3 n(x.nx, x.ny, x.nz);
                // A vertex used by no triangle, or only by ones without area, has a zero sum that
                // cannot be normalized; it gets the upward normal.
                n = glm::length(n) > 0 ? glm::normalize(n) : glm::vec3(0, 1, 0);
                x.nx = n.x, x.ny = n.y, x.nz = n.z;
            }
        }
        return true;
    }

    // A node and everything under it. Nodes may be shared, so the depth alone does not bound the work:
    // every visit counts against the instance budget.
    bool Node(int index, const std::string& from, const glm::mat4& parent, int depth) {
        if (index < 0 || static_cast<std::size_t>(index) >= model.nodes.size())
            return Fail(from, "no node " + std::to_string(index));
        const auto ni = static_cast<std::size_t>(index);
        const std::string field = Item("nodes", ni);
        // Roots are at depth 0. The limit also ends the recursion when a node lists itself or one
        // of its ancestors as a child.
        if (depth > 64) return Fail(from, "nodes nested deeper than 64");
        // Counted before the test, so with a budget of 10 the eleventh visit fails.
        if (++visits > budgets.nodeInstances)
            return Fail(field, "more than " + std::to_string(budgets.nodeInstances) +
                                   " node instances in the scene (budgets.nodeInstances)");
        const auto& node = model.nodes[ni];
        // The parent's matrix goes on the left, so a point passes through this node's transform
        // first and then through those of its ancestors.
        glm::mat4 m = parent * NodeMatrix(node);
        if (node.mesh >= 0) {
            if (static_cast<std::size_t>(node.mesh) >= model.meshes.size())
                return Fail(field + ".mesh", "no mesh " + std::to_string(node.mesh));
            const auto mi = static_cast<std::size_t>(node.mesh);
            const auto& prims = model.meshes[mi].primitives;
            for (std::size_t p = 0; p < prims.size(); ++p) {
                // A mode of -1 means the file gave none, which glTF defines as triangles. Points,
                // lines, strips and fans are passed over without an error.
                if (prims[p].mode != TINYGLTF_MODE_TRIANGLES && prims[p].mode != -1) continue;
                if (!Primitive(prims[p], Item("meshes", mi) + "." + Item("primitives", p), m)) return false;
            }
        }
        // Children receive the combined matrix even when this node has no mesh, since a node may
        // exist only to place others.
        for (std::size_t c = 0; c < node.children.size(); ++c)
            if (!Node(node.children[c], field + "." + Item("children", c), m, depth + 1)) return false;
        return true;
    }
};

} // namespace

bool LoadGltf(const std::string& folder, const std::string& relative, const AssetBudgets& budgets,
              std::uint64_t bytesLeft, MeshData& out, std::string* error) {
    // Emptied first because the vertex and index budgets are measured against what the output
    // already holds.
    out = {};
    std::vector<unsigned char> bytes;
    if (!ReadAssetFile(folder, relative, kMaxAssetBytes, bytes, error)) return false;
    tinygltf::TinyGLTF loader;
    // The loader keeps a bare pointer to this, so it has to live until parsing is done.
    GltfFs fsData{folder};
    loader.SetFsCallbacks({&GltfFileExists, &GltfExpand, &GltfRead, &GltfNoWrite, &fsData});
    loader.SetImageLoader(&GltfNoImage, nullptr);
    tinygltf::Model model;
    std::string err, warn;
    // Stays relative to the asset folder: for "models/a/x.gltf" it is "models/a", and the reader
    // joins buffer names to it before GltfRead resolves them under the folder.
    std::string baseDir = fs::path(relative).parent_path().string();
    // The binary form opens with these four characters; anything else is parsed as JSON text. The
    // size is tested first so a shorter file is not read past its end.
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
    GltfReader reader{model, budgets, bytesLeft, out, {}};
    std::vector<int> roots;
    std::string from;
    // The file's default scene is used if it names a valid one, otherwise the first. With no
    // scenes there are no roots, and the load ends at the check for triangles below.
    if (model.defaultScene >= 0 && static_cast<std::size_t>(model.defaultScene) < model.scenes.size()) {
        roots = model.scenes[static_cast<std::size_t>(model.defaultScene)].nodes;
        from = Item("scenes", static_cast<std::size_t>(model.defaultScene));
    } else if (!model.scenes.empty()) {
        roots = model.scenes[0].nodes;
        from = "scenes[0]";
    }
    for (std::size_t r = 0; r < roots.size(); ++r)
        if (!reader.Node(roots[r], from + "." + Item("nodes", r), glm::mat4(1), 0)) {
            if (error) *error = relative + ": " + reader.why;
            // Earlier nodes may already have added geometry, so the partial mesh is thrown away.
            out = {};
            return false;
        }
    // Reached without any failure when, for instance, the scene has only points or lines, or its
    // nodes carry no mesh.
    if (out.indices.empty()) {
        if (error) *error = relative + ": the file holds no triangles";
        return false;
    }
    // Comes last, once the vertices of all nodes are in place.
    FitBounds(out);
    return true;
}

} // namespace kestrin
