// Structures and props: vertex colour x "_Color", lit by the sun, the moon and the ambient light, fogged.
#include "common.glsl"

uniform vec4 _Color = vec4(1.0);
uniform float _Wrap = 0.0;   // 0: plain Lambert; up to 1: light wraps round (softer, for foliage and cloth)
uniform float _Grain = 0.0;  // 0..1: strength of the surface grain (none: built without it, TB_NO_GRAIN)
uniform vec4 _EmissionColor = vec4(0.0);  // added light, with the keyword _EMISSION (the quest giver's glow)
// Lamps and torches near the draw: position and 1 / range^2, colour x intensity. The renderer sends only
// those that reach it, so most draws loop no time.
uniform vec4 tb_PointPos[8];
uniform vec4 tb_PointColor[8];
uniform int tb_PointCount = 0;

#ifdef VERTEX
layout(location = 0) in vec3 a_Position;
layout(location = 1) in vec3 a_Normal;
layout(location = 3) in vec4 a_Color;
// The colour lit by the ambient light, the sun and the moon, on the face's front (a: the colour's alpha) and
// on its back (two-sided materials). Colour and light are the same over a flat face and smooth over a curved
// one: their product per vertex spares a software rasteriser both the sums and half the inputs at every pixel.
out vec4 v_Front;
#ifdef TB_TWO_SIDED
out vec3 v_Back;
#endif
#ifndef TB_NO_GRAIN
out vec3 v_Grain;  // xy: the grain's coordinates, z: its mip level
#endif
#ifndef TB_NO_FOG
out vec4 v_Fog;
#endif
#ifdef TB_POINT_LIGHTS
out vec3 v_Albedo;
out vec3 v_World;
out vec3 v_Normal;
#endif

vec3 sunAndMoon(vec3 n, float w) {
    return tbAmbient(n) + tb_LightColor0 * max((dot(n, -tb_LightDir0) + w) / (1.0 + w), 0.0) +
           tb_LightColor1 * max((dot(n, -tb_LightDir1) + w) / (1.0 + w), 0.0);
}

void main() {
    vec4 w = tb_Model * vec4(a_Position, 1.0);
#ifndef TB_NO_FOG
    v_Fog = tbFogVertex(w.xyz);
#endif
    vec3 n = normalize(mat3(tb_Model) * a_Normal);
    vec4 albedo = _Color * a_Color;
    float wrap = clamp(_Wrap, 0.0, 1.0);
    v_Front = vec4(albedo.rgb * sunAndMoon(n, wrap), albedo.a);
#ifdef TB_TWO_SIDED
    v_Back = albedo.rgb * sunAndMoon(-n, wrap);
#endif
#ifndef TB_NO_GRAIN
    // The mip level from the texels a pixel spans along the surface's direction away from the view (drawn
    // shorter by the slant) and across it (256 texels to the unit, a pixel about 1.2 / height of the
    // distance). Two levels finer than that estimate keeps the grain as crisp as the sampler's own choice
    // from the derivatives left it.
    // With t the unit view ray, the surface's direction away from it is (t - n (n.t)) / sqrt(1 - (n.t)^2), and
    // the grain's stretch across it follows from the whole map's sum of squares (1.0044) less the other two.
    vec3 toV = w.xyz - tb_CameraPos;
    float vd = max(length(toV), 1e-4);
    vec3 t = toV / vd;
    float nt = dot(n, t);
    float slant = max(abs(nt), 0.1);
    vec2 Jt = vec2(0.9 * t.x + 0.3 * t.y, 0.3 * t.y + 0.12 * t.z);  // world -> grain uv
    vec2 Jn = vec2(0.9 * n.x + 0.3 * n.y, 0.3 * n.y + 0.12 * n.z);
    vec2 Ja = (Jt - nt * Jn) * inversesqrt(max(1.0 - nt * nt, 1e-4));
    float along2 = dot(Ja, Ja);
    float across2 = max(1.0044 - dot(Jn, Jn) - along2, 0.0);
    float texels = max(sqrt(along2) / slant, sqrt(across2));
    v_Grain = vec3(w.xz * vec2(0.9, 0.12) + w.y * 0.3, log2(max(texels * 64.0 * vd * 1.2 / tb_ScreenSize.y, 1.0)));
#endif
#ifdef TB_POINT_LIGHTS
    v_Albedo = albedo.rgb;
    v_World = w.xyz;
    v_Normal = n;
#endif
    gl_Position = tb_ViewProj * w;
}
#endif

#ifdef FRAGMENT
in vec4 v_Front;
#ifdef TB_TWO_SIDED
in vec3 v_Back;
#endif
#ifndef TB_NO_GRAIN
in vec3 v_Grain;
#endif
#ifndef TB_NO_FOG
in vec4 v_Fog;
#endif
#ifdef TB_POINT_LIGHTS
in vec3 v_Albedo;
in vec3 v_World;
in vec3 v_Normal;
#endif
out vec4 o_Color;
void main() {
#ifdef TB_TWO_SIDED
    vec3 lit = gl_FrontFacing ? v_Front.rgb : v_Back;
#else
    vec3 lit = v_Front.rgb;  // back faces are culled
#endif
#ifdef TB_POINT_LIGHTS
    // Lamps near the draw (the renderer builds this only for draws that one reaches).
    vec3 n = normalize(v_Normal) * (gl_FrontFacing ? 1.0 : -1.0);
    float w = clamp(_Wrap, 0.0, 1.0);
    vec3 l = vec3(0.0);
    for (int i = 0; i < tb_PointCount; ++i) {
        vec3 d = tb_PointPos[i].xyz - v_World;
        float d2 = max(dot(d, d), 1e-4);
        // Smooth to nothing at the range, and bright close by without blowing out.
        float fade = clamp(1.0 - d2 * tb_PointPos[i].w, 0.0, 1.0);
        fade *= fade / (1.0 + 10.0 * d2 * tb_PointPos[i].w);
        l += tb_PointColor[i].rgb * fade * max((dot(n, d) * inversesqrt(d2) + w) / (1.0 + w), 0.0);
    }
    lit += v_Albedo * l;
#endif
#ifndef TB_NO_GRAIN
    // A little grain so flat-coloured parts read as material, not plastic. One mip level, the nearest: a
    // software rasteriser reads half the texels of a blend of two, and a step between two levels of a noise
    // does not show.
    lit *= mix(1.0, 0.78 + 0.44 * textureLod(tb_Noise, v_Grain.xy, floor(v_Grain.z + 0.5)).a, _Grain);
#endif
#ifdef _EMISSION
    lit += _EmissionColor.rgb;
#endif
#ifndef TB_NO_FOG
    lit = mix(lit, v_Fog.rgb, v_Fog.a);
#endif
    o_Color = vec4(lit, v_Front.a);
}
#endif
