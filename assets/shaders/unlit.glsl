// Flat colour ("_Color" x vertex colour): placement previews, markers.
#include "common.glsl"

uniform vec4 _Color = vec4(1.0);

#ifdef VERTEX
layout(location = 0) in vec3 a_Position;
layout(location = 3) in vec4 a_Color;
out vec4 v_Color;
void main() {
    v_Color = a_Color;
    gl_Position = tb_ViewProj * (tb_Model * vec4(a_Position, 1.0));
}
#endif

#ifdef FRAGMENT
in vec4 v_Color;
out vec4 o_Color;
void main() { o_Color = _Color * v_Color; }
#endif
