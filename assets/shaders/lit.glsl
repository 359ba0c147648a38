// Structures and props: vertex colour x "_Color", lit by the sun, the moon and the ambient light, fogged.
#include "common.glsl"

uniform vec4 _Color = vec4(1.0);
uniform float _Wrap = 0.0;   // 0: plain Lambert; up to 1: light wraps round (softer, for foliage and cloth)
uniform float _Grain = 0.0;  // 0..1: strength of the surface grain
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
out vec3 v_LightFront;  // ambient, sun and moon on the face's front and on its back (two-sided materials)
#ifdef TB_TWO_SIDED
out vec3 v_LightBack;
#endif
out vec2 v_Grain;
out vec4 v_Color;
out vec4 v_Fog;
#ifdef TB_POINT_LIGHTS
out vec3 v_World;
out vec3 v_Normal;
#endif

vec3 sunAndMoon(vec3 n, float w) {
    return tbAmbient(n) + tb_LightColor0 * max((dot(n, -tb_LightDir0) + w) / (1.0 + w), 0.0) +
           tb_LightColor1 * max((dot(n, -tb_LightDir1) + w) / (1.0 + w), 0.0);
}

void main() {
    vec4 w = tb_Model * vec4(a_Position, 1.0);
    v_Fog = tbFogVertex(w.xyz);
    vec3 n = normalize(mat3(tb_Model) * a_Normal);
    // The distant lights and the ambient light are the same over a flat face, and smooth over a curved
    // one: per vertex, which spares a software rasteriser their sums at every pixel.
    float wrap = clamp(_Wrap, 0.0, 1.0);
    v_LightFront = sunAndMoon(n, wrap);
#ifdef TB_TWO_SIDED
    v_LightBack = sunAndMoon(-n, wrap);
#endif
    v_Grain = w.xz * vec2(0.9, 0.12) + w.y * 0.3;
    v_Color = a_Color;
#ifdef TB_POINT_LIGHTS
    v_World = w.xyz;
    v_Normal = n;
#endif
    gl_Position = tb_ViewProj * w;
}
#endif

#ifdef FRAGMENT
in vec3 v_LightFront;
#ifdef TB_TWO_SIDED
in vec3 v_LightBack;
#endif
in vec2 v_Grain;
in vec4 v_Color;
in vec4 v_Fog;
#ifdef TB_POINT_LIGHTS
in vec3 v_World;
in vec3 v_Normal;
#endif
out vec4 o_Color;
void main() {
    vec4 albedo = _Color * v_Color;
    // A little grain so flat-coloured parts read as material, not plastic.
    albedo.rgb *= mix(1.0, 0.78 + 0.44 * texture(tb_Noise, v_Grain).a, _Grain);
#ifdef TB_TWO_SIDED
    vec3 l = gl_FrontFacing ? v_LightFront : v_LightBack;
#else
    vec3 l = v_LightFront;  // back faces are culled
#endif
#ifdef TB_POINT_LIGHTS
    // Lamps near the draw (the renderer builds this only for draws that one reaches).
    vec3 n = normalize(v_Normal) * (gl_FrontFacing ? 1.0 : -1.0);
    float w = clamp(_Wrap, 0.0, 1.0);
    for (int i = 0; i < tb_PointCount; ++i) {
        vec3 d = tb_PointPos[i].xyz - v_World;
        float d2 = max(dot(d, d), 1e-4);
        // Smooth to nothing at the range, and bright close by without blowing out.
        float fade = clamp(1.0 - d2 * tb_PointPos[i].w, 0.0, 1.0);
        fade *= fade / (1.0 + 10.0 * d2 * tb_PointPos[i].w);
        l += tb_PointColor[i].rgb * fade * max((dot(n, d) * inversesqrt(d2) + w) / (1.0 + w), 0.0);
    }
#endif
    vec3 lit = albedo.rgb * l;
#ifdef _EMISSION
    lit += _EmissionColor.rgb;
#endif
    o_Color = vec4(mix(lit, v_Fog.rgb, v_Fog.a), albedo.a);
}
#endif
