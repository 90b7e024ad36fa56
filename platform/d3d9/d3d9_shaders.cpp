// Fixed-function pipeline of the Direct3D 9 stand-in as generated GLSL: the
// vertex stage (pre-transformed or transformed with vertex blending and
// directional lights) and the texture-stage combiner with the alpha test.
#include <cstdio>
#include <sstream>

#include "platform/d3d9/d3d9_draw_state.h"
#include "platform/d3d9/d3d9_shaders.h"

namespace {

std::string Num(int v) { return std::to_string(v); }

// Colour source of one lighting material term.
std::string MaterialTerm(const D3D9FixedFunctionKey& k, DWORD source, const char* material)
{
    // A vertex colour is named only when its offset shows the vertex holds one, because
    // VertexShader declares aDiffuse and aSpecular under the same test. Without the check the
    // shader could use an undeclared name and fail to compile. In every other case the term falls
    // back to the material uniform.
    if (k.colorVertex) {
        if (source == D3DMCS_COLOR1 && k.layout.diffuseOffset >= 0)
            return "aDiffuse";
        if (source == D3DMCS_COLOR2 && k.layout.specularOffset >= 0)
            return "aSpecular";
    }
    return material;
}

// Builds the source in order: declarations, the per-vertex state unpacking, position and colour,
// then texture coordinates. Each output here has an input of the same name, type and flat
// qualifier in FragmentShader, written under the same key tests. Change both together or the
// program will not link.
std::string VertexShader(const D3D9FixedFunctionKey& k)
{
    const FvfLayout& l = k.layout;
    std::ostringstream s;
    const char* q = k.flat ? "flat " : "";
    s << "#version 330 core\n";
    s << "layout(location = 0) in vec4 aPos;\n";
    // One matrix or none needs no weights, as the unblended path below then uses uWorld[0] alone.
    if (k.blendMatrices > 1)
        s << "layout(location = 1) in vec4 aWeights;\n";
    if (l.normalOffset >= 0)
        s << "layout(location = 2) in vec3 aNormal;\n";
    if (l.diffuseOffset >= 0)
        s << "layout(location = 3) in vec4 aDiffuse;\n";
    if (l.specularOffset >= 0)
        s << "layout(location = 4) in vec4 aSpecular;\n";
    // Texture sets take the locations from 5 upward, so the location of aState must lie outside
    // the range the vertex uses.
    for (int i = 0; i < l.texCount; ++i)
        s << "layout(location = " << 5 + i << ") in vec4 aTex" << i << ";\n";
    s << "uniform vec4 uVp;\nuniform vec2 uDepthRange;\n";
    s << "uniform mat4 uWorld[4];\nuniform mat4 uView;\nuniform mat4 uProj;\n";
    s << "uniform vec4 uAmbient;\nuniform vec4 uMatDiffuse;\nuniform vec4 uMatAmbient;\n";
    s << "uniform vec4 uMatSpecular;\nuniform vec4 uMatEmissive;\nuniform float uMatPower;\n";
    // The arrays have a fixed size while the lighting loop runs to k.lights, so that count must
    // not exceed kD3D9MaxLights.
    s << "uniform vec3 uLightDir[" << kD3D9MaxLights << "];\n";
    s << "uniform vec4 uLightDiffuse[" << kD3D9MaxLights << "];\n";
    s << "uniform vec4 uLightSpecular[" << kD3D9MaxLights << "];\n";
    s << "uniform vec4 uLightAmbient[" << kD3D9MaxLights << "];\n";
    s << q << "out vec4 vDiffuse;\n" << q << "out vec4 vSpecular;\n";
    for (int i = 0; i < l.texCount; ++i)
        s << "out vec4 vTex" << i << ";\n";
    if (k.perVertex) {
        // The draw state of the vertex, read here: each per-vertex stage's
        // coordinates (its coordinate set picked) and, constant over a
        // primitive, the stages' layers, missing-texture marks and the
        // blend kind.
        s << "layout(location = " << d3d9state::kStateAttribute << ") in uvec2 aState;\n";
        for (int st = 0; st < d3d9state::kStages; ++st)
            s << "out vec2 vStage" << st << ";\n";
        s << "flat out vec4 vDraw;\nflat out float vBlend;\n";
        for (int st = 0; st < d3d9state::kStages; ++st)
            if (k.slotStages & (1u << st))
                s << "flat out int vSlot" << st << ";\n";
        if (k.fusedPairs)
            s << "out vec2 vFused0;\nflat out float vFused;\n";
        // The set number is only known per vertex, so it is picked by a chain of comparisons. A
        // set the vertex does not have gives (0, 0).
        s << "vec2 Coord(uint set) {\n";
        for (int i = 0; i < l.texCount; ++i)
            s << "  if (set == " << i << "u) return aTex" << i << ".xy;\n";
        s << "  return vec2(0.0);\n}\n";
        // Bits reads only the low word, aState.x, so the layer and blend shifts must be below 32.
        // Fields in the high word are read from aState.y with 32 taken off their shift, as for the
        // slots and the fused pair.
        s << "float Bits(int shift, uint mask) { return float((aState.x >> uint(shift)) & mask); }\n";
    }
    s << "void main() {\n";
    if (k.perVertex) {
        for (int st = 0; st < d3d9state::kStages; ++st)
            s << "  vStage" << st << " = Coord((aState.x >> " << d3d9state::kCoordShift[st] << "u) & "
              << d3d9state::kCoordMask << "u);\n";
        // The layers fill x and y and the missing-texture marks z and w, which is how Stages reads
        // them back. The loop leaves a trailing comma for the marks to follow, and the vec4 only
        // comes out right with two stages.
        s << "  vDraw = vec4(";
        for (int st = 0; st < d3d9state::kStages; ++st)
            s << "Bits(" << d3d9state::kLayerShift[st] << ", " << d3d9state::kLayerMask << "u), ";
        s << "(aState.x & " << d3d9state::kNoTexture[0] << "u) != 0u ? 1.0 : 0.0, (aState.x & "
          << d3d9state::kNoTexture[1] << "u) != 0u ? 1.0 : 0.0);\n";
        for (int st = 0; st < d3d9state::kStages; ++st)
            if (k.slotStages & (1u << st))
                s << "  vSlot" << st << " = int((aState.y >> " << d3d9state::kSlotShift[st] - 32 << "u) & "
                  << d3d9state::kSlotMask << "u);\n";
        s << "  vBlend = Bits(" << d3d9state::kBlendShift << ", " << d3d9state::kBlendMask << "u);\n";
        if (k.fusedPairs) {
            // A draw drawing its blended second pass too: that pass's
            // coordinates of stage 0.
            s << "  vFused = float((aState.y >> " << d3d9state::kFusedBit - 32 << "u) & 1u);\n";
            s << "  vFused0 = Coord((aState.y >> " << d3d9state::kFusedCoordShift - 32 << "u) & "
              << d3d9state::kCoordMask << "u);\n";
        }
    }
    // These vertices skip matrices and lighting. aPos.w holds the reciprocal of w, so w is
    // recovered from it and multiplied into the position; the GPU's divide cancels it again, but
    // texture coordinates are still interpolated in perspective. A zero there would divide by
    // zero, so it counts as w = 1.
    if (l.pretransformed) {
        // Target pixels; integer coordinates are pixel centres.
        s << "  float w = aPos.w != 0.0 ? 1.0 / aPos.w : 1.0;\n";
        // With a viewport at 0 and 640 wide, x = 0 gives 0.5 / 640 * 2 - 1 = -0.9984, the centre
        // of the first pixel. y is not flipped, since row 0 is to land at the low end of the
        // target.
        s << "  vec2 ndc = (aPos.xy + 0.5 - uVp.xy) / uVp.zw * 2.0 - 1.0;\n";
        // Depth goes from Direct3D's 0..1 to OpenGL's -1..1, so 0.25 becomes -0.5. uDepthRange
        // plays no part on this path.
        s << "  gl_Position = vec4(ndc * w, (aPos.z * 2.0 - 1.0) * w, w);\n";
        s << "  vDiffuse = " << (l.diffuseOffset >= 0 ? "aDiffuse" : "vec4(1.0)") << ";\n";
        s << "  vSpecular = " << (l.specularOffset >= 0 ? "aSpecular" : "vec4(0.0)") << ";\n";
    } else {
        s << "  vec4 p = " << (l.positionSize == 4 ? "aPos" : "vec4(aPos.xyz, 1.0)") << ";\n";
        s << "  vec3 n = " << (l.normalOffset >= 0 ? "aNormal" : "vec3(0.0)") << ";\n";
        if (k.blendMatrices > 1) {
            // This n is the matrix count in the generator; the n inside the quoted text is the
            // shader's normal. It can be at most 4, the size of both wt and uWorld.
            int n = k.blendMatrices;
            s << "  float wt[4];\n  float rest = 1.0;\n";
            // The vertex stores one weight fewer than there are matrices, and the last is what
            // remains to 1. With three matrices and weights 0.5 and 0.3, the third gets 0.2.
            for (int i = 0; i < n - 1; ++i)
                s << "  wt[" << i << "] = aWeights[" << i << "]; rest -= wt[" << i << "];\n";
            s << "  wt[" << n - 1 << "] = rest;\n";
            s << "  vec4 wp = vec4(0.0);\n  vec3 wn = vec3(0.0);\n";
            s << "  for (int i = 0; i < " << n << "; ++i) {\n";
            s << "    wp += wt[i] * (uWorld[i] * p);\n";
            s << "    wn += wt[i] * (mat3(uWorld[i]) * n);\n  }\n";
            s << "  vec4 eye = uView * wp;\n";
            s << "  vec3 N = mat3(uView) * wn;\n";
        } else {
            s << "  mat4 wv = uView * uWorld[0];\n";
            s << "  vec4 eye = wv * p;\n";
            // The inverse transpose keeps normals perpendicular to their surface when the matrix
            // scales the axes unequally.
            s << "  vec3 N = transpose(inverse(mat3(wv))) * n;\n";
        }
        // Normalizing a zero vector is undefined, and a vertex without a normal has exactly that.
        // It stays zero, so its dot product with each light is 0 and it gets no diffuse light.
        if (k.normalizeNormals)
            s << "  if (dot(N, N) > 0.0) N = normalize(N);\n";
        s << "  vec4 clip = uProj * eye;\n";
        // Direct3D's viewport puts ndc -1 on the first pixel's centre and
        // flips y; our targets keep the top row first.
        s << "  clip.x += clip.w / uVp.z;\n";
        // The offset is half a pixel, added after the flip. With a height of 480, Direct3D's top
        // edge y = 1 becomes -1 + 1/480, the centre of row 0. Scaling by clip.w makes the shift
        // survive the perspective divide.
        s << "  clip.y = -clip.y + clip.w / uVp.w;\n";
        // Fits depth into the viewport's range, then into OpenGL's -1..1. With a range of 0.2 to
        // 0.6, a depth of 0.5 becomes 0.2 + 0.4 * 0.5 = 0.4, and so -0.2 after the divide.
        s << "  clip.z = 2.0 * (uDepthRange.x * clip.w + (uDepthRange.y - uDepthRange.x) * clip.z) - clip.w;\n";
        s << "  gl_Position = clip;\n";
        if (k.lighting) {
            s << "  vec4 mD = " << MaterialTerm(k, k.diffuseSource, "uMatDiffuse") << ";\n";
            s << "  vec4 mA = " << MaterialTerm(k, k.ambientSource, "uMatAmbient") << ";\n";
            s << "  vec4 mS = " << MaterialTerm(k, k.specularSource, "uMatSpecular") << ";\n";
            s << "  vec4 mE = " << MaterialTerm(k, k.emissiveSource, "uMatEmissive") << ";\n";
            // The ambient sum starts from the global ambient light and gains each light's own,
            // whichever way the surface faces.
            s << "  vec3 amb = uAmbient.rgb;\n  vec3 dif = vec3(0.0);\n  vec3 spc = vec3(0.0);\n";
            // V points from the surface to the viewer in eye space. Without a local viewer it is
            // one fixed direction, as if the viewer were infinitely far away.
            s << "  vec3 V = " << (k.localViewer ? "normalize(-eye.xyz)" : "vec3(0.0, 0.0, -1.0)") << ";\n";
            s << "  for (int i = 0; i < " << k.lights << "; ++i) {\n";
            // The direction is used as it comes against the eye-space normal, so it must be given
            // in eye space, with unit length and pointing towards the light.
            s << "    vec3 L = uLightDir[i];\n";
            s << "    float ndl = max(dot(N, L), 0.0);\n";
            s << "    amb += uLightAmbient[i].rgb;\n";
            s << "    dif += uLightDiffuse[i].rgb * ndl;\n";
            // A light behind the surface adds no highlight, even where the half vector would still
            // give one.
            if (k.specularEnable) {
                s << "    if (ndl > 0.0) {\n";
                s << "      vec3 H = normalize(V + L);\n";
                s << "      spc += uLightSpecular[i].rgb * pow(max(dot(N, H), 0.0), uMatPower);\n    }\n";
            }
            s << "  }\n";
            // Alpha comes from the diffuse material term alone and is not lit. For the colour,
            // ambient 0.5 * 0.4 plus diffuse 1.0 * 0.9 makes 1.1, which is clamped to 1.
            s << "  vDiffuse = vec4(clamp(mE.rgb + mA.rgb * amb + mD.rgb * dif, 0.0, 1.0), mD.a);\n";
            s << "  vSpecular = vec4(clamp(mS.rgb * spc, 0.0, 1.0), mS.a);\n";
        } else {
            // Without vertex colours, white leaves a modulated texture unchanged and a zero
            // specular adds nothing.
            s << "  vDiffuse = " << (l.diffuseOffset >= 0 ? "aDiffuse" : "vec4(1.0)") << ";\n";
            s << "  vSpecular = " << (l.specularOffset >= 0 ? "aSpecular" : "vec4(0.0)") << ";\n";
        }
    }
    for (int i = 0; i < l.texCount; ++i)
        s << "  vTex" << i << " = aTex" << i << ";\n";
    s << "}\n";
    return s.str();
}

// Turns a stage argument into a shader expression. The mask strips the modifier flags to find the
// source; the flags are then applied around it. The names cur, tmp and the stage's texel must
// already exist where the text is used.
std::string Arg(DWORD arg, int stage)
{
    std::string base;
    switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE:
        base = "vDiffuse";
        break;
    case D3DTA_CURRENT:
        base = "cur";
        break;
    case D3DTA_TEXTURE:
        base = "t" + Num(stage);
        break;
    case D3DTA_TFACTOR:
        base = "uTFactor";
        break;
    case D3DTA_SPECULAR:
        base = "vSpecular";
        break;
    case D3DTA_TEMP:
        base = "tmp";
        break;
    case D3DTA_CONSTANT:
        base = "uStageConst[" + Num(stage) + "]";
        break;
    default:
        base = "cur";
        break;
    }
    // Replication goes before the complement, so diffuse with both flags becomes (vec4(1.0) -
    // vec4(vDiffuse.a)), one minus alpha in all four channels.
    if (arg & D3DTA_ALPHAREPLICATE)
        base = "vec4(" + base + ".a)";
    if (arg & D3DTA_COMPLEMENT)
        base = "(vec4(1.0) - " + base + ")";
    return base;
}

// One combiner operation on vec4 arguments a1, a2, a0.
std::string Op(DWORD op, int stage)
{
    // Results are not clamped here; Stages wraps each one in a clamp to 0..1. The texel's name is
    // needed by the operations that blend by texture alpha.
    std::string t = "t" + Num(stage);
    switch (op) {
    case D3DTOP_SELECTARG1:
        return "a1";
    case D3DTOP_SELECTARG2:
        return "a2";
    case D3DTOP_MODULATE:
        return "a1 * a2";
    case D3DTOP_MODULATE2X:
        return "a1 * a2 * 2.0";
    case D3DTOP_MODULATE4X:
        return "a1 * a2 * 4.0";
    case D3DTOP_ADD:
        return "a1 + a2";
    case D3DTOP_ADDSIGNED:
        // Treats 0.5 as zero, so 0.7 and 0.6 give 0.8 and an argument of 0.5 changes nothing.
        return "a1 + a2 - 0.5";
    case D3DTOP_ADDSIGNED2X:
        return "(a1 + a2 - 0.5) * 2.0";
    case D3DTOP_SUBTRACT:
        return "a1 - a2";
    case D3DTOP_ADDSMOOTH:
        return "a1 + a2 - a1 * a2";
    case D3DTOP_BLENDDIFFUSEALPHA:
        // mix takes its second value in full at weight 1, so a1 comes second: alpha 1 shows a1 and
        // alpha 0 shows a2. The other blend operations keep this order.
        return "mix(a2, a1, vDiffuse.a)";
    case D3DTOP_BLENDTEXTUREALPHA:
        return "mix(a2, a1, " + t + ".a)";
    case D3DTOP_BLENDFACTORALPHA:
        return "mix(a2, a1, uTFactor.a)";
    case D3DTOP_BLENDTEXTUREALPHAPM:
        // a1 already carries its alpha, so only a2 is scaled.
        return "a1 + a2 * (1.0 - " + t + ".a)";
    case D3DTOP_BLENDCURRENTALPHA:
        return "mix(a2, a1, cur.a)";
    case D3DTOP_PREMODULATE:
        return "a1";
    case D3DTOP_MODULATEALPHA_ADDCOLOR:
        return "a1 + a1.a * a2";
    case D3DTOP_MODULATECOLOR_ADDALPHA:
        return "a1 * a2 + a1.a";
    case D3DTOP_MODULATEINVALPHA_ADDCOLOR:
        return "(1.0 - a1.a) * a2 + a1";
    case D3DTOP_MODULATEINVCOLOR_ADDALPHA:
        return "(vec4(1.0) - a1) * a2 + a1.a";
    case D3DTOP_DOTPRODUCT3:
        // Each channel stands for a signed value, 2x - 1, and the factor 4 gathers both doublings.
        // Two vectors of (0.5, 0.5, 1.0) give 0.25 * 4 = 1.
        return "vec4(dot(a1.rgb - 0.5, a2.rgb - 0.5) * 4.0)";
    case D3DTOP_MULTIPLYADD:
        return "a0 + a1 * a2";
    case D3DTOP_LERP:
        // a0 is the weight of a1: with a0 = 0.25, a1 = 1 and a2 = 0 the result is 0.25.
        return "mix(a2, a1, a0)";
    default:
        // A disabled or unlisted operation passes the current colour through.
        return "cur";
    }
}

std::string Compare(DWORD func, const char* a, const char* b)
{
    std::string l = a, r = b;
    switch (func) {
    case D3DCMP_NEVER:
        return "false";
    case D3DCMP_LESS:
        return l + " < " + r;
    case D3DCMP_EQUAL:
        return l + " == " + r;
    case D3DCMP_LESSEQUAL:
        return l + " <= " + r;
    case D3DCMP_GREATER:
        return l + " > " + r;
    case D3DCMP_NOTEQUAL:
        return l + " != " + r;
    case D3DCMP_GREATEREQUAL:
        return l + " >= " + r;
    default:
        return "true";
    }
}

// The texture stages' combiner, leaving its colour in `cur`; `stage0`
// names other coordinates for the first stage of a per-vertex batch
// (empty: its own).
void Stages(std::ostringstream& s, const D3D9FixedFunctionKey& k, const std::string& stage0)
{
    // The text relies on cur, tmp, a0, a1, a2, c and a being declared by the caller. It declares
    // the texels t0, t1 and so on itself, so a second use in one shader needs its own block.
    const FvfLayout& l = k.layout;
    for (int st = 0; st < k.stages; ++st) {
        // In a per-vertex batch only the first kStages stages take their state from the vertex;
        // later ones still use the key and the uLayer uniform.
        const bool perVertex = k.perVertex && st < d3d9state::kStages;
        std::string coord, layer;
        if (perVertex) {
            coord = st == 0 && !stage0.empty() ? stage0 : "vStage" + Num(st);
            layer = std::string("vDraw.") + "xy"[st];
        } else {
            // A coordinate set past those in the vertex reads (0, 0), as its vTex input is not
            // declared.
            DWORD tci = k.texCoordIndex[st];
            coord = static_cast<int>(tci) < l.texCount ? "vTex" + Num(static_cast<int>(tci)) + ".xy"
                                                       : std::string("vec2(0.0)");
            layer = "float(uLayer[" + Num(st) + "])";
        }
        if (k.arrayStages & (1u << st))
            coord = "vec3(" + coord + ", " + layer + ")";
        const std::string sampler =
            "uS" + Num(st) + (k.slotStages & (1u << st) ? "[vSlot" + Num(st) + "]" : std::string());
        s << "  vec4 t" << st << " = texture(" << sampler << ", " << coord << ");\n";
        // The mark is 1 or 0, so the maximum either forces all four channels to 1 or leaves the
        // texel alone.
        if (perVertex)  // a missing texture reads white
            s << "  t" << st << " = max(t" << st << ", vec4(vDraw." << "zw"[st] << "));\n";
        s << "  a1 = " << Arg(k.colorArg[st][0], st) << "; a2 = " << Arg(k.colorArg[st][1], st)
          << "; a0 = " << Arg(k.colorArg[st][2], st) << ";\n";
        // The colour result waits in c while the alpha arguments are worked out, because those
        // must still read cur and tmp as they were before this stage. Both are written together at
        // the end.
        s << "  c = clamp(" << Op(k.colorOp[st], st) << ", 0.0, 1.0);\n";
        if (k.alphaOp[st] == D3DTOP_DISABLE) {
            s << "  a = cur;\n";
        } else {
            s << "  a1 = " << Arg(k.alphaArg[st][0], st) << "; a2 = " << Arg(k.alphaArg[st][1], st)
              << "; a0 = " << Arg(k.alphaArg[st][2], st) << ";\n";
            s << "  a = clamp(" << Op(k.alphaOp[st], st) << ", 0.0, 1.0);\n";
        }
        // A stage that writes to tmp leaves cur untouched for the next one.
        const char* dst = k.resultArg[st] == D3DTA_TEMP ? "tmp" : "cur";
        s << "  " << dst << " = vec4(c.rgb, a.a);\n";
    }
}

std::string FragmentShader(const D3D9FixedFunctionKey& k)
{
    const FvfLayout& l = k.layout;
    std::ostringstream s;
    const char* q = k.flat ? "flat " : "";
    s << "#version 330 core\n";
    // A stage picking its array per draw indexes its samplers by the
    // draw's slot (the same for every pixel of a primitive).
    if (k.slotStages)
        s << "#extension GL_ARB_gpu_shader5 : require\n";
    s << q << "in vec4 vDiffuse;\n" << q << "in vec4 vSpecular;\n";
    for (int i = 0; i < l.texCount; ++i)
        s << "in vec4 vTex" << i << ";\n";
    for (int i = 0; i < k.stages; ++i) {
        s << "uniform sampler2D" << (k.arrayStages & (1u << i) ? "Array" : "") << " uS" << i;
        if (k.slotStages & (1u << i))
            s << "[" << d3d9state::kSlots << "]";
        s << ";\n";
    }
    s << "uniform float uAlphaRef;\nuniform vec4 uTFactor;\nuniform vec4 uStageConst[8];\nuniform int uLayer[8];\n";
    // vBlend, vSlot and the fused inputs exist only in a per-vertex shader, so a key with
    // slotStages, opaqueMarks, blendFactors or fusedPairs must set perVertex too.
    if (k.perVertex) {
        for (int st = 0; st < d3d9state::kStages; ++st)
            s << "in vec2 vStage" << st << ";\n";
        s << "flat in vec4 vDraw;\nflat in float vBlend;\n";
        for (int st = 0; st < d3d9state::kStages; ++st)
            if (k.slotStages & (1u << st))
                s << "flat in int vSlot" << st << ";\n";
        if (k.fusedPairs) {
            s << "in vec2 vFused0;\nflat in float vFused;\n";
            // The blender's product of two 8-bit values.
            s << "uvec4 Mul8(uvec4 x, uvec4 y) { uvec4 p = x * y; return (p + (p >> 8u) + 128u) >> 8u; }\n";
        }
    }
    // Both outputs share location 0 and differ by index, which is dual-source blending: the
    // blender takes oFactors as its second source instead of writing it to a target.
    if (k.blendFactors)
        s << "layout(location = 0, index = 0) out vec4 oColor;\nlayout(location = 0, index = 1) out vec4 oFactors;\n";
    else
        s << "out vec4 oColor;\n";
    // With no stages at all the pixel is simply the diffuse colour.
    s << "void main() {\n  vec4 cur = vDiffuse;\n  vec4 tmp = vec4(0.0);\n  vec4 a0, a1, a2, c, a;\n";
    Stages(s, k, "");
    s << "  oColor = cur;\n";
    if (k.specularEnable)
        s << "  oColor.rgb = min(oColor.rgb + vSpecular.rgb, vec3(1.0));\n";
    if (k.fusedPairs) {
        // The second pass: the stages again with its coordinates, then its
        // colour blended over the first's as the blender does it, both as
        // the 8-bit target holds them.
        s << "  if (vFused != 0.0) {\n  vec4 first = oColor;\n  cur = vDiffuse;\n  tmp = vec4(0.0);\n";
        // The enclosing braces let this run declare its texels again, and cur and tmp are reset
        // above so nothing carries over from the first pass. Only stage 0 gets other coordinates.
        Stages(s, k, "vFused0");
        s << "  vec4 second = cur;\n";
        if (k.specularEnable)
            s << "  second.rgb = min(second.rgb + vSpecular.rgb, vec3(1.0));\n";
        s << "  uvec4 d = uvec4(roundEven(clamp(first, 0.0, 1.0) * 255.0));\n";
        s << "  uvec4 src = uvec4(roundEven(clamp(second, 0.0, 1.0) * 255.0));\n";
        // Mul8 is a rounded x * y / 255 in integers. With source 200 at alpha 128 over target 100,
        // it gives 100 and 50, so the result is 150.
        s << "  uvec4 r = min(Mul8(src, uvec4(src.a)) + Mul8(d, uvec4(255u - src.a)), uvec4(255u));\n";
        s << "  oColor = vec4(r) * (1.0 / 255.0);\n  }\n";
    }
    // The test comes before the opaque mark, which may raise alpha to 1, so that it sees the alpha
    // the stages made.
    if (k.alphaFunc != D3DCMP_ALWAYS) {
        // Alpha is rounded to a whole number from 0 to 255, so 0.5 becomes 128. uAlphaRef must use
        // the same scale, and whole numbers keep the equality tests exact.
        s << "  float a8 = floor(oColor.a * 255.0 + 0.5);\n";
        s << "  if (!(" << Compare(k.alphaFunc, "a8", "uAlphaRef") << ")) discard;\n";
    }
    // A draw made with blending off, in a blended batch: the common blend
    // with alpha 1 keeps its colour.
    if (k.opaqueMarks)
        s << "  oColor.a = max(oColor.a, vBlend == " << d3d9state::kBlendOff << ".0 ? 1.0 : 0.0);\n";
    // The first of two passes: only texels that leave nothing of the
    // target showing (the rest are drawn in order in the second).
    if (k.coverPass) {
        // A draw with blending off covers the target whatever its alpha, so its pixels are kept.
        if (k.perVertex)
            s << "  if (vBlend != " << d3d9state::kBlendOff << ".0 && oColor.a < 1.0) discard;\n";
        else
            s << "  if (oColor.a < 1.0) discard;\n";
    }
    // Each draw's own blend as factors of the source colour (rgb) and of
    // the target (one less alpha), for the blend that takes them so.
    if (k.blendFactors) {
        using namespace d3d9state;
        s << "  float fa = oColor.a;\n";
        // For source 0.8 at alpha 0.25 over target 0.4, kBlendOver gives 0.2 + 0.3 = 0.5,
        // kBlendOff 0.8, kBlendAdd 1.2 before clamping, and the remaining kind 0.2 + 0.4 = 0.6. An
        // alpha factor of 0 keeps the whole target.
        s << "  oFactors = vBlend == " << kBlendOver << ".0 ? vec4(fa) : vBlend == " << kBlendOff
          << ".0 ? vec4(1.0) : vBlend == " << kBlendAdd << ".0 ? vec4(1.0, 1.0, 1.0, 0.0) : vec4(fa, fa, fa, 0.0);\n";
    }
    s << "}\n";
    return s.str();
}

}  // namespace

// Both stages come from the same key, which keeps their shared declarations in step. The text
// depends on nothing but the key and the constants, so equal keys give equal sources.
D3D9ShaderSource D3D9GenerateShaders(const D3D9FixedFunctionKey& key)
{
    return {VertexShader(key), FragmentShader(key)};
}

// Gives a one-line text of the key. Most features are named only when they are on, so an absent
// word means off; no_colour_vertex and far_viewer instead mark a setting that is off.
std::string D3D9DescribeKey(const D3D9FixedFunctionKey& k)
{
    std::ostringstream s;
    const FvfLayout& l = k.layout;
    s << (l.pretransformed ? "rhw" : "xyz") << " pos" << l.positionSize << " tex" << l.texCount;
    if (l.diffuseOffset >= 0)
        s << " diffuse";
    if (l.specularOffset >= 0)
        s << " specular";
    if (l.normalOffset >= 0)
        s << " normal";
    if (k.blendMatrices)
        s << " matrices" << k.blendMatrices;
    // The four sources are run together in the order diffuse, ambient, specular, emissive: COLOR1,
    // material, COLOR2, material reads src1020.
    if (k.lighting)
        s << " lit" << k.lights << " src" << k.diffuseSource << k.ambientSource << k.specularSource
          << k.emissiveSource << (k.colorVertex ? "" : " no_colour_vertex") << (k.localViewer ? "" : " far_viewer")
          << (k.normalizeNormals ? " normalized" : "");
    if (k.specularEnable)
        s << " specular_on";
    if (k.flat)
        s << " flat";
    if (k.alphaFunc != D3DCMP_ALWAYS)
        s << " alpha_test" << k.alphaFunc;
    for (int st = 0; st < k.stages; ++st) {
        s << " [" << st << ": op" << k.colorOp[st] << "(" << k.colorArg[st][0] << "," << k.colorArg[st][1] << ","
          << k.colorArg[st][2] << ") aop" << k.alphaOp[st] << "(" << k.alphaArg[st][0] << "," << k.alphaArg[st][1]
          << "," << k.alphaArg[st][2] << ")";
        if (k.resultArg[st] == D3DTA_TEMP)
            s << " to_temp";
        // A stage fed from the vertex has no set to print, since each vertex picks its own.
        if (!(k.perVertex && st < d3d9state::kStages))
            s << " set" << k.texCoordIndex[st];
        if (k.arrayStages & (1u << st))
            s << " array";
        if (k.slotStages & (1u << st))
            s << " slots";
        s << "]";
    }
    if (k.perVertex)
        s << " per_vertex";
    if (k.opaqueMarks)
        s << " opaque_marks";
    if (k.blendFactors)
        s << " blend_factors";
    if (k.fusedPairs)
        s << " fused";
    if (k.coverPass)
        s << " cover";
    return s.str();
}
