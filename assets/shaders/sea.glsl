// The sea: a camera-centred ring grid displaced by a swell, with ripples from the noise texture, a
// fresnel mix of the body colour and the reflected sky, sun and moon glints, foam where it meets the raft
// (keyword _SEA_FOAM, when the camera keeps a depth image; it costs a software rasteriser about a third
// of the sea's time, so it is off unless asked for) and distance fog. Wave layers follow the water's animation:
// uv = world.xz * _WaveScale4 + _WaveOffset (xy: ripples, zw: swell), periodic in uv so offsets may wrap.
#include "common.glsl"

uniform vec4 _WaveScale4 = vec4(0.05, 0.05, 0.02, 0.0225);
uniform vec4 _WaveOffset = vec4(0.0);
uniform float _WaveHeight = 0.2;     // swell amplitude, metres
uniform vec4 _DeepColor = vec4(0.02, 0.12, 0.2, 1.0);
uniform vec4 _ShallowColor = vec4(0.05, 0.32, 0.38, 1.0);
uniform float _FollowCamera = 1.0;   // 1: the grid travels with the camera
uniform float _FoamWidth = 0.35;      // metres

#ifdef VERTEX
layout(location = 0) in vec3 a_Position;
out vec3 v_World;
out float v_Fade;
out vec2 v_Slope;
out vec4 v_Fog;   // rgb: fog colour, a: fog amount (both smooth: per vertex)
out vec3 v_Far;   // x: ripple mip level, y: ripple strength, z: fresnel lift with distance

// Swell height and slope at a swell coordinate: integer wave vectors keep it periodic in uv.
vec3 swell(vec2 uv) {
    const vec2 k0 = vec2(1.0, 0.0), k1 = vec2(0.0, 1.0), k2 = vec2(1.0, 1.0), k3 = vec2(2.0, -1.0), k4 = vec2(-1.0, 3.0);
    vec3 h = vec3(0.0);
    float a;
    a = 6.2831853 * dot(k0, uv) + 0.3; h += vec3(sin(a), 6.2831853 * cos(a) * k0) * 0.42;
    a = 6.2831853 * dot(k1, uv) + 1.7; h += vec3(sin(a), 6.2831853 * cos(a) * k1) * 0.33;
    a = 6.2831853 * dot(k2, uv) + 4.1; h += vec3(sin(a), 6.2831853 * cos(a) * k2) * 0.22;
    a = 6.2831853 * dot(k3, uv) + 2.6; h += vec3(sin(a), 6.2831853 * cos(a) * k3) * 0.14;
    a = 6.2831853 * dot(k4, uv) + 5.3; h += vec3(sin(a), 6.2831853 * cos(a) * k4) * 0.09;
    return h;
}

void main() {
    vec3 wp = a_Position;
    if (_FollowCamera > 0.5) wp.xz += floor(tb_CameraPos.xz / 8.0) * 8.0;
    float dist = length(wp.xz - tb_CameraPos.xz);
    v_Fade = 1.0 - smoothstep(150.0, 600.0, dist);
    vec2 uv = wp.xz * _WaveScale4.zw + _WaveOffset.zw;
    vec3 h = swell(uv);
    wp.y += h.x * _WaveHeight * v_Fade;
    // Slope in world units (chain rule through the uv scales); smooth enough to interpolate.
    v_Slope = h.yz * _WaveScale4.zw * _WaveHeight * v_Fade;
    v_World = wp;
    vec3 toV = wp - tb_CameraPos;
    float vd = length(toV);
    v_Fog = tbFogVertex(wp);
    // Terms that change slowly over the water are taken per vertex: per pixel they cost a software
    // rasteriser a logarithm and two smoothsteps for nothing visible.
    float vy = max(abs(toV.y) / max(vd, 1e-4), 0.02);
    v_Far = vec3(log2(max(vd * _WaveScale4.x * 256.0 * 1.2 / (tb_ScreenSize.y * vy), 1.0)),
                 mix(0.22, 0.05, smoothstep(20.0, 400.0, vd)), smoothstep(200.0, 2000.0, vd) * 0.6);
    gl_Position = tb_ViewProj * vec4(wp, 1.0);
    // The sea reaches the horizon whatever the far plane: keep it inside the depth range.
    gl_Position.z = min(gl_Position.z, gl_Position.w * 0.999999);
}
#endif

#ifdef FRAGMENT
in vec3 v_World;
in float v_Fade;
in vec2 v_Slope;
in vec4 v_Fog;
in vec3 v_Far;
out vec4 o_Color;

void main() {
    vec3 toEye = tb_CameraPos - v_World;
    float dist = length(toEye);
    vec3 v = toEye / dist;

    vec2 g = v_Slope;
    vec2 uvRipple = v_World.xz * _WaveScale4.xy + _WaveOffset.xy;
    // The nearest mip level alone: a software rasteriser reads half the texels of a blend of two, and the
    // ripples' detail shows no step where the level changes.
    vec4 n1 = textureLod(tb_Noise, uvRipple, floor(v_Far.x + 0.5));
    g += (n1.gb - 0.5) * v_Far.y;

    vec3 n = normalize(vec3(-g.x, 1.0, -g.y));

    // Schlick's fresnel with the fifth power as products (pow costs a logarithm and an exponential).
    float k = 1.0 - max(dot(n, v), 0.0);
    float k2 = k * k;
    float fresnel = 0.02 + 0.98 * k2 * k2 * k;
    fresnel = mix(fresnel, 1.0, v_Far.z);
    vec3 r = reflect(-v, n);
    r.y = abs(r.y) + 0.01;
    vec3 sky = tbSky(r);

    vec3 light = tb_AmbientSky * 0.9 + (tb_LightColor0 * max(-tb_LightDir0.y, 0.0) +
                 tb_LightColor1 * max(-tb_LightDir1.y, 0.0)) * 0.45;
    float facing = clamp(v.y * 1.6, 0.0, 1.0);
    vec3 body = mix(_ShallowColor.rgb, _DeepColor.rgb, facing) * light;
    // Light scattered inside wave crests facing the viewer.
    float crest = clamp((v_World.y / max(_WaveHeight, 1e-3)) * 0.5 + 0.5, 0.0, 1.0);
    body += _ShallowColor.rgb * light * crest * crest * 0.25;

    vec3 col = mix(body, sky, fresnel);

    // Glints: a broad sheen s and a tight highlight s^15 from one exponential per light, with
    // cos^n ~ exp(n (cos - 1)) near the highlight. r is a little longer than 1 (lifted above the
    // horizon), which lets the highlight burn out to white as it always has.
    float s0 = exp2((dot(r, -tb_LightDir0) - 1.0) * 86.56);   // 60 / ln 2
    float s0_2 = s0 * s0, s0_4 = s0_2 * s0_2, s0_8 = s0_4 * s0_4;
    col += tb_LightColor0 * (s0_8 * s0_4 * s0_2 * s0 * 6.0 + s0 * 0.25) * step(0.0, -tb_LightDir0.y);
#ifdef TB_LIGHT1
    float s1 = exp2((dot(r, -tb_LightDir1) - 1.0) * 57.71);   // 40 / ln 2
    float s1_2 = s1 * s1, s1_4 = s1_2 * s1_2, s1_8 = s1_4 * s1_4;
    col += tb_LightColor1 * (s1_8 * s1_4 * s1_2 * s1 * 3.0 + s1 * 0.15) * step(0.0, -tb_LightDir1.y);
#endif

#if defined(TB_DEPTH_TEXTURE) && defined(_SEA_FOAM)
    // Foam where the water meets something just below the surface.
    float zb = texelFetch(tb_DepthTexture, ivec2(gl_FragCoord.xy), 0).r;
    float nearP = tb_ClipPlanes.x, farP = tb_ClipPlanes.y;
    float gap = nearP * farP * (1.0 / (farP - zb * (farP - nearP)) - 1.0 / (farP - gl_FragCoord.z * (farP - nearP)));
    float foam = (1.0 - smoothstep(0.0, _FoamWidth, gap)) * step(0.0, gap);
    col = mix(col, vec3(0.92) * (light + 0.15), foam * (0.45 + 0.5 * n1.r));
#endif

    o_Color = vec4(mix(col, v_Fog.rgb, v_Fog.a), 1.0);
}
#endif
