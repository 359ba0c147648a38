// The interface's draw list: pixels to clip space, texture x vertex colour.
uniform vec2 tb_UiScreen;
uniform sampler2D tb_UiTexture;

#ifdef VERTEX
layout(location = 0) in vec2 a_Pos;
layout(location = 1) in vec2 a_Uv;
layout(location = 2) in vec4 a_Color;
out vec2 v_Uv;
out vec4 v_Color;
void main() {
    v_Uv = a_Uv;
    v_Color = a_Color;
    gl_Position = vec4(a_Pos.x / tb_UiScreen.x * 2.0 - 1.0, 1.0 - a_Pos.y / tb_UiScreen.y * 2.0, 0.0, 1.0);
}
#endif

#ifdef FRAGMENT
in vec2 v_Uv;
in vec4 v_Color;
out vec4 o_Color;
void main() { o_Color = texture(tb_UiTexture, v_Uv) * v_Color; }
#endif
