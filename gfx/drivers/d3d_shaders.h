#ifndef GFX_DRIVERS_D3D_SHADERS_H
#define GFX_DRIVERS_D3D_SHADERS_H

// The HLSL programs built into the Direct3D 10, 11 and 12 drivers, compiled
// at driver start: vertex entry "VSMain", pixel entry "PSMain". The uniform
// block at register 0 holds the matrix, the output size and the time.

// A textured, coloured quad.
extern const char d3d_shader_stock[];
// One point per sprite, expanded to a quad by "GSMain"; pixel entries
// "PSMain" and "PSMainA8" (alpha-only glyph atlases).
extern const char d3d_shader_sprite[];
// The same sprites where no geometry stage can be made: each sprite is one
// instance of a four-vertex strip and "VSMainQuad" places the corner named
// by the vertex number; the same pixel entries.
extern const char d3d_shader_sprite_quad[];
// The menu backgrounds, in the order of their shader slots 24 to 19.
extern const char d3d_shader_ribbon[];
extern const char d3d_shader_ribbon_simple[];
extern const char d3d_shader_snow_simple[];
extern const char d3d_shader_snow[];
extern const char d3d_shader_bokeh[];
extern const char d3d_shader_snowflake[];
// Direct3D 12's mipmap generator, compute entry "CSMain": level
// src_level + 1 from level src_level of t0 into u0.
extern const char d3d_shader_mipmap[];

#endif
