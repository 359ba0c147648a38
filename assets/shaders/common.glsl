// Shared by every scene shader: frame uniforms the renderer sets, the sky look-up, ambient light and fog.
// World space throughout (y up); only the view matrix knows about OpenGL's flipped z.

uniform mat4 tb_ViewProj;       // world -> clip
uniform mat4 tb_ViewProjSky;    // rotation only, for things at infinity
uniform mat4 tb_Model;
uniform vec3 tb_CameraPos;
uniform vec4 tb_Time;           // seconds since level load: (t / 20, t, t * 2, t * 3)
uniform vec4 tb_ScreenSize;     // (w, h, 1 / w, 1 / h)
uniform vec4 tb_ClipPlanes;     // (near, far, 0, 0)

// Up to two directional lights (sun, moon): direction the light travels and colour x intensity.
uniform vec3 tb_LightDir0;
uniform vec3 tb_LightColor0;
uniform vec3 tb_LightDir1;
uniform vec3 tb_LightColor1;

uniform vec3 tb_SunDir;         // towards the sun (the sky material's "_SunDir")

uniform vec3 tb_AmbientSky;
uniform vec3 tb_AmbientEquator;
uniform vec3 tb_AmbientGround;

uniform vec4 tb_FogParams;      // (mode: 0 off, 1 linear, 2 exp, 3 exp2; density; start; end)
uniform vec4 tb_FogColor;       // rgb; a = 1: take the sky's colour in the view direction
uniform float tb_FogMax;

uniform samplerCube tb_SkyCube; // the sky (scattering and night glow) by direction, display-ready
uniform sampler2D tb_Noise;     // tileable: r = fbm height, g/b = its gradient, a = fine height
uniform sampler2D tb_DepthTexture;
uniform float tb_HasDepth;

const float TB_PI = 3.14159265;

vec3 tbSky(vec3 d) {
    return textureLod(tb_SkyCube, d, 0.0).rgb;
}

vec3 tbAmbient(vec3 n) {
    float up = n.y;
    vec3 a = mix(tb_AmbientEquator, tb_AmbientSky, clamp(up, 0.0, 1.0));
    return mix(a, tb_AmbientGround, clamp(-up, 0.0, 1.0));
}

vec3 tbDiffuse(vec3 n) {
    return tbAmbient(n) + tb_LightColor0 * max(dot(n, -tb_LightDir0), 0.0) +
           tb_LightColor1 * max(dot(n, -tb_LightDir1), 0.0);
}

float tbFogFactor(float dist) {
    float f = 0.0;
    if (tb_FogParams.x > 2.5) { float e = tb_FogParams.y * dist; f = 1.0 - exp(-e * e); }
    else if (tb_FogParams.x > 1.5) f = 1.0 - exp(-tb_FogParams.y * dist);
    else if (tb_FogParams.x > 0.5) f = clamp((dist - tb_FogParams.z) / max(tb_FogParams.w - tb_FogParams.z, 1e-3), 0.0, 1.0);
    return min(f, tb_FogMax);
}

// Fog colour (rgb) and amount (a) towards a vertex: both change slowly over a surface, so shaders that
// can take them per vertex do (a software rasteriser pays for the sky look-up at every pixel otherwise).
vec4 tbFogVertex(vec3 worldPos) {
#ifdef TB_NO_FOG
    // The renderer's word that the whole draw is nearer than the fog's first step.
    return vec4(0.0);
#endif
    if (tb_FogParams.x < 0.5) return vec4(0.0);
    vec3 v = worldPos - tb_CameraPos;
    float dist = length(v);
    vec3 d = v / max(dist, 1e-4);
    d.y = max(d.y, 0.002);
    return vec4(tb_FogColor.a > 0.5 ? tbSky(normalize(d)) : tb_FogColor.rgb, tbFogFactor(dist));
}

vec3 tbFog(vec3 col, vec3 worldPos) {
    if (tb_FogParams.x < 0.5) return col;
    vec3 v = worldPos - tb_CameraPos;
    float dist = length(v);
    vec3 fogCol = tb_FogColor.rgb;
    // Towards the horizon line the fog takes the sky's colour just above it.
    if (tb_FogColor.a > 0.5) { vec3 d = v / max(dist, 1e-4); d.y = max(d.y, 0.002); fogCol = tbSky(normalize(d)); }
    return mix(col, fogCol, tbFogFactor(dist));
}
