// Reader of the text form of the X model format: frames with their
// transforms, meshes with normals, texture coordinates, materials and skin
// weights, and animation sets. The text is parsed into plain records; the
// mesh and hierarchy loaders build their objects from these.
//
// Every count in the file is checked against the values that follow it, and
// nesting is limited, so a damaged or hostile file is refused, never
// over-read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct XMaterialData {
    std::string name;
    float faceColour[4] = {1, 1, 1, 1};  // r, g, b, a
    float power = 0;
    float specular[3] = {0, 0, 0};
    float emissive[3] = {0, 0, 0};
    std::string textureFilename;  // empty when the material names no texture
};

struct XSkinWeightsData {
    std::string transformNodeName;
    std::vector<uint32_t> vertexIndices;
    std::vector<float> weights;
    float matrixOffset[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

struct XMeshData {
    std::string name;
    std::vector<std::array<float, 3>> positions;
    std::vector<std::vector<uint32_t>> faces;  // vertex indices, 3 or more each
    bool hasNormals = false;
    std::vector<std::array<float, 3>> normals;
    std::vector<std::vector<uint32_t>> normalFaces;  // one per face, same corner count
    bool hasTexCoords = false;
    std::vector<std::array<float, 2>> texCoords;  // one per position
    // Diffuse colour per position (r, g, b, a from 0 to 1); positions the
    // file lists no colour for are opaque white.
    bool hasVertexColours = false;
    std::vector<std::array<float, 4>> vertexColours;
    // Per face material index (all 0 when the mesh has no material list).
    std::vector<uint32_t> faceMaterials;
    std::vector<XMaterialData> materials;
    bool hasSkinHeader = false;
    uint32_t maxSkinWeightsPerVertex = 0;
    uint32_t maxSkinWeightsPerFace = 0;
    uint32_t boneCount = 0;
    std::vector<XSkinWeightsData> skinWeights;
};

struct XFrameData {
    std::string name;
    float transform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::vector<XMeshData> meshes;
    std::vector<XFrameData> children;
};

// Key types of an animation key: rotation quaternion (w, x, y, z), scale,
// position, and a full 4x4 matrix.
constexpr uint32_t XKEY_ROTATION = 0;
constexpr uint32_t XKEY_SCALE = 1;
constexpr uint32_t XKEY_POSITION = 2;
constexpr uint32_t XKEY_MATRIX = 4;

struct XTimedKeyData {
    uint32_t time = 0;
    std::vector<float> values;
};

struct XAnimationKeyData {
    uint32_t keyType = 0;
    std::vector<XTimedKeyData> keys;
};

struct XAnimationData {
    std::string name;
    std::string frameName;  // the frame the animation moves
    bool closed = true;     // options: 1 closed (loops), 0 open
    uint32_t positionQuality = 1;
    std::vector<XAnimationKeyData> keys;
};

struct XAnimationSetData {
    std::string name;
    std::vector<XAnimationData> animations;
};

struct XFileData {
    std::vector<XFrameData> frames;  // top-level frames in file order
    std::vector<XMeshData> meshes;   // meshes outside any frame
    bool hasTicksPerSecond = false;
    uint32_t ticksPerSecond = 4800;
    std::vector<XAnimationSetData> animationSets;
};

// Parses a text X file ("xof 03xxtxt 0032" or "0064"). Template declarations
// are passed over. Binary and compressed variants are refused, the message
// naming the form. On failure `error` (when given) says why.
bool ParseXFile(const void* data, size_t size, XFileData& out, std::string* error = nullptr);
