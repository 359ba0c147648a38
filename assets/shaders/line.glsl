// Line renderers: ribbons built on the CPU facing the camera, coloured per vertex, fogged.
#include "common.glsl"

uniform vec4 _Color = vec4(1.0);

#ifdef VERTEX
layout(location = 0) in vec3 a_Position;
layout(location = 3) in vec4 a_Color;
out vec4 v_Color;
out vec3 v_World;
void main() {
    v_Color = a_Color;
    v_World = a_Position;
    gl_Position = tb_ViewProj * vec4(a_Position, 1.0);
}
#endif

#ifdef FRAGMENT
in vec4 v_Color;
in vec3 v_World;
out vec4 o_Color;
void main() {
    vec4 c = v_Color * _Color;
    o_Color = vec4(tbFog(c.rgb, v_World), c.a);
}
#endif
