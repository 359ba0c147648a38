// The distant cloud layer as a function of the view direction: density from the noise texture drifting with
// time, shaded between "ShadeColorFromSky" (away from the sun, thick parts) and "ShadeColorFromSun". The
// cloud dome's own shader draws it; folded into the sky's passes it costs no blended pass of its own.
uniform vec4 ShadeColorFromSun = vec4(1.0);
uniform vec4 ShadeColorFromSky = vec4(0.6, 0.7, 0.8, 1.0);
uniform float _Coverage = 0.45;    // 0 clear .. 1 overcast
uniform float _CloudScale = 0.35;

// The parts of the layer that change slowly with the direction: mip level, fade at the horizon and overhead,
// and how much the view faces the sun. The dome takes them per vertex.
vec3 tbCloudSlow(vec3 d) {
    // Mip level from the height above the horizon: cheaper than derivatives on a software rasteriser.
    float lod = clamp(log2(0.35 / (d.y + 0.05)), 0.0, 6.0);
    // Thin towards the horizon (they sink into the haze) and overhead (the dome's pole). No discard: a
    // software rasteriser samples textures far more slowly after one. Below the horizon the layer stays clear.
    float fade = smoothstep(0.0, 0.12, d.y) * (1.0 - smoothstep(0.55, 0.95, d.y) * 0.7) * step(0.0, d.y);
    float towards = clamp(dot(d, normalize(tb_SunDir)) * 0.5 + 0.5, 0.0, 1.0);
    return vec3(lod, fade, towards * towards * towards);
}

// Colour (rgb) and cover (a) of the clouds towards the unit direction d, with tbCloudSlow's terms.
vec4 tbCloudsWith(vec3 d, vec3 slow) {
    // Project onto a cloud plane so clouds flatten and crowd towards the horizon.
    vec2 p = d.xz / (d.y + 0.12) * _CloudScale + vec2(tb_Time.x * 0.06, tb_Time.x * 0.02);
    vec4 nz = textureLod(tb_Noise, p, slow.x);
    float dens = nz.r * 0.72 + nz.a * 0.28;
    float cover = mix(0.78, 0.32, clamp(_Coverage, 0.0, 1.0));
    float alpha = smoothstep(cover, cover + 0.22, dens) * slow.y;
    float thick = smoothstep(cover, cover + 0.45, dens);
    float lit = clamp(0.35 + 0.65 * (1.0 - thick) + slow.z * 0.5, 0.0, 1.0);
    return vec4(mix(ShadeColorFromSky.rgb, ShadeColorFromSun.rgb, lit), alpha);
}

vec4 tbClouds(vec3 d) {
    return tbCloudsWith(d, tbCloudSlow(d));
}
