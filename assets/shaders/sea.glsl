// The sea: a camera-centred ring grid displaced by a swell, with ripples from the noise texture, a
// fresnel mix of the body colour and the reflected sky, sun and moon glints, foam where it meets the raft
// (when the camera keeps a depth image) and distance fog. Wave layers follow the water's animation:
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
    wp.y += swell(uv).x * _WaveHeight * v_Fade;
    v_World = wp;
    gl_Position = tb_ViewProj * vec4(wp, 1.0);
    // The sea reaches the horizon whatever the far plane: keep it inside the depth range.
    gl_Position.z = min(gl_Position.z, gl_Position.w * 0.999999);
}
#endif

#ifdef FRAGMENT
in vec3 v_World;
in float v_Fade;
out vec4 o_Color;

vec2 swellSlope(vec2 uv) {
    const vec2 k0 = vec2(1.0, 0.0), k1 = vec2(0.0, 1.0), k2 = vec2(1.0, 1.0), k3 = vec2(2.0, -1.0), k4 = vec2(-1.0, 3.0);
    vec2 g = vec2(0.0);
    g += cos(6.2831853 * dot(k0, uv) + 0.3) * k0 * 0.42;
    g += cos(6.2831853 * dot(k1, uv) + 1.7) * k1 * 0.33;
    g += cos(6.2831853 * dot(k2, uv) + 4.1) * k2 * 0.22;
    g += cos(6.2831853 * dot(k3, uv) + 2.6) * k3 * 0.14;
    g += cos(6.2831853 * dot(k4, uv) + 5.3) * k4 * 0.09;
    return g * 6.2831853;
}

void main() {
    vec3 toEye = tb_CameraPos - v_World;
    float dist = length(toEye);
    vec3 v = toEye / dist;

    // Slopes in world units: chain rule through the uv scales.
    vec2 uvSwell = v_World.xz * _WaveScale4.zw + _WaveOffset.zw;
    vec2 g = swellSlope(uvSwell) * _WaveScale4.zw * _WaveHeight * v_Fade;
    vec2 uvRipple = v_World.xz * _WaveScale4.xy + _WaveOffset.xy;
    vec4 n1 = texture(tb_Noise, uvRipple);
    vec4 n2 = texture(tb_Noise, uvSwell * 3.0 + vec2(0.37, 0.61));
    float detail = mix(0.22, 0.05, smoothstep(20.0, 400.0, dist));
    g += ((n1.gb - 0.5) * 1.0 + (n2.gb - 0.5) * 0.6) * detail;
    vec3 n = normalize(vec3(-g.x, 1.0, -g.y));

    float ndv = max(dot(n, v), 0.0);
    float fresnel = 0.02 + 0.98 * pow(1.0 - ndv, 5.0);
    fresnel = mix(fresnel, 1.0, smoothstep(200.0, 2000.0, dist) * 0.6);
    vec3 r = reflect(-v, n);
    r.y = abs(r.y) + 0.01;
    vec3 sky = tbSky(normalize(r));

    vec3 light = tbAmbient(vec3(0.0, 1.0, 0.0)) * 0.9 + (tb_LightColor0 * max(-tb_LightDir0.y, 0.0) +
                 tb_LightColor1 * max(-tb_LightDir1.y, 0.0)) * 0.45;
    float facing = clamp(v.y * 1.6, 0.0, 1.0);
    vec3 body = mix(_ShallowColor.rgb, _DeepColor.rgb, facing) * light;
    // Light scattered inside wave crests facing the viewer.
    float crest = clamp((v_World.y / max(_WaveHeight, 1e-3)) * 0.5 + 0.5, 0.0, 1.0);
    body += _ShallowColor.rgb * light * crest * crest * 0.25;

    vec3 col = mix(body, sky, fresnel);

    // Glints: a tight highlight plus a broad sheen for each light.
    float s0 = max(dot(r, -tb_LightDir0), 0.0);
    float s1 = max(dot(r, -tb_LightDir1), 0.0);
    col += tb_LightColor0 * (pow(s0, 900.0) * 6.0 + pow(s0, 60.0) * 0.25) * step(0.0, -tb_LightDir0.y);
    col += tb_LightColor1 * (pow(s1, 600.0) * 3.0 + pow(s1, 40.0) * 0.15) * step(0.0, -tb_LightDir1.y);

    if (tb_HasDepth > 0.5) {
        // Foam where the water meets something just below the surface.
        float zb = texture(tb_DepthTexture, gl_FragCoord.xy * tb_ScreenSize.zw).r;
        float nearP = tb_ClipPlanes.x, farP = tb_ClipPlanes.y;
        float sceneDist = nearP * farP / (farP - zb * (farP - nearP));
        float waterDist = nearP * farP / (farP - gl_FragCoord.z * (farP - nearP));
        float gap = sceneDist - waterDist;
        float foam = 1.0 - smoothstep(0.0, max(_FoamWidth, 0.01), gap);
        float pattern = smoothstep(0.35, 0.7, n1.r + 0.25 * sin(tb_Time.y * 1.7 + v_World.x * 3.0));
        col = mix(col, vec3(0.92) * (light + 0.15), foam * mix(0.55, 0.9, pattern) * step(0.0, gap));
    }

    o_Color = vec4(tbFog(col, v_World), 1.0);
}
#endif
