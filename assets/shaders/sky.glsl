// The sky: atmospheric scattering (Rayleigh and Mie) from the sky manager's properties, night glow, and
// in the full-screen pass the sun disc, the moon with its corona and the stars.
// SKY_LUT builds the low-resolution direction look-up (shared with fog and sea reflections); without it the
// pass draws the sky behind the scene at full resolution.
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

#ifdef VERTEX
out vec2 v_Uv;
void main() {
    vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
    v_Uv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 1.0, 1.0);
}
#endif

#ifdef FRAGMENT
in vec2 v_Uv;
out vec4 o_Color;
uniform mat4 tb_InvViewProjSky;

// Optical path through the atmosphere (km) for an elevation, with an air-mass approximation.
vec2 pathLengths(float y) {
    float yc = clamp(y, 0.0, 1.0);
    float zenithDeg = degrees(acos(yc));
    float denom = yc + 0.15 * pow(max(93.885 - zenithDeg, 1e-3), -1.253);
    return vec2(8.4, 1.25) / denom;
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
    vec3 sunFex = exp(-(betaR * sunPath.x + betaM * sunPath.y) * 0.5);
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
            _NightHorizonColor.rgb * 0.22 * pow(1.0 - up, 6.0);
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
    float b = pow(fract(pick * 7.13), 6.0) * 2.5 + 0.12;
    float tw = 0.75 + 0.25 * sin(tb_Time.y * (1.0 + 3.0 * fract(pick * 13.7)) + pick * 40.0);
    vec3 tint = mix(vec3(0.75, 0.85, 1.0), vec3(1.0, 0.9, 0.75), fract(pick * 23.1));
    return tint * b * tw * exp(-dist * dist * 1.6) * night * _OuterSpaceIntensity * 4.0;
}

void main() {
#ifdef SKY_LUT
    float az = (v_Uv.x - 0.5) * 2.0 * TB_PI;
    float sv = (v_Uv.y - 0.5) * 2.0;
    float el = sign(sv) * sv * sv * 0.5 * TB_PI;
    vec3 d = vec3(cos(el) * sin(az), sin(el), cos(el) * cos(az));
    o_Color = vec4(correct(tonemap(scatter(d))), 1.0);
#else
    vec4 far = tb_InvViewProjSky * vec4(v_Uv * 2.0 - 1.0, 1.0, 1.0);
    vec3 d = normalize(far.xyz / far.w);
    vec3 c = tbSky(d);
    vec3 add = vec3(0.0);

    vec3 sunDir = normalize(_SunDir);
    float cosT = dot(d, sunDir);
    vec2 s = pathLengths(d.y);
    vec3 fex = exp(-(_betaR * s.x + _mieConst * 4.0 * s.y));
    float radius = 0.3 / max(_SunSize, 1.0);
    float disc = smoothstep(cos(radius * 1.25), cos(radius), cosT);
    float sunUp = smoothstep(-0.02, 0.01, d.y) * clamp(_SkyMultiplier.y, 0.0, 1.0);
    add += disc * sunUp * fex * vec3(1.0, 0.95, 0.85) * 12.0;

#ifndef NIGHTSKY_OFF
    float night = clamp(_SkyMultiplier.z, 0.0, 1.0);
    float aboveHorizon = smoothstep(-0.01, 0.08, d.y);
    vec3 ld = mat3(_Moon_wtl) * d;          // the moon sits along the light's -z
    float facing = -ld.z;
    vec3 moon = vec3(0.0);
    float moonR = _MoonSize * 0.12;
    if (facing > 0.0) {
        vec2 q = ld.xy / facing / moonR;
        float r2 = dot(q, q);
        if (r2 < 1.0) {
            vec3 sn = vec3(q, sqrt(1.0 - r2));
            vec3 sunLocal = normalize(mat3(_Moon_wtl) * sunDir);
            float lit = clamp(dot(sn, vec3(sunLocal.xy, -sunLocal.z)) * 4.0 + 0.6, 0.08, 1.0);
            float maria = texture(tb_Noise, q * 0.35 + 0.5).r;
            float shade = mix(0.72, 1.05, smoothstep(0.35, 0.65, maria));
            float edge = smoothstep(1.0, 0.9, r2);
            moon = vec3(0.98, 0.97, 0.92) * lit * shade * edge * 1.6;
        }
        float off = 1.0 - facing;
        add += _MoonInnerCorona.rgb * exp(-_MoonInnerCorona.w * off) * 0.6 * aboveHorizon;
        add += _MoonOuterCorona.rgb * exp(-_MoonOuterCorona.w * off) * aboveHorizon;
    }
    float moonVis = mix(0.25, 1.0, night) * aboveHorizon;
    c = mix(c, moon, clamp(length(moon), 0.0, 1.0) * moonVis);
    if (length(moon) <= 0.0) add += stars(d, night * smoothstep(0.0, 0.25, d.y));
#endif
    o_Color = vec4(c + correct(tonemap(add)), 1.0);
#endif
}
#endif
