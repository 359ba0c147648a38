// Distant clouds on a flattened dome drawn at infinity (cloud_layer.glsl). Where the camera draws the sky the
// renderer folds the layer into the sky's passes instead and this shader is not used.
#include "common.glsl"
#include "cloud_layer.glsl"

#ifdef VERTEX
layout(location = 0) in vec3 a_Position;
out vec3 v_Dir;
void main() {
    v_Dir = a_Position;
    gl_Position = (tb_ViewProjSky * vec4(a_Position, 1.0)).xyww;
}
#endif

#ifdef FRAGMENT
in vec3 v_Dir;
out vec4 o_Color;
void main() { o_Color = tbClouds(normalize(v_Dir)); }
#endif
