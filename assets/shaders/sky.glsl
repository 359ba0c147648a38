// The sky: atmospheric scattering (Rayleigh and Mie) from the sky manager's properties, night glow, and
// in the full-screen pass the sun disc, the moon with its corona and the stars.
// SKY_LUT builds the low-resolution direction look-up (shared with fog and sea reflections); without it the
// pass draws the sky behind the scene at full resolution. The renderer compiles out the sun (SKY_NO_SUN) or
// the night (SKY_NO_NIGHT) when they cannot show: a software rasteriser pays for every branch.
#include "common.glsl"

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
uniform float tb_StarDensity;
uniform float tb_PixelAngle;   // radians per pixel at the centre
uniform int tb_CubeFace;        // the look-up face being drawn

// Optical path through the atmosphere (km) for an elevation, with an air-mass approximation.
vec2 pathLengths(float y) {
    float yc = clamp(y, 0.0, 1.0);
    float zenithDeg = degrees(acos(yc));
    float denom = yc + 0.15 * pow(max(93.885 - zenithDeg, 1e-3), -1.253);
    return vec2(8.4, 1.25) / denom;
}

#ifdef VERTEX
#ifdef SKY_LUT
out vec2 v_Uv;
void main() {
    vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
    v_Uv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 1.0, 1.0);
}
#else
layout(location = 0) in vec3 a_Position;
out vec3 v_Dir;
out vec3 v_Sky;
out vec3 v_Fex;
void main() {
    v_Dir = a_Position;
    vec3 d = normalize(a_Position);
    v_Sky = tbSky(d);
    // Smooth terms per vertex: the sun's colour through the air along this direction, the moon's wide glow.
    vec2 s = pathLengths(d.y);
    v_Fex = exp(-(_betaR * s.x + _mieConst * 4.0 * s.y));
#if !defined(NIGHTSKY_OFF) && !defined(SKY_NO_NIGHT)
    float off = 1.0 + (mat3(_Moon_wtl) * d).z;
    v_Sky += _MoonOuterCorona.rgb * exp(-_MoonOuterCorona.w * off) * smoothstep(-0.01, 0.08, d.y);
#endif
    gl_Position = (tb_ViewProjSky * vec4(a_Position, 1.0)).xyww;
}
#endif
#endif

#ifdef FRAGMENT
#ifdef SKY_LUT
in vec2 v_Uv;
#else
in vec3 v_Dir;
in vec3 v_Sky;
in vec3 v_Fex;
#endif
out vec4 o_Color;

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

float hash13(vec3 p) {
    p = fract(p * 0.1031);
    p += dot(p, p.zyx + 31.32);
    return fract((p.x + p.y) * p.z);
}
vec3 hash33(vec3 p) {
    p = fract(p * vec3(0.1031, 0.1030, 0.0973));
    p += dot(p, p.yxz + 33.33);
    return fract((p.xxy + p.yxx) * p.zyx);
}

vec3 stars(vec3 d, float night) {
    vec3 sd = mat3(rotationMatrix) * d;
    float scale = tb_StarDensity;
    vec3 p = sd * scale;
    vec3 cell = floor(p);
    float pick = hash13(cell);
    if (pick > 0.14) return vec3(0.0);
    vec3 at = cell + 0.25 + 0.5 * hash33(cell);
    // Distance from the star in pixels, so stars stay sharp points at any resolution.
    float pixelAngle = tb_PixelAngle;
    float dist = length(p - at) / scale / max(pixelAngle, 1e-5);
    float f = fract(pick * 7.13);
    f *= f;
    float b = f * f * f * 2.5 + 0.12;
    float tw = 0.75 + 0.25 * abs(fract(pick * 13.7 + tb_Time.y * 0.4) * 2.0 - 1.0);
    vec3 tint = mix(vec3(0.75, 0.85, 1.0), vec3(1.0, 0.9, 0.75), fract(pick * 23.1));
    return tint * b * tw * exp(-dist * dist * 1.6) * night * _OuterSpaceIntensity * 4.0;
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
#else
    vec3 d = normalize(v_Dir);
    vec3 c = v_Sky;
    vec3 add = vec3(0.0);

    vec3 sunDir = normalize(_SunDir);
    float cosT = dot(d, sunDir);
    float radius = 0.3 / max(_SunSize, 1.0);
#ifndef SKY_NO_SUN
    {
        float disc = smoothstep(cos(radius * 1.25), cos(radius), cosT);
        float sunUp = smoothstep(-0.02, 0.01, d.y) * clamp(_SkyMultiplier.y, 0.0, 1.0);
        add += disc * sunUp * v_Fex * vec3(1.0, 0.95, 0.85) * 12.0;
    }
#endif

#if !defined(NIGHTSKY_OFF) && !defined(SKY_NO_NIGHT)
    float night = clamp(_SkyMultiplier.z, 0.0, 1.0);
    float aboveHorizon = smoothstep(-0.01, 0.08, d.y);
    vec3 ld = mat3(_Moon_wtl) * d;          // the moon sits along the light's -z
    float facing = -ld.z;
    float moonR = _MoonSize * 0.16;
    bool onMoon = false;
    if (facing > cos(moonR * 1.05)) {
        vec2 q = ld.xy / facing / moonR;
        float r2 = dot(q, q);
        if (r2 < 1.0) {
            onMoon = true;
            vec3 sn = vec3(q, sqrt(1.0 - r2));
            vec3 sunLocal = normalize(mat3(_Moon_wtl) * sunDir);
            float lit = clamp(dot(sn, sunLocal) * 4.0 + 0.6, 0.08, 1.0);
            float maria = sin(q.x * 4.1 + 1.3) * sin(q.y * 3.3 - q.x * 1.7) + 0.5 * sin(q.y * 7.9 + q.x * 5.3);
            float shade = mix(0.74, 1.04, smoothstep(-0.4, 0.6, maria));
            float edge = smoothstep(1.0, 0.9, r2);
            vec3 moon = vec3(0.98, 0.97, 0.92) * lit * shade * edge * 1.6;
            c = mix(c, moon, clamp(length(moon), 0.0, 1.0) * mix(0.25, 1.0, night) * aboveHorizon);
        }
    }
    if (night > 0.001) {
        float off = 1.0 - facing;
        add += _MoonInnerCorona.rgb * exp(-_MoonInnerCorona.w * off) * 0.6 * aboveHorizon;
        if (!onMoon && d.y > 0.0) add += stars(d, night * smoothstep(0.0, 0.25, d.y));
    }
#endif
    // Cheap tone curve for the small bright things (sun disc, moon glow, stars).
    c += add / (1.0 + add);
    o_Color = vec4(c, 1.0);
#endif
}
#endif
