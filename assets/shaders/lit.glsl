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
out vec3 v_World;
out vec3 v_Normal;
out vec4 v_Color;
out vec4 v_Fog;
void main() {
    vec4 w = tb_Model * vec4(a_Position, 1.0);
    v_World = w.xyz;
    v_Fog = tbFogVertex(w.xyz);
    v_Normal = mat3(tb_Model) * a_Normal;
    v_Color = a_Color;
    gl_Position = tb_ViewProj * w;
}
#endif

#ifdef FRAGMENT
in vec3 v_World;
in vec3 v_Normal;
in vec4 v_Color;
in vec4 v_Fog;
out vec4 o_Color;
void main() {
    vec3 n = normalize(v_Normal) * (gl_FrontFacing ? 1.0 : -1.0);
    vec4 albedo = _Color * v_Color;
    // A little grain so flat-coloured parts read as material, not plastic.
    albedo.rgb *= mix(1.0, 0.78 + 0.44 * texture(tb_Noise, v_World.xz * vec2(0.9, 0.12) + v_World.y * 0.3).a, _Grain);
    float w = clamp(_Wrap, 0.0, 1.0);
    vec3 l = tbAmbient(n) + tb_LightColor0 * max((dot(n, -tb_LightDir0) + w) / (1.0 + w), 0.0) +
             tb_LightColor1 * max((dot(n, -tb_LightDir1) + w) / (1.0 + w), 0.0);
    for (int i = 0; i < tb_PointCount; ++i) {
        vec3 d = tb_PointPos[i].xyz - v_World;
        float d2 = max(dot(d, d), 1e-4);
        // Smooth to nothing at the range, and bright close by without blowing out.
        float fade = clamp(1.0 - d2 * tb_PointPos[i].w, 0.0, 1.0);
        fade *= fade / (1.0 + 10.0 * d2 * tb_PointPos[i].w);
        l += tb_PointColor[i].rgb * fade * max((dot(n, d) * inversesqrt(d2) + w) / (1.0 + w), 0.0);
    }
    vec3 lit = albedo.rgb * l;
#ifdef _EMISSION
    lit += _EmissionColor.rgb;
#endif
    o_Color = vec4(mix(lit, v_Fog.rgb, v_Fog.a), albedo.a);
}
#endif
