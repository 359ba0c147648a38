// The sky: atmospheric scattering (Rayleigh and Mie) from the sky manager's properties, night glow, the sun
// disc, the moon with its corona and the stars.
// SKY_LUT builds the low-resolution direction look-up (shared with fog and sea reflections). Without a pass
// define the dome behind the scene takes its colour per vertex. The small bright things are drawn over it
// only where they are: SKY_SUN and SKY_MOON as quads round the sun and the moon, SKY_STARS as points. A
// software rasteriser runs every branch of a shader for every pixel, so per-pixel work over the whole sky
// costs it dearly. The renderer compiles out the night glow (SKY_NO_NIGHT) when it cannot show, and with
// SKY_CLOUDS folds the cloud layer in: over the dome, and over the sun, moon and stars where it covers them.
#include "common.glsl"
#ifdef SKY_CLOUDS
#include "cloud_layer.glsl"
#endif

uniform vec3 _SunDir = vec3(0.321, 0.766, -0.557);
uniform mat4 _Moon_wtl = mat4(1.0);
uniform vec3 _betaR = vec3(0.00581, 0.01357, 0.03313);
uniform vec3 _betaM = vec3(0.0036);
uniform vec3 _SkyMultiplier = vec3(1.0, 4.0, 0.0);   // (sunset, sun brightness, night)
uniform float _SunSize = 32.0;
uniform vec3 _mieConst = vec3(0.0036, 0.00154, 0.00063);
uniform vec3 _miePhase_g = vec3(0.16387, 1.5776, 1.52);
uniform vec3 _GroundColor = vec3(0.787, 1.945, 4.857);
uniform vec4 _NightHorizonColor = vec4(0.0);
uniform vec4 _NightZenithColor = vec4(0.0);
uniform vec4 _MoonInnerCorona = vec4(0.0, 0.0, 0.0, 800.0);
uniform vec4 _MoonOuterCorona = vec4(0.0, 0.0, 0.0, 16.0);
uniform float _MoonSize = 0.15;
uniform vec2 _colorCorrection = vec2(1.0);
uniform mat4 rotationMatrix = mat4(1.0);
uniform float _OuterSpaceIntensity = 0.25;
uniform int tb_CubeFace;        // the look-up face being drawn

// Optical path through the atmosphere (km) for an elevation, with an air-mass approximation.
vec2 pathLengths(float y) {
    float yc = clamp(y, 0.0, 1.0);
    float zenithDeg = degrees(acos(yc));
    float denom = yc + 0.15 * pow(max(93.885 - zenithDeg, 1e-3), -1.253);
    return vec2(8.4, 1.25) / denom;
}

#ifdef VERTEX
#if defined(SKY_LUT)
out vec2 v_Uv;
void main() {
    vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
    v_Uv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 1.0, 1.0);
}
#elif defined(SKY_SUN) || defined(SKY_MOON)
// Six vertices: a quad facing the camera's centre round `centre`, `halfAngle` radians from it to the edges.
out vec3 v_Dir;
out vec3 v_Fex;
void sprite(vec3 centre, float halfAngle) {
    const vec2 corners[6] = vec2[6](vec2(-1.0, -1.0), vec2(1.0, -1.0), vec2(1.0, 1.0), vec2(-1.0, -1.0), vec2(1.0, 1.0), vec2(-1.0, 1.0));
    vec2 corner = corners[gl_VertexID % 6];
    vec3 side = normalize(abs(centre.y) < 0.99 ? cross(centre, vec3(0.0, 1.0, 0.0)) : vec3(1.0, 0.0, 0.0));
    vec3 up = cross(side, centre);
    vec3 d = centre + (corner.x * side + corner.y * up) * tan(min(halfAngle, 1.2));
    v_Dir = d;
    gl_Position = (tb_ViewProjSky * vec4(d, 1.0)).xyww;
}
void main() {
#ifdef SKY_SUN
    vec3 c = normalize(_SunDir);
    vec2 s = pathLengths(c.y);
    v_Fex = exp(-(_betaR * s.x + _mieConst * 4.0 * s.y));
    sprite(c, 0.3 / max(_SunSize, 1.0) * 1.6);
#else
    v_Fex = vec3(1.0);
    // The corona's reach: where it falls below a step of an 8-bit channel.
    vec3 inner = _MoonInnerCorona.rgb * 0.6;
    float glow = max(max(inner.r, inner.g), inner.b);
    float off = log(max(glow, 0.002) / 0.002) / max(_MoonInnerCorona.w, 1.0);
    float reach = acos(clamp(1.0 - off, -1.0, 1.0));
    sprite(normalize(transpose(mat3(_Moon_wtl)) * vec3(0.0, 0.0, -1.0)), max(reach, _MoonSize * 0.16 * 1.1));
#endif
}
#elif defined(SKY_STARS)
// A point per star: direction, brightness and a phase for the twinkle, tint.
layout(location = 0) in vec3 a_Position;
layout(location = 1) in vec2 a_Star;
layout(location = 2) in vec3 a_Tint;
out vec3 v_Color;
void main() {
    vec3 d = transpose(mat3(rotationMatrix)) * a_Position;
    float night = clamp(_SkyMultiplier.z, 0.0, 1.0) * smoothstep(0.0, 0.25, d.y);
    float tw = 0.75 + 0.25 * abs(fract(a_Star.y * 13.7 + tb_Time.y * 0.4) * 2.0 - 1.0);
    v_Color = a_Tint * a_Star.x * tw * night * _OuterSpaceIntensity * 4.0;
#ifdef SKY_CLOUDS
    v_Color *= 1.0 - tbClouds(normalize(d)).a;
#endif
    gl_Position = (tb_ViewProjSky * vec4(d, 1.0)).xyww;
    // None behind the moon's disc, none below the horizon.
    float facing = -(mat3(_Moon_wtl) * d).z;
    if (d.y <= 0.0 || facing > cos(_MoonSize * 0.16) || night <= 0.0) gl_Position = vec4(2.0, 2.0, 2.0, 1.0);
    gl_PointSize = 3.0;
}
#else
layout(location = 0) in vec3 a_Position;
out vec3 v_Sky;
#ifdef SKY_CLOUDS
out vec3 v_Dir;
out vec3 v_CloudSlow;
#endif
void main() {
    vec3 d = normalize(a_Position);
    v_Sky = tbSky(d);
#ifdef SKY_CLOUDS
    v_Dir = a_Position;
    v_CloudSlow = tbCloudSlow(d);
#endif
#if !defined(NIGHTSKY_OFF) && !defined(SKY_NO_NIGHT)
    // The moon's wide glow is smooth: per vertex.
    float off = 1.0 + (mat3(_Moon_wtl) * d).z;
    v_Sky += _MoonOuterCorona.rgb * exp(-_MoonOuterCorona.w * off) * smoothstep(-0.01, 0.08, d.y);
#endif
    gl_Position = (tb_ViewProjSky * vec4(a_Position, 1.0)).xyww;
}
#endif
#endif

#ifdef FRAGMENT
#if defined(SKY_LUT)
in vec2 v_Uv;
#elif defined(SKY_SUN) || defined(SKY_MOON)
in vec3 v_Dir;
in vec3 v_Fex;
#elif defined(SKY_STARS)
in vec3 v_Color;
#else
in vec3 v_Sky;
#ifdef SKY_CLOUDS
in vec3 v_Dir;
in vec3 v_CloudSlow;
#endif
#endif
out vec4 o_Color;

// How much of the sky behind the clouds leave showing towards d.
float cloudGap(vec3 d) {
#ifdef SKY_CLOUDS
    return 1.0 - tbClouds(d).a;
#else
    return 1.0;
#endif
}

vec3 tonemap(vec3 c) {
#ifdef SKY_HDR_ON
    return c;
#else
    return 1.0 - exp(-c);
#endif
}

vec3 correct(vec3 c) {
    return pow(max(c, vec3(0.0)), vec3(_colorCorrection.y)) * _colorCorrection.x;
}

// Scattered light and night glow in direction d, before tone mapping.
vec3 scatter(vec3 d) {
    vec3 sunDir = normalize(_SunDir);
    float y = d.y;
    vec2 s = pathLengths(y);
    vec3 betaR = _betaR;
    vec3 betaM = _mieConst * 4.0;
    vec3 fex = exp(-(betaR * s.x + betaM * s.y));

    float cosT = dot(d, sunDir);
    float phR = 0.0596831 * (1.0 + cosT * cosT);
    float phM = 0.1193662 * _miePhase_g.x * (1.0 + cosT * cosT) /
                pow(max(_miePhase_g.y - _miePhase_g.z * cosT, 1e-4), 1.5);
    vec3 ratio = (betaR * phR + betaM * phM) / (betaR + betaM);

    // Sunlight reaching the air is reddened by its own path: orange at sunset.
    vec2 sunPath = pathLengths(sunDir.y);
    // Ozone takes out orange and green along grazing paths, which keeps the twilight zenith blue.
    const vec3 ozone = vec3(0.0039, 0.0113, 0.0005);
    vec3 sunFex = exp(-(betaR * sunPath.x + betaM * sunPath.y + ozone * sunPath.x) * 0.5);
    float sunE = _SkyMultiplier.y;
    vec3 lin = sunE * 9.0 * ratio * (1.0 - fex) * mix(sunFex * 1.35, vec3(1.0), _SkyMultiplier.x);
    // Low sun: the sky near the sun warms further.
    float low = clamp(1.0 - _SkyMultiplier.x, 0.0, 1.0);
    lin *= mix(vec3(1.0), vec3(1.25, 0.95, 0.8), low * clamp(cosT, 0.0, 1.0));

    // Night: a dark zenith and a pale band along the horizon.
    vec3 night = vec3(0.0);
#ifndef NIGHTSKY_OFF
    float up = clamp(y, 0.0, 1.0);
    night = _NightZenithColor.rgb * 14.0 * _SkyMultiplier.z * (0.6 + 0.4 * up) +
            _NightHorizonColor.rgb * vec3(0.8, 0.9, 1.1) * 0.2 * pow(1.0 - up, 6.0);
#endif
    vec3 c = lin + night;

    // Below the horizon the ground takes over, darkening with depth.
    if (y < 0.0) {
        vec3 h = c;
        c = h * exp(-_GroundColor * (-y) * 3.0);
    }
    return c;
}

void main() {
#ifdef SKY_LUT
    // The direction OpenGL samples at this texel of this cube face.
    float sc = v_Uv.x * 2.0 - 1.0, tc = v_Uv.y * 2.0 - 1.0;
    vec3 d;
    if (tb_CubeFace == 0) d = vec3(1.0, -tc, -sc);
    else if (tb_CubeFace == 1) d = vec3(-1.0, -tc, sc);
    else if (tb_CubeFace == 2) d = vec3(sc, 1.0, tc);
    else if (tb_CubeFace == 3) d = vec3(sc, -1.0, -tc);
    else if (tb_CubeFace == 4) d = vec3(sc, -tc, 1.0);
    else d = vec3(-sc, -tc, -1.0);
    d = normalize(d);
    o_Color = vec4(correct(tonemap(scatter(d))), 1.0);
#elif defined(SKY_SUN)
    vec3 d = normalize(v_Dir);
    float radius = 0.3 / max(_SunSize, 1.0);
    float disc = smoothstep(cos(radius * 1.25), cos(radius), dot(d, normalize(_SunDir)));
    float sunUp = smoothstep(-0.02, 0.01, d.y) * clamp(_SkyMultiplier.y, 0.0, 1.0);
    vec3 add = disc * sunUp * v_Fex * vec3(1.0, 0.95, 0.85) * 12.0;
    // Cheap tone curve for the small bright things; added to the sky behind.
    o_Color = vec4(add / (1.0 + add) * cloudGap(d), 0.0);
#elif defined(SKY_MOON)
    // Blended as colour + behind x (1 - alpha): the disc covers the sky, the corona adds to it.
    vec3 d = normalize(v_Dir);
    float night = clamp(_SkyMultiplier.z, 0.0, 1.0);
    float aboveHorizon = smoothstep(-0.01, 0.08, d.y);
    vec3 ld = mat3(_Moon_wtl) * d;          // the moon sits along the light's -z
    float facing = -ld.z;
    float moonR = _MoonSize * 0.16;
    vec2 q = ld.xy / max(facing, 1e-3) / moonR;
    float r2 = dot(q, q);
    vec3 sn = vec3(q, sqrt(max(1.0 - r2, 0.0)));
    vec3 sunLocal = normalize(mat3(_Moon_wtl) * normalize(_SunDir));
    float lit = clamp(dot(sn, sunLocal) * 4.0 + 0.6, 0.08, 1.0);
    float maria = sin(q.x * 4.1 + 1.3) * sin(q.y * 3.3 - q.x * 1.7) + 0.5 * sin(q.y * 7.9 + q.x * 5.3);
    float shade = mix(0.74, 1.04, smoothstep(-0.4, 0.6, maria));
    float edge = smoothstep(1.0, 0.9, r2);
    vec3 moon = vec3(0.98, 0.97, 0.92) * lit * shade * edge * 1.6;
    float cover = r2 < 1.0 && facing > 0.0 ? clamp(length(moon), 0.0, 1.0) * mix(0.25, 1.0, night) * aboveHorizon : 0.0;
    vec3 add = _MoonInnerCorona.rgb * exp(-_MoonInnerCorona.w * (1.0 - facing)) * 0.6 * aboveHorizon;
    add *= step(0.001, night);
    float k = cloudGap(d);
    o_Color = vec4((moon * cover + add / (1.0 + add)) * k, cover * k);
#elif defined(SKY_STARS)
    // A sharp point whatever the resolution: brightness falls off over about a pixel from the centre.
    vec2 q = (gl_PointCoord - 0.5) * 3.0;
    vec3 add = v_Color * exp(-dot(q, q) * 1.6);
    o_Color = vec4(add / (1.0 + add), 0.0);
#elif defined(SKY_CLOUDS)
    vec4 c = tbCloudsWith(normalize(v_Dir), v_CloudSlow);
    o_Color = vec4(mix(v_Sky, c.rgb, c.a), 1.0);
#else
    o_Color = vec4(v_Sky, 1.0);
#endif
}
#endif
