/*
 * Runs small text X files, held as string literals, through ParseXFile and checks either the
 * resulting XFileData tree or the refusal. The accepting tests walk down that tree from frames or
 * file-level meshes to materials, skin weights and animation keys. Where an ASSERT checks a size,
 * a wrong count ends the test before the vector is indexed. The refusing tests loop over tables of
 * bad input and also require an error text.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/d3dx9/xfile.h"

namespace {

// Passes the length explicitly, so the parser works from a pointer and a size. A test that doesn't
// look at the message can leave err out, and the parser then receives null.
bool Parse(const std::string& text, XFileData& out, std::string* err = nullptr)
{
    return ParseXFile(text.data(), text.size(), out, err);
}

// The numbers are chosen to differ where a mix-up could hide: the two faces have four and three
// corners, the face materials run 1 then 0, and the two materials differ in power, emissive colour
// and texture. Changing a value here means changing the matching expectation in the test below.
const char* kModel = R"(xof 0303txt 0032
// A two-material box fragment with a frame hierarchy and an animation.
template Vector {
 <3D82AB5E-62DA-11cf-AB39-0020AF71E433>
 FLOAT x;
 FLOAT y;
 FLOAT z;
}

Material Red {
 1.000000;0.000000;0.000000;1.000000;;
 8.000000;
 0.500000;0.500000;0.500000;;
 0.000000;0.000000;0.000000;;
}

AnimTicksPerSecond {
 30;
}

Frame Root {
 FrameTransformMatrix {
  1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,2.0,3.0,4.0,1.0;;
 }
 Frame Body {
  Mesh BodyMesh {
   5;
   0.0;0.0;0.0;,
   1.0;0.0;0.0;,
   1.0;1.0;0.0;,
   0.0;1.0;0.0;,
   0.5;0.5;-1.0;;
   2;
   4;0,1,2,3;,
   3;0,1,4;;
   MeshNormals {
    2;
    0.0;0.0;-1.0;,
    0.0;-1.0;0.0;;
    2;
    4;0,0,0,0;,
    3;1,1,1;;
   }
   MeshTextureCoords {
    5;
    0.0;1.0;,
    1.0;1.0;,
    1.0;0.0;,
    0.0;0.0;,
    0.5;0.5;;
   }
   MeshMaterialList {
    2;
    2;
    1,
    0;;
    { Red }
    Material {
     0.200000;0.400000;0.600000;0.800000;;
     0.000000;
     0.000000;0.000000;0.000000;;
     0.100000;0.100000;0.100000;;
     TextureFilename {
      "wall.tga";
     }
    }
   }
   XSkinMeshHeader {
    2;
    4;
    1;
   }
   SkinWeights {
    "Body";
    2;
    0,
    4;
    1.000000,
    0.250000;
    1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,-1.0,0.0,0.0,1.0;;
   }
  }
 }
}

AnimationSet Walk {
 Animation {
  { Body }
  AnimationKey {
   0;
   2;
   0;4;1.0,0.0,0.0,0.0;;,
   30;4;0.0,0.0,1.0,0.0;;;
  }
  AnimationKey {
   2;
   1;
   0;3;0.0,1.0,2.0;;;
  }
  AnimationOptions {
   0;
   1;
  }
 }
}
)";

}  // namespace

TEST(XFile, ReadsHierarchyMeshMaterialsSkinAndAnimation)
{
    XFileData x;
    std::string err;
    ASSERT_TRUE(Parse(kModel, x, &err)) << err;
    ASSERT_EQ(x.frames.size(), 1u);
    const XFrameData& root = x.frames[0];
    EXPECT_EQ(root.name, "Root");
    // The matrix is kept as 16 floats in file order, so the translation 2, 3, 4 sits at indices 12
    // to 14.
    EXPECT_FLOAT_EQ(root.transform[12], 2.0f);
    EXPECT_FLOAT_EQ(root.transform[14], 4.0f);
    ASSERT_EQ(root.children.size(), 1u);
    ASSERT_EQ(root.children[0].meshes.size(), 1u);
    const XMeshData& m = root.children[0].meshes[0];
    EXPECT_EQ(m.name, "BodyMesh");
    ASSERT_EQ(m.positions.size(), 5u);
    EXPECT_FLOAT_EQ(m.positions[4][2], -1.0f);
    ASSERT_EQ(m.faces.size(), 2u);
    // Faces keep their own corner count: the quad stays one face of four indices and isn't split
    // into triangles.
    EXPECT_EQ(m.faces[0], (std::vector<uint32_t>{0, 1, 2, 3}));
    EXPECT_EQ(m.faces[1], (std::vector<uint32_t>{0, 1, 4}));
    ASSERT_TRUE(m.hasNormals);
    // Normals have their own index lists, parallel to the faces. The second face has three
    // corners, each using normal 1.
    EXPECT_EQ(m.normalFaces[1], (std::vector<uint32_t>{1, 1, 1}));
    ASSERT_TRUE(m.hasTexCoords);
    // The first pair in the file is 0.0;1.0, so the second coordinate arrives as written, without
    // being flipped.
    EXPECT_FLOAT_EQ(m.texCoords[0][1], 1.0f);
    // Material 0 comes by reference to the file-level material, material 1 inline.
    ASSERT_EQ(m.materials.size(), 2u);
    EXPECT_EQ(m.materials[0].name, "Red");
    EXPECT_FLOAT_EQ(m.materials[0].power, 8.0f);
    EXPECT_TRUE(m.materials[0].textureFilename.empty());
    EXPECT_FLOAT_EQ(m.materials[1].faceColour[3], 0.8f);
    // The colour before this one in the file is all zero, so 0.1 shows that the emissive values
    // weren't taken from the wrong triple.
    EXPECT_FLOAT_EQ(m.materials[1].emissive[0], 0.1f);
    EXPECT_EQ(m.materials[1].textureFilename, "wall.tga");
    // One entry per face: the quad uses the inline material 1 and the triangle uses Red, material
    // 0.
    EXPECT_EQ(m.faceMaterials, (std::vector<uint32_t>{1, 0}));
    ASSERT_TRUE(m.hasSkinHeader);
    EXPECT_EQ(m.maxSkinWeightsPerFace, 4u);
    ASSERT_EQ(m.skinWeights.size(), 1u);
    EXPECT_EQ(m.skinWeights[0].transformNodeName, "Body");
    // Indices and weights are parallel arrays: vertex 0 has weight 1.0 and vertex 4 has weight
    // 0.25.
    EXPECT_EQ(m.skinWeights[0].vertexIndices, (std::vector<uint32_t>{0, 4}));
    EXPECT_FLOAT_EQ(m.skinWeights[0].weights[1], 0.25f);
    EXPECT_FLOAT_EQ(m.skinWeights[0].matrixOffset[12], -1.0f);

    EXPECT_TRUE(x.hasTicksPerSecond);
    EXPECT_EQ(x.ticksPerSecond, 30u);
    ASSERT_EQ(x.animationSets.size(), 1u);
    EXPECT_EQ(x.animationSets[0].name, "Walk");
    ASSERT_EQ(x.animationSets[0].animations.size(), 1u);
    const XAnimationData& a = x.animationSets[0].animations[0];
    // The name comes from the { Body } reference inside the Animation object, which itself has no
    // name.
    EXPECT_EQ(a.frameName, "Body");
    EXPECT_FALSE(a.closed);
    ASSERT_EQ(a.keys.size(), 2u);
    // The first number of an AnimationKey selects its type: 0 gives rotation here, and 2 gives
    // position for the second block.
    EXPECT_EQ(a.keys[0].keyType, XKEY_ROTATION);
    ASSERT_EQ(a.keys[0].keys.size(), 2u);
    // Each key is a time, a value count and then the values, so "30;4;0.0,0.0,1.0,0.0" gives time
    // 30 and 1.0 at index 2.
    EXPECT_EQ(a.keys[0].keys[1].time, 30u);
    EXPECT_FLOAT_EQ(a.keys[0].keys[1].values[2], 1.0f);
    EXPECT_EQ(a.keys[1].keyType, XKEY_POSITION);
    EXPECT_FLOAT_EQ(a.keys[1].keys[0].values[2], 2.0f);
}

TEST(XFile, ShortMaterialListRepeatsItsLastIndex)
{
    // Three faces but only two material indices, 0 and 1: the third face takes the last one,
    // giving 0, 1, 1. The mesh stands outside any frame, so it lands in the file's own mesh list.
    const char* text = R"(xof 0303txt 0032
Mesh {
 4; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;;
 3; 3;0,1,2;, 3;0,2,3;, 3;1,2,3;;
 MeshMaterialList {
  2; 2; 0, 1;;
  Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; }
  Material { 0;0;0;1;; 0; 0;0;0;; 0;0;0;; }
 }
}
)";
    XFileData x;
    ASSERT_TRUE(Parse(text, x));
    ASSERT_EQ(x.meshes.size(), 1u);
    EXPECT_EQ(x.meshes[0].faceMaterials, (std::vector<uint32_t>{0, 1, 1}));
    EXPECT_FALSE(x.meshes[0].hasNormals);
}

TEST(XFile, RefusesDamagedFiles)
{
    // Deliberately left without its closing brace, so a case can append a child object and then
    // close the mesh. The "unterminated object" case uses it as it stands.
    const std::string mesh = "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; ";
    struct Case {
        const char* label;
        std::string text;
    } cases[] = {
        {"not an X file", "abc 0303txt 0032 Mesh {}"},
        {"too short", "xof 0303"},
        {"face index past the vertices", "xof 0303txt 0032 Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,3;; }"},
        {"vertex count beyond the values", "xof 0303txt 0032 Mesh { 300000000; 0;0;0;; 1; 3;0,1,2;; }"},
        {"face with two corners", "xof 0303txt 0032 Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 2;0,1;; }"},
        {"unterminated object", "xof 0303txt 0032 " + mesh},
        {"unterminated string", "xof 0303txt 0032 Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { \"a.tga; } }"},
        {"texture coordinates for the wrong vertex count",
         "xof 0303txt 0032 " + mesh + "MeshTextureCoords { 2; 0;0;, 1;1;; } }"},
        {"normal faces differ", "xof 0303txt 0032 " + mesh + "MeshNormals { 1; 0;0;1;; 1; 4;0,0,0,0;; } }"},
        {"material index outside the list",
         "xof 0303txt 0032 " + mesh + "MeshMaterialList { 1; 1; 5;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } }"},
        {"list names more materials than it holds", "xof 0303txt 0032 " + mesh + "MeshMaterialList { 2; 1; 0;; } }"},
        {"reference to a missing material", "xof 0303txt 0032 " + mesh + "MeshMaterialList { 1; 1; 0;; { Nowhere } } }"},
        {"skin weight on a missing vertex",
         "xof 0303txt 0032 " + mesh + "SkinWeights { \"b\"; 1; 9; 1.0; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; } }"},
        {"unknown animation key type",
         "xof 0303txt 0032 AnimationSet { Animation { AnimationKey { 3; 1; 0;3;0,0,0;;; } } }"},
        {"nesting without end", "xof 0303txt 0032 " + [] {
             // Gives 200 nested frames and no closing brace, so the parser has to return an error
             // from deep nesting.
             std::string s;
             for (int i = 0; i < 200; ++i)
                 s += "Frame { ";
             return s;
         }()},
        {"stray character", "xof 0303txt 0032 Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; @ }"},
        {"vertex colour for a missing vertex",
         "xof 0303txt 0032 " + mesh + "MeshVertexColors { 1; 3; 1;0;0;1;;; } }"},
        {"vertex colour list beyond its values", "xof 0303txt 0032 " + mesh + "MeshVertexColors { 2; 0; 1;0;0;1;;; } }"},
        {"unterminated template", "xof 0303txt 0032 template T { <3D82AB5E-62DA-11cf-AB39-0020AF71E433> DWORD a;"},
        {"template with an unterminated GUID", "xof 0303txt 0032 template T { <3D82AB5E-62DA DWORD a; }"},
        {"template with an unterminated string", "xof 0303txt 0032 template T { \"} DWORD a; }"},
    };
    // Fresh output and error strings for each case keep an earlier message from satisfying the
    // check. Only the presence of a message is tested, not its wording. As an example of a limit,
    // three vertices allow corner indices 0 to 2, so a face naming 3 is refused.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        XFileData x;
        std::string err;
        EXPECT_FALSE(Parse(c.text, x, &err));
        EXPECT_FALSE(err.empty());
    }
}

// Exporters put the standard template declarations at the top of their
// files: array members, open and closed restrictions, GUID lines and
// comments must all be passed over, leaving the data objects read as usual.
TEST(XFile, SkipsTemplateDeclarationsWithArraysAndRestrictions)
{
    // Braces inside comments must not count when a template is skipped. Taking the one after
    // matrix[4][4] as real would end that template early and leave its true closing brace to be
    // read as data.
    const char* text = R"(xof 0303txt 0032
template Vector {
 <3D82AB5E-62DA-11cf-AB39-0020AF71E433>
 FLOAT x;
 FLOAT y;
 FLOAT z;
}

template MeshFace {
 <3D82AB5F-62DA-11cf-AB39-0020AF71E433>
 DWORD nFaceVertexIndices;
 array DWORD faceVertexIndices[nFaceVertexIndices];
}

template Mesh {
 <3D82AB44-62DA-11cf-AB39-0020AF71E433>
 DWORD nVertices;
 array Vector vertices[nVertices];
 DWORD nFaces;
 array MeshFace faces[nFaces];
 [...]
}

template MeshMaterialList {
 <F6F23F42-7686-11cf-8F52-0040333594A3>
 DWORD nMaterials;
 DWORD nFaceIndexes;
 array DWORD faceIndexes[nFaceIndexes];
 [Material <3D82AB4D-62DA-11cf-AB39-0020AF71E433>]
}

template FrameTransformMatrix {
 <F6F23F41-7686-11cf-8F52-0040333594A3>
 array FLOAT matrix[4][4];  // a brace } in a comment
}

template Labelled {
 <00000000-0000-0000-0000-000000000001>
 STRING label;  # "}" and { in a comment
 [ Frame, Mesh ]
}

Frame Root {
 FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 5,0,0,1;; }
 Mesh Tri {
  3; 0;0;0;, 1;0;0;, 0;1;0;;
  1; 3;0,1,2;;
  MeshMaterialList { 1; 1; 0;; Material { 1;0;0;1;; 0; 0;0;0;; 0;0;0;; } }
 }
}
)";
    XFileData x;
    std::string err;
    ASSERT_TRUE(Parse(text, x, &err)) << err;
    // Template names such as Mesh and FrameTransformMatrix match real object names, yet the
    // declarations must add nothing to the results.
    ASSERT_EQ(x.frames.size(), 1u);
    EXPECT_EQ(x.frames[0].name, "Root");
    EXPECT_FLOAT_EQ(x.frames[0].transform[12], 5.0f);
    ASSERT_EQ(x.frames[0].meshes.size(), 1u);
    const XMeshData& m = x.frames[0].meshes[0];
    EXPECT_EQ(m.name, "Tri");
    EXPECT_EQ(m.positions.size(), 3u);
    EXPECT_EQ(m.faces.size(), 1u);
    ASSERT_EQ(m.materials.size(), 1u);
    EXPECT_FLOAT_EQ(m.materials[0].faceColour[0], 1.0f);
}

TEST(XFile, RefusedFormsSayWhichFormTheyAre)
{
    // The four characters after "xof 0303" decide the form, for example "tzip" in the second
    // entry. Messages are compared exactly, so rewording one in the parser means updating this
    // table.
    struct Case {
        const char* header;
        const char* error;
    } cases[] = {
        {"xof 0303bin 0032", "binary X files are not read"},
        {"xof 0303tzip0032", "compressed text X files are not read"},
        {"xof 0303bzip0064", "compressed binary X files are not read"},
        {"xof 0303abcd0032", "unknown X file form"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        XFileData x;
        std::string err;
        // The payload makes the input longer than the bare header. The space after \x04 matters: a
        // hex escape takes every hex digit that follows, so it would otherwise swallow the "b" of
        // "binary".
        EXPECT_FALSE(Parse(std::string(c.header) + "\x01\x02\x03\x04 binary payload", x, &err));
        EXPECT_EQ(err, c.error);
    }
}

TEST(XFile, ReadsVertexColoursAndLeavesUnlistedVerticesWhite)
{
    // Each entry is a vertex index followed by four colour values. The entries come in the order
    // 2, 0, so colours must be stored by index and not by position in the list.
    const char* text = R"(xof 0303txt 0032
Mesh {
 3; 0;0;0;, 1;0;0;, 0;1;0;;
 1; 3;0,1,2;;
 MeshVertexColors {
  2;
  2; 0.0;1.0;0.0;0.5;;,
  0; 1.0;0.0;0.0;1.0;;;
 }
}
)";
    XFileData x;
    std::string err;
    ASSERT_TRUE(Parse(text, x, &err)) << err;
    ASSERT_EQ(x.meshes.size(), 1u);
    const XMeshData& m = x.meshes[0];
    ASSERT_TRUE(m.hasVertexColours);
    // Sized by the three vertices, not by the two listed entries; vertex 1 is filled with opaque
    // white.
    ASSERT_EQ(m.vertexColours.size(), 3u);
    EXPECT_EQ(m.vertexColours[0], (std::array<float, 4>{1, 0, 0, 1}));
    EXPECT_EQ(m.vertexColours[1], (std::array<float, 4>{1, 1, 1, 1}));
    EXPECT_EQ(m.vertexColours[2], (std::array<float, 4>{0, 1, 0, 0.5f}));

    // Without a colour block the array stays empty instead of being filled with white, so callers
    // can't index it by vertex unless hasVertexColours is set.
    XFileData plain;
    ASSERT_TRUE(Parse("xof 0303txt 0032 Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }", plain));
    EXPECT_FALSE(plain.meshes[0].hasVertexColours);
    EXPECT_TRUE(plain.meshes[0].vertexColours.empty());
}
